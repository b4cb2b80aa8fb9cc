/*
 * Checks the cache of library records and the hub that passes news on to the pages. Server replies
 * are built from JSON text and given straight to the cache's After... methods, which update the
 * records, the child set of each folder and the total, and report through the hub. The fixture has
 * a cache of its own but listens on the shared hub, and its log shows what reached the library
 * page and in which order. The last test uses a separate hub to check which listeners each notice
 * reaches and how they unregister.
 */
#include "manual/chess_manual_resource_cache.h"
#include "manual/chess_manual_view_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/json_util.h"

namespace {

// Text that does not parse is reported as a failure of the test, but the call still returns a
// result made from whatever was read.
ApiResult Reply(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(json_util::ParseJson(text, root)) << text;
  return ApiResult(root);
}

// Parent 0 is the root of the library. Type 0 is a folder, while types 1 and 2 are manuals and
// count towards the total.
BaseFileInfo Record(int64_t id, int64_t parent, int resType, const wchar_t* title = L"") {
  BaseFileInfo info;
  info.id = id;
  info.parentId = parent;
  info.resType = resType;
  info.title = title;
  return info;
}

// What the library page heard through the hub.
struct PageLog {
  std::vector<std::vector<BaseFileInfo>> loaded;
  std::vector<std::pair<int, std::wstring>> failures;
  std::vector<std::vector<__int64>> deleted;
  // The total is read from inside the deletion notice, which shows whether the page is told before
  // or after the cache adjusts it.
  std::vector<int> totalsAtDelete;
};

class ManualCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChessManualViewListener listener;
    listener.files_loaded = [this](std::vector<BaseFileInfo> files) { log_.loaded.push_back(files); };
    listener.request_failed = [this](int code, std::wstring msg) {
      log_.failures.emplace_back(code, msg);
    };
    listener.resources_deleted = [this](std::vector<__int64> ids) {
      log_.deleted.push_back(ids);
      log_.totalsAtDelete.push_back(cache_.GetChessTotal());
    };
    // The hub is a singleton and outlives the fixture, while the callbacks refer to log_ and
    // cache_, so TearDown has to unregister them.
    unregister_ = ChessManualViewController::GetInstance()->AddLibraryPageListener(listener);
  }
  void TearDown() override { unregister_(); }

  ChessManualResourceCache cache_;
  PageLog log_;
  ChessManualViewController::Unregister unregister_;
};

TEST_F(ManualCacheTest, LookupsPutAndRemoveKeepChildSets) {
  // An id that is not stored yields a blank record with id 0 rather than an error, so callers
  // recognise a miss by the id.
  EXPECT_EQ(cache_.GetResourceInfo(42).id, 0);
  EXPECT_EQ(cache_.GetResourceInfo(42).parentId, 0);
  EXPECT_TRUE(cache_.GetChildren(7).empty());

  cache_.PutResource(Record(5, 0, 0, L"folder"));
  cache_.PutResource(Record(9, 5, 1, L"old"));
  // Storing the same id again replaces the record, and the child set still holds 9 once.
  cache_.PutResource(Record(9, 5, 1, L"new"));
  cache_.PutResource(Record(6, 5, 2));
  EXPECT_EQ(cache_.GetResourceInfo(9).title, L"new");
  EXPECT_EQ(cache_.GetChildren(5), (std::set<int64_t>{6, 9}));

  // Removing a folder leaves its child set and its contents' records in place.
  cache_.RemoveResource(5);
  // The folder is gone from the records and from its parent's child set, though its own child set
  // remains.
  EXPECT_EQ(cache_.GetResourceInfo(5).id, 0);
  EXPECT_TRUE(cache_.GetChildren(0).empty());
  EXPECT_EQ(cache_.GetChildren(5), (std::set<int64_t>{6, 9}));
  cache_.RemoveResource(12345);  // not stored: nothing happens

  cache_.Clear();
  EXPECT_TRUE(cache_.GetChildren(5).empty());
}

