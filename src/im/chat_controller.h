#pragma once

// The chat service of the teacher's IM, between the IM managers and the chat windows:
// the message history of a session, received messages, sending rich text, files,
// custom messages and voice recordings, send results, team invitations and departures,
// voice recording and playback, the class course of a team chat and calls started from
// a chat. Every answer of the IM layer crosses to the UI thread and goes to the message
// model, which tells the windows through ImEventHub.
//
// One instance per process, made on the UI thread by the IM start-up; its observers
// stay registered for the life of the process. Operations: UI thread only.

#include <QFileInfo>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "common/base_session_info.h"
#include "im/bubble_info.h"
#include "nim/im_message.h"
#include "nim/nim_msglog.h"
#include "nim/team_info.h"

// The composer's view of a voice recording.
struct CaptureAudioObserver {
  std::function<void()> onCaptureStopped;
  std::function<void(std::wstring)> onTip;
  std::function<void(std::string sessionId, std::string filePath, int durationMs)>
      onAudioCreated;
};

// The status a history query reports to the chat windows (ImEventHub::NotifyChatHistory).
enum ChatHistoryStatus : int {
  kChatHistoryMessages = 1,  // the query returned messages
  kChatHistoryNone = 2,      // no older messages
  kChatHistoryFailed = 3,    // the query failed; a new one may be made
};

class ChatController : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static ChatController* GetInstance();
  // Nothing to do beyond the construction; kept for the start-up's order.
  void Init() {}

  // History: one query per session in flight; anchored at the oldest message the model
  // holds. The windows pass 5 when a session opens and 20 from the history button.
  void QueryChatHistory(std::string sessionId, SessionType type, int count);
  bool IsHistoryQueryInFlight(const std::string& sessionId) const {
    return historyQueriesInFlight_.count(sessionId) != 0;
  }

  void NotifyOpenSession(std::string sessionId);
  void AddOpenSessionObserver(std::function<void(std::string)> observer);
  // Entries are never removed: registrants pass weak callbacks of their own.
  void RemoveOpenSessionObserver(std::function<void(std::string)> observer);

  void SendRichText(const QString& plainText, const QString& html, std::string sessionId,
                    int sessionType);
  void SendFile(std::string sessionId, const QFileInfo& file, int sessionType);
  void SendCustomMessage(std::string sessionId, std::string text, std::string attach);
  void SendAudio(std::string sessionId, int sessionType, std::string filePath, int durationMs);

  void InviteMembers(std::string teamId, std::list<std::string> accountIds);
  void DismissTeam(std::string teamId);
  void LeaveTeam(std::string teamId);

  // Voice recording: false when there is no microphone. A recording ends by itself
  // kMaxCaptureSeconds after its start unless stopped or restarted before.
  void AddCaptureAudioObserver(CaptureAudioObserver observer);
  void RemoveCaptureAudioObserver(CaptureAudioObserver observer);
  bool StartCaptureAudio(std::string sessionId);
  void StopCaptureAudio(std::string sessionId);

  // Voice playback: one at a time; starting one stops the playing one and tells every
  // playback observer first. A message without a local file is downloaded first; one
  // with neither a local file nor a URL is not played.
  void AddAudioPlayObserver(std::function<void()> observer);
  void RemoveAudioPlayObserver(std::function<void()> observer);
  void PlayAudioMessage(const AudioBubbleInfo& bubble);
  void StopPlayingAudio();

  // (code, message, class-course id) of a request made because the detail was unknown.
  using ClassDetailCallback = std::function<void(int, std::wstring, int64_t)>;
  void GetClassDetailInfo(std::string sessionId, ClassDetailCallback callback);
  void CheckClassDetail(std::string sessionId);
  void StartCallWithPeer(std::string accountId);

  // The orderly exit: no recording or playback outlives the IM layer.
  void Shutdown();

  // Tests start without observers, queries or a pending automatic stop; the program
  // keeps its lists to the end.
  void ResetForTest();

  static constexpr int kMaxCaptureSeconds = 60;
  static constexpr int kCaptureVolume = 180;

 signals:
  void SignalAfterGetChatHistory(std::string sessionId, SessionType type,
                                 nim::QueryMsglogResult result, int code);
  void SignalReceiveMsg(const nim::IMMessage& message);
  void SignalAfterCreateAudio(std::string sessionId, std::string filePath, int durationMs);
  void SignalStartPlayAudio(AudioBubbleInfo bubble, std::wstring path);
  void SignalReceiveMsgs(std::list<nim::IMMessage> messages);
  void SignalAfterSendMsgSuccess(nim::SendMessageArc arc);
  void SignalTeamEventCallback(nim::TeamEvent event);
  void SignalAfterSendMsgFailed(nim::SendMessageArc arc);
  void SignalGetClassDetailInfo(int code, std::string sessionId, std::wstring dateRange,
                                qint64 courseId);
  void SignalGoClassDetail(qint64 courseId);

 private slots:
  void SlotAfterGetChatHistory(std::string sessionId, SessionType type,
                               nim::QueryMsglogResult result, int code);
  void SlotReceiveMsg(const nim::IMMessage& message);
  void SlotAfterCreateAudio(std::string sessionId, std::string filePath, int durationMs);
  void SlotStartPlayAudio(AudioBubbleInfo bubble, std::wstring path);
  void SlotReceiveMsgs(std::list<nim::IMMessage> messages);
  void SlotAfterSendMsgSuccess(nim::SendMessageArc arc);
  void SlotTeamEventCallback(nim::TeamEvent event);
  void SlotAfterSendMsgFailed(nim::SendMessageArc arc);
  void SlotGetClassDetailInfo(int code, std::string sessionId, std::wstring dateRange,
                              qint64 courseId);
  void SlotGoClassDetail(qint64 courseId);

 private:
  ChatController();
  ~ChatController() override;

  void ConnectSignals();
  void RegisterObservers();
  // Registers the bubble with the model, adds it to its session and tells the windows.
  void ShowSentBubble(const std::shared_ptr<BaseBubbleInfo>& bubble, int sessionType);
  // Received messages, one or a batch, to the model and the windows.
  void ReceiveMessages(const std::list<nim::IMMessage>& messages);

  std::vector<std::function<void(std::string)>> openSessionObservers_;
  nbase::WeakCallbackFlag captureTimerFlag_{this};
  std::vector<CaptureAudioObserver> captureObservers_;
  std::vector<std::function<void()>> audioPlayObservers_;
  std::set<std::string> historyQueriesInFlight_;
};
