// The library page against the service double's demo library: tile order, folders,
// paging, empty states, the manage mode, the tile menu and the new-item pop-up.
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "manual/chess_manual_view_controller.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_create_file_form_ex.h"
#include "manual/ui/chess_manual_delete_file_form_ex.h"
#include "manual/ui/chess_manual_entrance.h"
#include "manual/ui/chess_manual_select_move_form_ex.h"
#include "manual/ui/folder_pop_up_form.h"
#include "manual/ui/main_chess_manual_form.h"
#include "manual_ui_support.h"
#include "ui/common_blank_page.h"
#include "ui/my_menu.h"

namespace manualtest {
namespace {

class ManualLibraryPageTest : public ManualUiTest {
 protected:
  void SetUp() override {
    ManualUiTest::SetUp();
    entrance_ = new ChessManualEntrance(mainWindow_);
    form_ = entrance_->manualForm();
  }

  // Refreshes the page and waits for the root and the whole library.
  void RefreshAndWait() {
    loading_.clear();
    entrance_->Refresh();
    ASSERT_TRUE(WaitUntil([this] { return loading_.size() == 2 && form_->FlowTiles().size() == 5; }));
    ASSERT_TRUE(WaitUntil([] { return ChessManualController::GetInstance()->PendingPageCount() == 0; }));
  }

  std::vector<int64_t> FlowIds() const {
    std::vector<int64_t> ids;
    for (BaseFileForm* tile : form_->FlowTiles()) ids.push_back(tile->GetFileId());
    return ids;
  }

  static BaseFileInfo Record(int64_t id, int64_t parent, int resType, int64_t time) {
    BaseFileInfo info;
    info.id = id;
    info.parentId = parent;
    info.resType = resType;
    info.gmtUpdate = time;
    info.title = L"t" + std::to_wstring(id);
    return info;
  }

