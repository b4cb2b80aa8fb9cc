// The lesson's board set: the Go board form with its bowls or the chess board
// with its basket, the mark layer and the drawing canvas over it, the floating
// stones and pieces of the move animations, the board options, the pen and
// eraser and their strokes.

#include <QCursor>
#include <QFileInfo>
#include <QPixmap>
#include <QPropertyAnimation>

#include "command/command_manager.h"
#include "common/log.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/game_resources.h"
#include "game/go_button.h"
#include "game/lesson_play_area.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "game/board_notation.h"
#include "records/class_online_board_store.h"
#include "ui/s_toast.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
// Both side panels share this size and sit at y = 65, directly under the title strip, so they end
// at y = 585.
constexpr int kSideWidth = 205;
constexpr int kSideHeight = 520;
constexpr QRect kBoard = game::kLessonBoardRect;

}  // namespace

// The result is null for a subject without a board and can be null before the forms exist, so
// callers test it. Choosing by subject here lets the mark and mouse code serve both games.
BaseMarkForm* ClassOnlineWindow::CurrentMarkForm() const {
  if (subject_type_ == kChessLesson) return chess_mark_form_;
  if (subject_type_ == kGoLesson) return go_mark_form_;
  return nullptr;
}

// The same choice as for the mark form, and null under the same conditions; the pen, eraser and
// cursor code relies on it.
DrawBoard* ClassOnlineWindow::CurrentCanvas() const {
  if (subject_type_ == kChessLesson) return draw_board_chess_;
  if (subject_type_ == kGoLesson) return draw_board_go_;
  return nullptr;
}

// The mouse routing treats a visible go_move_btn_ as a stone in hand, so hiding it is what really
// lets go of the stone. The bowls are reset too, so that they do not go on showing a stone as
// taken.
void ClassOnlineWindow::ResetGoStonePicking() {
  if (go_move_btn_) go_move_btn_->hide();
  if (go_move_btn2_) go_move_btn2_->hide();
  // The form's picking state: clicks on the board place nothing until a tool is
  // chosen.
  if (go_board_form_) go_board_form_->stoneToolActive = false;
  if (go_basket_form_) go_basket_form_->OnResetQiLouState();
}

// The mark form must already exist, since a null one is skipped silently. The Go grid depends on
// board_size_: a 19-line board starts at 19 and the other sizes at 23.
void ClassOnlineWindow::SetMarkLayerGeometry() {
  if (subject_type_ == kChessLesson) {
    if (chess_mark_form_) chess_mark_form_->SetBoardGeometry(26, 24, 58, 0, 0);
  } else if (subject_type_ == kGoLesson && go_mark_form_) {
    const int origin = board_size_ == 19 ? 19 : 23;
    go_mark_form_->SetBoardGeometry(origin, origin, 4, board_size_, 464);
  }
}

// The canvas belongs to the window and covers the same rectangle as the mark form. Its strokes
// come back through the callback to OnBoardCanvasStroke, which sends them to the peer, so drawing
// and sending start from one place.
DrawBoard* ClassOnlineWindow::CreateBoardCanvas() {
  auto* canvas = new DrawBoard(kBoard.width(), kBoard.height(), 0, false, 0, 0, 0, false, this);
  canvas->setFixedSize(kBoard.size());
  canvas->move(kBoard.topLeft());
  // Only the strokes are drawn: the game board behind stays visible.
  canvas->SetPaintEnabled(false);
  canvas->SetPenColor(QColor(255, 0, 0, 255));
  canvas->ShowPage(true);
  canvas->show();
  canvas->SetDrawCallback(
      ToWeakCallback([this](const DrawOpInfo& op) { OnBoardCanvasStroke(op.kind, op.x, op.y); }));
  return canvas;
}

