// The lesson's boards: the board widgets, new boards from the dialog (command 67), earlier
// boards of the lesson (command 75), manuals of the library (command 71), the rebuilds the
// board store asks for, the seat commands replayed from the lesson, and the end of a
// lesson-data synchronisation.
#include <json/value.h>

#include <algorithm>
#include <cwchar>

#include "base/utf_util.h"
#include "base/widget_geometry.h"
#include "classroom/classroom_window.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/classroom_rules.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_panel_util.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/json_util.h"
#include "common/log.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/board_notation.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "login/login_user_info.h"
#include "records/ui/create_chess_board_dialog.h"
#include "records/ui/select_history_dialog.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
constexpr int kBoardX = 211;
constexpr int kBoardY = 68;
constexpr int kBoardWidth = 516;
constexpr int kBoardHeight = 518;
// The countdown a manual import may take before the toast gives up.
constexpr int kManualImportSeconds = 60;

std::string BoardInfoJson(const CreateResult& r) {
  Json::Value json(Json::objectValue);
  json["role"] = r.roleCode;
  json["order"] = r.blackFirst;
  json["layout"] = r.sourceKind;
  json["layoutIndex"] = r.sourceIndex;
  json["whiteName"] = r.text1;
  json["whiteUrl"] = r.text2;
  json["blackName"] = r.text3;
  json["blackUrl"] = r.text4;
  return json_util::StyledUtf8(json);
}

}  // namespace

void ClassRoomWindow::SetMarkGeometry() {
  if (subjectId == kChessLesson) {
    if (chessMarkForm) chessMarkForm->SetBoardGeometry(26, 24, 58, 0, 0);
  } else if (subjectId == kGoLesson && goMarkForm) {
    const int origin = boardSize == 19 ? 19 : 23;
    goMarkForm->SetBoardGeometry(origin, origin, 4, boardSize, 464);
  }
}

void ClassRoomWindow::CreateBoardForms() {
  auto markSender = ToWeakCallback([this](const MarkChange& change) {
    SendMark(change.code, static_cast<int>(change.column), static_cast<int>(change.row));
  });
  auto makeDrawLayer = [this] {
    auto* layer = new DrawBoard(kBoardWidth, kBoardHeight, 0, false, 0, 0, 0, false, this);
    layer->setFixedSize(kBoardWidth, kBoardHeight);
    layer->move(kBoardX, kBoardY);
    // Only the strokes are painted: the board below stays visible.
    layer->SetPaintEnabled(false);
    layer->ShowPage(true);
    layer->SetPenColor(QColor(255, 0, 0, 255));
    layer->SetDrawCallback(ToWeakCallback(
        [this](const DrawOpInfo& op) { SendBoardStroke(op.kind, op.x, op.y); }));
    layer->show();
    return layer;
  };
  if (subjectId == kGoLesson) {
    goMarkForm = new GoMarkForm(kBoardWidth, kBoardHeight, this);
    goMarkForm->move(kBoardX, kBoardY);
    SetMarkGeometry();
    goMarkForm->SetMarkCallback(markSender);
    goMarkForm->show();
    goDrawBoard = makeDrawLayer();
  } else if (subjectId == kChessLesson) {
    chessMarkForm = new ChessMarkForm(kBoardWidth, kBoardHeight, this);
    chessMarkForm->move(kBoardX, kBoardY);
    SetMarkGeometry();
    chessMarkForm->SetMarkCallback(markSender);
    chessMarkForm->show();
    chessDrawBoard = makeDrawLayer();
  }
  importToast = new ClassOnlineAgoraOutToast(this);
  importToast->InitLoadingIcon();
  importToast->move((kWidth - importToast->width()) / 2, (kHeight - importToast->height()) / 2);
  importToast->hide();
  // A manual whose download fails never becomes a board: when the countdown is spent the
  // teacher gets the board back instead of waiting behind the mask for good. Connected
  // after the toast's own tick, so the count read here is the one just shown.
  connect(importToast, &ClassOnlineAgoraOutToast::SignalUpdateCountDown, this, [this] {
    if (!importToast->isVisible() || importToast->CountDown() > 0) return;
    HideImportWait();
    ShowToast(L"导入棋谱失败", 3);
  });
  dialogOverlay = new QFrame(this);
  dialogOverlay->setObjectName("classroom_dialog_overlay");
  dialogOverlay->setGeometry(0, 0, kWidth, kHeight);
  dialogOverlay->setStyleSheet("#classroom_dialog_overlay { background: rgba(0, 0, 0, 90); }");
  dialogOverlay->hide();
}

