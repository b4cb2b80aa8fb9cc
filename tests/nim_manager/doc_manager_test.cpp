// The document manager: uploads with their callbacks and keys, the document list and
// the transcoding notifications, against the stand-in SDK.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/file_util.h"
#include "common/log_writer.h"
#include "doc_manager_fixture.h"

namespace {

using nimdoc::DocManagerTest;
using nimtest::Results;
using nimtest::Sim;

using Progress = std::tuple<int64_t, int64_t, std::string>;
using Uploaded = std::tuple<int, std::string, std::string>;

struct UploadSpy {
  Results<Progress> progress;
  Results<Uploaded> results;
  nim_comp::DocUploadResultCb Result() {
    return [this](nim::NIMResCode code, const nim::UploadMediaResult& r) {
      results.Add(Uploaded{code, r.url_, r.res_id_});
    };
  }
  nim_comp::DocUploadProgressCb Progressed() {
    return [this](int64_t done, int64_t total, const nim::ProgressData& d) {
      progress.Add(Progress{done, total, d.res_id_});
    };
  }
};

TEST_F(DocManagerTest, UploadSendsTheTranscodingRequestAndFollowsTheUpload) {
  const std::string upload_id = manager_->UploadDoc("task-1", MakeFile("twelve bytes"), "讲义", 2);
  ASSERT_FALSE(upload_id.empty());
  EXPECT_EQ(storage_.last_request(),
            R"({"continue_trans":true,"doc_trans_ext":"","name":"讲义","pic_type":10,)"
            R"("source_type":2,"task_id":"task-1","upload_type":1})");
  EXPECT_EQ(manager_->GetUploadId("task-1"), upload_id);
  EXPECT_EQ(manager_->GetUploadId("task-2"), "");
  EXPECT_FALSE(manager_->RegUploadCb("never-issued", nullptr, nullptr));

  // A second pair replaces the first.
  UploadSpy first, second;
  ASSERT_TRUE(manager_->RegUploadCb(upload_id, first.Result(), first.Progressed()));
  ASSERT_TRUE(manager_->RegUploadCb(upload_id, second.Result(), second.Progressed()));
  const std::string res_id = "res-" + storage_.last_doc_id();
  Drain();
  ASSERT_EQ(second.progress.size(), 2u);
  EXPECT_EQ(second.progress.at(0), Progress(0, 12, res_id));
  EXPECT_EQ(second.progress.at(1), Progress(12, 12, res_id));
  ASSERT_EQ(second.results.size(), 1u);
  EXPECT_EQ(second.results.at(0), Uploaded(200, "https://nos.test/" + res_id, res_id));
  EXPECT_TRUE(second.results.AllOnUiHelper());
  EXPECT_EQ(first.progress.size() + first.results.size(), 0u);

  // Finished: neither the task id nor the resource id names it any longer.
  EXPECT_EQ(manager_->GetUploadId("task-1"), "");
  EXPECT_EQ(manager_->GetUploadId(res_id), "");
  EXPECT_FALSE(manager_->RegUploadCb(upload_id, nullptr, nullptr));
}

TEST_F(DocManagerTest, ResourceIdIsRecordedWhileTheUploadRuns) {
  const std::string upload_id = manager_->UploadDoc("", MakeFile(), "a", 1);
  UploadSpy spy;
  ASSERT_TRUE(manager_->RegUploadCb(upload_id, nullptr, spy.Progressed()));
  // Reports reach the handler directly: only a 0-byte report with a resource id counts.
  manager_->OnUploadProgress(upload_id, 0, 10, nim::ProgressData{""});
  manager_->OnUploadProgress(upload_id, 5, 10, nim::ProgressData{"late"});
  EXPECT_EQ(manager_->GetUploadId(""), "");  // an empty task id records nothing
  EXPECT_EQ(manager_->GetUploadId("late"), "");
  manager_->OnUploadProgress(upload_id, 0, 10, nim::ProgressData{"r1"});
  manager_->OnUploadProgress(upload_id, 0, 10, nim::ProgressData{"r2"});
  EXPECT_EQ(manager_->GetUploadId("r1"), upload_id);
  EXPECT_EQ(manager_->GetUploadId("r2"), upload_id);
  EXPECT_EQ(spy.progress.size(), 4u);
  // The result goes through without a result callback and clears every key.
  manager_->OnUploadResult(upload_id, nim::NIMResCode(500), nim::UploadMediaResult());
  EXPECT_EQ(manager_->GetUploadId("r1"), "");
  EXPECT_EQ(manager_->GetUploadId("r2"), "");
}

TEST_F(DocManagerTest, FailedAndUnwatchedUploadsAreForgotten) {
  // A failure reaches the result callback with the storage's own code.
  storage_.FailNext(503);
  const std::string failing = manager_->UploadDoc("t-fail", MakeFile(), "a", 1);
  UploadSpy spy;
  ASSERT_TRUE(manager_->RegUploadCb(failing, spy.Result(), nullptr));
  // Without callbacks, reports are dropped and the resource id is never recorded.
  const std::string unwatched = manager_->UploadDoc("t-quiet", MakeFile(), "b", 1);
  const std::string quiet_res = "res-" + storage_.last_doc_id();
  Drain();
  ASSERT_EQ(spy.results.size(), 1u);
  EXPECT_EQ(std::get<0>(spy.results.at(0)), 503);
  for (const char* key : {"t-fail", "t-quiet"}) EXPECT_EQ(manager_->GetUploadId(key), "") << key;
  EXPECT_EQ(manager_->GetUploadId(quiet_res), "");
  EXPECT_FALSE(manager_->RegUploadCb(failing, nullptr, nullptr));
  // The unwatched result waits for a late registration (claimed once, then gone).
  EXPECT_TRUE(manager_->RegUploadCb(unwatched, nullptr, nullptr));
  EXPECT_FALSE(manager_->RegUploadCb(unwatched, nullptr, nullptr));
}

// The storage can finish an upload before its caller registers: the result is held for
// the first registration, which gets it on task thread 3; only the newest few are held.
TEST_F(DocManagerTest, AResultThatComesBeforeItsCallbackReachesTheLateRegistration) {
  const std::wstring log = UTF8ToUTF16(testenv::MakeTempDir("log").toStdString()) + L"log.txt";
  LogCommon::Instance()->GetWriter()->SetPath(log);
  std::vector<std::string> ids;
  for (size_t i = 0; i <= nim_comp::DocManager::kMaxUnclaimedResults; ++i) {
    if (i == nim_comp::DocManager::kMaxUnclaimedResults) storage_.FailNext(503);
    ids.push_back(manager_->UploadDoc("", MakeFile(), "a", 1));
    ASSERT_FALSE(ids.back().empty());
  }
  const std::string newest_res = "res-" + storage_.last_doc_id();
  Drain();
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  std::string text;
  ASSERT_TRUE(ReadFileToString(log, &text));
  EXPECT_NE(text.find("nobody claimed the result of upload " + ids.front() + ", dropped"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(ids[1]), std::string::npos) << text;

  EXPECT_FALSE(manager_->RegUploadCb(ids.front(), nullptr, nullptr)) << "the oldest was dropped";
  UploadSpy late;
  ASSERT_TRUE(manager_->RegUploadCb(ids.back(), late.Result(), late.Progressed()));
  ASSERT_TRUE(late.results.WaitFor(1));
  EXPECT_EQ(late.results.at(0), Uploaded(503, "https://nos.test/" + newest_res, newest_res));
  EXPECT_TRUE(late.results.AllOnUiHelper());
  EXPECT_FALSE(manager_->RegUploadCb(ids.back(), late.Result(), nullptr)) << "claimed twice";
  for (size_t i = 1; i + 1 < ids.size(); ++i)
    EXPECT_TRUE(manager_->RegUploadCb(ids[i], nullptr, nullptr)) << i;
  Drain();
  EXPECT_EQ(late.results.size(), 1u);
  EXPECT_EQ(late.progress.size(), 0u);
}

// A registration racing its result on task thread 3 gets the result exactly once,
// whichever comes first.
TEST_F(DocManagerTest, ARegistrationRacingItsResultGetsItOnce) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < nim_comp::DocManager::kMaxUnclaimedResults; ++i)
      ids.push_back(manager_->UploadDoc("", MakeFile(), "a", 1));
    std::vector<UploadSpy> spies(ids.size());
    storage_.Deliver();
    for (size_t i = 0; i < ids.size(); ++i)
      ASSERT_TRUE(manager_->RegUploadCb(ids[i], spies[i].Result(), nullptr)) << round << "/" << i;
    Drain();
    for (size_t i = 0; i < ids.size(); ++i)
      ASSERT_EQ(spies[i].results.size(), 1u) << round << "/" << i;
  }
}

