// Record forms, record lists, the Go thumbnail and the record windows, headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "command/chess_command_manager.h"
#include "game/board_record_hooks.h"
#include "records/ui/board_record_hooks_install.h"
#include "records/ui/board_record_windows.h"
#include "records/ui/chess_board_record_form_ex.h"
#include "records/ui/chess_board_record_list_form_ex.h"
#include "records/ui/go_board_record_form_ex.h"
#include "records/ui/go_board_record_list_form_ex.h"
#include "records/ui/go_board_record_list_item_form_ex.h"
#include "records/ui/record_form_style.h"
#include "ui/window_registry.h"

namespace {

// Stones the test owns (as a board does), deleted at the end of the test.
class Stones {
 public:
  // Alternating black and white along a diagonal-ish path.
  Stones(int count, int boardSize) {
    // The first coordinate is i and the second 3i, both wrapped at the board size. The counts used
    // in this file don't exceed the board size, so no two stones of a set share a point; on a 13
    // board stone 5 gets 5 and 15 % 13 = 2. The last argument is true for odd i, and those stones
    // are listed as white, so black moves first.
    for (int i = 0; i < count; ++i)
      list_.push_back(new GoButton(i % boardSize, (i * 3) % boardSize, boardSize, i % 2 == 1));
  }
  ~Stones() { Clear(); }
  // Lets a test free the stones early, to prove that a form or tile no longer needs them. Pointers
  // copied from list() dangle afterwards.
  void Clear() {
    for (GoButton* s : list_) delete s;
    // Emptying the vector matters because the destructor calls Clear() again: after an early
    // Clear() it finds no pointers, where a stale list would be deleted twice.
    list_.clear();
  }
  std::vector<GoButton*>& list() { return list_; }
  GoButton* operator[](size_t i) { return list_[i]; }

 private:
  std::vector<GoButton*> list_;
};

// The text sits in a label inside the row's item widget, not in the QListWidgetItem, so it is read
// through itemWidget(). A row without a widget or without a label would crash here rather than
// fail an expectation.
std::vector<QString> RowTexts(QListWidget* list) {
  std::vector<QString> texts;
  for (int i = 0; i < list->count(); ++i)
    texts.push_back(list->itemWidget(list->item(i))->findChild<QLabel*>()->text());
  return texts;
}

// Counts by isHidden() because isVisible() also needs the parents to be on screen, and the forms
// in these tests are mostly built without being shown. Looking at direct children keeps stones
// nested deeper in the board out of the count.
int ShownStones(QWidget* board) {
  int shown = 0;
  for (GoButton* stone : board->findChildren<GoButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (!stone->isHidden()) ++shown;
  return shown;
}

// setCurrentRow() does not emit itemClicked, so the signal is sent by hand, after the row has
// become current, which is the order a real click gives. The row has to exist, since item()
// returns null otherwise.
void ClickRow(QListWidget* list, int row) {
  list->setCurrentRow(row);
  emit list->itemClicked(list->item(row));
}

// Builds one command per move. Code and points are the same for them all and just text1 differs,
// so tests can tell moves apart by row text and count them by cmds.size().
ChessCmdInfoVector ChessRecord(std::vector<std::string> moves) {
  ChessCmdInfoVector record;
  for (const std::string& move : moves) {
    ChessCmdInfo cmd;
    cmd.code = 53;
    cmd.text1 = move;
    cmd.points = {{0, 4, 6}, {10, 4, 1}};
    record.cmds.push_back(cmd);
  }
  return record;
}

TEST(GoBoardRecordFormTest, RowsNumberTheMovesAndClicksShowStonesUpToTheRow) {
  Stones stones(12, 19);
  // Zero-based (3, 3) reads as column letter D and row 4. Stone 0 is black and the first move,
  // which gives "1. 黑-D4". Fixed points replace the generated ones so that the expected labels can
  // be written out.
  stones[0]->SetGridPoint(3, 3);
  stones[1]->SetGridPoint(8, 0);  // the ninth column is I: no letter is skipped
  GoBoardRecordFormEx form(stones.list());
  const std::vector<QString> rows = RowTexts(form.form().listWidget);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], QStringLiteral("1. 黑-D4"));
  EXPECT_EQ(rows[1], QStringLiteral("2. 白-I1"));
  // Index 11 is odd, hence white, and its number is index + 1 = 12. The point is left unchecked
  // because it comes from the generated path.
  EXPECT_TRUE(rows[11].startsWith(QStringLiteral("12. 白-")));
  EXPECT_EQ(form.form().lb_title->text(), QStringLiteral("当前棋谱"));
  ASSERT_NE(form.board(), nullptr);
  // With no game index and no row given, the form shows the full record: all 12 stones, no current
  // row, board index -1 and the title for the current record rather than a numbered game.
  EXPECT_EQ(ShownStones(form.board()), 12);
  EXPECT_EQ(form.form().listWidget->currentRow(), -1);
  EXPECT_EQ(form.board()->recordBoardIndex(), -1);
  EXPECT_FALSE(form.board()->boardEnabled);

