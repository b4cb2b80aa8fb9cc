#pragma once

// The entry point of a classroom (group) lesson: enters the room of a class course when
// the teacher is free, opens the classroom window, and joins the lesson's data channel
// (the own WebSocket lesson server) and its Agora channel, relaying their results and
// traffic to the window as queued signals. One instance per process, on the UI thread.

#include <QObject>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/classroom_api.h"

class ClassroomManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static ClassroomManager* GetInstance();

  // The class-course detail page's entry: refused (with a 3 s box) while a call, a
  // one-to-one lesson or another classroom is open; else the enter request, whose reply
  // opens the window.
  void EnterRoom(int64_t courseId);
  // The debug shortcut: a window for a made-up room of the subject (1047 Go, 1048 chess).
  void MockOpenClassroom(int32_t subjectId);
  // Fetches the Agora key of the channel, then joins the data and media channels.
  void RequestChannelKey(const std::string& channelName, const std::string& dataChannelUrl);

  // The text of a busy check that holds ("" when the teacher is free).
  static std::wstring BusyText();

 signals:
  void SignalJoinChannel(int code, std::wstring msg);
  void SignalGetChatChannelKey(std::string channelName, std::string key, std::string url);
  void SignalApiEnterRoom(int code, std::wstring msg, ClassroomInfo info);
  void SignalDataChannelStateCb(int state);
  void SignalDataChannelRevMsgCb(std::string text);

 public slots:
  void SlotApiEnterRoom(int code, std::wstring msg, ClassroomInfo info);
  void SlotGetChatChannelKey(std::string channelName, std::string key, std::string url);

 private:
  ClassroomManager();
  bool IsBusy();
};
