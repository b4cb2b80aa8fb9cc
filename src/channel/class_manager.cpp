/*
 * Passes call session events on as Qt signals and moves lesson commands in and out as text.
 * Constructing the singleton registers the handlers; a handler checks the channel name where its
 * event carries one, and lesson messages also pass a byte budget that the receiver must give back.
 * Outgoing commands are formatted, gathered in one pending string and handed to the data channel
 * by a repeated task that runs between StartSendTimer and StopSendTimer. Incoming text is split
 * into records and dispatched in order, with neighbouring drawing records grouped into lists.
 */
#include "channel/class_manager.h"

#include <memory>
#include <utility>

#include "base/base_thread_manager.h"
#include "base/common_util.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "channel/call_session.h"
#include "channel/lesson_channel_holder.h"
#include "common/log.h"

// The static is built on the first call, and its constructor registers the handlers, so no event
// reaches the hub before someone has asked for it. C++ makes this first construction happen once
// even when several threads call together.
ClassManager* ClassManager::GetInstance() {
  static ClassManager hub;
  return &hub;
}

ClassManager::ClassManager() { RegisterCallbacks(); }

ClassManager::~ClassManager() = default;

void ClassManager::RegisterCallbacks() {
  RegisterAgoraCallbacks();
  RegisterNimCallbacks();
}

// Every lambda captures a bare `this`, so each must go through Bind: without it the session could
// call into a destroyed hub. Strings arrive by value and are moved on, which leaves the handler
// with its own copy at no extra cost.
void ClassManager::RegisterAgoraCallbacks() {
  CallSession* session = CallSession::GetInstance();
  session->RegMessageChannelReceiveCb(
      Bind([this](std::string channel, std::string account, uint32_t uid, std::string message) {
        OnAgoraMessageChannelReceive(std::move(channel), std::move(account), uid,
                                     std::move(message));
      }));
  session->RegMessageInstantReceiveCb(
      Bind([this](std::string account, uint32_t uid, std::string message) {
        OnAgoraSignallingMessageInstantReceive(std::move(account), uid, std::move(message));
      }));
  session->RegChannelJoinedCb(
      Bind([this](std::string channel) { OnAgoraSignallingChannelJoined(std::move(channel)); }));
  session->RegChannelLeavedCb(Bind([this](std::string channel, int32_t code) {
    OnAgoraSignallingChannelLeaved(std::move(channel), code);
  }));
  session->RegChannelJoinFailedCb(Bind([this](std::string channel, int32_t code) {
    OnAgoraSignallingChannelJoinFailed(std::move(channel), code);
  }));
  session->RegInviteEndByPeerCb(
      Bind([this](std::string channel, std::string account, uint32_t uid, std::string extra) {
        OnAgoraSignallingChannelInviteEnd(std::move(channel), std::move(account), uid,
                                          std::move(extra));
      }));
  session->RegChannelUserLeavedCb(Bind([this](std::string account, uint32_t uid) {
    OnAgoraSignallingChannelUserLeaved(std::move(account), uid);
  }));
  // Logout, connection loss and user offline bring no channel name, so their handlers have nothing
  // to compare and pass the event on whatever the current lesson is.
  session->RegAgoraLogoutCb(Bind([this](int32_t code) { OnAgoraSignallingLogout(code); }));
  session->RegVchatConnectionLostCb(Bind([this] { OnAgoraMediaChannelLost(); }));
  session->RegVchatRejoinChannelSuccessCb(
      Bind([this](std::string channel, uint32_t uid, int32_t elapsed) {
        OnAgoraRejoinMediaChannelSuccess(std::move(channel), uid, elapsed);
      }));
  session->RegVchatUserOfflineCb(
      Bind([this](uint32_t uid) { OnAgoraMediaChannelUserOffline(uid); }));
  session->RegMessageSendErrorCb(Bind([this](std::string messageId, int32_t code) {
    OnAgoraDataMsgSendError(std::move(messageId), code);
  }));
}

