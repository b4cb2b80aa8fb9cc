// The board's tools: drawing and erasing on the board's layer, marks on board points,
// clearing the board, the strokes, marks and page changes that arrive in the lesson, the
// students' uploaded pictures and the courseware pages.
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QPalette>
#include <QPixmap>

#include "base/string_util.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "game/game_resources.h"
#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "login/login_user_info.h"
#include "ui/s_toast.h"

namespace {

// Turns the tool bar's choices and the commands that arrive in the lesson into changes of the
// board, its drawing layer, its marks and the courseware form. A tool id comes in through
// SlotToolBtnsClickChoose when it is taken and through SlotToolBtnsClickReset when it is let go.
// CurrentDrawBoard and CurrentMarkForm find the subject's layer and marks, and users test both for
// null. The shared teacherPageType and studentPageType decide where arriving strokes land: 0 is
// the board, other values the courseware form. SelectWindowById sets both at a page switch, while
// an arriving page change sets one of them.
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

// Mark tools of the tool bar: tool id -> mark kind (-1: not a mark tool).
int MarkKindOfTool(int id) {
  // The ids do not run in the order of the kinds: tool 4 gives kind 1, tool 9 gives kind 0. Since
  // 0 is a real kind, callers have to test for >= 0, not for non-zero.
  switch (id) {
    case 4: return 1;
    case 5: return 4;
    case 6: return 5;
    case 7: return 3;
    case 8: return 2;
    case 9: return 0;
    // Kinds 6 and 7 lie past the six cursor images of SelectMarkTool, which cover 0 to 5.
    case 17: return 6;
    case 18: return 7;
    default: return -1;
  }
}

}  // namespace

// Can be null, for another subject or while the layer is not made, so test the result before use.
DrawBoard* ClassRoomWindow::CurrentDrawBoard() const {
  if (subjectId == kGoLesson) return goDrawBoard;
  if (subjectId == kChessLesson) return chessDrawBoard;
  return nullptr;
}

// Operations 2 and 3 keep their number and 7 to 9 become 43 to 45. Any other operation is sent as
// 1, not dropped.
int ClassRoomWindow::StrokeCommandCode(int operation) {
  switch (operation) {
    case 2: return 2;
    case 3: return 3;
    case 7: return 43;
    case 8: return 44;
    case 9: return 45;
    default: return 1;
  }
}

// The coordinates are narrowed from double to float for the command, so about seven significant
// digits survive.
void ClassRoomWindow::SendBoardStroke(int operation, double x, double y) {
  CommandManager::GetInstance()->SendCommand(
      StrokeCommandCode(operation),
      {CommandArg::Float(static_cast<float>(x)), CommandArg::Float(static_cast<float>(y))});
}

// The arguments go by position: the user id as text, then code, column and row. ClearAllMarks
// passes -1 for all three numbers to mean the whole board.
void ClassRoomWindow::SendMark(int code, int column, int row) {
  const std::string teacher =
      StringPrintf("%lld", static_cast<long long>(LoginUserInfo::GetInstance()->userId));
  CommandManager::GetInstance()->SendCommand(
      72, {CommandArg::Text(teacher), CommandArg::Int(code), CommandArg::Int(column),
           CommandArg::Int(row)});
}

void ClassRoomWindow::SlotToolBtnsClickChoose(int id) {
  // Mark tools are sorted out first, so the switch below needs no cases for their ids.
  const int markKind = MarkKindOfTool(id);
  if (markKind >= 0) {
    SelectMarkTool(markKind);
    return;
  }
  switch (id) {
    case 1: SetTakeMode(); break;
    case 2: PickBowlStone(0); break;
    case 3: PickBowlStone(1); break;
    case 10: ClearAllMarks(); break;
    case 11: OnReceiveBtnShouHua(true); break;
    case 12: OnReceiveBtnXiangpi(true); break;
    case 13: SlotClearBoardChess(); break;
    default: break;  // 14-16 open their dialogs from the tool bar itself; 100 is the rest
  }
}