void ClassRoomWindow::ConnectBoardSignals() {
  CommandManager* commands = CommandManager::GetInstance();
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  connect(commands, &CommandManager::OnNotifyCreateNewBoard, this,
          &ClassRoomWindow::OnReceiveCreateNewBoard);
  connect(commands, &CommandManager::OnNotifyChangeBoardType, this,
          &ClassRoomWindow::OnReceiveChangeBoardType);
  connect(commands, &CommandManager::OnNotifyStuChangeBoardType, this,
          &ClassRoomWindow::OnReceiveStuChangeBoardType);
  connect(commands, &CommandManager::SignalChangeBoardTypeAndClearDraws, this,
          &ClassRoomWindow::SlotChangeBoardTypeAndClearDraws);
  connect(commands, &CommandManager::SignalInitTeaChessManual, this,
          &ClassRoomWindow::SlotInitTeaChessManual);
  connect(commands, &CommandManager::SignalBoardChessUploadToManual, this,
          &ClassRoomWindow::SlotBoardChessUploadToManual);
  connect(commands, &CommandManager::SignalBatchDownloadChessManualSuccess, this,
          &ClassRoomWindow::SlotBatchDownloadChessManualSuccess);
  // His load sent again after a rebuild holds the room as a clicked one does, and shows it
  // as a clicked one does (the click showed the wait already).
  connect(commands, &CommandManager::SignalLiveManualLoadBegan, this, [this] {
    if (!importToast->isVisible()) ShowImportWait();
  });
  connect(commands, &CommandManager::SignalTeaAddCancelStuChess, this,
          &ClassRoomWindow::SlotTeaAddCancelStuChess);
  connect(commands, &CommandManager::SignalTeaExchangeStuChess, this,
          &ClassRoomWindow::SlotTeaExchangeStuChess);
  connect(commands, &CommandManager::SignalTeaUpdateMarkIcon, this,
          &ClassRoomWindow::SlotTeaUpdateMarkIcon);
  connect(commands, &CommandManager::sendTeaDrawCommand, this, &ClassRoomWindow::OnTeaDrawCommand);
  connect(commands, &CommandManager::sendStuDrawCommand, this, &ClassRoomWindow::OnStuDrawCommand);
  connect(commands, &CommandManager::SignalResetTeaDrawPenColor, this,
          &ClassRoomWindow::SlotResetTeaDrawPenColor);
  connect(commands, &CommandManager::sendTeaChangePage, this, &ClassRoomWindow::OnTeaChangePage);
  connect(commands, &CommandManager::sendStuChangePage, this, &ClassRoomWindow::OnStuChangePage);
  connect(commands, &CommandManager::sendStuUploadImage, this, &ClassRoomWindow::OnStuUploadImage);
  connect(store, &ChessCommandManager::SignalRecoveryChessBoard, this,
          &ClassRoomWindow::SlotRecoveryChessBoard);
  connect(commands, &CommandManager::SignalOwnGameEchoed, this, [this] {
    ownGameEchoed = true;
    if (lessonReady && sync.live()) FollowTheLogsGame();
  });
  // The store and the window share the UI thread: a direct call, so the store reads the
  // handled flag after the board was rebuilt.
  connect(store, &ChessCommandManager::SignalHookToResetChessBoardViaCommands, this,
          &ClassRoomWindow::SlotHookToResetChessBoardViaCommands, Qt::DirectConnection);
  if (toolBar) {
    connect(toolBar, &ClassOnlineToolBarFormEx::OnNotifyNewBoard, this,
            &ClassRoomWindow::OnReceiveNewBoard);
    connect(toolBar, &ClassOnlineToolBarFormEx::SignalClassLoadChessManual, this,
            &ClassRoomWindow::SlotClassLoadChessManual);
    connect(toolBar, &ClassOnlineToolBarFormEx::SignalTeaLoadHistory, this,
            &ClassRoomWindow::SlotTeaLoadHistory);
    connect(toolBar, &ClassOnlineToolBarFormEx::SignalToolBtnsClickChoose, this,
            &ClassRoomWindow::SlotToolBtnsClickChoose);
    connect(toolBar, &ClassOnlineToolBarFormEx::SignalToolBtnsClickReset, this,
            &ClassRoomWindow::SlotToolBtnsClickReset);
    connect(toolBar, &ClassOnlineToolBarFormEx::SignalToolBtnsDefaultChoose, this,
            &ClassRoomWindow::SlotToolBtnsDefaultChoose);
  }
  for (ClassroomSeatPanel* panel : {static_cast<ClassroomSeatPanel*>(goSeatPanel),
                                    static_cast<ClassroomSeatPanel*>(chessSeatPanel)}) {
    if (!panel) continue;
    connect(panel, &ClassroomSeatPanel::SignalStartFightCreateNewBoard, this,
            &ClassRoomWindow::SlotStartFightCreateNewBoard);
  }
}

