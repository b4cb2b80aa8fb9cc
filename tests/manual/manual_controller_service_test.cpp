// The controller against the service double: the requests it sends, the cache and the
// listener hub fed from the replies, on the UI thread.
#include "manual/chess_manual_controller.h"

#include <gtest/gtest.h>

#include "manual_service_suite.h"
#include "manual_test_wait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "api/api_settings.h"
#include "api/endpoint_table.h"
#include "api/https_client.h"
#include "common/json_util.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"
#include "support/service_suite.h"

namespace {

struct ViewLog {
  std::vector<std::vector<BaseFileInfo>> loaded;
  std::vector<std::pair<int64_t, int>> nextPages;
  std::vector<int> failures;
  std::vector<int64_t> opened;
  std::vector<std::pair<int, int64_t>> totals;
  std::vector<int64_t> titles;
};

class ManualControllerServiceTest : public ManualServiceSuite {
 protected:
  void SetUp() override {
    ManualServiceSuite::SetUp();
    ChessManualResourceCache::GetInstance()->Clear();
    for (int kind = 0; kind < 4; ++kind) drops_.push_back(Listen(kind));
  }
  void TearDown() override {
    // Every page asked for is answered before the next test: one request's reply serves
    // every asker of its page, so a second reply of the same page would otherwise come
    // late and serve (or fail) the next test's ask after the double was reset.
    EXPECT_TRUE(CHttpClient::GetInstance().WaitUntilIdle(std::chrono::seconds(30)));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (auto& drop : drops_) drop();
  }

  void GetFiles(int page, int viewKind) {
    controller_->GetFiles(page, kManualPageSize, 0, viewKind);
  }
  void GetNonEmptyFiles(int page, int viewKind) {
    controller_->GetNonEmptyFiles(page, kManualPageSize, 0, viewKind);
  }

  ChessManualViewController::Unregister Listen(int kind) {
    ViewLog& log = logs_[kind];
    ChessManualViewListener l;
    l.files_loaded = [&log](std::vector<BaseFileInfo> f) { log.loaded.push_back(f); };
    l.next_page = [&log](int64_t folder, int next) { log.nextPages.emplace_back(folder, next); };
    l.request_failed = [&log](int code, std::wstring) { log.failures.push_back(code); };
    l.open_folder = [&log](int64_t folder) { log.opened.push_back(folder); };
    l.chess_total = [&log](int total, int64_t folder) { log.totals.emplace_back(total, folder); };
    l.title_changed = [&log](int64_t id) { log.titles.push_back(id); };
    auto* hub = ChessManualViewController::GetInstance();
    switch (kind) {
      case 0: return hub->AddLibraryPageListener(l);
      case 1: return hub->AddMoveDialogListener(l);
      case 2: return hub->AddLoadDialogListener(l);
      default: return hub->AddSaveDialogListener(l);
    }
  }

  std::vector<int64_t> Ids(const std::vector<BaseFileInfo>& files) {
    std::vector<int64_t> ids;
    for (const auto& f : files) ids.push_back(f.id);
    return ids;
  }

  ChessManualController* controller_ = ChessManualController::GetInstance();
  ViewLog logs_[4];
  std::vector<ChessManualViewController::Unregister> drops_;
};

TEST_F(ManualControllerServiceTest, FolderPagesServeEveryPendingAskerOnce) {
  // The library page and the move dialog ask for the same page before a reply.
  GetFiles(0, kManualViewLibraryPage);
  GetFiles(0, kManualViewMoveDialog);
  ASSERT_EQ(logs_[0].loaded.size(), 1u) << "the cached (empty) content comes at once";
  EXPECT_TRUE(logs_[0].loaded[0].empty());
  ASSERT_TRUE(WaitUntil([&] { return logs_[1].nextPages.size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].nextPages.size() == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(controller_->PendingPageCount(), 0u);
  EXPECT_EQ(logs_[0].nextPages[0], std::make_pair(int64_t{0}, 1));
  EXPECT_EQ(logs_[1].nextPages[0], std::make_pair(int64_t{0}, 1));
  // Root of the demo library: three manuals and two folders, newest change first.
  const auto root = logs_[1].loaded.back();
  ASSERT_EQ(root.size(), 5u);
  EXPECT_EQ(root[0].title, L"空白棋谱");
  EXPECT_EQ(logs_[0].totals.back().first, 6);

  // The second page is empty: -1. The load dialog asks without empty manuals.
  GetFiles(1, kManualViewLibraryPage);
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].nextPages.size() == 2; }));
  EXPECT_EQ(logs_[0].nextPages[1].second, -1);
  GetNonEmptyFiles(0, kManualViewLoadDialog);
  ASSERT_TRUE(WaitUntil([&] { return logs_[2].nextPages.size() == 1; }));
  ASSERT_EQ(logs_[2].loaded.size(), 1u) << "nothing before the reply";
  EXPECT_EQ(logs_[2].loaded[0].size(), 4u)
      << "a late full page of the same folder does not serve the load dialog";

  // Now the cache knows the root: the next ask shows it before the reply.
  GetFiles(0, kManualViewSaveDialog);
  ASSERT_EQ(logs_[3].loaded.size(), 1u);
  EXPECT_EQ(logs_[3].loaded[0].size(), 5u);
  ASSERT_TRUE(WaitUntil([&] { return logs_[3].nextPages.size() == 1; }));
}