  ChessManualEntrance* entrance_ = nullptr;
  MainChessManualForm* form_ = nullptr;
};

TEST_F(ManualLibraryPageTest, RefreshShowsTheRootInLibraryOrder) {
  EXPECT_EQ(ChessManualController::GetInstance()->PendingPageCount(), 0u) << "building asks nothing";
  RefreshAndWait();
  // Folders first, then manuals, each newest first.
  EXPECT_EQ(FlowIds(), (std::vector<int64_t>{kEndgames, kOpenings, kBlank, kHoshi, kLessonOne}));
  EXPECT_EQ(loading_, (std::vector<bool>{true, false}));
  EXPECT_EQ(form_->titleLabel()->text(), "我的棋谱(6)");
  EXPECT_TRUE(form_->returnFrame()->isHidden());
  EXPECT_FALSE(form_->blankShown());
  EXPECT_EQ(form_->nextPage(), 1);

  // A refresh keeps the folder and its tiles and adds what is new.
  form_->OpenFolder(kOpenings);
  const int64_t added = Create(1, "新谱", kOpenings);
  ASSERT_TRUE(WaitUntil([&] { return form_->tile(added) != nullptr; }));
  entrance_->Refresh();
  ASSERT_TRUE(WaitUntil([&] { return loading_.size() == 4; }));
  EXPECT_EQ(form_->currentFolderId(), kOpenings);
  EXPECT_EQ(form_->FlowTiles().size(), 3u);
}

TEST_F(ManualLibraryPageTest, FoldersOpenFromTheCacheAndReturn) {
  RefreshAndWait();
  form_->OpenFolder(kOpenings);
  // The cached children come at once, before the service answers.
  EXPECT_EQ(FlowIds(), (std::vector<int64_t>{kSicilian, kItalian}));
  EXPECT_FALSE(form_->returnFrame()->isHidden());
  EXPECT_TRUE(form_->titleLabel()->isHidden());
  EXPECT_EQ(form_->folderNameLabel()->text(), "开局练习");

  // An empty folder shows its own empty text, also right after entering it.
  const int64_t empty = Create(0, "空目录", kOpenings, kManualFolderExt);
  form_->OpenFolder(empty);
  EXPECT_TRUE(form_->blankShown());
  ASSERT_TRUE(WaitUntil([&] { return form_->nextPage() == -1; }));
  EXPECT_TRUE(form_->blankShown());
  bool folderText = false;
  for (QLabel* l : form_->blankPage()->findChildren<QLabel*>()) folderText |= l->text() == "该棋谱库中暂无棋谱";
  EXPECT_TRUE(folderText);
  // At the end of the folder, scrolling asks for nothing.
  const size_t pending = ChessManualController::GetInstance()->PendingPageCount();
  form_->LoadNextPage();
  EXPECT_EQ(ChessManualController::GetInstance()->PendingPageCount(), pending);

  form_->SlotBtnReturnClicked();
  EXPECT_EQ(form_->currentFolderId(), kOpenings);
  form_->SlotBtnReturnClicked();
  EXPECT_EQ(form_->currentFolderId(), 0);
  EXPECT_FALSE(form_->titleLabel()->isHidden());
  EXPECT_EQ(form_->FlowTiles().size(), 5u) << "the root's tiles are used again";

  // A folder the cache does not know: an empty name, and "返回" leads to the root.
  form_->OpenFolder(987654);
  EXPECT_EQ(form_->folderNameLabel()->text(), "");
  form_->SlotBtnReturnClicked();
  EXPECT_EQ(form_->currentFolderId(), 0);
}

TEST_F(ManualLibraryPageTest, DeliveriesAddThirtyAtATimeInLibraryOrder) {
  auto* cache = ChessManualResourceCache::GetInstance();
  // A folder the service does not know, filled in the cache only.
  const int64_t folder = 777;
  std::vector<BaseFileInfo> records;
  for (int i = 0; i < 45; ++i) records.push_back(Record(5000 + i, folder, 1, 100 + i));
  for (const auto& r : records) cache->PutResource(r);
  form_->OpenFolder(folder);
  EXPECT_EQ(form_->FlowTiles().size(), 30u);
  EXPECT_EQ(form_->shownFiles().size(), 30u);
  ASSERT_TRUE(WaitUntil([] { return ChessManualController::GetInstance()->PendingPageCount() == 0; }));
  form_->AppendFiles(records);
  EXPECT_EQ(form_->FlowTiles().size(), 45u) << "the other 15 come with a later delivery";
  EXPECT_EQ(FlowIds().front(), 5044) << "newest first";

  // Records of another folder and records already shown add nothing.
  form_->AppendFiles({Record(6000, 1, 1, 1), records[3]});
  EXPECT_EQ(form_->FlowTiles().size(), 45u);

  // Order among folders and manuals; equal times put the later delivery first.
  const int64_t other = 778;
  std::vector<BaseFileInfo> mixed = {Record(7001, other, 0, 5), Record(7002, other, 0, 9),
                                     Record(7003, other, 1, 3), Record(7004, other, 2, 7)};
  for (const auto& r : mixed) cache->PutResource(r);
  form_->OpenFolder(other);
  const BaseFileInfo later = Record(7005, other, 1, 7);
  cache->PutResource(later);
  form_->AppendFiles({later});
  EXPECT_EQ(FlowIds(), (std::vector<int64_t>{7002, 7001, 7005, 7004, 7003}));
}

TEST_F(ManualLibraryPageTest, ManageModeTicksMovesAndDeletes) {
  RefreshAndWait();
  EXPECT_TRUE(form_->completeButton()->isHidden());
  form_->SlotBtnManageAllClicked();
  EXPECT_TRUE(form_->manageAllButton()->isHidden());
  for (QPushButton* b : {form_->completeButton(), form_->moveButton(), form_->deleteButton(), form_->newButton()})
    EXPECT_FALSE(b->isHidden());

  form_->SlotBtnMoveClicked();
  EXPECT_EQ(SToast::Instance()->message(), "请选择需要移动的棋谱文件或文件夹~");
  form_->SlotBtnDeleteClicked();
  EXPECT_EQ(SToast::Instance()->message(), "请选择需要删除的棋谱文件或文件夹~");
  EXPECT_EQ(shows_, 0);

  // A batch move opens the move dialog and ends the mode at once.
  form_->tile(kLessonOne)->checkBox()->setChecked(true);
  form_->tile(kEndgames)->checkBox()->setChecked(true);
  EXPECT_EQ(form_->TickedIds(), (std::vector<__int64>{kEndgames, kLessonOne}));
  form_->SlotBtnMoveClicked();
  EXPECT_NE(qobject_cast<ChessManualSelectMoveFormEx*>(overlay_.data()), nullptr);
  EXPECT_FALSE(form_->manageMode());
  EXPECT_TRUE(form_->TickedIds().empty());

  // "完成" unticks also tiles of a folder left earlier.
  form_->SlotBtnManageAllClicked();
  form_->tile(kHoshi)->checkBox()->setChecked(true);
  form_->OpenFolder(kOpenings);
  EXPECT_TRUE(form_->tile(kSicilian)->manageMode()) << "tiles arriving in the mode show their boxes";
  form_->SlotBtnSuccessClicked();
  EXPECT_FALSE(form_->tile(kHoshi)->IsChecked());

  // A batch delete keeps the mode; the deleted tile leaves when the service agrees.
  form_->OpenFolder(0);
  // Every reply with the total before the delete comes first. One root page served both
  // this view and the move dialog, which asked for it too, so no page is pending while
  // the other reply may still be on its way: had the service answered it before the
  // delete, handled after the delete it would bring back the old total and the tile.
  ASSERT_TRUE(WaitUntil([&] {
    return form_->FlowTiles().size() == 5 && ChessManualController::GetInstance()->PendingPageCount() == 0 &&
           CHttpClient::GetInstance().WaitUntilIdle(std::chrono::milliseconds(0));
  }));
  QApplication::sendPostedEvents();  // the replies' queued signals
  form_->SlotBtnManageAllClicked();
  form_->tile(kBlank)->checkBox()->setChecked(true);
  form_->SlotBtnDeleteClicked();
  auto* dialog = qobject_cast<ChessManualDeleteFileFormEx*>(overlay_.data());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(form_->manageMode());
  auto* cache = ChessManualResourceCache::GetInstance();
  const int total = cache->GetChessTotal();
  dialog->SlotClickConfirm();
  ASSERT_TRUE(WaitUntil([&] { return form_->FlowTiles().size() == 4; }));
  EXPECT_EQ(form_->shownFiles().count(kBlank), 0u);
  EXPECT_EQ(cache->GetChessTotal(), total - 1);
  EXPECT_EQ(form_->titleLabel()->text(), QStringLiteral("我的棋谱(%1)").arg(total - 1));
}

TEST_F(ManualLibraryPageTest, TileMenuActsOnOneItem) {
  RefreshAndWait();
  form_->ShowTileMenu(QPoint(40, 60), kHoshi);
  EXPECT_FALSE(form_->menu()->isHidden());
  EXPECT_EQ(form_->menu()->pos(), QPoint(40, 60));

  form_->OnMenuAction(0, kHoshi);
  EXPECT_FALSE(form_->tile(kHoshi)->nameEdit()->isReadOnly());
  form_->OnMenuAction(0, 424242);  // no tile: nothing

  form_->OnMenuAction(1, kHoshi);
  EXPECT_NE(qobject_cast<ChessManualSelectMoveFormEx*>(overlay_.data()), nullptr);
  form_->OnMenuAction(2, kHoshi);
  auto* dialog = qobject_cast<ChessManualDeleteFileFormEx*>(overlay_.data());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "确认删除选中的棋谱");
  EXPECT_FALSE(form_->manageMode());