// The counterpart of SlotToolBtnsClickChoose: it undoes what holding the tool switched on. One-off
// actions such as clearing the board have just the picked stone to reset.
void ClassRoomWindow::SlotToolBtnsClickReset(int id) {
  // Comes before the resets, so that a pending click is dealt with while the tool's state is still
  // in place.
  ActOnPendingBoardClick();
  // Tool 10 clears marks and has no mark kind of its own, so it is named here to get the same
  // reset.
  if (MarkKindOfTool(id) >= 0 || id == 10) {
    ResetGoPick();
    ResetMarkTool();
    return;
  }
  switch (id) {
    case 11:
      ResetGoPick();
      OnReceiveBtnShouHua(false);
      break;
    case 12:
      ResetGoPick();
      OnReceiveBtnXiangpi(false);
      break;
    case 1: case 2: case 3: case 13: case 14: case 15: case 16: case 100:
      ResetGoPick();
      break;
    default:
      break;
  }
}

void ClassRoomWindow::SlotToolBtnsDefaultChoose() { CheckDefaultTool(); }

// Serves pen and eraser alike. The eraser uses draw type 4 while it is held and goes back to 0,
// the pen's type, when it is let go.
void ClassRoomWindow::ApplyDrawingTool(bool pen, bool on) {
  DrawBoard* layer = CurrentDrawBoard();
  if (!layer) return;
  if (pen) {
    handDrawingOn = on;
    layer->SetDrawType(0);
    layer->SetPenCursor("black");
  } else {
    eraserOn = on;
    layer->SetDrawType(on ? 4 : 0);
    layer->SetPenCursor(on ? "erase" : "black");
  }
  layer->SetDrawEnabled(on);
  // The layer is shown on release as well, so the strokes stay visible after drawing is switched
  // off.
  layer->ShowPage(true);
  if (subjectId == kGoLesson) {
    // No stone is placed or taken while the teacher draws.
    if (goBoard) goBoard->SetOperationForbidden(on);
    // On release SlotToolBtnsClickReset has already called this once, so ResetGoPick has to bear a
    // call with nothing picked.
    ResetGoPick();
  } else if (subjectId == kChessLesson && chessSeatPanel) {
    // The flag is the reverse of the tool: the basket is ready just while nobody draws or erases.
    chessSeatPanel->SetBasketReadyFlag(!on);
  }
}

void ClassRoomWindow::OnReceiveBtnShouHua(bool on) { ApplyDrawingTool(true, on); }

void ClassRoomWindow::OnReceiveBtnXiangpi(bool on) { ApplyDrawingTool(false, on); }

