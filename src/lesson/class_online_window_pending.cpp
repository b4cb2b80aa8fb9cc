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

// Boards, manuals, history, recovery, courseware, tools.
bool ClassOnlineWindow::eventFilter(QObject* watched, QEvent* event) { return BaseWindow::eventFilter(watched, event); }
void ClassOnlineWindow::CreateBoardForms() {}
void ClassOnlineWindow::CreateGoStoneWidgets() {}
void ClassOnlineWindow::CreateChessPieceWidgets() {}
void ClassOnlineWindow::SetMarkCursor(int) {}
void ClassOnlineWindow::ResetMarkTool() {}
void ClassOnlineWindow::SetHandDrawing(bool) {}
void ClassOnlineWindow::SetEraser(bool) {}
void ClassOnlineWindow::OnBoardCanvasStroke(int, double, double) {}
void ClassOnlineWindow::HandleGoBoardClick(int, int) {}
void ClassOnlineWindow::AnimateMoveStone(QPoint, QPoint) {}
void ClassOnlineWindow::AnimatePlayStone(QPoint, QPoint) {}
void ClassOnlineWindow::AnimateStudentStone(QPoint, QPoint) {}
void ClassOnlineWindow::CreateNewBoard(CreateResult) {}
void ClassOnlineWindow::ShowBoardFromList(CreateResult) {}
int ClassOnlineWindow::ShowBoardAt(int) { return -1; }
void ClassOnlineWindow::ApplyBoardInfo(int, CreateResult, int) {}
void ClassOnlineWindow::SetPlayersInfo(std::string, std::string, std::string, std::string) {}
void ClassOnlineWindow::ApplyGoBoardSize(bool) {}
void ClassOnlineWindow::ResetBoardTools() {}
void ClassOnlineWindow::UpdateOperationLock() {}
void ClassOnlineWindow::LoadManualIntoLesson(std::wstring, std::string, int, int, int) {}
void ClassOnlineWindow::InitBoardFromManual() {}
void ClassOnlineWindow::OnHistoryGameLoad(int) {}
void ClassOnlineWindow::OnHistoryGameSave(bool, int, std::wstring, int64_t) {}
void ClassOnlineWindow::OnScheduleWBWriteFile() {}
void ClassOnlineWindow::OnBoardMarkOp(const MarkChange&) {}
void ClassOnlineWindow::OnBoardSettingsChanged(const SettingInfo&) {}
void ClassOnlineWindow::ShowDeviceCheck() {}
void ClassOnlineWindow::OnDeviceCheckClosed() {}
void ClassOnlineWindow::SetGoRemoveTool() {}
void ClassOnlineWindow::PickGoStone(int) {}
void ClassOnlineWindow::ChooseMarkTool(int) {}
void ClassOnlineWindow::ClearBoardMarks() {}
void ClassOnlineWindow::OnReceiveChangeBoardType(int, int) {}
void ClassOnlineWindow::OnReceiveStuChangeBoardType() {}
void ClassOnlineWindow::SlotClearBoardChess() {}
void ClassOnlineWindow::OnReceiveStuMoveChess(ChessCmdInfo) {}
void ClassOnlineWindow::OnReceiveQiMoveToQiBoard(QPoint, bool) {}
void ClassOnlineWindow::OnReceiveGoBtnRemoveToQiLou(bool, int, int) {}
void ClassOnlineWindow::OnReceiveStuQiMoveToQiBoard(bool, int, QPoint) {}
void ClassOnlineWindow::OnReceiveStuDeleteGoBtn(bool, int, int, int) {}
void ClassOnlineWindow::OnReceiveBtnState(int, int, int, int, int) {}
void ClassOnlineWindow::SlotHideMoveChessBtn() {}
void ClassOnlineWindow::OnFinishMoveMovie() {}
void ClassOnlineWindow::OnFinishPlayMovie() {}
void ClassOnlineWindow::OnFinishStuPlayMovie() {}
void ClassOnlineWindow::SlotGoAutoTakeState(int) {}
void ClassOnlineWindow::OnBasketChessMoved(int, int, int, int) {}
void ClassOnlineWindow::OnBasketChessMoveEnd(int, int) {}
void ClassOnlineWindow::OnChessMoved(int, int, int, int) {}
void ClassOnlineWindow::OnChessMoveEnd() {}
void ClassOnlineWindow::OnChessPlacedAnimation(int, int, int, int, int, int, int) {}
void ClassOnlineWindow::OnPlayChessBackToBasketAnimation(int, int, int, int, int) {}
void ClassOnlineWindow::OnAnimationEnd() {}
void ClassOnlineWindow::OnChessStuMoveChess(int, int, int, int, int) {}
void ClassOnlineWindow::OnStuChessAnimationEnd() {}
void ClassOnlineWindow::OnReceiveNewBoard() {}
void ClassOnlineWindow::OnReceiveCreateNewBoard(int) {}
void ClassOnlineWindow::SlotTeaMoveChessInClass() {}
void ClassOnlineWindow::SlotBtnPlayDisable(int) {}
void ClassOnlineWindow::SlotQiMoveInQiLou(int) {}
void ClassOnlineWindow::SlotClassLoadChessManual(std::wstring, std::string, int, int, int) {}
void ClassOnlineWindow::SlotInitTeaChessManual(int) {}
void ClassOnlineWindow::SlotTeaLoadHistory() {}
void ClassOnlineWindow::SlotBoardChessUploadToManual(int, std::wstring) {}
void ClassOnlineWindow::SlotChessMoveBackForward(int, int) {}
void ClassOnlineWindow::SlotRecoveryChessBoard(int, ChessInfoVector) {}
void ClassOnlineWindow::SlotHookToResetChessBoardViaCommands(int, ChessCmdInfoVector*, bool*) {}
void ClassOnlineWindow::SelectWindowById(int, int) {}
void ClassOnlineWindow::OnStuChangePage(int, int) {}
void ClassOnlineWindow::OnStuDrawCommand(std::list<DrawOpInfo>) {}
void ClassOnlineWindow::OnStuUploadImage(std::string) {}
void ClassOnlineWindow::SlotToolBtnsClickChoose(int) {}
void ClassOnlineWindow::SlotToolBtnsClickReset(int) {}
void ClassOnlineWindow::SlotToolBtnsDefaultChoose() {}
void ClassOnlineWindow::SlotResetShouhuaOrErase() {}
void ClassOnlineWindow::SlotShowDetectForm() {}
void ClassOnlineWindow::SlotShowSettingDialog() {}
