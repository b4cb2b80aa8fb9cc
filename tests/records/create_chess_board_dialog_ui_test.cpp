// The new-board dialog: rows per kind, the layout list per mode, sources, the result.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "records/ui/create_chess_board_dialog.h"
#include "ui/s_toast.h"

namespace {

// The roadType argument lands in kind: 0 is 9 lines, 1 is 13 and 2 is 19. An order of 1 means
// white moves first, and a 0 for black or white gives that side to the student.
BoardNameEntry Entry(int mode, const wchar_t* name, int roadType = 2, int order = 0,
                     int black = 1, int white = 1) {
  BoardNameEntry e;
  e.ruleMode = mode;
  e.name = name;
  e.kind = roadType;
  e.order = order;
  e.teacherPlaysBlack = black;
  e.teacherPlaysWhite = white;
  return e;
}

QStringList Entries(QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

// The dialog deletes itself after a create, a cancel or a close, so dialog_ is a QPointer that
// turns null on its own and TearDown deletes only a dialog that is still there. The callback
// records what it got in result_, resultKind_ and calls_; a calls_ of 0 proves that it never ran.
class CreateChessBoardDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Newest first: play A, teaching B, play C, play D.
    names_ = {Entry(1, L"对弈A", 1, 1, 0, 1), Entry(0, L"教学B", 0), Entry(1, L"对弈C", 0, 0, 1, 0),
              Entry(1, L"对弈D")};
    // The reader is set for the whole class and this lambda captures the fixture, so TearDown has
    // to remove it before the fixture is gone.
    CreateChessBoardDialog::SetBoardNameReaderForTesting(
        [this](std::vector<BoardNameEntry>* out) { *out = names_; });
    current_.title = L"第5局";
    current_.mode = 0;
    current_.boardSizeCode = 1;  // 13 lines
    // With 1 here the first-mover list shows 白先 once the current game is chosen as the source.
    current_.blackFirst = 1;
  }
  void TearDown() override {
    if (dialog_) delete dialog_;
    CreateChessBoardDialog::SetBoardNameReaderForTesting(nullptr);
  }
  // A second call overwrites dialog_ without deleting the earlier dialog, so a test that opens
  // several must delete or close each one first.
  CreateChessBoardDialog* Open(int kind, bool forcePlay = false) {
    dialog_ = new CreateChessBoardDialog(
        kind, current_, forcePlay,
        [this](CreateResult r, int k) {
          result_ = r;
          resultKind_ = k;
          ++calls_;
        });
    return dialog_;
  }

  std::vector<BoardNameEntry> names_;
  CreateResult current_;
  QPointer<CreateChessBoardDialog> dialog_;
  std::optional<CreateResult> result_;
  int resultKind_ = -1;
  int calls_ = 0;
};

// Even kinds lay out the first-mover list and odd kinds the lines list. Both widgets exist in
// every kind; indexOf gives -1 for the one left out of the form, which is why firstList can still
// be read for odd kinds.
TEST_F(CreateChessBoardDialogTest, RowsAndSizeFollowTheKind) {
  const struct {
    int kind;
    int rows;
    int height;
    bool lines;
    bool first;
  } cases[] = {{0, 6, 524, false, true}, {1, 6, 524, true, false}, {2, 4, 400, false, true},
               {3, 4, 400, true, false}, {4, 4, 400, false, true}, {5, 4, 400, true, false}};
  for (const auto& c : cases) {
    CreateChessBoardDialog* d = Open(c.kind);
    EXPECT_EQ(d->rows()->rowCount(), c.rows) << c.kind;
    EXPECT_EQ(d->size(), QSize(424, c.height)) << c.kind;
    EXPECT_EQ(d->rows()->indexOf(d->linesList()) >= 0, c.lines) << c.kind;
    EXPECT_EQ(d->rows()->indexOf(d->firstList()) >= 0, c.first) << c.kind;
    EXPECT_EQ(d->firstList()->itemText(0), c.kind % 2 ? "黑先" : "白先") << c.kind;
    EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("第5局"));
    EXPECT_EQ(d->nameEdit()->maxLength(), 10);
    delete d;
  }
}

// The current game is offered only while its own mode is selected: current_.mode is 0, so 当前棋局
// disappears when play mode is picked. Earlier boards are filtered by mode and keep the reader's
// order.
TEST_F(CreateChessBoardDialogTest, LayoutListFollowsTheMode) {
  CreateChessBoardDialog* d = Open(1);
  EXPECT_EQ(Entries(d->layoutList()), (QStringList{"初始棋盘", "当前棋局", "教学B"}));
  EXPECT_FALSE(d->blackList()->isEnabled());
  d->modeList()->setCurrentIndex(1);
  EXPECT_EQ(Entries(d->layoutList()), (QStringList{"初始棋盘", "对弈A", "对弈C", "对弈D"}));
  EXPECT_EQ(d->layoutList()->currentIndex(), 0);
  EXPECT_TRUE(d->blackList()->isEnabled());
  EXPECT_TRUE(d->firstList()->isEnabled());
}

TEST_F(CreateChessBoardDialogTest, ForcedPlayLocksTheMode) {
  current_.mode = 1;
  CreateChessBoardDialog* d = Open(3, true);
  EXPECT_EQ(d->modeList()->currentText(), QStringLiteral("对弈模式"));
  EXPECT_FALSE(d->modeList()->isEnabled());
  EXPECT_EQ(Entries(d->layoutList()),
            (QStringList{"初始棋盘", "当前棋局", "对弈A", "对弈C", "对弈D"}));
  // Kind 2 without the flag, and kind 5 with it, keep the mode free.
  delete d;
  EXPECT_TRUE(Open(5, true)->modeList()->isEnabled());
}