// The session id takes the place of the channel name here: the handlers compare it with the
// current data channel's name. The lambdas receive references while the handlers take values, so
// the strings are copied at this call.
void ClassManager::RegisterNimCallbacks() {
  CallSession* session = CallSession::GetInstance();
  session->RegRtsControlNotifyCb(Bind(
      [this](const std::string& sessionId, const std::string& info, const std::string& uid) {
        OnNimControlNotify(sessionId, info, uid);
      }));
  session->RegRtsConnectNotifyCb(Bind([this](const std::string& sessionId, int channelType,
                                             int code, const std::string& json) {
    OnNimConnectNotify(sessionId, channelType, code, json);
  }));
  session->RegRtsMemberChangeCb(Bind([this](const std::string& sessionId, int channelType,
                                            const std::string& uid, int code) {
    OnNimMemberNotify(sessionId, channelType, uid, code);
  }));
  session->RegRtsRecDataCb(Bind([this](const std::string& sessionId, int channelType,
                                       const std::string& uid, const std::string& data) {
    OnNimRecData(sessionId, channelType, uid, data);
  }));
}

// The shared pointer keeps the channel alive during the comparison even if another thread releases
// it from the holder. With no data channel the answer is false, so events that name a channel are
// dropped between lessons.
bool ClassManager::IsCurrentChannel(const std::string& name) {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  return channel && channel->GetChannelName() == name;
}

// The check and the addition happen under one lock, so two messages arriving together cannot both
// take the last free bytes. A message that fills the budget exactly still gets in. With 4194304
// bytes in all and a fixed cost of 256, 16384 empty messages fit and the next is left out.
bool ClassManager::AdmitInbound(const std::string& channel, size_t messageBytes) {
  const size_t cost = messageBytes + kInboundMessageCost;
  std::lock_guard<std::mutex> lock(inboundLock_);
  // A new lesson's channel starts afresh: messages that never reached a receiver (its
  // window closed first) do not count against it.
  if (channel != inboundChannel_) {
    inboundChannel_ = channel;
    inboundBytes_ = 0;
  }
  // A message of more than 4194048 bytes fails this test even with nothing waiting, because its
  // fixed cost is added first.
  if (inboundBytes_ + cost > kMaxInboundBytes) {
    // The count goes up on the left of the ||, before the right side reads it. The log therefore
    // gets a line for the first message left out and then for number 1000, 2000 and so on, which
    // keeps a flood from filling it.
    if (inboundLeftOut_++ == 0 || inboundLeftOut_ % 1000 == 0) {
      LOG_WAR(L"ClassManager: {0} bytes of received messages wait, {1} left out so far")
          << static_cast<int64_t>(inboundBytes_) << static_cast<int64_t>(inboundLeftOut_);
    }
    return false;
  }
  inboundBytes_ += cost;
  return true;
}

// Must be called once per admitted message with the same size that was counted, which is the size
// of the message or data string alone, without account, channel or session id. A message that is
// not given back keeps its share until the channel name changes.
void ClassManager::TakeInbound(size_t messageBytes) {
  const size_t cost = messageBytes + kInboundMessageCost;
  std::lock_guard<std::mutex> lock(inboundLock_);
  // Messages of an earlier lesson can be given back after the count was reset for a new one. With
  // 300 bytes counted and a 1000-byte message returned, the cost of 1256 exceeds the count and the
  // result is 0; a plain subtraction would wrap the unsigned value to a huge one and block later
  // messages.
  inboundBytes_ = inboundBytes_ > cost ? inboundBytes_ - cost : 0;
}

void ClassManager::OnAgoraMessageChannelReceive(std::string channel, std::string account,
                                                uint32_t uid, std::string message) {
  // The order of the two tests matters. AdmitInbound resets its count when it sees another channel
  // name, so a stray message from a different channel must be turned away before it gets there.
  if (!IsCurrentChannel(channel) || !AdmitInbound(channel, message.size())) return;
  emit SignalAgoraMessageChannelReceive(channel, account, uid, message);
}

// An instant message names only its sender, so it is neither filtered by channel nor counted in
// the inbound budget; the receiver must not call TakeInbound for it.
void ClassManager::OnAgoraSignallingMessageInstantReceive(std::string account, uint32_t uid,
                                                          std::string message) {
  emit SignalAgoraSignallingMessageInstantReceive(account, uid, message);
}

void ClassManager::OnAgoraSignallingChannelJoined(std::string channel) {
  if (!IsCurrentChannel(channel)) return;
  emit SignalAgoraSignallingChannelJoinCb(channel);
}

