// The save-manual dialog over the manual library's cache and listener hub, with stand-in
// tiles: folders only, no tile twice, paging, going into folders and back, the answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "api/https_client.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "records/ui/save_chess_manual_dialog.h"
#include "ui/flow_layout.h"
#include "ui/s_toast.h"

namespace {

BaseFileInfo Resource(int64_t id, int64_t parent, int type, const wchar_t* title) {
  BaseFileInfo info;
  info.id = id;
  info.parentId = parent;
  info.resType = type;
  info.title = title;
  return info;
}

// The library tiles as the dialog uses them: a label per folder, a button to go back.
struct StandInTiles {
  std::map<int64_t, std::function<void(int64_t)>> open;
  std::function<void()> press;
  int resets = 0;
  std::function<void()> back;

  SaveManualTileHooks Hooks() {
    SaveManualTileHooks hooks;
    hooks.make_folder_tile = [this](const BaseFileInfo& info, std::function<void(int64_t)> o,
                                    std::function<void()> p) -> QWidget* {
      open[info.id] = std::move(o);
      press = std::move(p);
      auto* tile = new QLabel(QString::fromStdWString(info.title));
      tile->setProperty("resourceId", QVariant::fromValue<qlonglong>(info.id));
      return tile;
    };
    hooks.reset_tile_style = [this](QWidget*) { ++resets; };
    hooks.make_return_tile = [this](QWidget* parent, std::function<void()> clicked) -> QWidget* {
      back = std::move(clicked);
      return new QLabel(QStringLiteral("返回上一级"), parent);
    };
    return hooks;
  }
};

class SaveChessManualDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChessManualResourceCache::GetInstance()->Clear();
    SaveChessManualDialog::SetTileHooks(tiles_.Hooks());
  }
  void TearDown() override {
    dialog_.reset();
    SaveChessManualDialog::SetTileHooks({});
    ChessManualResourceCache::GetInstance()->Clear();
    // Each dialog asks the library for a folder page over HTTP. Its reply comes back on a
    // completion thread and is handed to the application's loop; left running, a reply
    // that comes late (a slow name lookup, a loaded machine) is handed over while the
    // process ends and the application is being destroyed, and the process crashes after
    // every test has passed. So no test ends with a request under way.
    EXPECT_TRUE(CHttpClient::GetInstance().WaitUntilIdle(std::chrono::seconds(60)));
    QCoreApplication::processEvents();
  }
  SaveChessManualDialog* Open() {
    dialog_ = std::make_unique<SaveChessManualDialog>(
        [this](const std::wstring& name, int64_t folder, bool saved) {
          answers_.push_back(std::make_tuple(name, folder, saved));
        });
    return dialog_.get();
  }
  static void Cache(const BaseFileInfo& info) {
    ChessManualResourceCache::GetInstance()->PutResource(info);
  }
  // The ids of the grid's folder tiles, in grid order (the return tile as -1).
  std::vector<int64_t> Grid() const {
    std::vector<int64_t> ids;
    for (int i = 0; i < dialog_->grid()->count(); ++i) {
      QWidget* w = dialog_->grid()->itemAt(i)->widget();
      ids.push_back(w == dialog_->returnTile() ? -1 : w->property("resourceId").toLongLong());
    }
    return ids;
  }

  StandInTiles tiles_;
  std::unique_ptr<SaveChessManualDialog> dialog_;
  std::vector<std::tuple<std::wstring, int64_t, bool>> answers_;
};

TEST_F(SaveChessManualDialogTest, FortyFiveCachedFoldersShowThirtyAtOnceThenTheRest) {
  for (int64_t id = 1; id <= 45; ++id) Cache(Resource(id, 0, 0, L"文件夹"));
  Cache(Resource(100, 0, 1, L"棋谱"));  // a manual: never a tile
  SaveChessManualDialog* d = Open();
  EXPECT_EQ(d->ShownIds().size(), 30u);
  EXPECT_FALSE(d->IsLoading());
  EXPECT_EQ(d->returnTile()->isHidden(), true);
  EXPECT_EQ(Grid().front(), 1);  // no return tile at the root

  // The server's page lists some of the same folders and a manual: nothing twice.
  d->OnFolderPage({Resource(2, 0, 0, L""), Resource(31, 0, 0, L""), Resource(100, 0, 1, L"")});
  EXPECT_EQ(d->ShownIds().size(), 31u);
  d->OnPageInfo(0, 1);
  EXPECT_EQ(d->NextPage(), 1);
  // The end of the scroll bar asks for the next page; the cache delivers the rest again.
  d->SlotValueChanged(d->scrollArea()->verticalScrollBar()->maximum());
  EXPECT_EQ(d->ShownIds().size(), 45u);
  EXPECT_EQ(d->ShownIds().count(100), 0u);
}