// The order of creation sets the stacking, as Qt puts a later sibling on top: the board first,
// then the marks, then the drawing canvas. Swapping them would hide one layer behind another. A
// subject that is neither Go nor chess gets no forms.
void ClassOnlineWindow::CreateBoardForms() {
  auto mark_handler = ToWeakCallback([this](const MarkChange& change) { OnBoardMarkOp(change); });
  if (subject_type_ == kGoLesson) {
    go_basket_form_ = new ClassOnlineLeftBasketFormEx(this);
    go_basket_form_->setFixedSize(kSideWidth, kSideHeight);
    go_basket_form_->move(0, 65);
    connect(go_basket_form_, &ClassOnlineLeftBasketFormEx::SignalQiMoveInQiLou, this,
            &ClassOnlineWindow::SlotQiMoveInQiLou);
    connect(go_basket_form_, &ClassOnlineLeftBasketFormEx::SignalBtnPlayDisable, this,
            &ClassOnlineWindow::SlotBtnPlayDisable);
    connect(go_basket_form_, &ClassOnlineLeftBasketFormEx::SignalGoAutoTakeState, this,
            &ClassOnlineWindow::SlotGoAutoTakeState);
    // The grid is built for the current board_size_, so the size has to be settled before this
    // call.
    go_board_form_ = game::CreateLessonGoBoard(board_size_, this);
    go_mark_form_ = new GoMarkForm(kBoard.width(), kBoard.height(), this);
    SetMarkLayerGeometry();
    go_mark_form_->move(kBoard.topLeft());
    go_mark_form_->SetMarkCallback(mark_handler);
    go_mark_form_->show();
    draw_board_go_ = CreateBoardCanvas();
  } else if (subject_type_ == kChessLesson) {
    chess_basket_form_ = new ChessBasketFormEx(this);
    chess_basket_form_->setFixedSize(kSideWidth, kSideHeight);
    chess_basket_form_->move(0, 65);
    connect(chess_basket_form_, &ChessBasketFormEx::SignalResetShouhuaOrErase, this,
            &ClassOnlineWindow::SlotResetShouhuaOrErase);
    chess_board_ = game::CreateLessonChessBoard(this);
    chess_mark_form_ = new ChessMarkForm(kBoard.width(), kBoard.height(), this);
    chess_mark_form_->move(kBoard.topLeft());
    SetMarkLayerGeometry();
    chess_mark_form_->SetMarkCallback(mark_handler);
    chess_mark_form_->show();
    draw_board_chess_ = CreateBoardCanvas();
  }
}

// This has to follow CreateBoardForms. The connections are made only if the form and the bowls
// exist; run too early, it would leave working stones that no board signal reaches. Being created
// later also places the stones above the board layers.
void ClassOnlineWindow::CreateGoStoneWidgets() {
  ClassOnlineBoardStore::GetInstance()->SetBoardType(board_size_);
  go_move_btn_ = game::CreateFlyingStone(board_size_, this);
  go_move_btn2_ = game::CreateFlyingStone(board_size_, this);
  go_play_btn_ = game::CreateFlyingStone(board_size_, this);
  go_stu_play_btn_ = game::CreateFlyingStone(board_size_, this);
  // Each of the three animations moves one stone by its pos property, and its finished signal
  // leads to a slot of its own, so the window knows which flight has ended. go_move_btn2_ has no
  // animation here.
  go_move_anim_ = new QPropertyAnimation(go_move_btn_, "pos");
  connect(go_move_anim_, &QPropertyAnimation::finished, this,
          &ClassOnlineWindow::OnFinishMoveMovie);
  go_play_anim_ = new QPropertyAnimation(go_play_btn_, "pos");
  connect(go_play_anim_, &QPropertyAnimation::finished, this,
          &ClassOnlineWindow::OnFinishPlayMovie);
  go_stu_play_anim_ = new QPropertyAnimation(go_stu_play_btn_, "pos");
  connect(go_stu_play_anim_, &QPropertyAnimation::finished, this,
          &ClassOnlineWindow::OnFinishStuPlayMovie);
  connect(go_stu_play_anim_, &QVariantAnimation::valueChanged, this,
          &ClassOnlineWindow::ShowStudentStoneOnceMoved);
  if (go_board_form_) {
    ClassOnlineGoBoardFormEx* form = go_board_form_;
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyBtnStartMove, this,
            &ClassOnlineWindow::OnReceiveQiMoveToQiBoard);
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnPress, this,
            &ClassOnlineWindow::OnReceiveStuQiMoveToQiBoard);
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnRemove, this,
            &ClassOnlineWindow::OnReceiveStuDeleteGoBtn);
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnPress, this,
            &ClassOnlineWindow::OnReceiveBtnState);
    // This signal goes to the stone itself, with no slot of the window in between.
    // RouteBoardMouseEvent calls the same slot directly once the pointer is off the board.
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnMove, go_move_btn_,
            &GoButton::OnReceiveBtnMove);
    connect(form, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou, this,
            &ClassOnlineWindow::OnReceiveGoBtnRemoveToQiLou);
    connect(form, &ClassOnlineGoBoardFormEx::SignalHideMoveChessBtn, this,
            &ClassOnlineWindow::SlotHideMoveChessBtn);
    // This is the link between placing a stone and the duel: it leads to the switch of turn and,
    // through it, to the lock.
    connect(form, &ClassOnlineGoBoardFormEx::SignalTeaMoveChess, this,
            &ClassOnlineWindow::SlotTeaMoveChessInClass);
  }
  if (go_basket_form_) {
    connect(this, &ClassOnlineWindow::OnNotifyLeftQLReset, go_basket_form_,
            &ClassOnlineLeftBasketFormEx::OnResetQiLouState);
    connect(go_basket_form_, &ClassOnlineLeftBasketFormEx::SignalChessMoveBackForward, this,
            &ClassOnlineWindow::SlotChessMoveBackForward);
  }
}