void ClassRoomWindow::ResizeGoSprites() {
  for (GoButton* stone : {goMovingStone, goPickedStone, goBowlStone})
    if (stone) stone->Reset(0, 0, boardSize, stone->IsWhite());
}

void ClassRoomWindow::InitBoardsArea() {
  CreateBoardForms();
  CreateCoursewareForm();
  ConnectBoardSignals();
}

// ---- new boards ----

std::wstring ClassRoomWindow::ProposedBoardName() {
  const ChessCommandManager* store = ChessCommandManager::GetInstance();
  const int number = store->GetBoardCount() + 1 + (store->CurrentBoardHasMoves() ? 1 : 0);
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L"第%d局", number);
  return name;
}

void ClassRoomWindow::OnReceiveNewBoard() {
  OpenCreateBoardDialog(subjectId == kGoLesson ? 5 : 4);
}

void ClassRoomWindow::SlotStartFightCreateNewBoard(int type) { OpenCreateBoardDialog(type); }

void ClassRoomWindow::OpenCreateBoardDialog(int type) {
  CreateResult proposed;
  proposed.title = ProposedBoardName();
  proposed.mode = seatedGameRunning;
  proposed.roleCode = seatsKind;
  proposed.firstSeatNotTeacher = 1;
  proposed.secondSeatNotTeacher = 0;
  proposed.boardSizeCode = ChessRoadTypeFromSize(boardSize);
  proposed.blackFirst = firstSide;
  bool seatFlag = false;
  if (type == 2 || type == 3) {
    const ClassroomSeatPanel* panel = SeatPanel();
    seatFlag = !(panel && panel->IsSameStudentOnBothSeats());
  }
  auto* dialog = new CreateChessBoardDialog(
      type, proposed, seatFlag,
      ToWeakCallback([this](CreateResult result, int kind) { OnCreateBoardResult(result, kind); }),
      this);
  dialog->setObjectName("classroom_create_board_dialog");
  dialog->show();
  CenterWidgetOn(dialog, this);
}

void ClassRoomWindow::OnCreateBoardResult(CreateResult result, int type) {
  CreateBoardFromResult(result);
  const bool match = type == 2 || type == 3;
  if (type == 2 && chessSeatPanel)
    chessSeatPanel->StartGame();
  else if (type == 3 && goSeatPanel)
    goSeatPanel->StartGame();
  else if (!match)
    ShowToast(L"新建棋局成功", 3);
  if (!match) return;
  if (subjectId == kGoLesson && seatedGameRunning == 0) SlotGoAutoTakeState(1);
  ShowTheRoomsGame(true);
  ShowToast(L"对弈开始", 3);
}

void ClassRoomWindow::CreateBoardFromResult(CreateResult result) {
  const bool go = subjectId == kGoLesson;
  int kind = 3;
  if (go) {
    kind = result.boardSizeCode;
    result.blackFirst = 0;  // black always opens a Go board
  }
  const std::string portrait = LoginUserInfo::GetInstance()->GetPortraitUrl();
  result.text1 = info.teaNickName;
  result.text2 = portrait;
  result.text3 = info.teaNickName;
  result.text4 = portrait;
  result.roleCode = 2;
  if (result.sourceKind == 2) {
    std::string name;
    int ruleMode = 0;
    ChessInfoVector pieces;
    kind = ChessCommandManager::GetInstance()->ReplayBoard(result.sourceIndex, &name, &ruleMode,
                                                           &pieces);
    if (kind < 0) return;  // nothing to show, so nothing is announced either
  }
  CommandManager::GetInstance()->SendCommand(
      67, {CommandArg::Int(kind), CommandArg::Text(UTF16ToUTF8(result.title)),
           CommandArg::Int(result.mode), CommandArg::Text(BoardInfoJson(result))});
  firstSide = result.blackFirst;
  const bool rule = result.mode == 1;
  if (result.sourceKind == 0) {
    if (go) {
      boardSize = ChessRoadSizeFromType(result.boardSizeCode);
      ResetGoBoardForMode(rule);
    } else if (chessBoard) {
      chessBoard->ResetBoard(rule, result.blackFirst == 1);
    }
    ShowTheRoomsGame(true);
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
  } else if (result.sourceKind == 1) {
    if (go && goBoard) GoAutoTakeHelper::GetInstance()->SetAutoTake(goBoard->IsAutoTake());
    ShowTheRoomsGame(true);
  } else if (result.sourceKind == 2) {
    CopyHistoryBoard(result);
  }
}

