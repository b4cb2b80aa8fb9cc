// The teacher's mouse on a started lesson, end to end: the start button is clicked, the
// start box closed, and then real presses, moves and releases go to the lesson window's
// native window, which hands them to the widget under the pointer as the windowing
// system would. Each case checks what lands on the board and what is sent to the student.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>

#include "command/lesson_command_store.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/whiteboard/paint_widget.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/chess_rule_wrapper.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/custom_chess_form_ex.h"
#include "login/login_user_info.h"
#include "tests/lesson/class_online_window_fixture.h"

namespace lessontest {
namespace {

// Piece widget kinds of the basket and the board.
constexpr int kWhite = 1;
constexpr int kQueen = 14;

class LessonMouseTest;

struct MouseCase {
  const char* name;
  int subject;
  // The teacher's gesture.
  std::function<void(LessonMouseTest*)> act;
  // What must hold afterwards.
  std::function<void(LessonMouseTest*)> check;
};

class LessonMouseTest : public LessonWindowTest, public ::testing::WithParamInterface<MouseCase> {
 public:
  void SetUp() override {
    LessonWindowTest::SetUp();
    // The boards' commands reach the command store, as start-up arranges.
    CommandManagerServices services;
    services.userId = [] { return LoginUserInfo::GetInstance()->userId; };
    InstallLessonCommandStore(std::move(services));
  }
  void TearDown() override {
    LessonWindowTest::TearDown();
    UninstallLessonCommandStore();
  }

  // Opens the lesson and starts it as the teacher does: the start button, then the
  // start box's button.
  void StartLesson(int subject) {
    RecordingLessonWindow* w = Open(Call(subject, subject == kChess ? 3 : 2));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->windowHandle()));
    auto* start = w->findChild<QPushButton*>(QStringLiteral("btn_start"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isVisible());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(testenv::SpinUntil([w] {
      QCoreApplication::sendPostedEvents();
      return !w->lock_cover_->isVisible();
    }));
    for (ClassOnlineMsgBox* box : w->findChildren<ClassOnlineMsgBox*>()) {
      if (!box->isVisible()) continue;
      QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btn_msg_ok")),
                        Qt::LeftButton);
    }
    for (ClassOnlineMsgBox* box : w->findChildren<ClassOnlineMsgBox*>())
      ASSERT_FALSE(box->isVisible()) << "the start box still covers the board";
    mark_ = CommandManager::GetInstance()->GetPendingSend().size();
    NotePawnRow();
  }

  void NotePawnRow() {
    if (window_->chess_board_) pawn_row_ = ChessCodeAt(4, 6) >= 0 ? 6 : 1;
  }

  RecordingLessonWindow* W() const { return window_; }
  QWindow* Native() const { return window_->windowHandle(); }

