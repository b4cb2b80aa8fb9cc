// Methods of the lesson window that land with their own change; each body goes when its
// real definition arrives.
#include <QCloseEvent>
#include <QEvent>

#include "lesson/class_online_window.h"

// Ending, closing, reconnection, channel events, toasts.
void ClassOnlineWindow::CreateLessonToasts() {}
void ClassOnlineWindow::EndLesson(bool, bool) {}
void ClassOnlineWindow::OnCloseWinFromPeer() {}
void ClassOnlineWindow::RequestEndCourse(int) {}
void ClassOnlineWindow::EndImAndDelayClose(int) {}
void ClassOnlineWindow::SendLessonEndNotice() {}
void ClassOnlineWindow::StopRecordingService() {}
void ClassOnlineWindow::ConnectReconnectSignals() {}
void ClassOnlineWindow::StartChannelCheckTask() {}
void ClassOnlineWindow::CheckDataChannel() {}
void ClassOnlineWindow::OnRejoinChannelResult(std::string, int) {}
void ClassOnlineWindow::ClearReconnectIndications() {}
void ClassOnlineWindow::closeEvent(QCloseEvent* event) { BaseWindow::closeEvent(event); }
void ClassOnlineWindow::OnReceiveClose(bool, bool) {}
void ClassOnlineWindow::OnReceiveClose(bool) {}
void ClassOnlineWindow::OnReceiveClose() {}
void ClassOnlineWindow::OnReceivePostEndCourse() {}
void ClassOnlineWindow::OnReceiveEndCourse(uint64_t) {}
void ClassOnlineWindow::SlotOnFinishClass(bool) {}
void ClassOnlineWindow::SlotDoLastClose(int, int, std::wstring, int) {}
void ClassOnlineWindow::SlotOnDelayClose() {}
void ClassOnlineWindow::SlotRejoinChannelFailed() {}
void ClassOnlineWindow::SlotStuDisconnectedWithServer(uint64_t) {}
void ClassOnlineWindow::SlotUserDisconnect(DisconnectUser) {}
void ClassOnlineWindow::SlotUserReconnectSuccess(DisconnectUser) {}
void ClassOnlineWindow::SlotReconnectTimeout() {}
void ClassOnlineWindow::SlotUpdateReconnectCountdown(int) {}
void ClassOnlineWindow::SlotReconnectSendDataSucc() {}
void ClassOnlineWindow::SlotReconnectStartSendData() {}
void ClassOnlineWindow::SlotPeerAppStatusChange(int) {}
void ClassOnlineWindow::SlotNimMemberNotifyCallback(std::string, int, std::string, int) {}
void ClassOnlineWindow::SlotNimControlNotifyCallback(std::string, std::string, std::string) {}
void ClassOnlineWindow::SlotNimRecDataCallback(std::string, int, std::string, std::string) {}
void ClassOnlineWindow::SlotNimConnectNotifyCallback(std::string, int, int, std::string) {}
void ClassOnlineWindow::SlotAgoraSignallingChannelJoinCb(std::string) {}
void ClassOnlineWindow::SlotAgoraSignallingChannelLeavedCb(std::string, int) {}
void ClassOnlineWindow::SlotAgoraSignallingChannelJoinFailed(std::string, int) {}
void ClassOnlineWindow::SlotAgoraSignallingChannelUserLeaved(std::string, uint32_t) {}
void ClassOnlineWindow::SlotAgoraSignallingLogout(int) {}
void ClassOnlineWindow::SlotAgoraSignallingMessageInstantReceive(std::string, uint32_t, std::string) {}
void ClassOnlineWindow::SlotAgoraSignallingChannelInviteEnd(std::string, std::string, uint32_t, std::string) {}
void ClassOnlineWindow::SlotAgoraMediaChannelLost() {}
void ClassOnlineWindow::SlotAgoraRejoinMediaChannelSuccess(std::string, uint32_t, int) {}
void ClassOnlineWindow::SlotAgoraMediaChannelUserOffline(uint32_t) {}