int ClassRoomWindow::RebuildBoardFrom(const ChessCmdInfoVector& commands, const CreateResult& state) {
  const int kind = ChessCommandManager::GetBoardKind(commands);
  if (kind < 0) return -1;
  const bool rule = state.mode == 1;
  if (subjectId == kGoLesson) {
    const int lines = ChessRoadSizeFromType(kind);
    if (lines > 0) boardSize = lines;
    ResetGoBoardForMode(rule);
    bool autoTake = false;
    if (goBoard) {
      goBoard->ResetBoardFromCommands(commands);
      autoTake = goBoard->IsAutoTake();
    }
    GoAutoTakeHelper::GetInstance()->SetAutoTake(autoTake);
  } else if (subjectId == kChessLesson && chessBoard) {
    chessBoard->ResetBoard(rule, state.blackFirst == 1);
    chessBoard->ResetBoardFromCommands(commands);
  }
  // The board stands; its game and turn are the room's, the load's command on its way
  // included.
  ShowTheRoomsGame(true);
  return kind;
}

void ClassRoomWindow::CopyHistoryBoard(const CreateResult& result) {
  if (result.sourceIndex < 0) return;
  const ChessCmdInfoVector commands =
      ChessCommandManager::GetInstance()->GetBoardCommands(result.sourceIndex);
  RebuildBoardFrom(commands, result);
}

// ---- the lesson's earlier boards ----

void ClassRoomWindow::SlotTeaLoadHistory() {
  auto* dialog = new SelectHistoryDialog(
      ToWeakCallback([this](int index) { OnHistoryBoardChosen(index); }),
      ToWeakCallback([](bool current, int index, const std::wstring& name, int64_t folder) {
        CommandManager::GetInstance()->UploadBoardCommands(current, index, name, folder);
      }),
      this);
  dialog->setObjectName("classroom_history_dialog");
  dialog->show();
}

void ClassRoomWindow::SlotTeaRecoveryHistoryChessBoard(int index) { LoadHistoryBoard(index); }

void ClassRoomWindow::OnHistoryBoardChosen(int index) {
  // Sent first, so that the board's game shown is the one the room takes at the command.
  CommandManager::GetInstance()->SendCommand(75, {CommandArg::Int(index)});
  const int kind = LoadHistoryBoard(index);
  ShowToast(kind >= 0 ? L"导入棋局成功" : L"导入棋局失败", 3);
}

int ClassRoomWindow::LoadHistoryBoard(int index) {
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  const ChessCmdInfoVector commands = store->GetBoardCommands(index);
  if (ChessCommandManager::GetBoardKind(commands) < 0) return -1;
  CreateResult boardInfo;
  store->GetBoardInfoAt(index, &boardInfo);
  firstSide = boardInfo.blackFirst;
  return RebuildBoardFrom(commands, boardInfo);
}

// ---- board commands of the lesson ----

void ClassRoomWindow::OnReceiveCreateNewBoard(int kind) {
  if (!ChessRoadSizeFromType(kind) && kind != 3) return;  // not a board kind
  if (kind != BoardKind()) OnReceiveChangeBoardType(kind, 0);
  CheckDefaultTool();
  if (subjectId == kGoLesson) {
    ResetGoBoardForMode(false);
  } else if (subjectId == kChessLesson && chessBoard) {
    chessBoard->ResetBoard(false, true);
  }
  CreateResult state;
  state.mode = 0;
  state.blackFirst = 0;
  state.roleCode = 2;
  ApplyPlayState(state, false, true);
  GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
}