  // Row r leaves r + 1 stones showing: row 0 gives 1 and row 11 gives 12. Going to the first row
  // and then to the last checks that stones are hidden and brought back again.
  ClickRow(form.form().listWidget, 0);
  EXPECT_EQ(ShownStones(form.board()), 1);
  ClickRow(form.form().listWidget, 11);
  EXPECT_EQ(ShownStones(form.board()), 12);
}

TEST(GoBoardRecordFormTest, OpensOnTheSelectedRowWithTheGamesTitle) {
  Stones stones(12, 13);
  // Both extra arguments are zero-based: game 2 is titled as the third game, and row 4 shows 4 + 1
  // = 5 stones. No board size is passed, so the 13 expected below has to come from the stones
  // themselves.
  GoBoardRecordFormEx form(stones.list(), 2, 4);
  EXPECT_EQ(form.form().lb_title->text(), QStringLiteral("第三局"));
  EXPECT_EQ(form.form().listWidget->currentRow(), 4);
  EXPECT_EQ(ShownStones(form.board()), 5);
  EXPECT_EQ(form.board()->recordBoardIndex(), 2);
  EXPECT_EQ(form.board()->boardSize(), 13);
}

TEST(GoBoardRecordFormTest, NoBoardForAnEmptyRecordOrAnOddSize) {
  std::vector<GoButton*> none;
  // An empty record still gets its title, here the first game for index 0, but no board. Callers
  // of board() therefore have to allow for null.
  GoBoardRecordFormEx empty(none, 0);
  EXPECT_EQ(empty.board(), nullptr);
  EXPECT_EQ(empty.form().listWidget->count(), 0);
  EXPECT_EQ(empty.form().lb_title->text(), QStringLiteral("第一局"));

  // Size 15 gets no board either, yet the three moves are still listed. The click handler must
  // cope with rows that exist while the board is null.
  Stones odd(3, 15);
  GoBoardRecordFormEx oddForm(odd.list());
  EXPECT_EQ(oddForm.board(), nullptr);
  EXPECT_EQ(oddForm.form().listWidget->count(), 3);
  ClickRow(oddForm.form().listWidget, 1);  // nothing to show, nothing breaks
}