// An upload that never starts has no id to wait on and leaves nothing behind.
TEST_F(DocManagerTest, UploadThatCannotStartGivesNoId) {
  EXPECT_EQ(manager_->UploadDoc("t1", "", "empty path", 1), "");
  storage_.RefuseNext();
  EXPECT_EQ(manager_->UploadDoc("t2", MakeFile(), "refused", 1), "");
  EXPECT_EQ(manager_->GetUploadId("t1"), "");
  EXPECT_EQ(manager_->GetUploadId("t2"), "");
  nim_comp::DocManager::SetStorage(nim_comp::DocStorage());
  EXPECT_EQ(manager_->UploadDoc("t3", MakeFile(), "no storage", 1), "");
  EXPECT_EQ(manager_->GetUploadId("t3"), "");
}

// Results that come after the manager has gone reach nobody and touch nothing.
TEST_F(DocManagerTest, ResultsAfterTheManagerIsGoneAreDropped) {
  UploadSpy spy;
  const std::string upload_id = manager_->UploadDoc("t", MakeFile(), "a", 1);
  ASSERT_TRUE(manager_->RegUploadCb(upload_id, spy.Result(), spy.Progressed()));
  auto unregister = manager_->RegDocInfoCb([](nim::DocTransInfo) {});
  manager_.reset();
  Drain();
  unregister();
  EXPECT_EQ(spy.progress.size() + spy.results.size(), 0u);
}