void ClassRoomWindow::OnReceiveChangeBoardType(int kind, int /*page*/) {
  teacherPageType = 0;
  teacherPage = 0;
  if (subjectId == kGoLesson) {
    // A kind that names no Go board leaves the board as it is.
    const int lines = ChessRoadSizeFromType(kind);
    if (lines > 0 && lines != boardSize) {
      boardSize = lines;
      ResizeGoSprites();
    }
  }
  studentPageType = teacherPageType;
  studentPage = teacherPage;
}

void ClassRoomWindow::OnReceiveStuChangeBoardType() {
  studentPageType = 0;
  studentPage = 0;
}

void ClassRoomWindow::SlotChangeBoardTypeAndClearDraws(int kind) {
  OnReceiveChangeBoardType(kind, 0);
  if (DrawBoard* layer = CurrentDrawBoard()) layer->CleanDraws();
  if (BaseMarkForm* marks = CurrentMarkForm()) {
    marks->ClearMarks();
    SetMarkGeometry();
  }
}

void ClassRoomWindow::SlotRecoveryChessBoard(int /*kind*/, ChessInfoVector pieces) {
  if (!lessonReady) return;
  if (subjectId == kGoLesson && goBoard) {
    goBoard->RecoveryBoard(pieces);
  } else if (subjectId == kChessLesson && chessBoard) {
    if (chessSeatPanel) chessSeatPanel->ResetBasketPieces();
    chessBoard->RecoveryBoard(pieces);
  }
}

void ClassRoomWindow::SlotHookToResetChessBoardViaCommands(int /*kind*/,
                                                           ChessCmdInfoVector* commands,
                                                           bool* handled) {
  if (handled) *handled = true;
  if (!commands) return;
  if (subjectId == kGoLesson && goBoard) {
    goBoard->ResetBoardFromCommands(*commands);
  } else if (subjectId == kChessLesson && chessBoard) {
    if (chessSeatPanel) chessSeatPanel->ResetBasketPieces();
    chessBoard->ResetBoardFromCommands(*commands);
  }
}

// ---- manuals ----

void ClassRoomWindow::SlotClassLoadChessManual(std::wstring name, std::string data, int /*mode*/,
                                               int /*first*/, int /*second*/) {
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  store->StoreManual(data, name);
  // Until it loads, the room goes on on the board it has, here too: a rebuild that comes
  // before the load (its echo lost in a cut) and cannot fetch the manual keeps that board,
  // as every member's failed load does.
  if (!store->HasCachedManual(data)) store->NoteManualNotLoaded(data);
  CommandManager::GetInstance()->SendCommand(71, {CommandArg::Text(data)});
  ShowImportWait();
}

void ClassRoomWindow::ShowImportWait() {
  importToast->StartCountDown(kManualImportSeconds);
  importToast->raise();
  importToast->show();
  manualImportMask->show();
  manualImportMask->raise();
  importToast->SetTipText(QStringLiteral("正在导入棋谱数据..."));
  importToast->StartTicking();
}

bool ClassRoomWindow::HisManualLoadOnItsWay() {
  const LessonCommandList own = CommandManager::GetInstance()->OwnCommandsInFlight();
  return std::any_of(own.begin(), own.end(), [](const LessonCommand& command) { return command.code == 71; });
}

void ClassRoomWindow::ActOnPendingBoardClick() {
  // A click the board's double-click timer still holds was made with the tool and on the
  // board of that moment: it is acted on before a tool or the board changes, and so goes
  // to the room ahead of what changes them (a step, a new, cleared, earlier or loaded
  // board: the command manager calls this before each board command of his goes out, and
  // the room hears them in the order they are sent).
  if (goBoard) goBoard->ActOnPendingClick();
  if (chessBoard) chessBoard->ActOnPendingClick();
}

void ClassRoomWindow::HideImportWait() {
  // While the window syncs (or the connection is down) the mask is the sync's too: the
  // sync's end takes it down.
  if (!IsSyncing()) manualImportMask->hide();
  importToast->StopTicking();
  importToast->hide();
}

void ClassRoomWindow::SlotInitTeaChessManual(int kind) {
  // The load's end lets its hold go after this: what it left out past a share is in the
  // channel record, and a sync takes it where the room did.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (CommandManager::GetInstance()->TakeLeftOutOfTheLoadsHold())
          SyncAgain(L"SlotInitTeaChessManual: the load's hold left out a member's message; synced again");
      },
      Qt::QueuedConnection);
  if (!firstSyncDone || IsSyncing()) return;
  if (kind < 0) {
    HideImportWait();
    ShowToast(L"导入棋谱失败", 3);
    return;
  }
  ShowToast(L"导入棋谱成功", 3);
  if (subjectId == kGoLesson) {
    const int lines = ChessRoadSizeFromType(kind);
    if (lines > 0) boardSize = lines;
  }
  CheckDefaultTool();
  studentPageType = 0;
  studentPage = 0;
  HideImportWait();
  ApplyImportedManual();
}