TEST_F(ManualCacheTest, ListRepliesStoreEveryDepthAndReturnTopLevel) {
  // Record 1 names no parent and lands at the top, and a null child list reads as empty. The total
  // is taken from the reply and not counted: it is 3 although only two manuals are listed.
  const auto top = cache_.AfterGetFiles(Reply(R"({"code":0,"data":{"chessTotal":3,
      "userResourceViews":[{"id":1,"resType":0,"title":"F","userResourceViews":[
        {"id":2,"parentId":1,"resType":1},{"id":3,"parentId":1,"resType":1,
         "userResourceViews":null}]}]}})"));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].id, 1);
  EXPECT_EQ(cache_.GetChildren(1), (std::set<int64_t>{2, 3}));
  EXPECT_EQ(cache_.GetChessTotal(), 3);

  // Empty list with a total; a reply without data reads as total 0 and no record.
  EXPECT_TRUE(cache_.AfterGetFiles(Reply(R"({"code":0,"data":{"chessTotal":12}})")).empty());
  EXPECT_EQ(cache_.GetChessTotal(), 12);
  // For a list, a result without data passes as an empty success and resets the total; a deletion
  // treats the same result as a failure.
  EXPECT_TRUE(cache_.AfterGetFiles(ApiResult()).empty());
  EXPECT_EQ(cache_.GetChessTotal(), 0);
  EXPECT_TRUE(log_.failures.empty());

  // A failure reaches the page and changes nothing.
  EXPECT_TRUE(cache_.AfterGetFiles(Reply(R"({"code":500,"msg":"坏了"})")).empty());
  ASSERT_EQ(log_.failures.size(), 1u);
  EXPECT_EQ(log_.failures[0], std::make_pair(500, std::wstring(L"坏了")));
  EXPECT_EQ(cache_.GetChildren(1).size(), 2u);
}

TEST_F(ManualCacheTest, HostileNestingIsBounded) {
  // Folders nested far deeper than any library: read down to the bound only.
  const int depth = 300;
  Json::Value level(Json::objectValue);
  // Built from the inside out, each pass wrapping the previous level, so the id equals the depth:
  // 1 is outermost with parent 0, and 300 is innermost.
  for (int i = depth; i >= 1; --i) {
    Json::Value element;
    element["id"] = i;
    element["parentId"] = i - 1;
    element["userResourceViews"] = Json::Value(Json::arrayValue);
    // On the first pass there is no inner level yet; appending the empty object would add a blank
    // record below the deepest folder.
    if (!level.empty()) element["userResourceViews"].append(level);
    level = element;
  }
  Json::Value root;
  root["code"] = 0;
  root["data"]["userResourceViews"].append(level);
  cache_.AfterGetFiles(ApiResult(root));
  EXPECT_EQ(cache_.GetResourceInfo(1).id, 1);
  // The bound is 64 levels: the record at depth 64 is stored, and the one at 65 is dropped with
  // everything below it.
  EXPECT_EQ(cache_.GetResourceInfo(64).id, 64);
  EXPECT_EQ(cache_.GetResourceInfo(65).id, 0);
}

TEST_F(ManualCacheTest, CreationsAndDeletionsAdjustTheTotal) {
  cache_.AfterGetFiles(Reply(R"({"code":0,"data":{"chessTotal":5}})"));
  cache_.AfterAddNewResource(Record(10, 0, 1));
  cache_.AfterAddNewResource(Record(11, 0, 2));
  cache_.AfterAddNewResource(Record(12, 0, 0));
  // 5 plus the two manuals is 7; the folder does not count, yet it is announced to the page like
  // the others.
  EXPECT_EQ(cache_.GetChessTotal(), 7);
  ASSERT_EQ(log_.loaded.size(), 3u);
  EXPECT_EQ(log_.loaded[2][0].id, 12);

  // Two manuals and a folder (and an unknown id): total down by 2, after the notice.
  cache_.AfterDeleteResources(Reply(R"({"code":0,"data":true})"), {10, 11, 12, 99});
  ASSERT_EQ(log_.deleted.size(), 1u);
  EXPECT_EQ(log_.deleted[0], (std::vector<__int64>{10, 11, 12, 99}));
  // The notice still sees 7. The total falls to 5 only afterwards, since the folder and the
  // unknown id 99 take nothing off.
  EXPECT_EQ(log_.totalsAtDelete[0], 7);
  EXPECT_EQ(cache_.GetChessTotal(), 5);
  EXPECT_TRUE(cache_.GetChildren(0).empty());

  // Failed, or without parsed data: nothing changes, the page hears of it.
  cache_.AfterAddNewResource(Record(13, 0, 1));
  cache_.AfterDeleteResources(Reply(R"({"code":3,"msg":"no"})"), {13});
  cache_.AfterDeleteResources(ApiResult(), {13});
  EXPECT_EQ(cache_.GetResourceInfo(13).id, 13);
  EXPECT_EQ(log_.failures.size(), 2u);
}