TEST(GoBoardRecordFormTest, CloseButtonAsksToClose) {
  Stones stones(1, 9);
  GoBoardRecordFormEx form(stones.list());
  int asked = 0;
  // The form announces the wish to close through this signal; acting on it is up to whoever hosts
  // the form, as the window tests below check with the same button.
  QObject::connect(&form, &GoBoardRecordFormEx::OnNitifyClose, [&asked] { ++asked; });
  QTest::mouseClick(form.form().btn_close, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
}

TEST(ChessBoardRecordFormTest, RowsAreTheMoveTextsAndClicksShowThatStep) {
  // The arguments after the record are the zero-based game and the zero-based step. recordStep()
  // holds the row index itself, so row 2 gives step 2, unlike the Go tests, which count stones and
  // get row + 1.
  ChessBoardRecordFormEx form(ChessRecord({"e2-e4", "e7-e5", "Ng1-f3"}), 0, 1);
  EXPECT_EQ(RowTexts(form.form().listWidget),
            (std::vector<QString>{"1. e2-e4", "2. e7-e5", "3. Ng1-f3"}));
  EXPECT_EQ(form.form().lb_title->text(), QStringLiteral("第一局"));
  ASSERT_NE(form.board(), nullptr);
  EXPECT_EQ(form.board()->recordBoardIndex(), 0);
  EXPECT_EQ(form.board()->recordStep(), 1);
  ClickRow(form.form().listWidget, 2);
  EXPECT_EQ(form.board()->recordStep(), 2);

  // Unlike the Go form, the chess form has a board even when the record is empty.
  ChessBoardRecordFormEx empty(ChessCmdInfoVector{});
  EXPECT_EQ(empty.form().listWidget->count(), 0);
  EXPECT_NE(empty.board(), nullptr);
}

TEST(GoBoardRecordListItemTest, BoardOnlyForGoSizesAndCaptionFollowsSelection) {
  Stones stones(5, 13);
  GoBoardRecordListItemFormEx tile(13, stones.list());
  ASSERT_NE(tile.board(), nullptr);
  EXPECT_EQ(tile.board()->boardSize(), 13);
  EXPECT_EQ(ShownStones(tile.board()), 5);
  EXPECT_EQ(tile.board()->size(), QSize(130, 131));
  stones.Clear();  // the tile never reads the stones again
  EXPECT_EQ(tile.caption()->text(), QStringLiteral("第一局"));
  // SetGameIndex() counts from 1, so 7 gives the seventh game, whereas the record forms take a
  // zero-based game index. Mixing the two shifts a title by one.
  tile.SetGameIndex(7);
  EXPECT_EQ(tile.caption()->text(), QStringLiteral("第七局"));
  tile.SetSelected(true);
  // The caption's style sheet is what tells a selected tile from the others; StateOf() below
  // relies on the same comparison to find the selection.
  EXPECT_EQ(tile.caption()->styleSheet(), QString(records_ui::kCaptionSelectedStyle));
  tile.SetSelected(false);
  EXPECT_EQ(tile.caption()->styleSheet(), QString(records_ui::kCaptionStyle));

  // Size 0 with no stones gives a tile without a board, so board() may be null here as well.
  GoBoardRecordListItemFormEx none(0, {});
  EXPECT_EQ(none.board(), nullptr);
}

// Which items sit in the page layout, and which one is selected, after each click.
struct PageState {
  std::vector<int> placed;  // 1-based game numbers
  // 1-based like placed; 0 means that no tile carries the selected style.
  int selected;
};

// Reads the page from outside: it matches the widgets in the layout against items() by pointer,
// and takes the selection from the caption styles. Tiles outside the current page are examined
// too, so a selection left behind on another page is noticed.
PageState StateOf(GoBoardRecordListFormEx& form) {
  PageState state{{}, 0};
  const std::vector<QWidget*>& items = form.items();
  for (int i = 0; i < form.form().item_layout->count(); ++i) {
    QWidget* w = form.form().item_layout->itemAt(i)->widget();
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k] == w) state.placed.push_back(static_cast<int>(k) + 1);
  }
  int selectedCount = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    // The cast is unchecked and depends on the Go list form filling items() with Go tiles.
    auto* tile = static_cast<GoBoardRecordListItemFormEx*>(items[k]);
    if (tile->caption()->styleSheet() == QString(records_ui::kCaptionSelectedStyle)) {
      state.selected = static_cast<int>(k) + 1;
      ++selectedCount;
    }
  }
  // Exactly one tile must be selected, so this helper does not suit a form without games; the
  // empty case below checks items() instead.
  EXPECT_EQ(selectedCount, 1);
  return state;
}