void ClassRoomWindow::ApplyImportedManual() {
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  CreateResult boardInfo;
  store->ReadCurrentBoardInfo(&boardInfo);
  ChessCmdInfoVector commands;
  store->PrependCurrentBoardCommands(&commands);
  RebuildBoardFrom(commands, boardInfo);
  ShowToast(L"成功导入棋谱数据！", 5);
}

void ClassRoomWindow::SlotBoardChessUploadToManual(int code, std::wstring /*text*/) {
  ShowToast(code == 0 ? L"保存棋谱成功" : L"保存棋谱失败", 3);
}

void ClassRoomWindow::SlotBatchDownloadChessManualSuccess() { FinishLessonSync(); }

// ---- seats replayed from the lesson ----

int ClassRoomWindow::SeatCommandOperation(bool chess, bool add, int seat) {
  return member_states::SeatCommandOperation(chess, add, seat);
}

void ClassRoomWindow::SlotTeaAddCancelStuChess(std::string account, int add, int seat,
                                               std::string name, std::string portrait) {
  if (account.empty()) return;
  const int operation = SeatCommandOperation(subjectId == kChessLesson, add != 0, seat);
  if (add == 0) {
    name.clear();
    portrait.clear();
  }
  ApplyPendingMemberOperation(account, operation, name, portrait);
}

void ClassRoomWindow::SlotTeaExchangeStuChess() { SwapThePlayers(&pendingSeatRecords); }

void ClassRoomWindow::RestorePendingSeats() {
  seatsReplayed = false;
  // The room's seats, his own sent again on their way after them: the panel and the member
  // list show them. Without a record replayed (a reconnection whose record could not be had
  // keeps its boards) the room's states stand as they were.
  ShowTheRoomsSeats();
  pendingSeatRecords.clear();
}

// ---- the end of a synchronisation ----

void ClassRoomWindow::RebuildFromRecovery() {
  recoveryCommands.clear();
  // A manual the teacher was loading when the connection went is the record's now: the
  // live load ends here, each message it held is judged once and replayed at its place,
  // and the manual comes with the rebuild's own batch.
  CommandManager::GetInstance()->EndLiveManualLoad();
  if (importToast->isVisible()) HideImportWait();
  // A move the record holds where the sender is not known is judged when the replay
  // reaches it, by the gate's rule on the room as replayed there: its seats and rights
  // (the seat records the replay fills), the duel's turn and the board.
  CommandManager::GetInstance()->SetReplayMoveJudge(
      [self = QPointer<ClassRoomWindow>(this)](const CommandArgList& args, int seat,
                                               const std::string& sender) {
        return self && self->TakesReplayedMoveOf(args, seat, sender);
      });
  // The record keeps no sender: what this window refused of a student's message live is
  // left out by the message's place, what it did not hear is judged by its commands, and
  // only its own version answers count.
  classroom_record::RebuildView view = std::move(rebuildView);
  rebuildView = classroom_record::RebuildView();
  if (!view.heard) view.heard = &CommandManager::GetInstance()->Heard();
  const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(
      recoveryContent,
      [this](const LessonCommandList& commands) {
        recoveryCommands.insert(recoveryCommands.end(), commands.begin(), commands.end());
      },
      &view);
  for (const BoardRestoreFault& fault : result.faults) {
    CLOG_BANKE(L"ClassRoomWindow::RebuildFromRecovery {0}: {1}") << fault.where << fault.reason;
  }
  recoveryContent.clear();
  // The record names its manuals only by their files: they come down, side by side and
  // within one bound, before the boards are rebuilt (SlotBatchDownloadChessManualSuccess
  // then ends the sync), so that a fresh program shows their stones too.
  CommandManager* commands = CommandManager::GetInstance();
  // A sync right after the last (SyncAgain) does not wait again for what that one's batch
  // could not fetch.
  commands->CollectManualCommands(recoveryCommands, syncingAgain);
  if (commands->HasPendingManuals()) {
    commands->DownloadBatchManuals();
    return;
  }
  FinishLessonSync();
}