  withMainWindow_ = false;
  const int shows = shows_;
  form_->OnMenuAction(1, kHoshi);
  form_->OnMenuAction(2, kHoshi);
  EXPECT_EQ(shows_, shows);
}

TEST_F(ManualLibraryPageTest, NewItemPopUpIsPlacedOnceAndAimsAtTheFolderShown) {
  RefreshAndWait();
  form_->SlotBtnNewClicked();
  FolderPopUpForm* popUp = form_->popUp();
  ASSERT_NE(popUp, nullptr);
  EXPECT_EQ(popUp->parentId(), 0);
  const QPoint placed = popUp->pos();
  const QRect b = form_->newButton()->geometry();
  const QPoint at = form_->newButton()->parentWidget()->mapTo(form_, b.topLeft());
  EXPECT_EQ(placed, QPoint(at.x() + b.width() / 2 - 88, at.y() + b.height() + 8));

  form_->OpenFolder(kOpenings);
  // The folder's listing must be in before the folder is made: a listing answered after it
  // would carry the new folder with its time, and rightly sort it first.
  ASSERT_TRUE(WaitUntil([] { return ChessManualController::GetInstance()->PendingPageCount() == 0; }));
  form_->SlotBtnNewClicked();
  EXPECT_EQ(form_->popUp(), popUp);
  EXPECT_EQ(popUp->pos(), placed);
  EXPECT_EQ(popUp->parentId(), kOpenings);

  // Its entries reach the page through the hub; the page opens the name dialog.
  popUp->SlotClickedBtnNewFolder();
  auto* dialog = qobject_cast<ChessManualCreateFileFormEx*>(overlay_.data());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->mode(), 0);
  EXPECT_EQ(dialog->parentId(), kOpenings);

  // The folder made there shows up on the page.
  dialog->lineEdit()->setText("新棋谱库");
  dialog->SlotClickConfirm();
  ASSERT_TRUE(WaitUntil([&] { return hides_ == 1 && created_.size() == 1; }));
  ASSERT_EQ(form_->FlowTiles().size(), 3u);
  // Among the folders, after those with a time: a new record has none until listed.
  EXPECT_EQ(form_->FlowTiles()[0]->GetFileId(), kSicilian);
  EXPECT_EQ(form_->FlowTiles()[1]->fileInfo().title, L"新棋谱库");
  EXPECT_EQ(form_->FlowTiles()[2]->GetFileId(), kItalian);
}

TEST_F(ManualLibraryPageTest, AMoveSendsThePageBackToTheRoot) {
  RefreshAndWait();
  form_->OpenFolder(kOpenings);
  ChessManualController::GetInstance()->MoveResources({kItalian}, 0);
  ASSERT_TRUE(WaitUntil([&] { return form_->currentFolderId() == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return form_->tile(kItalian) && form_->FlowTiles().size() == 6; }));
}

}  // namespace
}  // namespace manualtest