TEST_F(ManualControllerServiceTest, WholeLibraryCreateRenameMoveDelete) {
  auto* cache = ChessManualResourceCache::GetInstance();
  QSignalSpy all(controller_, &ChessManualController::SignalAfterGetAllFiles);
  controller_->GetAllFiles();
  ASSERT_TRUE(WaitUntil([&] { return all.count() == 1; }));
  EXPECT_EQ(logs_[0].totals.back(), std::make_pair(6, int64_t{0}));
  // Nested folders came into the cache.
  const std::set<int64_t> root = cache->GetChildren(0);
  ASSERT_EQ(root.size(), 5u);
  const int64_t openings = *root.begin();
  EXPECT_EQ(cache->GetResourceInfo(openings).title, L"开局练习");
  EXPECT_EQ(cache->GetChildren(openings).size(), 2u);

  // A folder, then a Go teacher's manual inside it with a completion callback.
  std::atomic<int64_t> callbackId{-1};
  controller_->AddNewResource(0, "新目录", 0, nullptr, kManualFolderExt);
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].loaded.size() == 1; }));
  const BaseFileInfo folder = logs_[0].loaded[0][0];
  EXPECT_EQ(folder.resType, kManualResFolder);
  EXPECT_GT(folder.id, 0);
  LoginUserInfo::GetInstance()->SetSubjectId(kSubjectGo);
  controller_->AddNewResource(
      1, "围棋谱", folder.id,
      [&](int code, const std::wstring&, __int64 id, const std::string& title) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(title, "围棋谱");
        callbackId = id;
      },
      BuildManualExt({13, 0, std::string("sgf"), 2, std::nullopt}), "https://x/y.gz");
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].loaded.size() == 2; }));
  const BaseFileInfo manual = logs_[0].loaded[1][0];
  EXPECT_EQ(manual.resType, kManualResGo);
  EXPECT_EQ(manual.parentId, folder.id);
  EXPECT_EQ(manual.chess_filename_extension, "sgf");
  EXPECT_EQ(callbackId.load(), manual.id);
  EXPECT_EQ(cache->GetChessTotal(), 7);
  EXPECT_EQ(logs_[0].totals.back(), std::make_pair(7, folder.id));

  controller_->RenameFile(manual.id, L"改过的名");
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].titles.size() == 1; }));
  EXPECT_EQ(cache->GetResourceInfo(manual.id).title, L"改过的名");

  // A move, failed or not, sends the page back to the root.
  controller_->MoveResources({manual.id}, 0);
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].opened.size() == 1; }));
  EXPECT_EQ(cache->GetResourceInfo(manual.id).parentId, 0);
  controller_->MoveResources({folder.id}, folder.id);  // into itself: refused
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].opened.size() == 2; }));
  EXPECT_EQ(logs_[0].failures.size(), 1u);

  // Delete from the root: the total drops and is told for folder 0.
  const size_t totalsBefore = logs_[0].totals.size();
  controller_->DeleteResources({manual.id, folder.id});
  ASSERT_TRUE(WaitUntil([&] { return logs_[0].totals.size() == totalsBefore + 1; }));
  EXPECT_EQ(logs_[0].totals.back(), std::make_pair(6, int64_t{0}));
  EXPECT_EQ(cache->GetResourceInfo(manual.id).id, 0);

  // Listed again from the service, the deletion holds.
  GetFiles(0, kManualViewMoveDialog);
  ASSERT_TRUE(WaitUntil([&] { return !logs_[1].nextPages.empty(); }));
  EXPECT_EQ(logs_[1].loaded.back().size(), 5u);
}

TEST_F(ManualControllerServiceTest, FailedRepliesReachThePageAndEndPendingPages) {
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + PATH_USER_RESOURCES + "&kind=server_error")
                .status,
            200);
  GetFiles(0, kManualViewMoveDialog);
  ASSERT_TRUE(WaitUntil([&] { return logs_[1].nextPages.size() == 1; }));
  EXPECT_EQ(logs_[1].nextPages[0].second, -1);
  EXPECT_TRUE(logs_[1].loaded.back().empty());
  EXPECT_EQ(logs_[0].failures.size(), 1u) << "the failure reaches the library page only";
  EXPECT_TRUE(logs_[1].failures.empty());

  // A failed creation still reports through the callback.
  std::atomic<int> code{0};
  controller_->AddNewResource(1, "x", 0, [&](int c, const std::wstring&, __int64 id,
                                             const std::string&) {
    EXPECT_EQ(id, 0);
    code = c;
  });
  ASSERT_TRUE(WaitUntil([&] { return code.load() != 0; }));
}

}  // namespace