void ClassManager::OnAgoraSignallingChannelLeaved(std::string channel, int code) {
  if (!IsCurrentChannel(channel)) return;
  emit SignalAgoraSignallingChannelLeavedCb(channel, code);
}

void ClassManager::OnAgoraSignallingChannelJoinFailed(std::string channel, int code) {
  if (!IsCurrentChannel(channel)) return;
  emit SignalAgoraSignallingChannelJoinFailed(channel, code);
}

void ClassManager::OnAgoraSignallingChannelInviteEnd(std::string channel, std::string account,
                                                     uint32_t uid, std::string extra) {
  if (!IsCurrentChannel(channel)) return;
  emit SignalAgoraSignallingChannelInviteEnd(channel, account, uid, extra);
}

void ClassManager::OnAgoraSignallingChannelUserLeaved(std::string account, uint32_t uid) {
  emit SignalAgoraSignallingChannelUserLeaved(account, uid);
}

void ClassManager::OnAgoraSignallingLogout(int code) { emit SignalAgoraSignallingLogout(code); }

void ClassManager::OnAgoraMediaChannelLost() { emit SignalAgoraMediaChannelLost(); }

void ClassManager::OnAgoraRejoinMediaChannelSuccess(std::string channel, uint32_t uid,
                                                    int elapsed) {
  if (!IsCurrentChannel(channel)) return;
  emit SignalAgoraRejoinMediaChannelSuccess(channel, uid, elapsed);
}

void ClassManager::OnAgoraMediaChannelUserOffline(uint32_t uid) {
  emit SignalAgoraMediaChannelUserOffline(uid);
}

// The one handler that emits nothing: a failed send is only written to the lesson log, and no
// receiver learns of it.
void ClassManager::OnAgoraDataMsgSendError(std::string messageId, int code) {
  CLASS_LOG(CLT_O2O, L"ClassManager::OnAgoraDataMsgSendError: message_id: {0}, ecode: {1}")
      << messageId << code;
}

void ClassManager::OnNimControlNotify(std::string sessionId, std::string info, std::string uid) {
  if (!IsCurrentChannel(sessionId)) return;
  emit SignalNimControlNotifyCallback(sessionId, info, uid);
}

void ClassManager::OnNimConnectNotify(std::string sessionId, int channelType, int code,
                                      std::string json) {
  if (!IsCurrentChannel(sessionId)) return;
  emit SignalNimConnectNotifyCallback(sessionId, channelType, code, json);
}

void ClassManager::OnNimMemberNotify(std::string sessionId, int channelType, std::string uid,
                                     int code) {
  if (!IsCurrentChannel(sessionId)) return;
  emit SignalNimMemberNotifyCallback(sessionId, channelType, uid, code);
}

void ClassManager::OnNimRecData(std::string sessionId, int channelType, std::string uid,
                                std::string data) {
  // Shares one budget with the Agora channel messages, and the channel test again comes first so
  // that a foreign session id cannot reset the count.
  if (!IsCurrentChannel(sessionId) || !AdmitInbound(sessionId, data.size())) return;
  emit SignalNimRecDataCallback(sessionId, channelType, uid, data);
}

// ---- the send pump ----

void ClassManager::StartSendTimer() {
  // Text left from before the start is thrown away, so that commands of an earlier lesson are not
  // sent into the new channel.
  ClearPendingText();
  // Cancelling first ends the repeated task of an earlier start. Without it a second call would
  // leave two tasks running. The new task is bound to the flag only after the cancel, so it is not
  // affected.
  sendTimerFlag_.Cancel();
  std::function<void()> tick = [this] { SendPendingCommands(); };
  PostRepeatedTask(kThreadUiHelper, sendTimerFlag_.ToWeakCallback(tick),
                   nbase::TimeDelta(kSendPeriodMicroseconds));
}

// Whatever has not been sent by now is discarded. Commands added after the stop gather again and
// stay until a later start clears them, unless SendPendingCommands is called directly.
void ClassManager::StopSendTimer() {
  sendTimerFlag_.Cancel();
  ClearPendingText();
}