TEST_F(CreateChessBoardDialogTest, SourcesSetAndLockTheLinesAndFirstMover) {
  CreateChessBoardDialog* d = Open(1);
  d->layoutList()->setCurrentIndex(1);  // the current game, 13 lines
  EXPECT_EQ(d->linesList()->currentText(), QStringLiteral("13路"));
  EXPECT_FALSE(d->linesList()->isEnabled());
  EXPECT_EQ(d->firstList()->currentText(), QStringLiteral("白先"));
  EXPECT_EQ(d->blackList()->currentText(), QStringLiteral("老师"));
  d->layoutList()->setCurrentIndex(0);
  // Going back to the initial board unlocks the lines, but the black list stays disabled because
  // the mode is still teaching.
  EXPECT_TRUE(d->linesList()->isEnabled());
  EXPECT_TRUE(d->firstList()->isEnabled());
  EXPECT_FALSE(d->blackList()->isEnabled());

  d->modeList()->setCurrentIndex(1);
  d->layoutList()->setCurrentIndex(1);  // play A: 13 lines, white first, student black
  EXPECT_EQ(d->linesList()->currentText(), QStringLiteral("13路"));
  EXPECT_EQ(d->firstList()->currentText(), QStringLiteral("白先"));
  EXPECT_EQ(d->blackList()->currentText(), QStringLiteral("学生"));
  EXPECT_EQ(d->whiteList()->currentText(), QStringLiteral("老师"));
  EXPECT_TRUE(d->blackList()->isEnabled());
}

// Row 0 is the initial board, so row 2 is C. Among all four names, newest first, C sits at index
// 2, while the result counts from the oldest: 4 - 1 - 2 = 1. Teaching board B is absent from the
// list yet still takes part in that count.
TEST_F(CreateChessBoardDialogTest, CreateReportsTheChosenEarlierBoardsHistoryIndex) {
  CreateChessBoardDialog* d = Open(1);
  d->modeList()->setCurrentIndex(1);
  d->layoutList()->setCurrentIndex(2);  // the second play-mode entry: C
  d->nameEdit()->setText(QStringLiteral("  复盘  "));
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  ASSERT_EQ(calls_, 1);
  EXPECT_EQ(resultKind_, 1);
  EXPECT_EQ(result_->title, L"复盘");
  EXPECT_EQ(result_->mode, 1);
  EXPECT_EQ(result_->sourceKind, 2);
  EXPECT_EQ(result_->sourceIndex, 4 - 1 - 2);
  EXPECT_EQ(result_->boardSizeCode, 0);  // C has 9 lines
  // C's teacherPlaysBlack of 1 and teacherPlaysWhite of 0 come out as the same numbers, so a 1 in
  // these fields goes with the teacher on that side.
  EXPECT_EQ(result_->firstSeatNotTeacher, 1);
  EXPECT_EQ(result_->secondSeatNotTeacher, 0);
  EXPECT_EQ(result_->blackFirst, 0);
  // The deletion is deferred to an event loop, and the test runs none, so the event is delivered
  // by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());  // closed and deleted
}

// A name of spaces alone counts as empty. The dialog stays open and the callback does not run, so
// the user can try again.
TEST_F(CreateChessBoardDialogTest, BlankNameIsRefusedWithAToast) {
  CreateChessBoardDialog* d = Open(0);
  d->nameEdit()->setText(QStringLiteral("   "));
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("请输入棋局名称"));
  EXPECT_EQ(SToast::Instance()->stay_time(), 3000);
  EXPECT_FALSE(dialog_.isNull());
}

TEST_F(CreateChessBoardDialogTest, ClassroomChessKindsReportNoTeacherSidesAndNineteenLines) {
  CreateChessBoardDialog* d = Open(4);
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  ASSERT_EQ(calls_, 1);
  EXPECT_EQ(result_->firstSeatNotTeacher, 0);
  EXPECT_EQ(result_->secondSeatNotTeacher, 0);
  EXPECT_EQ(result_->boardSizeCode, 2);
  EXPECT_EQ(result_->blackFirst, 1);  // chess: white moves first
  EXPECT_EQ(result_->sourceKind, 0);
  EXPECT_EQ(result_->sourceIndex, -1);
}

TEST_F(CreateChessBoardDialogTest, AnEntryTheLogNoLongerHoldsIsNeverReadPastTheEnd) {
  CreateChessBoardDialog* d = Open(1);
  d->modeList()->setCurrentIndex(1);
  // A layout entry past the play-mode boards the dialog holds (A, C, D).
  d->layoutList()->addItem(QStringLiteral("对弈E"));
  // Row 4 is play board 3 counting from 0, while A, C and D fill only 0 to 2. The result is still
  // reported, with -1 in place of a history index.
  d->layoutList()->setCurrentIndex(4);  // no fourth play-mode board
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  ASSERT_EQ(calls_, 1);
  EXPECT_EQ(result_->sourceIndex, -1);
}

TEST_F(CreateChessBoardDialogTest, CancelAndCloseOnlyClose) {
  QTest::mouseClick(Open(1)->cancelButton(), Qt::LeftButton);
  // This has to come before the second Open, which would overwrite dialog_ and lose track of the
  // first dialog.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  QTest::mouseClick(Open(1)->closeButton(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_EQ(calls_, 0);
}

}  // namespace