void ClassRoomWindow::SelectMarkTool(int kind) {
  BaseMarkForm* marks = CurrentMarkForm();
  if (!marks) return;
  static const char* const kCursorImages[] = {
      ":/res/images/image_online_class/cross_red_",
      ":/res/images/image_online_class/solid_rectangle_red_",
      ":/res/images/image_online_class/circle_red_",
      ":/res/images/image_online_class/solid_triangle_red_",
      ":/res/images/image_online_class/solid_circle_red_",
      ":/res/images/image_online_class/solid_star_red_"};
  if (DrawBoard* layer = CurrentDrawBoard()) {
    // Stays null unless a picture loads, and null is what selects the arrow below. A loaded
    // picture gets its hot spot at its centre, so the pointer marks the middle of the shape.
    QPixmap cursor;
    if (kind >= 0 && kind <= 5) {
      // The pictures are compiled-in resources and have to be registered before a ":/res" path can
      // load. Kind 2 in a Go lesson, for example, gives circle_red_small.svg, in chess
      // circle_red_big.svg.
      game::InitGameResources();
      cursor = QPixmap(QLatin1String(kCursorImages[kind]) +
                       QLatin1String(subjectId == kGoLesson ? "small" : "big") +
                       QLatin1String(".svg"));
    }
    // Numbers and letters keep the arrow, and so does a shape whose picture is missing.
    layer->setCursor(cursor.isNull() ? QCursor(Qt::ArrowCursor)
                                     : QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
  }
  // The kind is set before the form is made active, so no click is taken with the kind chosen
  // earlier.
  marks->SetMarkType(kind);
  marks->SetActive(true);
}

// Just stops the taking of marks and restores the arrow; nothing here removes marks already
// placed.
void ClassRoomWindow::ResetMarkTool() {
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->SetActive(false);
  if (DrawBoard* layer = CurrentDrawBoard()) layer->setCursor(Qt::ArrowCursor);
}

void ClassRoomWindow::ClearAllMarks() {
  // The clear for the whole board goes out first, ahead of the single removals, and also when
  // there is no mark form here.
  SendMark(-1, -1, -1);
  // Every removal is reported through the mark callback, one command 72 each.
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->ClearMarks();
}

void ClassRoomWindow::SlotClearBoardChess() {
  if (subjectId == kGoLesson && goBoard)
    goBoard->ClearBoard();
  else if (subjectId == kChessLesson && chessBoard)
    chessBoard->ClearBoard();
  else
    return;
  // Reached just when a board was told to clear; the last branch returns without a toast.
  ShowToast(L"清空棋盘成功", 3);
}

// Applies a mark that arrived in the lesson; unlike ClearAllMarks, it sends no command itself.
void ClassRoomWindow::SlotTeaUpdateMarkIcon(int code, int column, int row) {
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->ApplyMark(code, column, row);
}

void ClassRoomWindow::OnTeaDrawCommand(std::list<DrawOpInfo> ops) {
  // Strokes that arrive before the lesson is ready are dropped, not kept for later.
  if (!lessonReady || ops.empty()) return;
  if (teacherPageType != 0) {
    if (coursewareForm) coursewareForm->ExecuteTeaDrawCommand(std::move(ops));
    // Returns even without a courseware form, so strokes meant for a courseware page do not end up
    // on the board.
    return;
  }
  if (DrawBoard* layer = CurrentDrawBoard()) layer->ExecuteTeaDrawCommand(ops, true);
}

void ClassRoomWindow::OnStuDrawCommand(std::list<DrawOpInfo> ops) {
  if (!lessonReady || ops.empty()) return;
  // Goes by the student's own page, which can differ from the teacher's once OnStuChangePage has
  // run.
  if (studentPageType != 0) {
    if (coursewareForm) coursewareForm->ExecuteStuDrawCommand(std::move(ops));
    return;
  }
  // On the board a student's strokes are drawn as the teacher's are.
  if (DrawBoard* layer = CurrentDrawBoard()) layer->ExecuteTeaDrawCommand(ops, true);
}

// Goes to the courseware form whatever page the teacher is on, without looking at teacherPageType.
void ClassRoomWindow::SlotResetTeaDrawPenColor(std::list<DrawOpInfo> ops) {
  if (!lessonReady || ops.empty() || !coursewareForm) return;
  coursewareForm->ExecuteTeaDrawCommand(std::move(ops));
}

// A type outside 0 to 3 is refused before any state changes. Types 1 to 3 are the form's 0 to 2,
// so type 3 calls ShowTeaPage(2, page); type 0 is just recorded.
void ClassRoomWindow::OnTeaChangePage(int type, int page) {
  if (!lessonReady || type < 0 || type > 3) return;
  teacherPageType = type;
  teacherPage = page;
  if (type >= 1 && coursewareForm) coursewareForm->ShowTeaPage(type - 1, page);
}

void ClassRoomWindow::OnStuChangePage(int type, int page) {
  if (!lessonReady) return;
  studentPageType = type;
  studentPage = page;
  if (type >= 1 && type <= 3 && coursewareForm) coursewareForm->SetPeerPage(type - 1, page);
}

void ClassRoomWindow::OnStuUploadImage(std::string url) {
  if (!lessonReady || !coursewareForm) return;
  coursewareForm->AddStuUploadImageInRoom(std::move(url));
}

// The reverse of the board branch in SelectWindowById: what is hidden here has to be shown again
// there.
void ClassRoomWindow::LeaveBoardPage() {
  if (subjectId == kGoLesson) {
    if (goSeatPanel) {
      goSeatPanel->hide();
      goSeatPanel->OnResetQiLouState();
    }
    if (goBoard) goBoard->hide();
    // These stones were made with the window, not the board, as their parent, so hiding the board
    // does not hide them.
    for (GoButton* stone : {goMovingStone, goBowlStone, goPickedStone})
      if (stone) stone->hide();
  } else if (subjectId == kChessLesson) {
    if (chessSeatPanel) chessSeatPanel->hide();
    if (chessBoard) chessBoard->hide();
  }
  if (toolBar) toolBar->hide();
  if (autoTakeCheck) autoTakeCheck->hide();
  if (BaseMarkForm* marks = CurrentMarkForm()) {
    // Hiding alone would leave the form active. SelectWindowById shows it again without activating
    // it, so a mark tool has to be chosen anew.
    marks->SetActive(false);
    marks->hide();
    if (DrawBoard* layer = CurrentDrawBoard()) layer->setCursor(Qt::ArrowCursor);
  }
  // Whatever tool was held (a pen, a mark) is let go with the board.
  if (toolBar)
    toolBar->SetToolButtonChecked(seatedGameRunning == 0 && subjectId == kGoLesson ? 1 : 100, true);
  // Stays last: letting a pen or eraser go can run ApplyDrawingTool, whose ShowPage(true) would
  // bring the layer back.
  if (DrawBoard* layer = CurrentDrawBoard()) layer->ShowPage(false);
}

// Dark enough both, so that the right bar's white texts stay readable; the courseware's
// is the lighter, cooler one, a frame for the white pages.
const QColor ClassRoomWindow::kBoardPageColour(0x2f, 0x3a, 0x4a);
const QColor ClassRoomWindow::kCoursewarePageColour(0x3c, 0x4e, 0x5c);

void ClassRoomWindow::SetPageBackground(const QColor& colour) {
  QPalette palette = this->palette();
  // QPalette::All sets the active, inactive and disabled groups together, so the colour does not
  // change when the window loses focus.
  palette.setBrush(QPalette::All, backgroundRole(), colour);
  setPalette(palette);
  setAutoFillBackground(true);
}

// Going from page 0 to 2, for example, LeaveBoardPage hides the board, SelectCoursewareType(1)
// picks the form's tab and teacherPageType becomes 2. Between two courseware pages just the tab
// and type change, as there is no board to leave.
void ClassRoomWindow::SelectWindowById(int previous, int page) {
  if (previous == 0) LeaveBoardPage();
  if (page >= 1 && page <= 3) {
    if (coursewareForm) {
      // The form covers much of the board's area, so it is raised above siblings made after it.
      coursewareForm->raise();
      coursewareForm->show();
      coursewareForm->SelectCoursewareType(page - 1);
    }
    if (page == 3 && topBar && topBar->GetTabbar()) topBar->GetTabbar()->SlotHideRedPoint();
    // This branch does not set teacherPage itself, whereas the board branch puts it back to 0.
    teacherPageType = page;
    SetPageBackground(kCoursewarePageColour);
  } else if (page == 0) {
    if (coursewareForm) coursewareForm->hide();
    teacherPageType = 0;
    teacherPage = 0;
    if (subjectId == kGoLesson) {
      if (goSeatPanel) goSeatPanel->show();
      if (goBoard) goBoard->show();
    } else if (subjectId == kChessLesson) {
      if (chessSeatPanel) chessSeatPanel->show();
      if (chessBoard) chessBoard->show();
    }
    if (toolBar) toolBar->show();
    if (subjectId == kGoLesson && autoTakeCheck) {
      if (seatedGameRunning) {
        autoTakeCheck->hide();
      } else {
        autoTakeCheck->raise();
        autoTakeCheck->show();
      }
    }
    if (BaseMarkForm* marks = CurrentMarkForm()) marks->show();
    if (DrawBoard* layer = CurrentDrawBoard()) layer->ShowPage(true);
    SetPageBackground(kBoardPageColour);
    // The students go back to the board with the teacher.
    CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(BoardKind())});
  }
  // The students are taken to follow the teacher's switch, until OnStuChangePage records another
  // page for them.
  studentPageType = teacherPageType;
  studentPage = teacherPage;
}

void ClassRoomWindow::CreateCoursewareForm() {
  // Names the folder after the current second, as in classroom_courseware/1700000000/, so forms
  // made at different times do not share files.
  const QString folder =
      QString::fromStdWString(GetAppFilesFolder()) + QStringLiteral("/classroom_courseware/") +
      QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('/');
  // mkpath also makes the missing parent folders, so classroom_courseware need not exist
  // beforehand.
  QDir().mkpath(folder);
  // cleanPath strips the trailing slash, so it is added again for the form.
  coursewareForm = new O2OCoursewareFormEx(QDir::cleanPath(folder).toStdWString() + L"/", 1, this);
  coursewareForm->setFixedSize(840, 530);
  coursewareForm->move(0, 60);
  // Stays hidden until SelectWindowById opens a page from 1 to 3.
  coursewareForm->hide();
}