// Like the Go counterpart, this needs CreateBoardForms to have run. The pieces and animations are
// made in either case, but without both the board and the basket the method returns before
// connecting their signals.
void ClassOnlineWindow::CreateChessPieceWidgets() {
  chess_move_btn_ = game::CreateDraggedPiece(this);
  chess_move_btn2_ = game::CreateFlyingPiece(this);
  chess_stu_move_btn_ = game::CreateFlyingPiece(this);
  chess_stu_move_anim_ = new QPropertyAnimation(chess_stu_move_btn_, "pos");
  connect(chess_stu_move_anim_, &QPropertyAnimation::finished, this,
          &ClassOnlineWindow::OnStuChessAnimationEnd);
  // The piece that the teacher drags is also the one this animation moves, so one widget serves
  // both; the student's piece has its own widget and animation and can fly independently.
  chess_move_anim_ = new QPropertyAnimation(chess_move_btn_, "pos");
  connect(chess_move_anim_, &QPropertyAnimation::finished, this,
          &ClassOnlineWindow::OnAnimationEnd);
  if (!chess_board_ || !chess_basket_form_) return;
  ChessBoard* board = chess_board_;
  ChessBasketFormEx* basket = chess_basket_form_;
  connect(board, &ChessBoard::chessMoved, this, &ClassOnlineWindow::OnChessMoved);
  connect(board, &ChessBoard::chessMoveEnd, this, &ClassOnlineWindow::OnChessMoveEnd);
  connect(board, &ChessBoard::playChessPlacedAnimation, this,
          &ClassOnlineWindow::OnChessPlacedAnimation);
  connect(board, &ChessBoard::playBackToBasketAnimation, this,
          &ClassOnlineWindow::OnPlayChessBackToBasketAnimation);
  game::ConnectChessTray(board, basket);
  connect(board, &ChessBoard::OnNotifyDoStuWaitingDelete, this,
          &ClassOnlineWindow::OnChessStuMoveChess);
  connect(board, &ChessBoard::SignalHideMoveChessBtn, this,
          &ClassOnlineWindow::SlotHideMoveChessBtn);
  connect(board, &ChessBoard::SignalTeaMoveChess, this,
          &ClassOnlineWindow::SlotTeaMoveChessInClass);
  // The basket's moves go to slots of their own, apart from the board's chessMoved and
  // chessMoveEnd, so a piece taken from the basket is told apart from one already in play.
  connect(basket, &ChessBasketFormEx::chessMoved, this, &ClassOnlineWindow::OnBasketChessMoved);
  connect(basket, &ChessBasketFormEx::chessMoveEnd, this, &ClassOnlineWindow::OnBasketChessMoveEnd);
  connect(basket, &ChessBasketFormEx::SignalChessMoveBackForward, this,
          &ClassOnlineWindow::SlotChessMoveBackForward);
}