// The board, its mode and the game's state as the log has them now: after a rebuild, and
// when his own new board reaches the log only after it (its echo held by the sync), so
// that the seats' turns are judged on the board the room has.
void ClassRoomWindow::ApplyPlayStateFromLog(bool restoreSeats) {
  ownGameEchoed = false;
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  CreateResult state;
  store->ReadCurrentBoardState(&state);
  const bool rule = state.mode == 1;
  if (subjectId == kGoLesson)
    ResetGoBoardForMode(rule);
  else if (subjectId == kChessLesson && chessBoard)
    chessBoard->ResetBoard(rule, state.blackFirst == 1);
  if (restoreSeats) RestorePendingSeats();

  ChessCmdInfoVector current;
  store->PrependCurrentBoardCommands(&current);
  if (subjectId == kGoLesson && goBoard) {
    goBoard->ResetBoardFromCommands(current);
    GoAutoTakeHelper::GetInstance()->SetAutoTake(goBoard->IsAutoTake());
  } else if (subjectId == kChessLesson && chessBoard) {
    chessBoard->ResetBoardFromCommands(current);
  }
  ShowTheRoomsGame(false);
}

void ClassRoomWindow::ShowTheRoomsGame(bool clearMarks) {
  CreateResult state = classroom_panels::RoomsGame();
  const bool started = state.flag1 != 0;
  const bool paused = started && state.flag2 != 0;
  seatedGameStarted = started;
  if (gameStartedMarker) {
    gameStartedMarker->setVisible(started);
    if (started) gameStartedMarker->raise();
  }
  if (pauseOverlay) {
    pauseOverlay->setVisible(paused);
    if (paused) pauseOverlay->raise();
  }
  ClassroomSeatPanel* panel = SeatPanel();
  state.roleCode = started && panel ? panel->GetSeatsKind() : 2;
  const bool autoTake = subjectId == kGoLesson && goBoard && goBoard->IsAutoTake();
  if (panel) panel->UpdatePlayButtons(started, paused);
  ApplyPlayState(state, autoTake, clearMarks);
}

// His click shows the game as the room will have it (ShowTheRoomsGame), and his new board
// or game command reaches the log at its echo; a rebuild between the two set the board and
// its turn from a record without that command. When the echo of one sent again comes (or
// one the sync held), the board and its turn follow the log, or the seats' turns would be
// judged on the board before it.
void ClassRoomWindow::FollowTheLogsGame() {
  if (!ownGameEchoed) return;
  ApplyPlayStateFromLog(false);
}