void ClassManager::SendPendingCommands() {
  // The lock is held across SendData, so text added meanwhile waits and cannot be wiped by the
  // clear below without having been sent. The mutex is not recursive: SendData must not lead back
  // to AppendPendingText or the other pending text methods on the same thread.
  std::lock_guard<std::mutex> lock(pendingLock_);
  if (pendingText_.empty()) return;
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel) return;  // kept for a later tick
  // What the channel fails to send is lost: channels never queue.
  channel->SendData(channel->GetChannelName(), pendingText_);
  pendingText_.clear();
}

// A text that does not fit is dropped whole, never cut, because half a record would run into the
// next one and spoil both. With 4194300 bytes pending, a text of 4 bytes still fits and one of 5
// is dropped. A shorter text that comes later may still get in.
void ClassManager::AppendPendingText(std::string text) {
  std::lock_guard<std::mutex> lock(pendingLock_);
  if (pendingText_.size() + text.size() > kMaxPendingText) {
    CLASS_LOG(CLT_O2O, L"ClassManager::AppendPendingText: pending text full, {0} bytes dropped")
        << static_cast<int64_t>(text.size());
    return;
  }
  pendingText_ += text;
}

void ClassManager::ClearPendingText() {
  std::lock_guard<std::mutex> lock(pendingLock_);
  pendingText_.clear();
}

// Returns a copy taken under the lock; it may be out of date as soon as the caller has it, since
// the send task can empty the original.
std::string ClassManager::GetPendingText() {
  std::lock_guard<std::mutex> lock(pendingLock_);
  return pendingText_;
}

// ---- the text command stream ----

void ClassManager::SendCommand(int type, const void* first, const void* second) {
  // Held until the record is appended, so records from several threads enter the log and the
  // pending text in the same order. The pending lock is taken inside this one; code that needs
  // both must keep that order to avoid a deadlock.
  std::lock_guard<std::mutex> lock(encoderLock_);
  const std::string record = class_command_text::FormatRecord(type, first, second);
  if (const wchar_t* logText = class_command_text::LoggedTypeText(type))
    CLASS_LOG(CLT_O2O, logText) << record;
  // An empty record means the type has no text form or a needed argument was null; nothing is then
  // appended.
  if (!record.empty()) AppendPendingText(record);
}

// Runs entirely on the calling thread, which is also where the signals are emitted. The result of
// the split is not needed: a text without records gives an empty list, and dispatching that emits
// nothing.
void ClassManager::ParseCommandText(std::string text) {
  std::vector<ClassCmdInfo> commands;
  SplitCommandText(std::move(text), &commands);
  DispatchCommands(commands);
}

bool ClassManager::SplitCommandText(std::string text, std::vector<ClassCmdInfo>* out) {
  return class_command_text::SplitText(text, out);
}

int ClassManager::DrawKindFromType(int type) { return class_command_text::DrawKindFromType(type); }

namespace {

// These types and the teacher's must stay disjoint, and neither may include a type handled by the
// switch in DispatchCommands: drawing types are taken out before the switch, so its case would no
// longer be reached.
bool IsStudentDrawType(int type) {
  return type == 15 || type == 17 || type == 25 || type == 26 || type == 27;
}

bool IsTeacherDrawType(int type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 16: case 18: case 43: case 44: case 45:
      return true;
    default:
      return false;
  }
}

// Fills only the fields that the drawing kind uses and leaves the others at their defaults. Kinds
// 1-3 and 7-9 carry a point, kind 6 a colour, and the remaining ones nothing but the kind.
DrawOpInfo MakeDrawOp(const ClassCmdInfo& command) {
  DrawOpInfo op;
  op.kind = class_command_text::DrawKindFromType(command.type);
  if ((op.kind >= 1 && op.kind <= 3) || (op.kind >= 7 && op.kind <= 9)) {
    op.x = command.x;
    op.y = command.y;
  }
  if (op.kind == 6) {
    const int colour = ParseHexColor(command.text1);  // 0x00BBGGRR
    // Red sits in the lowest byte, the reverse of the usual RRGGBB reading. The value 0x00FF8000
    // gives red 0, green 128 and blue 255; alpha is fixed at opaque.
    op.colour = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255);
  }
  return op;
}

}  // namespace