TEST(GoBoardRecordListFormTest, SevenGamesPageByThree) {
  // Held by pointer so that growing the vector moves pointers and not Stones objects; a copied
  // Stones would delete the same stones a second time.
  std::vector<std::unique_ptr<Stones>> owners;
  std::vector<std::vector<GoButton*>> records;
  for (int i = 0; i < 7; ++i) {
    owners.push_back(std::make_unique<Stones>(i + 1, 9));
    records.push_back(owners.back()->list());
  }
  GoBoardRecordListFormEx form(records);
  // Deletes all the stones while the form lives on. Everything after this, including page turns,
  // has to work from what the form took in its constructor.
  owners.clear();
  ASSERT_EQ(form.items().size(), 7u);
  EXPECT_EQ(static_cast<GoBoardRecordListItemFormEx*>(form.items()[6])->caption()->text(),
            QStringLiteral("第七局"));
  auto expect = [&form](std::vector<int> placed, int selected) {
    const PageState s = StateOf(form);
    EXPECT_EQ(s.placed, placed);
    EXPECT_EQ(s.selected, selected);
  };
  expect({1, 2, 3}, 1);
  // One click moves the selection by one game, and the page follows it: game g lies on page (g -
  // 1) / 3. Game 4 gives page 1 with {4, 5, 6}, game 7 gives page 2 with {7} alone. The eighth
  // state repeats the seventh because the selection stops at the last game.
  const struct {
    std::vector<int> placed;
    int selected;
  } forward[] = {{{1, 2, 3}, 2}, {{1, 2, 3}, 3}, {{4, 5, 6}, 4}, {{4, 5, 6}, 5},
                 {{4, 5, 6}, 6}, {{7}, 7},      {{7}, 7}};
  for (const auto& step : forward) {
    QTest::mouseClick(form.form().btn_next, Qt::LeftButton);
    expect(step.placed, step.selected);
  }
  // The way back starts from game 7, so the first click lands on 6 and brings the middle page back
  // with its last tile selected, not its first. At game 1 a further click changes nothing.
  const struct {
    std::vector<int> placed;
    int selected;
  } backward[] = {{{4, 5, 6}, 6}, {{4, 5, 6}, 5}, {{4, 5, 6}, 4}, {{1, 2, 3}, 3},
                  {{1, 2, 3}, 2}, {{1, 2, 3}, 1}, {{1, 2, 3}, 1}};
  for (const auto& step : backward) {
    QTest::mouseClick(form.form().btn_prev, Qt::LeftButton);
    expect(step.placed, step.selected);
  }
}

TEST(GoBoardRecordListFormTest, TwoGamesNeverTurnThePage) {
  Stones a(2, 19), b(3, 19);
  GoBoardRecordListFormEx form({a.list(), b.list()});
  QTest::mouseClick(form.form().btn_next, Qt::LeftButton);
  EXPECT_EQ(StateOf(form).selected, 2);
  // The selection is already on the last game, so this click must neither wrap round to game 1 nor
  // open an empty page.
  QTest::mouseClick(form.form().btn_next, Qt::LeftButton);
  EXPECT_EQ(StateOf(form).selected, 2);
  QTest::mouseClick(form.form().btn_prev, Qt::LeftButton);
  QTest::mouseClick(form.form().btn_prev, Qt::LeftButton);
  EXPECT_EQ(StateOf(form).selected, 1);
  EXPECT_EQ(StateOf(form).placed, (std::vector<int>{1, 2}));

  // With no games both buttons still have to be harmless, as there is no tile to select.
  GoBoardRecordListFormEx none({});
  QTest::mouseClick(none.form().btn_next, Qt::LeftButton);
  QTest::mouseClick(none.form().btn_prev, Qt::LeftButton);
  EXPECT_TRUE(none.items().empty());
}

