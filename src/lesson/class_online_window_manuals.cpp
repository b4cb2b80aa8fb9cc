// Manuals, the lesson's earlier games and stepping in the lesson, and the
// rebuilding of the board that the board command log asks for. The board's
// content always comes from the log: the window only asks the board to replay a
// command list.

#include <QFrame>
#include <QThread>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "game/board_notation.h"
#include "records/ui/select_history_dialog.h"
#include "ui/s_toast.h"

// The countdown toast lands with the lesson's connection handling; until it is
// part of the build the wait shows the cover alone (the toast member stays null
// meanwhile).
#include "lesson/class_online_agora_out_toast.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
// The loading toast counts this down; at 0 a manual that has not arrived has
// failed.
constexpr int kManualWaitSeconds = 60;

}  // namespace

void ClassOnlineWindow::SlotClassLoadChessManual(std::wstring name, std::string resource, int mode,
                                                 int white, int black) {
  LoadManualIntoLesson(std::move(name), std::move(resource), mode, white, black);
}

void ClassOnlineWindow::LoadManualIntoLesson(std::wstring name, std::string resource, int mode,
                                             int white, int black) {
  ChessCommandManager::GetInstance()->StoreManual(resource, name);
  CreateResult players;
  players.roleCode = 2;
  FillPlayers(black, white, &players);
  CommandManager::GetInstance()->SendCommand(71,
                                             {CommandArg::Text(resource), CommandArg::Int(mode),
                                              CommandArg::Text(PlayersJson(players, false))},
                                             false);
  if (lock_cover_) {
    lock_cover_->show();
    lock_cover_->raise();
  }
  ShowManualLoadingToast();
  // A result that never comes must not leave the board covered: when the
  // countdown has run out the load has failed.
  manual_wait_flag_.Cancel();
  PostDelayedTask(kThreadUiHelper,
                  manual_wait_flag_.ToWeakCallback([this] { OnManualWaitTimeout(); }),
                  nbase::TimeDelta::FromSeconds(kManualWaitSeconds));
}

void ClassOnlineWindow::EndManualWait() {
  manual_wait_flag_.Cancel();
  if (lock_cover_) lock_cover_->hide();
  if (loading_toast_) {
    loading_toast_->hide();
    loading_toast_->StopTicking();
  }
}

void ClassOnlineWindow::ShowManualLoadingToast() {
  if (!loading_toast_) return;
  loading_toast_->StartCountDown(kManualWaitSeconds);
  loading_toast_->SetTipText(QStringLiteral("正在导入棋谱数据..."));
  loading_toast_->raise();
  loading_toast_->show();
  loading_toast_->StartTicking();
}

void ClassOnlineWindow::OnManualWaitTimeout() {
  CLOG_O2O(
      L"ClassOnlineWindow::OnManualWaitTimeout the manual did not arrive "
      L"within {0} s")
      << kManualWaitSeconds;
  EndManualWait();
  ShowToast(L"导入棋谱失败", 3);
}

void ClassOnlineWindow::SlotInitTeaChessManual(int board_type) {
  if (board_type < 0) {
    EndManualWait();
    ShowToast(L"导入棋谱失败", 3);
    return;
  }
  ShowToast(L"导入棋谱成功", 3);
  if (subject_type_ == kGoLesson) board_size_ = ChessRoadSizeFromType(board_type);
  // The previous board's mode still holds here; the new one is applied below.
  if (tool_bar_) tool_bar_->SetToolButtonChecked(DefaultToolId(), true);
  stu_page_type_ = 0;
  stu_page_index_ = 0;
  EndManualWait();
  InitBoardFromManual();
}

int ClassOnlineWindow::ReplayOntoBoard(const ChessCmdInfoVector& commands, int side) {
  if (subject_type_ == kGoLesson && go_board_form_) {
    go_board_form_->ResetBoardFromCommands(commands);
    if (go_board_form_->IsRuleMode()) side = go_board_form_->IsWhiteToMove() ? 1 : 0;
  } else if (subject_type_ == kChessLesson && chess_board_) {
    chess_board_->ResetBoardFromCommands(commands);
    if (chess_board_->IsRuleMode()) side = chess_board_->IsWhiteToMove() ? 1 : 0;
  }
  return side;
}