// Consecutive drawing records of one side go out as one list, and a record of any other type first
// flushes that list, so receivers see drawing and page changes in text order. For the types 1, 2,
// 15, 5 the teacher list with two entries goes out when 15 is met, then the student list with one
// entry when 5 is met, and then the page change. At most one of the two lists holds entries after
// each step.
void ClassManager::DispatchCommands(const std::vector<ClassCmdInfo>& commands) {
  std::list<DrawOpInfo> teacher;
  std::list<DrawOpInfo> student;
  for (const ClassCmdInfo& command : commands) {
    const int type = command.type;
    if (!IsStudentDrawType(type) && !student.empty()) {
      // The signal takes the list by value, so clearing it afterwards does not touch what a queued
      // receiver gets.
      emit SignalExecuteStuDrawInfoList(student);
      student.clear();
    }
    if (!IsTeacherDrawType(type) && !teacher.empty()) {
      emit SignalExecuteTeaDrawInfoList(teacher);
      teacher.clear();
    }
    if (IsStudentDrawType(type)) {
      student.push_back(MakeDrawOp(command));
      continue;
    }
    if (IsTeacherDrawType(type)) {
      teacher.push_back(MakeDrawOp(command));
      continue;
    }
    switch (type) {
      case 0: emit SignalCommandVersion(); break;
      // Types 5, 11 and 14 share this signal and differ only in the courseware kind; 22, 23 and 24
      // do the same for the student's page change.
      case 5: emit SignalCommandTeaChangePage(kOne2OneCoursewarePicture, command.int1); break;
      case 6: emit SignalCommandUploadImage(command.text1); break;
      case 7: emit SignalCommandTeaStartCourse(command.long1, command.long2); break;
      case 8: emit SignalCommandEndCourse(); break;
      case 9: emit SignalCommandTeaChangePrice(command.text1); break;
      case 10: emit SignalCommandRefreshBalance(); break;
      case 11: emit SignalCommandTeaChangePage(kOne2OneCoursewareWhiteboard, command.int1); break;
      case 12: emit SignalCommandStuRecvCourseStart(command.text1); break;
      case 13: emit SignalCommandExchangeData(command.int1, command.int2); break;
      case 14: emit SignalCommandTeaChangePage(kOne2OneCoursewarePpt, command.int1); break;
      // Types 21 and 39 share this signal too; the second argument, 0 or 1, is what tells them
      // apart.
      case 21: emit SignalCommandTeaUploadImageFiles(command.text1, 0); break;
      case 22: emit SignalCommandStuChangePage(kOne2OneCoursewarePicture, command.int1); break;
      case 23: emit SignalCommandStuChangePage(kOne2OneCoursewareWhiteboard, command.int1); break;
      case 24: emit SignalCommandStuChangePage(kOne2OneCoursewarePpt, command.int1); break;
      case 30: emit SignalCommandStartObserve(command.text1); break;
      case 31: emit SignalCommandReceiveObserveData(command.text1); break;
      case 32: emit SignalCommandExchangeUserInfo(command.text1); break;
      case 33: emit SignalCommandClassUploadPPT(command.int1, command.text1); break;
      case 34: emit SignalCommandClassChangePPTPage(command.int1, command.int2); break;
      case 35: emit SignalCommandClassClearPPT(command.int1); break;
      case 36: emit SignalCommandClassStartUpload(); break;
      case 37: emit SignalCommandClassUploaded(command.text1); break;
      case 38: emit SignalTeaRotateImage(command.int1); break;
      case 39: emit SignalCommandTeaUploadImageFiles(command.text1, 1); break;
      case 46: emit SignalCommandWebViewShow(command.int1); break;
      case 47: emit SignalCommandLoadPPTUrl(command.text1); break;
      case 48: emit SignalCommandSwitchPPTPageStep(command.int1, command.int2); break;
      case 49: emit SignalCommandTeaAddVedioCourseware(command.text1, command.text2); break;
      // The 64-bit value of types 50 and 51 is read from long2, not long1, so the splitter has to
      // store it there.
      case 50: emit SignalCommandTeaPlayVedio(command.int1, command.long2); break;
      case 51: emit SignalCommandTeaStopVedio(command.long2); break;
      default: break;  // 19, 20, 28, 29, 40-42: never produced by the splitter
    }
  }
  // Sends the run that the text ended with. Since only one list can still hold entries, the order
  // of these two lines has no effect.
  if (!teacher.empty()) emit SignalExecuteTeaDrawInfoList(teacher);
  if (!student.empty()) emit SignalExecuteStuDrawInfoList(student);
}