TEST_F(ManualCacheTest, MovesAndRenames) {
  cache_.PutResource(Record(5, 0, 0));
  cache_.PutResource(Record(8, 5, 1, L"a"));
  // This id is 2^32 + 1. Cut to 32 bits it would become 1, so the later look at id 1 catches an id
  // that was narrowed on its way.
  cache_.PutResource(Record(4294967297LL, 0, 1, L"big"));
  // A move needs no data in the reply, code 0 is enough. The record changes its parent and passes
  // from one child set to the other.
  cache_.AfterMoveFiles(Reply(R"({"code":0})"), {8, 777}, 0);
  EXPECT_EQ(cache_.GetChildren(0), (std::set<int64_t>{5, 8, 4294967297LL}));
  EXPECT_TRUE(cache_.GetChildren(5).empty());
  EXPECT_EQ(cache_.GetResourceInfo(8).parentId, 0);
  EXPECT_EQ(cache_.GetResourceInfo(0).id, 0) << "an unknown id is not stored as id 0";

  cache_.AfterMoveFiles(Reply(R"({"code":9,"msg":"x"})"), {8}, 5);
  EXPECT_EQ(cache_.GetResourceInfo(8).parentId, 0);

  cache_.AfterRenameFile(Reply(R"({"code":0,"data":true})"), 4294967297LL, L"改名");
  EXPECT_EQ(cache_.GetResourceInfo(4294967297LL).title, L"改名");
  EXPECT_EQ(cache_.GetResourceInfo(1).title, L"");
  EXPECT_EQ(cache_.GetResourceInfo(8).title, L"a");
  cache_.AfterRenameFile(Reply(R"({"code":0,"data":true})"), 31337, L"x");  // not stored
  cache_.AfterRenameFile(Reply(R"({"code":1,"msg":"m"})"), 8, L"b");
  EXPECT_EQ(cache_.GetResourceInfo(8).title, L"a");
  // The two failures are the refused move and the refused rename; renaming an id that is not
  // stored is passed over without notice.
  EXPECT_EQ(log_.failures.size(), 2u);
}

TEST(ManualViewHubTest, KindsEmptyCallbacksAndUnregistering) {
  auto hub = std::make_unique<ChessManualViewController>();
  int loaded2 = 0, next2 = 0, failed = 0, total = 0;
  ChessManualViewListener onlyNext;
  onlyNext.next_page = [&](int64_t, int next) { next2 += next; };
  ChessManualViewListener full;
  // The extra 1 makes a call with an empty list visible in the count: one file adds 2 per
  // listener, so two listeners make 4.
  full.files_loaded = [&](std::vector<BaseFileInfo> files) { loaded2 += 1 + int(files.size()); };
  full.next_page = [&](int64_t, int next) { next2 += next; };
  full.request_failed = [&](int, std::wstring) { ++failed; };
  full.chess_total = [&](int t, int64_t) { total = t; };

  hub->NotifyFilesLoaded({}, 2);  // nobody listens yet
  auto dropA = hub->AddLoadDialogListener(onlyNext);
  auto dropB = hub->AddLoadDialogListener(full);
  auto dropC = hub->AddLoadDialogListener(full);
  hub->NotifyFilesLoaded({BaseFileInfo()}, 2);
  EXPECT_EQ(loaded2, 4) << "both full listeners, the one without files_loaded skipped";
  // The last argument selects the kind of listener, 2 being the load dialog. All three have
  // next_page set, so each adds 1.
  hub->NotifyNextPage(3, 1, 2);
  EXPECT_EQ(next2, 3);
  hub->NotifyFilesLoaded({}, 4);
  // No listener is registered for kind 4 or -1, and such a notice must pass without effect.
  hub->NotifyFilesLoaded({}, -1);
  EXPECT_EQ(loaded2, 4);

  // Failures and totals reach the library page only; a total of another kind nobody.
  hub->NotifyRequestFailed(1, L"x");
  hub->NotifyChessTotal(9, 0, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(total, 0);
  auto dropPage = hub->AddLibraryPageListener(full);
  hub->NotifyRequestFailed(1, L"x");
  hub->NotifyChessTotal(9, 0, 2);
  EXPECT_EQ(total, 0);
  hub->NotifyChessTotal(9, 0, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(total, 9);

  dropB();
  // A second call of the same handle must do nothing; A and C have to stay registered.
  dropB();
  EXPECT_EQ(hub->ListenerCount(2), 2u);
  hub->NotifyFilesLoaded({}, 2);
  // Only C adds its 1 here, since A has no files_loaded callback.
  EXPECT_EQ(loaded2, 5);

  // A listener that unregisters another from inside a notification.
  ChessManualViewListener remover;
  // The hub must cope with its list changing during a notification: C is dropped while the notice
  // is being delivered, leaving A and D.
  remover.next_page = [&](int64_t, int) { dropC(); };
  auto dropD = hub->AddLoadDialogListener(remover);
  hub->NotifyNextPage(0, 0, 2);
  EXPECT_EQ(hub->ListenerCount(2), 2u);

  hub.reset();
  // The handles outlive the hub, so they must notice that it is gone instead of reaching into it.
  dropA();  // after the hub is gone: harmless
  dropD();
  dropPage();
}

}  // namespace
