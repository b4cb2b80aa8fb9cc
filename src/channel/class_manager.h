#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "channel/class_command_text.h"
#include "channel/draw_op_info.h"
#include "channel/one2one_courseware_type.h"

// The lesson session hub: it registers, once, through the call session, handlers for the
// events of the lesson's Agora signalling channel, Agora media channel, Agora signalling
// login and NIM real-time session, and turns each into one of its signals. An event that
// names a channel (or a session) is passed on only when that is the lesson's current data
// channel; the others always are. Handlers run on task thread 3 and emit there, so the
// receivers in the UI thread get queued copies.
//
// The hub also carries the text form of lesson commands (class_command_text.h): an
// encoder that appends records to a pending text, a 180 ms send pump on task thread 3
// that hands the pending text to the current data channel, and a parser that emits the
// 28 command signals. The lessons of this client exchange binary frames, so none of them
// uses this part today.
class ClassManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int64_t kSendPeriodMicroseconds = 180000;
  // The pending text is cut off beyond this size while no channel takes it.
  static constexpr size_t kMaxPendingText = 4 * 1024 * 1024;

  // Received lesson messages (SignalAgoraMessageChannelReceive, SignalNimRecDataCallback)
  // wait in the UI thread's event queue until it takes them in. What waits is bounded: a
  // peer that sends faster than the UI thread can take in has the excess left out here,
  // before it costs memory or work there. The receiver gives each message back with
  // TakeInbound(its size) as it takes it in. A message counts its bytes plus
  // kInboundMessageCost, so that a flood of empty ones is bounded too.
  static constexpr size_t kMaxInboundBytes = 4u << 20;
  static constexpr size_t kInboundMessageCost = 256;

  static ClassManager* GetInstance();

  void TakeInbound(size_t messageBytes);
  size_t GetInboundBytes() const { return inboundBytes_; }
  size_t GetInboundLeftOut() const { return inboundLeftOut_; }

  void RegisterCallbacks();
  void RegisterAgoraCallbacks();
  void RegisterNimCallbacks();

  void StartSendTimer();
  void StopSendTimer();
  void SendPendingCommands();
  void AppendPendingText(std::string text);
  void ClearPendingText();
  std::string GetPendingText();

  // One record by the type's format (see class_command_text.h) appended to the pending
  // text; the types 46-51 are written to the lesson log as well.
  void SendCommand(int type, const void* first, const void* second);
  void ParseCommandText(std::string text);
  static bool SplitCommandText(std::string text, std::vector<ClassCmdInfo>* out);
  void DispatchCommands(const std::vector<ClassCmdInfo>& commands);
  static int DrawKindFromType(int type);

  // Handlers, registered by the constructor.
  void OnAgoraMessageChannelReceive(std::string channel, std::string account, uint32_t uid,
                                    std::string message);
  void OnAgoraSignallingMessageInstantReceive(std::string account, uint32_t uid,
                                              std::string message);
  void OnAgoraSignallingChannelJoined(std::string channel);
  void OnAgoraSignallingChannelLeaved(std::string channel, int code);
  void OnAgoraSignallingChannelJoinFailed(std::string channel, int code);
  void OnAgoraSignallingChannelInviteEnd(std::string channel, std::string account, uint32_t uid,
                                         std::string extra);
  void OnAgoraSignallingChannelUserLeaved(std::string account, uint32_t uid);
  void OnAgoraSignallingLogout(int code);
  void OnAgoraMediaChannelLost();
  void OnAgoraRejoinMediaChannelSuccess(std::string channel, uint32_t uid, int elapsed);
  void OnAgoraMediaChannelUserOffline(uint32_t uid);
  void OnAgoraDataMsgSendError(std::string messageId, int code);
  void OnNimControlNotify(std::string sessionId, std::string info, std::string uid);
  void OnNimConnectNotify(std::string sessionId, int channelType, int code, std::string json);
  void OnNimMemberNotify(std::string sessionId, int channelType, std::string uid, int code);
  void OnNimRecData(std::string sessionId, int channelType, std::string uid, std::string data);

 signals:
  void SignalNimMemberNotifyCallback(std::string, int, std::string, int);
  void SignalNimHangupNotifyCallback(std::string, std::string);
  void SignalNimControlNotifyCallback(std::string, std::string, std::string);
  void SignalNimRecDataCallback(std::string, int, std::string, std::string);
  void SignalNimConnectNotifyCallback(std::string, int, int, std::string);
  void SignalAgoraMessageChannelReceive(std::string, std::string, uint32_t, std::string);
  void SignalAgoraSignallingChannelJoinCb(std::string);
  void SignalAgoraSignallingChannelLeavedCb(std::string, int);
  void SignalAgoraSignallingChannelJoinFailed(std::string, int);
  void SignalAgoraSignallingChannelInviteEnd(std::string, std::string, uint32_t, std::string);
  void SignalAgoraSignallingChannelUserLeaved(std::string, uint32_t);
  void SignalAgoraSignallingLogout(int);
  void SignalAgoraSignallingMessageInstantReceive(std::string, uint32_t, std::string);
  void SignalAgoraMediaChannelLost();
  void SignalAgoraRejoinMediaChannelSuccess(std::string, uint32_t, int);
  void SignalAgoraMediaChannelError(bool, int);
  void SignalAgoraMediaChannelUserOffline(uint32_t);
  void SignalExecuteStuDrawInfoList(std::list<DrawOpInfo>);
  void SignalExecuteTeaDrawInfoList(std::list<DrawOpInfo>);
  void SignalCommandUploadImage(std::string);
  void SignalCommandTeaStartCourse(int64_t, int64_t);
  void SignalCommandEndCourse();
  void SignalCommandRefreshBalance();
  void SignalCommandTeaChangePage(One2OneCoursewareType, int);
  void SignalCommandTeaUploadImageFiles(std::string, int);
  void SignalCommandTeaChangePrice(std::string);
  void SignalCommandStartObserve(std::string);
  void SignalCommandReceiveObserveData(std::string);
  void SignalCommandExchangeUserInfo(std::string);
  void SignalCommandStuChangePage(One2OneCoursewareType, int);
  void SignalTeaRotateImage(int);
  void SignalCommandStuRecvCourseStart(std::string);
  void SignalCommandExchangeData(int, int);
  void SignalCommandClassUploadPPT(int, std::string);
  void SignalCommandClassChangePPTPage(int, int);
  void SignalCommandClassClearPPT(int);
  void SignalCommandClassStartUpload();
  void SignalCommandClassUploaded(std::string);
  void SignalCommandVersion();
  void SignalCommandWebViewShow(int);
  void SignalCommandLoadPPTUrl(std::string);
  void SignalCommandSwitchPPTPageStep(int, int);
  void SignalCommandTeaAddVedioCourseware(std::string, std::string);
  void SignalCommandTeaPlayVedio(int, int64_t);
  void SignalCommandTeaStopVedio(int64_t);

 private:
  ClassManager();
  ~ClassManager() override;

  // True when `name` is the current data channel's name.
  static bool IsCurrentChannel(const std::string& name);
  // Counts a received message of the channel towards the bound; false when it is left out.
  bool AdmitInbound(const std::string& channel, size_t messageBytes);
  // A handler for the call session: it runs only while the hub lives.
  template <typename F>
  auto Bind(F f) {
    return ToWeakCallback(ToWeakCallback(std::move(f)));
  }

  std::mutex inboundLock_;
  std::string inboundChannel_;
  std::atomic<size_t> inboundBytes_{0};
  std::atomic<size_t> inboundLeftOut_{0};
  std::mutex encoderLock_;
  std::mutex pendingLock_;
  std::string pendingText_;
  nbase::WeakCallbackFlag sendTimerFlag_;
};