  // Mouse events in the lesson window's coordinates, through its native window.
  void Press(QPoint p) {
    QTest::mousePress(Native(), Qt::LeftButton, Qt::NoModifier, p);
  }
  void MoveTo(QPoint p) {
    // A move with the button down: the native window reports the held button itself.
    QTest::mouseMove(Native(), p);
  }
  void Release(QPoint p) {
    QTest::mouseRelease(Native(), Qt::LeftButton, Qt::NoModifier, p);
  }
  // A drag in a few steps, as a hand makes it.
  void Drag(QPoint from, QPoint to) {
    Press(from);
    for (int i = 1; i <= 4; ++i) MoveTo(from + (to - from) * i / 4);
    Release(to);
  }
  void Click(QPoint p) {
    Press(p);
    Release(p);
  }
  // Moves the replaceable clock and lets the board timers look at it.
  void StepMs(int ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
  // Lets every running flight of the window land.
  void LandFlights() {
    for (QPropertyAnimation* a : window_->findChildren<QPropertyAnimation*>())
      if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    QCoreApplication::sendPostedEvents();
  }
  void ChooseTool(int id) {
    QAbstractButton* button = window_->tool_bar_->tool_group()->button(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisible()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The centre of a chess cell, in window coordinates.
  QPoint ChessCell(int column, int row) const {
    ChessBoard* board = window_->chess_board_;
    const int half = board->CellSize() / 2;
    return board->mapTo(window_, board->GridToPoint(column, row) + QPoint(half, half));
  }
  QPoint GoPoint(int column, int row) const {
    ClassOnlineGoBoardFormEx* board = window_->go_board_form_;
    return board->mapTo(window_, board->GridCentre(column, row));
  }
  QPoint BasketCell(int kind, int team) const {
    CustomChessFormEx* cell = window_->chess_basket_form_->Cell(kind, team);
    return cell ? cell->mapTo(window_, cell->rect().center()) : QPoint(-1, -1);
  }
  int ChessCodeAt(int column, int row) const {
    ChessButton* piece = window_->chess_board_->PieceAtCell(column, row);
    return piece ? piece->PieceCode() : -1;
  }
  // The row of the pawns shown at the bottom, and the way forward, as the lesson began.
  void OwnPawnRow(int* row, int* forward) const {
    *row = pawn_row_;
    *forward = pawn_row_ == 6 ? -1 : 1;
  }

  // The codes of the commands queued for the student since the start.
  std::vector<LessonCommand> SentSinceStart() {
    LessonCommandList commands;
    const std::string pending = CommandManager::GetInstance()->GetPendingSend();
    EXPECT_TRUE(ParseFrameBytes(pending.substr(std::min(mark_, pending.size())), &commands));
    return std::vector<LessonCommand>(commands.begin(), commands.end());
  }
  std::vector<LessonCommand> SentWithCode(int code) {
    std::vector<LessonCommand> out;
    for (const LessonCommand& c : SentSinceStart())
      if (c.code == code) out.push_back(c);
    return out;
  }

  size_t mark_ = 0;
  int pawn_row_ = 6;
};

// A move of the board's pieces: command 46 with the piece and both cells.
void ExpectChessMoveSent(LessonMouseTest* t, int code, int fc, int fr, int tc, int tr) {
  const auto moves = t->SentWithCode(46);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(moves[0].args.size(), 5u);
  EXPECT_EQ(moves[0].args[0].intValue, code);
  EXPECT_EQ(moves[0].args[1].intValue, fc);
  EXPECT_EQ(moves[0].args[2].intValue, fr);
  EXPECT_EQ(moves[0].args[3].intValue, tc);
  EXPECT_EQ(moves[0].args[4].intValue, tr);
}

const MouseCase kCases[] = {
    {"GoStoneByClick", LessonWindowTest::kGo,
     [](LessonMouseTest* t) {
       t->ChooseTool(2);  // the black stone
       t->Click(t->GoPoint(3, 3));
       t->StepMs(300);
       t->LandFlights();
     },
     [](LessonMouseTest* t) {
       EXPECT_EQ(t->W()->go_board_form_->GoStoneColourAt(3, 3), 0);
       const auto moves = t->SentWithCode(46);
       ASSERT_EQ(moves.size(), 1u);
       EXPECT_EQ(moves[0].args[3].intValue, 3);
       EXPECT_EQ(moves[0].args[4].intValue, 3);
     }},
    {"ChessDrag", LessonWindowTest::kChess,
     [](LessonMouseTest* t) {
       int row = 0, forward = 0;
       t->OwnPawnRow(&row, &forward);
       t->Drag(t->ChessCell(4, row), t->ChessCell(4, row + 2 * forward));
       t->LandFlights();
     },
     [](LessonMouseTest* t) {
       int row = 0, forward = 0;
       t->OwnPawnRow(&row, &forward);
       // The pawn left its cell for the one two ahead.
       EXPECT_EQ(t->ChessCodeAt(4, row), -1);
       const int code = t->ChessCodeAt(4, row + 2 * forward);
       ASSERT_GE(code, 0);
       EXPECT_EQ(game::ChessCodeKind(code), game::kChessPawn);
       ExpectChessMoveSent(t, code, 4, row, 4, row + 2 * forward);
     }},
    {"ChessClickThenClick", LessonWindowTest::kChess,
     [](LessonMouseTest* t) {
       int row = 0, forward = 0;
       t->OwnPawnRow(&row, &forward);
       t->Click(t->ChessCell(3, row));
       t->StepMs(300);  // the single click is acted on: the pawn is picked
       t->Click(t->ChessCell(3, row + forward));
       t->StepMs(300);
       t->LandFlights();
     },
     [](LessonMouseTest* t) {
       int row = 0, forward = 0;
       t->OwnPawnRow(&row, &forward);
       EXPECT_EQ(t->ChessCodeAt(3, row), -1);
       const int code = t->ChessCodeAt(3, row + forward);
       ASSERT_GE(code, 0);
       EXPECT_EQ(game::ChessCodeKind(code), game::kChessPawn);
       // The pick was told to the student before the move.
       EXPECT_FALSE(t->SentWithCode(69).empty());
       ExpectChessMoveSent(t, code, 3, row, 3, row + forward);
     }},
    {"ChessPieceDraggedOutOfTheBasket", LessonWindowTest::kChess,
     [](LessonMouseTest* t) {
       const QPoint from = t->BasketCell(kQueen, kWhite);
       ASSERT_NE(from, QPoint(-1, -1));
       t->Drag(from, t->ChessCell(3, 4));
       t->LandFlights();
     },
     [](LessonMouseTest* t) {
       const int code = t->ChessCodeAt(3, 4);
       ASSERT_GE(code, 0) << "nothing landed on the board";
       EXPECT_EQ(game::ChessCodeKind(code), game::kChessQueen);
       EXPECT_EQ(game::ChessCodeColour(code), 0);  // white
       const auto moves = t->SentWithCode(46);
       ASSERT_EQ(moves.size(), 1u);
       // From the basket (-1, -1) to d4's cell.
       EXPECT_EQ(moves[0].args[1].intValue, -1);
       EXPECT_EQ(moves[0].args[2].intValue, -1);
       EXPECT_EQ(moves[0].args[3].intValue, 3);
       EXPECT_EQ(moves[0].args[4].intValue, 4);
       EXPECT_FALSE(t->W()->chess_move_btn_->isVisible()) << "the carried piece stays in the air";
     }},
    {"MarkOnTheChessBoard", LessonWindowTest::kChess,
     [](LessonMouseTest* t) {
       t->ChooseTool(4);  // the solid rectangle
       t->Click(t->ChessCell(2, 3));
     },
     [](LessonMouseTest* t) {
       EXPECT_NE(t->W()->chess_mark_form_->FindMarkLabel(2, 3), nullptr);
       const auto marks = t->SentWithCode(72);
       ASSERT_EQ(marks.size(), 1u);
       EXPECT_EQ(marks[0].args[2].intValue, 2);
       EXPECT_EQ(marks[0].args[3].intValue, 3);
       // The board under the mark layer took nothing.
       EXPECT_TRUE(t->SentWithCode(69).empty());
     }},
    {"PenStrokeOnTheGoBoard", LessonWindowTest::kGo,
     [](LessonMouseTest* t) {
       t->ChooseTool(11);  // the pen
       t->Drag(t->GoPoint(2, 2), t->GoPoint(8, 5));
     },
     [](LessonMouseTest* t) {
       EXPECT_EQ(t->W()->draw_board_go_->GetLayer()->History().size(), 1u);
       // The stroke's start, its way and its end went to the student.
       EXPECT_EQ(t->SentWithCode(1).size(), 1u);
       EXPECT_FALSE(t->SentWithCode(2).empty());
       EXPECT_EQ(t->SentWithCode(3).size(), 1u);
       EXPECT_EQ(t->W()->go_board_form_->GoStoneColourAt(2, 2), -1);
     }},
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

TEST_P(LessonMouseTest, GestureLandsOnTheBoardAndReachesTheStudent) {
  const MouseCase& c = GetParam();
  StartLesson(c.subject);
  if (HasFatalFailure()) return;
  c.act(this);
  if (HasFatalFailure()) return;
  c.check(this);
}

INSTANTIATE_TEST_SUITE_P(Gestures, LessonMouseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the start the board takes nothing, whatever the mouse does.
TEST_F(LessonMouseTest, NothingMovesBeforeTheStart) {
  RecordingLessonWindow* w = Open(Call(kChess, 3));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w->windowHandle()));
  mark_ = CommandManager::GetInstance()->GetPendingSend().size();
  NotePawnRow();
  int row = 0, forward = 0;
  OwnPawnRow(&row, &forward);
  const int code = ChessCodeAt(4, row);
  Drag(ChessCell(4, row), ChessCell(4, row + 2 * forward));
  Click(ChessCell(3, row));
  StepMs(300);
  EXPECT_EQ(ChessCodeAt(4, row), code);
  EXPECT_TRUE(SentWithCode(46).empty());
  EXPECT_TRUE(SentWithCode(69).empty());
}

}  // namespace
}  // namespace lessontest