void ClassOnlineWindow::SetMarkCursor(int mark) {
  static const char* const kMarkImages[] = {":/res/images/image_online_class/cross_red_",
                                            ":/res/images/image_online_class/solid_rectangle_red_",
                                            ":/res/images/image_online_class/circle_red_",
                                            ":/res/images/image_online_class/solid_triangle_red_",
                                            ":/res/images/image_online_class/solid_circle_red_",
                                            ":/res/images/image_online_class/solid_star_red_"};
  DrawBoard* canvas = CurrentCanvas();
  if (!canvas) return;
  // The limits must match the six names above, because mark is used as an index. A value outside
  // them, such as -1, restores the arrow.
  if (mark < 0 || mark > 5) {
    canvas->setCursor(Qt::ArrowCursor);
    return;
  }
  const char* size_word = subject_type_ == kGoLesson      ? "small"
                          : subject_type_ == kChessLesson ? "big"
                                                          : "";
  // The pictures are compiled-in resources and have to be registered before the first path is
  // opened. On a Go board, mark 2 gives ":/res/images/image_online_class/circle_red_small.svg"; a
  // chess board takes the big one.
  game::InitGameResources();
  const QString path =
      QLatin1String(kMarkImages[mark]) + QLatin1String(size_word) + QLatin1String(".svg");
  // The pictures are compiled in with the board pictures. Were one missing the pointer
  // would vanish over the board; the arrow stays instead.
  const QPixmap pixmap(path);
  if (pixmap.isNull())
    canvas->setCursor(Qt::ArrowCursor);
  else
    canvas->setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
}

// Switching the layer off is what makes RouteBoardMouseEvent pass clicks on to the boards again;
// the cursor on the canvas is separate and has to be restored with it.
void ClassOnlineWindow::ResetMarkTool() {
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->SetActive(false);
  if (DrawBoard* canvas = CurrentCanvas()) canvas->setCursor(Qt::ArrowCursor);
}

// Pen and eraser share one canvas, so the last call decides its state. Each call updates just its
// own flag: switching the pen on does not clear erase_on_, and a caller changing from one tool to
// the other has to switch the first off.
void ClassOnlineWindow::ApplyDrawTool(bool pen, bool on) {
  DrawBoard* canvas = CurrentCanvas();
  if (!canvas) return;
  if (pen) {
    hand_draw_on_ = on;
    canvas->SetDrawType(0);
    canvas->SetPenCursor("black");
  } else {
    erase_on_ = on;
    // Leaving the eraser puts the draw type back to 0, the pen's value. Otherwise the next stroke
    // would still erase.
    canvas->SetDrawType(on ? 4 : 0);
    canvas->SetPenCursor(on ? "erase" : "black");
  }
  canvas->SetDrawEnabled(on);
  // The floating stones and pieces are siblings created after the canvas, so it is raised to lie
  // above them while in use.
  canvas->raise();
  canvas->ShowPage(true);
  if (subject_type_ == kGoLesson) {
    // No stone operations while the teacher draws.
    if (go_board_form_) go_board_form_->SetOperationForbidden(on);
    // A stone still in hand would go on following the pointer during drawing, so it is dropped
    // whenever a drawing tool changes.
    ResetGoStonePicking();
  } else if (subject_type_ == kChessLesson && chess_basket_form_) {
    chess_basket_form_->SetPiecesHiddenFlag(!on);
  }
}

void ClassOnlineWindow::SetHandDrawing(bool on) { ApplyDrawTool(true, on); }