void ClassOnlineWindow::InitBoardFromManual() {
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  CreateResult info;
  side_to_move_ = log->ReadCurrentBoardInfo(&info);
  if (subject_type_ == kGoLesson)
    ApplyGoBoardSize(info.mode == 1);
  else if (subject_type_ == kChessLesson && chess_board_)
    chess_board_->ResetBoard(info.mode == 1, info.blackFirst == 1);
  ChessCmdInfoVector commands;
  log->PrependCurrentBoardCommands(&commands);
  const int side = ReplayOntoBoard(commands, side_to_move_);
  int auto_take = 0;
  if (subject_type_ == kGoLesson && go_board_form_) {
    auto_take = go_board_form_->IsAutoTake() ? 1 : 0;
    GoAutoTakeHelper::GetInstance()->SetAutoTake(auto_take != 0);
  }
  ApplyBoardInfo(side, info, auto_take);
  ShowToast(L"成功导入棋谱数据！", 5);
}

void ClassOnlineWindow::SlotTeaLoadHistory() {
  auto* dialog = new SelectHistoryDialog(
      ToWeakCallback([this](int index) { OnHistoryGameLoad(index); }),
      ToWeakCallback([this](bool current, int index, const std::wstring& name, int64_t value) {
        OnHistoryGameSave(current, index, name, value);
      }),
      this);
  dialog->show();
}

void ClassOnlineWindow::OnHistoryGameLoad(int index) {
  const int kind = ShowBoardAt(index);
  CommandManager::GetInstance()->SendCommand(75, {CommandArg::Int(index)}, false);
  ShowToast(kind >= 0 ? L"导入棋局成功" : L"导入棋局失败", 3);
}

void ClassOnlineWindow::OnHistoryGameSave(bool current_board, int index, std::wstring name,
                                          int64_t value) {
  CommandManager::GetInstance()->UploadBoardCommands(current_board, index, std::move(name), value);
}

void ClassOnlineWindow::SlotBoardChessUploadToManual(int code, std::wstring /*name*/) {
  ShowToast(code == 0 ? L"保存棋谱成功" : L"保存棋谱失败", 3);
}

void ClassOnlineWindow::SlotChessMoveBackForward(int direction, int count) {
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // The log numbers the current list anew when it records a step; a second
  // request for the list already stepped waits for that.
  const int serial = log->GetCurrentBoardSerial();
  if (serial == -1 || serial == cmd_vector_serial_) return;
  cmd_vector_serial_ = serial;
  CommandManager::GetInstance()->SendCommand(
      70, {CommandArg::Int(direction), CommandArg::Int(count)}, false);
  int side = -1;
  log->StepBackForward(direction, count, nullptr,
                       [this, &side](const ChessCmdInfoVector& stepped, BoardPositionMap*,
                                     const std::function<int32_t(int32_t, int32_t)>&) {
                         side = ReplayOntoBoard(stepped, -1);
                       });
  if (subject_type_ == kGoLesson && go_board_form_) {
    const bool auto_take = go_board_form_->IsAutoTake();
    if (go_basket_form_) go_basket_form_->SetTakeChecked(auto_take);
    GoAutoTakeHelper::GetInstance()->SetAutoTake(auto_take);
  }
  if (side >= 0 && side != side_to_move_) {
    side_to_move_ = side;
    UpdateOperationLock();
  }
}

void ClassOnlineWindow::SlotHookToResetChessBoardViaCommands(int /*board_key*/,
                                                             ChessCmdInfoVector* commands,
                                                             bool* handled) {
  // The log calls this directly and reads the flag afterwards. Widgets are
  // touched here, so only the UI thread may call; any other thread gets the
  // position fallback instead.
  Q_ASSERT(QThread::currentThread() == thread());
  if (QThread::currentThread() != thread()) {
    CLOG_O2O(
        L"ClassOnlineWindow::SlotHookToResetChessBoardViaCommands called "
        L"off the UI thread");
    return;
  }
  if (handled) *handled = true;
  if (!commands) return;
  if (subject_type_ == kChessLesson && chess_basket_form_) chess_basket_form_->ResetPieceCells();
  const int side = ReplayOntoBoard(*commands, -1);
  if (subject_type_ == kGoLesson && go_board_form_ && go_basket_form_)
    go_basket_form_->SetTakeChecked(go_board_form_->IsAutoTake());
  if (side >= 0 && side != side_to_move_) {
    side_to_move_ = side;
    UpdateOperationLock();
  }
}

void ClassOnlineWindow::SlotRecoveryChessBoard(int /*chess_type*/, ChessInfoVector chess_vec) {
  if (!initialised_) return;
  if (subject_type_ == kGoLesson && go_board_form_) {
    go_board_form_->RecoveryBoard(chess_vec);
  } else if (subject_type_ == kChessLesson && chess_board_) {
    if (chess_basket_form_) chess_basket_form_->ResetPieceCells();
    chess_board_->RecoveryBoard(chess_vec);
  }
}