// The stand-in's notifications reach the singleton's observers through the relay, on
// task thread 3; the list goes to the list observers unless it failed.
TEST_F(DocManagerTest, NotificationsAndListsReachTheObservers) {
  nim_comp::DocManager* manager = nim_comp::DocManager::GetInstance();
  Results<std::pair<int32_t, nim::DocTransInfo>> notices;
  auto stop_notices =
      manager->RegDocTransNotifyCb([&](int32_t code, const nim::DocTransInfo& info) {
        notices.Add({code, info});
      });
  Results<std::pair<int32_t, std::list<nim::DocTransInfo>>> lists;
  auto stop_lists =
      manager->RegDocInfoListCb([&](int32_t count, const std::list<nim::DocTransInfo>& list) {
        lists.Add({count, list});
      });

  const nim::DocTransInfo done = TranscodedDoc(2);
  ASSERT_TRUE(notices.WaitFor(2));
  EXPECT_EQ(notices.at(0).second.state_, 2);
  EXPECT_EQ(notices.at(1).first, 200);
  EXPECT_EQ(notices.at(1).second.id_, done.id_);
  EXPECT_EQ(notices.at(1).second.page_num_, 2);
  EXPECT_TRUE(notices.AllOnUiHelper());

  manager->GetDocInfoList("");
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_get_info_list")[1], 30);
  Sim::FailNext("nim_doctrans_get_info_list", 500);
  manager->GetDocInfoList("");
  Drain();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists.at(0).first, 1);
  EXPECT_EQ(lists.at(0).second.front().id_, done.id_);
  EXPECT_TRUE(lists.AllOnUiHelper());
  manager->NotifyDocInfoList(404, 1, lists.at(0).second);
  EXPECT_EQ(lists.size(), 1u);

  // Unregistered twice: the second call finds nothing.
  stop_notices();
  stop_notices();
  manager->NotifyDocTrans(200, done);
  EXPECT_EQ(notices.size(), 2u);
  stop_lists();
}

TEST_F(DocManagerTest, DocInfoObserversEachGetTheirOwnCopy) {
  nim::DocTransInfo info;
  info.id_ = "d1";
  EXPECT_FALSE(manager_->NotifyDocInfo(info));
  std::vector<std::string> seen;
  auto a = manager_->RegDocInfoCb([&](nim::DocTransInfo d) {
    seen.push_back(d.id_);
    d.id_ = "changed";
  });
  auto b = manager_->RegDocInfoCb([&](nim::DocTransInfo d) { seen.push_back(d.id_); });
  EXPECT_TRUE(manager_->NotifyDocInfo(info));
  EXPECT_EQ(seen, (std::vector<std::string>{"d1", "d1"}));
  a();
  b();
  EXPECT_FALSE(manager_->NotifyDocInfo(info));
}

TEST(DocManagerLog, DeletionIsLoggedOnlyWithoutError) {
  const std::wstring log = UTF8ToUTF16(testenv::MakeTempDir("log").toStdString()) + L"log.txt";
  LogCommon::Instance()->GetWriter()->SetPath(log);
  nim_comp::DocManager::OnDeleteDocInfoCallback("", "delete", 200, "d1");
  nim_comp::DocManager::OnDeleteDocInfoCallback("busy", "delete", 500, "d2");
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  std::string text;
  ASSERT_TRUE(ReadFileToString(log, &text));
  EXPECT_NE(text.find(" doc_manager:57 LV_INF] DocManager::OnDeleteDocInfoCallback operate=delete, "
                      "code=200, doc_id=d1"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("d2"), std::string::npos) << text;
}

}  // namespace