void ClassOnlineWindow::SetEraser(bool on) { ApplyDrawTool(false, on); }

// The canvas and the peer number their operations differently. 2 and 3 keep their value, 7, 8 and
// 9 become 43, 44 and 45, and the rest are sent as 1. Operation 8 at (120.5, 64) goes out as
// command 44 with those two numbers as floats.
void ClassOnlineWindow::OnBoardCanvasStroke(int operation, double x, double y) {
  int code = 1;
  switch (operation) {
    case 2:
      code = 2;
      break;
    case 3:
      code = 3;
      break;
    case 7:
      code = 43;
      break;
    case 8:
      code = 44;
      break;
    case 9:
      code = 45;
      break;
    default:
      break;
  }
  CommandManager::GetInstance()->SendCommand(
      code, {CommandArg::Float(static_cast<float>(x)), CommandArg::Float(static_cast<float>(y))},
      false);
}

// For Go a kind is known if it maps to a positive board size; for chess only 3 is. Other subjects
// accept none. OnReceiveChangeBoardType relies on this so that board_size_ never becomes zero or
// negative.
bool ClassOnlineWindow::AcceptPeerBoardKind(int kind) {
  constexpr int kLoggedPerLesson = 8;
  const bool known = subject_type_ == kGoLesson ? ChessRoadSizeFromType(kind) > 0
                                                : subject_type_ == kChessLesson && kind == 3;
  if (known) return true;
  // A hostile peer may send any number of them: the log hears of the first few only.
  if (ignored_board_kinds_ < kLoggedPerLesson) {
    // The counter stops at 8, so it cannot overflow however many kinds arrive. The eighth line is
    // the last one written and says that later ones are not logged.
    ++ignored_board_kinds_;
    CLOG_O2O(L"ClassOnlineWindow: board kind {0} from the peer ignored{1}")
        << kind << (ignored_board_kinds_ == kLoggedPerLesson ? " (further ones unlogged)" : "");
  }
  return false;
}

// The check has to come before board_size_ is assigned, because the stones, the store and the mark
// geometry take their size from that member.
void ClassOnlineWindow::OnReceiveChangeBoardType(int type, int /*page*/) {
  if (subject_type_ != kGoLesson) return;
  if (!AcceptPeerBoardKind(type)) return;
  board_size_ = ChessRoadSizeFromType(type);
  // The floating stones take the new size at once; the form's grid changes with
  // the next board that is set up.
  for (GoButton* stone : {go_move_btn_, go_move_btn2_, go_play_btn_})
    if (stone) stone->Reset(0, 0, board_size_, stone->IsWhite());
  ResetGoStonePicking();
  if (go_board_form_) go_board_form_->show();
  if (draw_board_go_) {
    draw_board_go_->ShowPage(false);
    // Both tools are applied again from their flags. The second call decides whether the canvas
    // accepts strokes, so the last line sets that anew: with the pen on and the eraser off,
    // SetEraser(false) would leave drawing disabled.
    SetHandDrawing(hand_draw_on_);
    SetEraser(erase_on_);
    draw_board_go_->SetDrawEnabled(hand_draw_on_ || erase_on_);
  }
  // The store takes the new size before the signal goes out, so a directly connected slot that
  // reads the store finds the current size.
  ClassOnlineBoardStore::GetInstance()->UpdateBoardType(board_size_);
  emit OnNotifyRefreshRecord();
}

// Only the record of the student's page goes back to zero; the teacher's own page and board are
// not touched.
void ClassOnlineWindow::OnReceiveStuChangeBoardType() {
  stu_page_type_ = 0;
  stu_page_index_ = 0;
}

// The call goes to the board alone. The mark form and the drawing canvas are separate layers and
// are not asked to clear here.
void ClassOnlineWindow::SlotClearBoardChess() {
  if (subject_type_ == kGoLesson && go_board_form_)
    go_board_form_->ClearBoard();
  else if (subject_type_ == kChessLesson && chess_board_)
    chess_board_->ClearBoard();
  ShowToast(L"清空棋盘成功", 3);
}