void ClassRoomWindow::FinishLessonSync() {
  CommandManager* commands = CommandManager::GetInstance();
  // A rebuild a loss interrupted ends nothing: the next sync rebuilds again.
  if (!sync.RebuildMayFinish()) {
    recoveryCommands.clear();
    rebuildClearsBoards = false;
    seatsReplayed = false;
    return;
  }
  // His messages the record has are taken from here on by the replay, or at their echoes
  // the sync held: on their way no more.
  commands->RebuildTookTheRecord();
  ChessCommandManager* store = ChessCommandManager::GetInstance();
  if (rebuildClearsBoards) {
    rebuildClearsBoards = false;
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
    store->Clear();
    // The gap moves its replay takes from no one are the provisional ones from now on.
    provisionalGapMoves[0] = provisionalGapMoves[1] = GapMove();
    replayGapMovesJudged = 0;
  }
  LessonCommandList replay;
  replay.swap(recoveryCommands);
  commands->OnRealParseDataFromCommandList(replay, true);
  heldRoomSeatsSet = false;
  // The room has the record's seats; his own the record lacks it takes at their echoes.
  if (seatsReplayed) TakeReplayedRoomSeats();
  if (ReadCmdVersionSetting() < commands->GetHighestReplayedVersion()) {
    AskClientUpdate();
    return;
  }
  if (subjectId == kGoLesson && lessonReady) {
    const int lines = ChessRoadSizeFromType(store->GetCurrentKind());
    if (lines > 0 && lines != boardSize) {
      boardSize = lines;
      ResizeGoSprites();
    }
  }
  const bool seatsFromRecord = seatsReplayed;
  ApplyPlayStateFromLog(true);

  commands->StopReconnectCountdown();
  if (IsSyncing()) {
    syncToast->HideAndClear();
    manualImportMask->hide();
    if (chessSeatPanel) chessSeatPanel->SetInputLock(false);
    if (firstSyncDone) ShowSyncDoneNotice();
  }

  // A load of his the rebuild sent again (the record lacks it) is on its way as a clicked
  // one is: its wait shows from here until the load ends.
  if (HisManualLoadOnItsWay() && !importToast->isVisible()) ShowImportWait();
  // The record's member states are the room's up to this connection; his own member
  // commands sent on it came back held and are taken at their echoes, in the room's order
  // among the members' held hands. Those still on their way come after all of that.
  const int64_t syncFirstHeard = sync.SyncFirstHeard();
  for (ClassroomSync::Held& held : sync.FinishRebuild()) TakeHeardMessage(std::move(held.message));
  // The seat panel and the member list show the room's states, his commands on their way
  // taken after them, as his clicks showed them; their echoes change nothing shown.
  if (seatsFromRecord) ShowTheRoomsSeats();
  // A new board of his own whose echo the sync held reaches the log only now.
  FollowTheLogsGame();
  // What the hold left out past a share that this record did not hold yet is the next one's.
  if (commands->Heard().LeftOutFrom(syncFirstHeard) && !syncingForLeftOut) {
    syncingForLeftOut = true;
    QMetaObject::invokeMethod(
        this,
        [this] { SyncAgain(L"FinishLessonSync: what the hold left out is after this record; synced again"); },
        Qt::QueuedConnection);
  } else {
    syncingForLeftOut = false;
  }
  // A manual the record loads that could not be fetched leaves its board without it.
  if (commands->MissedBatchManuals() > 0) ShowToast(L"导入棋谱失败", 3);

  if (!firstSyncDone) {
    commands->SendCommand(13, {CommandArg::Int(ReadCmdVersionSetting())});
    if (coursewareForm) coursewareForm->SetDrawOperateType(1);
    firstSyncDone = true;
    if (!courseStarted) {
      startMask->raise();
      startMask->show();
    }
    emit SignalStartButtonEnabled(true);
    SelectWindowById(0, 0);
    if (store->IsCurrentBoardChanged(BoardKind())) {
      dialogOverlay->raise();
      dialogOverlay->show();
      QPointer<ClassRoomWindow> self(this);
      ShowMsgBoxWithCallback(
          L"是否将棋盘改为初始状态？",
          [self](MsgBoxRet answer) {
            if (!self) return;
            self->dialogOverlay->hide();
            self->OnResetBoardAnswer(answer == kMsgBoxOk ? 0 : 1);
          },
          L"提示", L"是", L"否", 0, false);
    }
  }
  if (courseStarted) commands->StartHeartbeat();
}

void ClassRoomWindow::ShowSyncDoneNotice() {
  // One notice for the lesson as it stands now: an earlier one still open says nothing
  // more, and two would lie one over the other.
  CloseSyncDoneNotice();
  auto* box = new ClassOnlineMsgBox(this);
  ClassOnlineMsgBoxInfo boxInfo;
  boxInfo.title = L"提示";
  boxInfo.text = L"数据同步成功，可以继续上课啦";
  boxInfo.button_name = "btn_msg_ok";
  box->SetMsgInfo(boxInfo);
  CenterWidgetOn(box, this);
  box->StartDelayClose(5);
  box->raise();
  box->show();
  syncDoneNotice = box;
}

void ClassRoomWindow::CloseSyncDoneNotice() {
  // Closed, it deletes itself later: the pointer forgets it at once, so that nothing
  // counts a box on its way out as the notice shown.
  ClassOnlineMsgBox* box = syncDoneNotice;
  syncDoneNotice = nullptr;
  if (box) box->close();
}

void ClassRoomWindow::OnResetBoardAnswer(int answer) {
  if (answer == 0) OpenCreateBoardDialog(subjectId == kGoLesson ? 5 : 4);
}

void ClassRoomWindow::AskClientUpdate() {
  if (s_classRoomClosing) return;
  QPointer<ClassRoomWindow> self(this);
  ShowMsgBoxWithCallback(
      L"为了提升班课体验，请更新版本后再进入教室？",
      [self](MsgBoxRet) {
        // Whatever the answer: this client cannot follow the lesson.
        if (!self) return;
        ClassroomApi::RequestLeaveClassRoom(
            self->info.courseId, self->ToWeakCallback([self](int code, const std::wstring& msg) {
              if (self) self->OnLeaveRoomReplyThenClose(code, msg);
            }));
      },
      L"提示", L"确认", L"取消", 0, false);
}
