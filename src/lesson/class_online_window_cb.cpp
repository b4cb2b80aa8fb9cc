// The lesson window's answers to the session hub's channel events: most only leave a
// line in the log; a lost media connection and a signalling logout are reported, the
// logout also starts the reconnection of the teacher's own side, the student's end of
// the invitation ends the lesson, and data of the NIM session goes to the command store.
#include "lesson/class_online_window.h"

#include "base/utf_util.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "log_upload/log_upload_info.h"

namespace {

// The analytics properties every lesson channel event carries.
constexpr char kOneToOneClassType[] = "{\"class_type\":\"0\"}";

// A lost channel, to the service's log collection and as an analytics event.
void ReportChannelLoss(const std::string& content, const std::string& biz_id,
                       const std::string& event_name) {
  const ClassOnlineWindowServices& services = GetClassOnlineWindowServices();
  LogUploadInfo info;
  info.type = "Loss";
  info.content = content;
  info.source = "Agora";
  info.bizId = biz_id;
  if (services.report_log_upload) services.report_log_upload(info);
  if (services.report_event) services.report_event(event_name, kOneToOneClassType);
}

}  // namespace

void ClassOnlineWindow::SlotAgoraMediaChannelLost() {
  ReportChannelLoss("TeaAgoraVoiceError", std::string(), "ClientLogTeaAgoraDisconnect");
  LOG_MSG(L"AgoraMediaChannelLost");
}

void ClassOnlineWindow::SlotAgoraRejoinMediaChannelSuccess(std::string s_channel_id, uint32_t uid,
                                                           int elapsed) {
  LOG_MSG(L"AgoraRejoinMediaChannelSuccess: channel_id {0}, uid {1}, elapsed {2}")
      << s_channel_id << uid << elapsed;
}

void ClassOnlineWindow::SlotAgoraMediaChannelUserOffline(uint32_t uid) {
  LOG_MSG(L"AgoraMediaChannelUserOffline: uid {0}") << uid;
}

void ClassOnlineWindow::SlotAgoraSignallingChannelJoinCb(std::string s_channel_id) {
  LOG_MSG(L"AgoraSignallingChannelJoinCb: channel_id {0}") << s_channel_id;
}

void ClassOnlineWindow::SlotAgoraSignallingChannelJoinFailed(std::string s_channel_id,
                                                             int error) {
  LOG_MSG(L"AgoraSignallingChannelJoinFailed: channel_id {0}, error {1}") << s_channel_id
                                                                           << error;
}

void ClassOnlineWindow::SlotAgoraSignallingChannelLeavedCb(std::string s_channel_id, int code) {
  LOG_MSG(L"SlotAgoraSignallingChannelLeavedCb: channel_id {0}, code {1}") << s_channel_id
                                                                           << code;
}

void ClassOnlineWindow::SlotAgoraSignallingChannelUserLeaved(std::string s_account,
                                                             uint32_t uid) {
  LOG_MSG(L"AgoraSignallingChannelUserLeaved: account {0}, uid {1}") << s_account << uid;
  // The loss itself is found by the heartbeats; this only marks the moment in the lesson.
  if (course_id_ != 0 && s_account == call_info_.peer_agora_user) {
    CLOG_O2O(
        L"ClassOnlineWindow::SlotAgoraSignallingChannelUserLeaved peer user leaved account {0}, "
        L"uid {1}")
        << s_account << uid;
  }
}

void ClassOnlineWindow::SlotAgoraSignallingMessageInstantReceive(std::string s_account,
                                                                 uint32_t uid,
                                                                 std::string s_msg) {
  LOG_MSG(L"OnlineOne2OneForm::OnSignallingMessageInstantReceiveCb: s_account {0}, uid {1}, "
          L"s_msg {2}")
      << s_account << uid << s_msg;
}

void ClassOnlineWindow::SlotAgoraSignallingChannelInviteEnd(std::string s_channel_id,
                                                            std::string s_account, uint32_t uid,
                                                            std::string s_extra) {
  if (!initialised_ || s_channel_id != call_info_.channel_name ||
      s_account != call_info_.peer_agora_user)
    return;
  CLOG_O2O(L"AgoraSignallingInviteEndCb, s_channel_id: {0} s_account: {1}  uid: {2} s_extra: {3}")
      << s_channel_id << s_account << uid << s_extra;
  OnCloseWinFromPeer();
}

void ClassOnlineWindow::SlotAgoraSignallingLogout(int ecode) {
  ReportChannelLoss("TeaAgoraDataError", std::to_string(ecode),
                    "ClientLogTeaAgoraDataDisconnect");
  LOG_MSG(L"AgoraSignallingLogout: ecode {0}") << ecode;
  CommandManager* commands = CommandManager::GetInstance();
  // Its own heartbeats coming back are then reported as the own side's return.
  commands->MarkOwnSideLost();
  SlotUserDisconnect(kDisconnectSelf);
  commands->StartReconnectCountdown();
  // Not joined any more, so that the data-channel check rejoins it after the new login.
  if (std::shared_ptr<BaseDataChannel> channel =
          LessonChannelHolder::GetInstance()->GetDataChannel()) {
    DataChannelState state;
    channel->CopyStateTo(&state);
    if (state.connected) channel->SetState(false);
  }
}

void ClassOnlineWindow::SlotNimConnectNotifyCallback(std::string session_id, int channel_type,
                                                     int code, std::string json) {
  (void)channel_type;
  (void)json;
  LOG_MSG(L"NimConnectNotifyCallback: session_id {0}, code {1}") << session_id << code;
}

void ClassOnlineWindow::SlotNimControlNotifyCallback(std::string session_id, std::string info,
                                                     std::string uid) {
  LOG_MSG(L"NimControlNotifyCallback: session_id {0}, uid {1}, s_msg {2}") << session_id << uid
                                                                          << info;
}

void ClassOnlineWindow::SlotNimMemberNotifyCallback(std::string session_id, int channel_type,
                                                    std::string uid, int code) {
  (void)channel_type;
  LOG_MSG(L"NimMemberNotifyCallback: session_id {0}, uid {1}, code {2}") << session_id << uid
                                                                        << code;
}

void ClassOnlineWindow::SlotNimRecDataCallback(std::string session_id, int channel_type,
                                               std::string uid, std::string data) {
  (void)session_id;
  (void)channel_type;
  (void)uid;
  ClassManager::GetInstance()->TakeInbound(data.size());
  CommandManager::GetInstance()->ParseReceivedData(1, std::move(data));
}
