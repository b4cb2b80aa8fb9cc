#pragma once

// The classroom's sending side of the lesson's chat room: the teacher's chat text, the
// room control message sent once per room entry, and the member query whose result it
// hands to the member model. One instance per process, living on the UI thread.

#include <QObject>

#include <cstdint>
#include <list>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"

class ChatRoomManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static ChatRoomManager* GetInstance();

  // Chat-room message types the classroom sends.
  static constexpr int kMsgTypeText = 0;
  static constexpr int kMsgTypeCustom = 100;
  // The one room command the classroom sends, once per room entry.
  static constexpr int kRoomCommandEntered = 2;
  // How long after the room's authentication the command goes out.
  static constexpr int64_t kRoomCommandDelayMs = 5000;

  // The control attachment: {"data":{"command":C,"room_id":"<digits>"},"type":10},
  // keys in order, no spaces, no line end.
  static std::string ControlMessageJson(int64_t roomId, int command);

  // The text as a text message to the room, unchanged.
  void SendText(int64_t roomId, const std::string& text);
  void SendControlMessage(int64_t roomId, const std::string& json);
  void SendRoomCommand(int64_t roomId);
  // SendRoomCommand on task thread 3 after kRoomCommandDelayMs.
  void ScheduleRoomCommand(int64_t roomId);
  // The two online-member queries (member type 1, then 0); each result ends in one
  // ChatRoomModule::SetMembers on the UI thread.
  void QueryMembers(int64_t roomId);

  // The member records of the online entries of a query result, by account (a later
  // entry replaces an earlier one of the same account); at most kMaxQueriedMembers of
  // them, each field within the member model's bounds.
  static constexpr size_t kMaxQueriedMembers = 2000;
  static MemberMap MembersFromQuery(const std::list<nim_chatroom::ChatRoomMemberInfo>& list);

 signals:
  void SignalGetMembers(std::list<nim_chatroom::ChatRoomMemberInfo> list);

 public slots:
  void SlotGetMembers(std::list<nim_chatroom::ChatRoomMemberInfo> list);

 private:
  ChatRoomManager();
  void Send(int64_t roomId, int type, const std::string& attach);
};