class RecordWindowTest : public ::testing::Test {
 protected:
  // The registry is a singleton, so a window left open would be found by the next test and reused
  // with its old contents. Closing one that isn't open does nothing, which allows all four calls
  // whatever the test opened.
  void TearDown() override {
    CloseGoBoardRecordWindow();
    CloseChessBoardRecordWindow();
    CloseGoBoardRecordListWindow();
    CloseChessBoardRecordListWindow();
    // Carries out deletions queued with deleteLater() now, so that they do not spill over into a
    // later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  template <typename Window>
  static Window* Open(const wchar_t* name) {
    // Despite its name this opens nothing; it looks a window up. The result is null both when no
    // window is registered under the name and when it has another type, which is why the tests use
    // null as the sign of a closed window.
    return dynamic_cast<Window*>(WindowRegistry::GetInstance()->GetWindow(name, name));
  }
};

TEST_F(RecordWindowTest, SecondShowReplacesTheRecordOfTheOneWindow) {
  {
    Stones first(3, 19);
    ShowGoBoardRecordWindow(first.list(), 0, -1);
  }  // the caller deletes its stones right after the call
  auto* window = Open<GoBoardRecordWindow>(kGoBoardRecordWindowName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("棋谱"));
  EXPECT_EQ(window->size(), QSize(516, 436));
  EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(window->form()->form().listWidget->count(), 3);
  {
    Stones second(6, 9);
    ShowGoBoardRecordWindow(second.list(), -1, 2);
  }
  // The same pointer shows that the second call reused the window instead of making another.
  EXPECT_EQ(Open<GoBoardRecordWindow>(kGoBoardRecordWindowName), window);
  // Fetched after the second show, because the form belongs to the record being shown and may have
  // been replaced.
  GoBoardRecordFormEx* form = window->form();
  EXPECT_EQ(form->form().listWidget->count(), 6);
  EXPECT_EQ(form->form().lb_title->text(), QStringLiteral("当前棋谱"));
  EXPECT_EQ(form->form().listWidget->currentRow(), 2);
  // A single layout entry proves that the earlier form was taken out rather than left beside the
  // new one.
  EXPECT_EQ(window->mainLayout()->count(), 1);
  EXPECT_TRUE(window->isVisible());

  // The form's close button closes the window and frees its registry place.
  QTest::mouseClick(form->form().btn_close, Qt::LeftButton);
  // Checked straight after the click, without running deferred deletions: the registry entry has
  // to go at once, or the next show would pick up a closing window.
  EXPECT_EQ(Open<GoBoardRecordWindow>(kGoBoardRecordWindowName), nullptr);
  Stones third(1, 9);
  ShowGoBoardRecordWindow(third.list());
  EXPECT_NE(Open<GoBoardRecordWindow>(kGoBoardRecordWindowName), nullptr);
}

TEST_F(RecordWindowTest, ChessRecordWindowAndCloseFunctions) {
  CloseChessBoardRecordWindow();  // none open: nothing happens
  ShowChessBoardRecordWindow(ChessRecord({"e2-e4"}));
  auto* window = Open<ChessBoardRecordWindow>(kChessBoardRecordWindowName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("国际象棋记谱"));
  EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
  // Game index 1 is the second game. As with Go, the open window is reused and its one-move record
  // gives way to the two-move one.
  ShowChessBoardRecordWindow(ChessRecord({"d2-d4", "d7-d5"}), 1, 0);
  EXPECT_EQ(Open<ChessBoardRecordWindow>(kChessBoardRecordWindowName), window);
  EXPECT_EQ(window->form()->form().listWidget->count(), 2);
  EXPECT_EQ(window->form()->form().lb_title->text(), QStringLiteral("第二局"));
  CloseChessBoardRecordWindow();
  EXPECT_EQ(Open<ChessBoardRecordWindow>(kChessBoardRecordWindowName), nullptr);
}

TEST_F(RecordWindowTest, ListWindowShownAgainKeepsItsList) {
  Stones a(2, 19), b(2, 19), c(2, 19);
  ShowGoBoardRecordListWindow({a.list(), b.list()});
  auto* window = Open<GoBoardRecordListWindow>(kGoBoardRecordListWindowName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(616, 276));
  auto* form = static_cast<GoBoardRecordListFormEx*>(window->form());
  EXPECT_EQ(form->items().size(), 2u);
  // The list window differs from the record windows: while it is open, a new call keeps the old
  // list, so the three games passed here are ignored and two remain. Showing other games takes a
  // close first.
  ShowGoBoardRecordListWindow({a.list(), b.list(), c.list()});
  EXPECT_EQ(Open<GoBoardRecordListWindow>(kGoBoardRecordListWindowName), window);
  EXPECT_EQ(static_cast<GoBoardRecordListFormEx*>(window->form())->items().size(), 2u);
  CloseGoBoardRecordListWindow();
  EXPECT_EQ(Open<GoBoardRecordListWindow>(kGoBoardRecordListWindowName), nullptr);
}

TEST_F(RecordWindowTest, BoardHooksReadTheLogAndOpenTheRecordWindows) {
  // The hooks are shared by the process, so the previous set is put back at the end of the test.
  const BoardRecordHooks saved = GetBoardRecordHooks();
  // An emptied log makes the next checks predictable: no boards are found, and asking for board 2
  // leaves the points empty.
  ChessCommandManager::GetInstance()->Clear();
  InstallBoardRecordWindows();
  EXPECT_TRUE(FetchRecordBoards().empty());
  ChessCmdInfoVector points;
  GetBoardRecordHooks().get_board_record_points(2, &points);
  EXPECT_TRUE(points.cmds.empty());
  Stones stones(2, 19);
  GetBoardRecordHooks().show_record_window(stones.list(), 1, -1);
  auto* window = Open<GoBoardRecordWindow>(kGoBoardRecordWindowName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->form()->form().lb_title->text(), QStringLiteral("第二局"));
  GetBoardRecordHooks().show_record_list_window({stones.list()});
  EXPECT_NE(Open<GoBoardRecordListWindow>(kGoBoardRecordListWindowName), nullptr);
  SetBoardRecordHooks(saved);
}

TEST_F(RecordWindowTest, ChessRecordListPagesTheLessonFormsTilesAndKeepsItsList) {
  const BoardRecordHooks saved = GetBoardRecordHooks();
  std::vector<QLabel*> made;
  ChessRecordTileHooks tiles;
  // Stands in for the real tile factory. The label records the zero-based index and the number of
  // moves, so the fourth game with two moves reads "3/2", while set_game_index later hands the
  // same tile the 1-based number 4.
  tiles.make_tile = [&made](int index, const ChessCmdInfoVector& record) -> QWidget* {
    auto* tile = new QLabel(QString::number(index) + "/" + QString::number(record.cmds.size()));
    made.push_back(tile);
    return tile;
  };
  tiles.set_game_index = [](QWidget* tile, int n) { tile->setProperty("game", n); };
  tiles.set_selected = [](QWidget* tile, bool on) { tile->setProperty("selected", on); };
  InstallChessRecordListWindow(tiles);

  const std::vector<ChessCmdInfoVector> games = {ChessRecord({"e2-e4"}), ChessRecord({"d2-d4"}),
                                                 ChessRecord({"c2-c4"}),
                                                 ChessRecord({"g1-f3", "g8-f6"})};
  GetBoardRecordHooks().show_chess_record_list_window(games);
  auto* window = Open<ChessBoardRecordListWindow>(kChessBoardRecordListWindowName);
  ASSERT_NE(window, nullptr);
  auto* form = static_cast<ChessBoardRecordListFormEx*>(window->form());
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[3]->text(), QStringLiteral("3/2"));
  EXPECT_EQ(made[3]->property("game").toInt(), 4);
  EXPECT_TRUE(made[0]->property("selected").toBool());
  EXPECT_EQ(form->form().item_layout->count(), 3);
  // Three clicks take the selection from game 1 to game 4, which crosses to the second page. That
  // page holds one tile, and the third game must have lost its selection.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form->form().btn_next, Qt::LeftButton);
  EXPECT_TRUE(made[3]->property("selected").toBool());
  EXPECT_FALSE(made[2]->property("selected").toBool());
  EXPECT_EQ(form->form().item_layout->count(), 1);
  EXPECT_EQ(form->form().item_layout->itemAt(0)->widget(), made[3]);

  ShowChessBoardRecordListWindow({games[0]});
  EXPECT_EQ(Open<ChessBoardRecordListWindow>(kChessBoardRecordListWindowName), window);
  EXPECT_EQ(static_cast<ChessBoardRecordListFormEx*>(window->form())->items().size(), 4u);
  SetBoardRecordHooks(saved);
  // The tile hooks are static and make_tile captures the local vector made, so they have to be
  // dropped before this test returns.
  ChessBoardRecordListFormEx::SetTileHooks({});
}

}  // namespace