TEST_F(SaveChessManualDialogTest, EmptyPagesStopThePagingAndShowTheHint) {
  Cache(Resource(7, 0, 1, L"只有棋谱"));
  SaveChessManualDialog* d = Open();
  ASSERT_NE(d->emptyHint(), nullptr);
  EXPECT_FALSE(d->emptyHint()->isHidden());
  EXPECT_EQ(d->emptyHint()->text(), QStringLiteral("该目录下没有棋谱库~"));
  d->OnFolderPage({});
  d->OnPageInfo(0, -1);
  EXPECT_EQ(d->NextPage(), -1);
  d->OnPageInfo(55, 3);  // a late answer about another folder changes nothing
  EXPECT_EQ(d->NextPage(), -1);
  d->SlotValueChanged(d->scrollArea()->verticalScrollBar()->maximum());
  EXPECT_EQ(d->NextPage(), -1);
  d->OnFolderPage({Resource(8, 0, 0, L"新文件夹")});
  EXPECT_TRUE(d->emptyHint()->isHidden());
}

TEST_F(SaveChessManualDialogTest, FoldersOpenWithTheReturnTileFirstAndLeadBackUp) {
  Cache(Resource(1, 0, 0, L"定式"));
  Cache(Resource(2, 1, 0, L"星位"));
  Cache(Resource(3, 2, 0, L"点三三"));
  SaveChessManualDialog* d = Open();
  ASSERT_TRUE(tiles_.open.count(1));
  tiles_.open[1](1);
  EXPECT_EQ(d->CurrentFolder(), 1);
  EXPECT_EQ(Grid(), (std::vector<int64_t>{-1, 2}));
  EXPECT_FALSE(d->returnTile()->isHidden());
  tiles_.open[2](2);
  EXPECT_EQ(Grid(), (std::vector<int64_t>{-1, 3}));
  tiles_.back();
  EXPECT_EQ(d->CurrentFolder(), 1);
  tiles_.back();
  EXPECT_EQ(d->CurrentFolder(), 0);
  EXPECT_EQ(Grid(), (std::vector<int64_t>{1}));
  EXPECT_TRUE(d->returnTile()->isHidden());
  tiles_.back();  // at the root: nothing
  EXPECT_EQ(d->CurrentFolder(), 0);

  // A folder the cache does not hold leads back to the root.
  d->OnFolderPage({Resource(9, 0, 0, L"远程")});
  tiles_.open[9](9);
  ChessManualResourceCache::GetInstance()->RemoveResource(9);
  tiles_.back();
  EXPECT_EQ(d->CurrentFolder(), 0);

  tiles_.press();
  EXPECT_EQ(tiles_.resets, static_cast<int>(Grid().size()));
}

TEST_F(SaveChessManualDialogTest, SaveNeedsANameAndAnswersOnceWithTheCurrentFolder) {
  Cache(Resource(4, 0, 0, L"对局"));
  SaveChessManualDialog* d = Open();
  d->show();
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("请输入棋谱名称"));
  tiles_.open[4](4);
  // Typed one character at a time; the edit takes ten.
  for (QChar c : QStringLiteral("一二三四五六七八九十十一"))
    QTest::sendKeyEvent(QTest::Click, d->nameEdit(), Qt::Key_A, QString(c), Qt::NoModifier);
  EXPECT_EQ(d->nameEdit()->text().size(), 10);
  QTest::mouseClick(d->saveButton(), Qt::LeftButton);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], std::make_tuple(std::wstring(L"一二三四五六七八九十"), int64_t(4), true));
  EXPECT_FALSE(d->isVisible());

  d->show();  // shown again with its state
  EXPECT_EQ(d->CurrentFolder(), 4);
  d->nameEdit()->setText(QStringLiteral("  "));
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(answers_.back(), std::make_tuple(std::wstring(L"  "), int64_t(4), false));
  d->show();
  QTest::keyClick(d, Qt::Key_Escape);  // Escape is Cancel, with its answer
  EXPECT_EQ(answers_.size(), 3u);
  EXPECT_FALSE(std::get<2>(answers_.back()));
}

TEST_F(SaveChessManualDialogTest, TheDialogListensToTheLibraryOnlyWhileItLives) {
  const size_t before = ChessManualViewController::GetInstance()->ListenerCount(3);
  Open();
  EXPECT_EQ(ChessManualViewController::GetInstance()->ListenerCount(3), before + 1);
  Cache(Resource(5, 0, 0, L"经典"));
  ChessManualViewController::GetInstance()->NotifyFilesLoaded(
      {Resource(5, 0, 0, L"经典")}, kManualViewSaveDialog);
  EXPECT_EQ(dialog_->ShownIds().count(5), 1u);
  dialog_.reset();
  EXPECT_EQ(ChessManualViewController::GetInstance()->ListenerCount(3), before);
}

}  // namespace
