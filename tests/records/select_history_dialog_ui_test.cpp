// The history dialog: batches of tiles, selection, import with confirmation, save through
// the save-manual dialog (a stand-in here), the no-moves question, the empty page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>
#include <tuple>

#include "records/ui/chess_history_item_form.h"
#include "records/ui/select_confirm_form.h"
#include "records/ui/select_history_dialog.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// The current game gets a name prefix and historyIndex 0 whatever its index, so index 0 alone does
// not identify a game; isCurrent has to be read with it. Game(8, 2, true) is named as the ninth
// game yet carries 0.
HistoryBoardEntry Game(int index, int kind, bool current = false, bool moves = true) {
  HistoryBoardEntry g;
  g.isCurrent = current;
  g.hasAppliedMoves = moves;
  g.kind = kind;
  g.ruleMode = index % 2;
  g.name = current ? "当前-第" + std::to_string(index + 1) + "局"
                   : "第" + std::to_string(index + 1) + "局";
  g.historyIndex = current ? 0 : index;
  if (kind == 3) g.pieces = {{0, 4, 6}, {10, 4, 1}, {-1, 0, 0}};
  else g.pieces = {{0, 3, 3}, {1, 15, 15}, {-1, 2, 2}, {0, 9, 9}};
  return g;
}

// The save-manual dialog as the history dialog sees it: shown, then answering.
struct SaveDialogStandIn {
  // A QPointer turns null when the dialog is destroyed with its parent, so the fixture can delete
  // it afterwards without a double delete.
  QPointer<QDialog> dialog;
  // Kept so that a test can answer in the user's place, by calling it with a name, a folder and
  // whether to save.
  SaveManualResultCallback done;
  int made = 0;
};

class SelectHistoryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader copies games_ when the dialog asks for it, so a test fills games_ before calling
    // Open().
    SelectHistoryDialog::SetHistoryReaderForTesting(
        [this](std::vector<HistoryBoardEntry>* out) { *out = games_; });
    SelectHistoryDialog::SetSaveDialogMaker([this](SaveManualResultCallback done, QWidget* parent) {
      save_.done = std::move(done);
      ++save_.made;
      save_.dialog = new QDialog(parent);
      return save_.dialog.data();
    });
  }
  void TearDown() override {
    // Comes first because the save dialog is created with a parent passed in by the history
    // dialog. If it goes down with that parent, the next delete acts on a null pointer and does
    // nothing.
    if (dialog_) delete dialog_;
    delete save_.dialog;
    // Both hooks are static and capture this fixture, so they are removed before it is destroyed.
    SelectHistoryDialog::SetHistoryReaderForTesting(nullptr);
    SelectHistoryDialog::SetSaveDialogMaker(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SelectHistoryDialog* Open() {
    // Created with plain new and watched through a QPointer because the dialog deletes itself on
    // closing; a smart pointer would delete it again. Tests check dialog_.isNull() to see that it
    // has gone.
    dialog_ = new SelectHistoryDialog(
        [this](int index) { loaded_.push_back(index); },
        [this](bool current, int index, const std::wstring& name, int64_t folder) {
          saved_ = std::make_tuple(current, index, name, folder);
        });
    dialog_->show();
    return dialog_;
  }
  // Sends a press without a release: tiles change their selection on the press. The event goes to
  // the tile's clickCatcher, not to the tile itself.
  static void Press(ChessHistoryItemForm* tile) {
    QTest::mousePress(tile->clickCatcher(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  }
  static QString Toast() { return SToast::Instance()->message(); }

  std::vector<HistoryBoardEntry> games_;
  QPointer<SelectHistoryDialog> dialog_;
  SaveDialogStandIn save_;
  std::vector<int> loaded_;
  std::optional<std::tuple<bool, int, std::wstring, int64_t>> saved_;
};

TEST_F(SelectHistoryDialogTest, TilesArriveSixAtATimeAsTheListIsScrolledToItsEnd) {
  for (int i = 0; i < 8; ++i) games_.push_back(Game(i, i % 4));
  games_.push_back(Game(8, 2, true));
  SelectHistoryDialog* d = Open();
  std::vector<ChessHistoryItemForm*> tiles = d->Tiles();
  // Nine games were queued and the first batch takes six, which leaves 9 - 6 = 3 waiting.
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(tiles[0]->nameLabel()->text(), QStringLiteral("第1局"));
  EXPECT_EQ(tiles[1]->tipLabel()->text(), QStringLiteral("对弈"));
  EXPECT_EQ(tiles[5]->BoardIndex(), 5);
  EXPECT_EQ(d->QueuedGames(), 3u);

  QScrollBar* bar = d->scrollArea()->verticalScrollBar();
  // Calls the slot with the bar's maximum, the value that stands for the end of the list. The
  // second batch has just the three remaining games, so it is shorter than six and empties the
  // queue.
  d->SlotScrollToEnd(bar->maximum());
  tiles = d->Tiles();
  ASSERT_EQ(tiles.size(), 9u);
  EXPECT_EQ(tiles[8]->nameLabel()->text(), QStringLiteral("当前-第9局"));
  EXPECT_TRUE(tiles[8]->IsCurrent());
  EXPECT_EQ(d->QueuedGames(), 0u);
}

TEST_F(SelectHistoryDialogTest, OneSelectionAtATimeAndNoneAfterASecondPress) {
  for (int i = 0; i < 3; ++i) games_.push_back(Game(i, 2));
  SelectHistoryDialog* d = Open();
  const std::vector<ChessHistoryItemForm*> tiles = d->Tiles();
  Press(tiles[0]);
  // Selecting the third tile has to clear the first; pressing the third again clears it too, so
  // nothing is selected when the buttons are clicked.
  Press(tiles[2]);
  EXPECT_FALSE(tiles[0]->IsSelected());
  EXPECT_TRUE(tiles[2]->IsSelected());
  Press(tiles[2]);
  EXPECT_FALSE(tiles[2]->IsSelected());
  QTest::mouseClick(d->importButton(), Qt::LeftButton);
  EXPECT_EQ(Toast(), QStringLiteral("尚未选择棋局,请选择之后重试~"));
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  EXPECT_EQ(Toast(), QStringLiteral("尚未选择棋局,请选择之后重试~"));
  EXPECT_TRUE(d->isVisible());
}

TEST_F(SelectHistoryDialogTest, ImportAsksFirstAndLoadsTheGameSelectedAtTheLatestClick) {
  games_ = {Game(0, 2), Game(1, 3), Game(2, 1, true)};
  SelectHistoryDialog* d = Open();
  const std::vector<ChessHistoryItemForm*> tiles = d->Tiles();

  Press(tiles[2]);  // the current game cannot be imported
  QTest::mouseClick(d->importButton(), Qt::LeftButton);
  EXPECT_EQ(Toast(), QStringLiteral("当前棋局不能导入！"));
  EXPECT_TRUE(d->isVisible());

  Press(tiles[0]);
  QTest::mouseClick(d->importButton(), Qt::LeftButton);
  // The list steps aside while the question is open. Cancelling brings it back with the selection
  // intact and loads nothing.
  EXPECT_FALSE(d->isVisible());
  ASSERT_NE(d->confirmForm(), nullptr);
  EXPECT_TRUE(d->confirmForm()->isVisible());
  QTest::mouseClick(d->confirmForm()->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(tiles[0]->IsSelected());
  EXPECT_TRUE(loaded_.empty());

  // Another game is chosen after the cancelled import. Confirming must load index 1, not the index
  // 0 that was selected when the question was first asked.
  Press(tiles[1]);
  QTest::mouseClick(d->importButton(), Qt::LeftButton);
  QTest::mouseClick(d->confirmForm()->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(loaded_, std::vector<int>{1});
  // The dialog goes through a deferred delete, so the QPointer turns null once these events are
  // delivered.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
}

TEST_F(SelectHistoryDialogTest, SavingTheCurrentGameReportsItAsCurrent) {
  games_ = {Game(0, 2), Game(1, 0, true)};
  SelectHistoryDialog* d = Open();
  Press(d->Tiles()[1]);
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  ASSERT_NE(save_.dialog, nullptr);
  EXPECT_TRUE(save_.dialog->isVisible());

  save_.dialog->hide();
  // The third argument false means cancelled: the name is ignored, the save callback is not run
  // and the list comes back.
  save_.done(L"复盘", 0, false);  // cancelled: back to the list as it was
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(saved_.has_value());

  Press(d->Tiles()[0]);
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  EXPECT_EQ(save_.made, 1);  // the same save dialog, now for the first game
  save_.done(L"开局练习", 42, true);
  ASSERT_TRUE(saved_.has_value());
  // Both games carry history index 0, so the false flag is what shows that the first game was
  // saved and not the current one from the cancelled attempt.
  EXPECT_EQ(*saved_, std::make_tuple(false, 0, std::wstring(L"开局练习"), int64_t(42)));
}

TEST_F(SelectHistoryDialogTest, AGameWithoutMovesIsSavedOnlyAfterAskingFirst) {
  games_ = {Game(0, 2, false, false), Game(1, 2)};
  SelectHistoryDialog* d = Open();
  Press(d->Tiles()[0]);
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  ASSERT_NE(d->noMovesQuestion(), nullptr);
  EXPECT_FALSE(d->isVisible());
  // Declining returns to the list before a save dialog has been made, hence the count of 0.
  d->noMovesQuestion()->SlotCancelOperate();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(save_.made, 0);

  // No new press is needed: the selection survived the cancelled question, so the same game leads
  // to the question again.
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  ASSERT_NE(d->noMovesQuestion(), nullptr);
  d->noMovesQuestion()->SlotOkOperate();
  EXPECT_EQ(save_.made, 1);
  EXPECT_TRUE(save_.dialog->isVisible());
}

TEST_F(SelectHistoryDialogTest, NoGamesShowTheEmptyPage) {
  SelectHistoryDialog* d = Open();
  EXPECT_TRUE(d->EmptyPageShown());
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  EXPECT_EQ(Toast(), QStringLiteral("您当前没有历史棋局哦~"));
  // With no games the import button closes the dialog, while the save button before it just shows
  // a message.
  QTest::mouseClick(d->importButton(), Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
}

TEST_F(SelectHistoryDialogTest, EscapeAndTheCloseButtonCloseTheDialog) {
  games_ = {Game(0, 2)};
  QTest::keyClick(Open(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  // Open() builds a second dialog, which is possible because the first has been deleted by now and
  // dialog_ can be set again.
  QTest::mouseClick(Open()->closeButton(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  EXPECT_TRUE(loaded_.empty());
}

TEST_F(SelectHistoryDialogTest, WithoutTheSaveDialogOnlyImportIsOffered) {
  // Removes the maker installed by SetUp(), and does so before Open(). Since Open() shows the
  // dialog, an invisible button means it was hidden on purpose and not merely because its parent
  // is off screen.
  SelectHistoryDialog::SetSaveDialogMaker(nullptr);
  games_ = {Game(0, 2)};
  EXPECT_FALSE(Open()->saveButton()->isVisible());
}

}  // namespace
