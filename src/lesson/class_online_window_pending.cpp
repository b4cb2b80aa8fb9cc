// Methods of the lesson window that land with their own change; each body goes when its
// real definition arrives.
#include <QCloseEvent>
#include <QEvent>

#include "lesson/class_online_window.h"

// Boards, manuals, history, recovery, courseware, tools.
bool ClassOnlineWindow::eventFilter(QObject* watched, QEvent* event) { return BaseWindow::eventFilter(watched, event); }
// Whatever calls or connects to a member needs a definition at link time. An empty body meets that
// and leaves the window's state as it was.
void ClassOnlineWindow::CreateBoardForms() {}
void ClassOnlineWindow::CreateGoStoneWidgets() {}
void ClassOnlineWindow::CreateChessPieceWidgets() {}
// ChooseMarkTool passes the mark kind here, 0 to 7, before it looks up the current mark form. A
// body here therefore can't count on a form being there or already having the new type.
void ClassOnlineWindow::SetMarkCursor(int) {}
// SlotToolBtnsClickReset comes here for button ids 4 to 10, 17 and 18. Id 10 clears the marks and
// selects no kind, so this can run with no mark tool chosen.
void ClassOnlineWindow::ResetMarkTool() {}
// Called in pairs: true when button 11 is chosen, false when the same button is reset.
void ClassOnlineWindow::SetHandDrawing(bool) {}
// Follows the same pairing as SetHandDrawing, but for button 12.
void ClassOnlineWindow::SetEraser(bool) {}
// The parameters stay unnamed because an unused named one would raise a warning in builds that
// enable it.
void ClassOnlineWindow::OnBoardCanvasStroke(int, double, double) {}
void ClassOnlineWindow::HandleGoBoardClick(int, int) {}
// Returns at once and starts no animation, so nothing that waits for the end of a move is
// triggered from here.
void ClassOnlineWindow::AnimateMoveStone(QPoint, QPoint) {}
void ClassOnlineWindow::AnimatePlayStone(QPoint, QPoint) {}
void ClassOnlineWindow::AnimateStudentStone(QPoint, QPoint) {}
void ClassOnlineWindow::CreateNewBoard(CreateResult) {}
void ClassOnlineWindow::ShowBoardFromList(CreateResult) {}
// The result is -1 for every argument, so a caller must be ready for a value that is no valid
// index.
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
// ReceiveStuStartCourse calls this after course_id_ is set and the log file is renamed, so both
// can be relied on here. It does so only when the course type is not 1 and the data channel exists
// with type 1.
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
// Button 13 of the tool bar ends here through SlotToolBtnsClickChoose, which does nothing else for
// that id.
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
// Neither pointer is read or written, so after the call the caller finds the vector and the flag
// exactly as it set them.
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
