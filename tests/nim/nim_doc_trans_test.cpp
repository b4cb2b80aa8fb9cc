// NimDocTrans against the stand-in's document transcoding.
#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <tuple>

#include "nim/nim_doc_trans.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_doc_sim.h"
#include "tests/support/test_env.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

using Doc = std::pair<int32_t, nim::DocTransInfo>;
using DocList = std::tuple<int32_t, int32_t, std::list<nim::DocTransInfo>>;

// The JSON array of the values, as the stand-in records arguments.
Json::Value Args(std::initializer_list<Json::Value> values) {
  // Started as an array, so a call with no arguments compares as [] and not as null.
  Json::Value list(Json::arrayValue);
  for (const Json::Value& v : values) list.append(v);
  return list;
}

// Two raw literals that the compiler joins into one JSON object. Its name, source_type and
// pic_type are looked for again in the notices, and the non-ASCII name also checks that UTF-8 text
// comes through whole.
const char kRequest[] = R"({"continue_trans":true,"doc_trans_ext":"","name":"讲义","pic_type":10,)"
                        R"("source_type":2,"task_id":"t1","upload_type":1})";

class NimDocTransTest : public NimSdkTest {
 protected:
  // A document uploaded from a small local file; its id.
  std::string Upload(const char* request = kRequest) {
    const QString path = testenv::MakeTempDir() + "lesson.pdf";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 twelve");
    file.close();
    // Looked up by name; the header's declaration supplies the pointer type, so the compiler still
    // checks the arguments.
    auto upload = Sim::Get<decltype(&nim_sim_doc_upload)>("nim_sim_doc_upload");
    char* id = upload(path.toStdString().c_str(), request);
    // A refused upload answers null, which std::string cannot be built from; it becomes "", the
    // value the tests compare with. The text is copied before its buffer is freed.
    const std::string result = id ? id : "";
    Sim::Get<decltype(&nim_global_free_buf)>("nim_global_free_buf")(id);
    return result;
  }
  // False is a result too: the tests expect it for an unknown document, a finished one, and page
  // counts of 0 and 1001.
  static bool Finish(const std::string& id, int pages) {
    return Sim::Get<decltype(&nim_sim_doc_finish)>("nim_sim_doc_finish")(id.c_str(), pages);
  }
  // The code comes back as the notification's code: Fail(second, 503) below gives a notice with
  // 503 and state 3.
  static bool Fail(const std::string& id, int code) {
    return Sim::Get<decltype(&nim_sim_doc_fail)>("nim_sim_doc_fail")(id.c_str(), code);
  }
  NimDocTrans::DocInfoCallback Collect(Results<Doc>& into) {
    return [&into](int32_t code, const nim::DocTransInfo& doc) { into.Add({code, doc}); };
  }
  NimDocTrans::DocInfosCallback CollectList(Results<DocList>& into) {
    return [&into](int32_t code, int32_t count, const std::list<nim::DocTransInfo>& list) {
      into.Add(DocList{code, count, list});
    };
  }
  void TearDown() override {
    // The registered closure refers to a Results local to the test body, gone by now, so it is
    // dropped before the base class takes down its part.
    NimDocTrans::RegNotifyCb(nullptr);
    NimSdkTest::TearDown();
  }
};

// Each step adds one notice: the uploads give 0 and 1, Finish on the first gives 2, Fail on the
// second gives 3. The indexes below depend on that order.
TEST_F(NimDocTransTest, UploadedDocumentTranscodesListsAndIsDeleted) {
  Results<Doc> notices;
  NimDocTrans::RegNotifyCb(Collect(notices));
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_reg_notify_cb"), Args({"", true}));
  const std::string first = Upload();
  const std::string second = Upload();
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(notices.WaitFor(2));
  EXPECT_EQ(notices.at(0).first, 200);
  EXPECT_EQ(notices.at(0).second.id_, first);
  EXPECT_EQ(notices.at(0).second.name_, "讲义");
  EXPECT_EQ(notices.at(0).second.source_type_, 2);
  // States met in these tests: 1 in a new record, 2 after the upload, 3 after a failure, 4 once
  // finished.
  EXPECT_EQ(notices.at(0).second.state_, 2);

  ASSERT_TRUE(Finish(first, 3));
  EXPECT_FALSE(Finish(first, 3));  // no longer transcoding
  ASSERT_TRUE(Fail(second, 503));
  ASSERT_TRUE(notices.WaitFor(4));
  const nim::DocTransInfo done = notices.at(2).second;
  EXPECT_EQ(done.state_, 4);
  EXPECT_EQ(done.page_num_, 3);
  EXPECT_EQ(done.pic_type_, 10);
  // Asserted and not just expected, because front() on an empty list is undefined.
  ASSERT_EQ(done.pic_info_.size(), 2u);
  EXPECT_EQ(done.pic_info_.front().quality_, 1);
  EXPECT_EQ(notices.at(3).first, 503);
  EXPECT_EQ(notices.at(3).second.state_, 3);
  EXPECT_TRUE(notices.AllOnUiHelper());

  // The page address names the page picture of that quality.
  const std::string url = NimDocTrans::GetPageUrl(done.url_prefix_, done.pic_type_, 2, 3);
  // Prefix, then quality 2 and page 3 joined by a dash.
  EXPECT_EQ(url, done.url_prefix_ + "/2-3.jpg");
  ASSERT_EQ(url.rfind("file://", 0), 0u);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(url.substr(7))));
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_get_page_url"), Args({done.url_prefix_, 10, 2, 3}));

  Results<DocList> lists;
  NimDocTrans::GetInfoList("", 30, "", CollectList(lists));
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_get_info_list"), Args({"", 30, "", true}));
  NimDocTrans::GetInfoList(second, 30, "", CollectList(lists));  // the ones after it
  // Both answers go into one Results, so at(0) is the full list and at(1) the one after second.
  // Second being the newest, only first is left there.
  ASSERT_TRUE(lists.WaitFor(2));
  EXPECT_EQ(std::get<0>(lists.at(0)), 200);
  EXPECT_EQ(std::get<1>(lists.at(0)), 2);
  ASSERT_EQ(std::get<2>(lists.at(0)).size(), 2u);
  EXPECT_EQ(std::get<2>(lists.at(0)).front().id_, second);  // newest first
  EXPECT_EQ(std::get<1>(lists.at(1)), 1);
  EXPECT_EQ(std::get<2>(lists.at(1)).front().id_, first);

  Results<Doc> results;
  NimDocTrans::GetInfo(first, "", Collect(results));
  NimDocTrans::DelInfo(first, "", Collect(results));
  // Asked again after the deletion: the same id that gave 200 must now give 404.
  NimDocTrans::GetInfo(first, "", Collect(results));
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(results.at(0).first, 200);
  EXPECT_EQ(results.at(0).second.page_num_, 3);
  EXPECT_EQ(results.at(1).first, 200);
  EXPECT_EQ(results.at(1).second.id_, first);
  EXPECT_EQ(results.at(2).first, 404);
  EXPECT_TRUE(results.AllOnUiHelper());
  // The picture was seen to exist before, so its absence shows that the deletion took the files
  // along with the record.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(url.substr(7))));
}

TEST_F(NimDocTransTest, UploadsThatAreNoTranscodingRequestMakeNoDocument) {
  Results<Doc> notices;
  NimDocTrans::RegNotifyCb(Collect(notices));
  EXPECT_EQ(Upload(R"({"name":"x","upload_type":0})"), "");
  EXPECT_EQ(Upload("not json"), "");
  EXPECT_FALSE(Finish("doc-unknown", 2));
  const std::string id = Upload();
  EXPECT_FALSE(Finish(id, 0));
  EXPECT_FALSE(Finish(id, 1001));
  // A notice that must not come cannot be waited for, so all pending ones are let through first.
  // The single one counted belongs to the valid upload.
  Sim::Drain();
  EXPECT_EQ(notices.size(), 1u);
}

// Answers without a document: a failure's empty text, or texts that are not what they
// should be, give a new record or an empty list, and the closure is still called.
TEST_F(NimDocTransTest, ResultsThatAreNoDocumentGiveNewRecords) {
  // Both failures are set before the calls they are meant for.
  Sim::FailNext("nim_doctrans_get_info", 500);
  Sim::FailNext("nim_doctrans_get_info_list", 501);
  Results<Doc> docs;
  Results<DocList> lists;
  NimDocTrans::GetInfo("x", "", Collect(docs));
  NimDocTrans::GetInfoList("", 30, "", CollectList(lists));
  ASSERT_TRUE(docs.WaitFor(1));
  ASSERT_TRUE(lists.WaitFor(1));
  EXPECT_EQ(docs.at(0).first, 500);
  EXPECT_EQ(docs.at(0).second.pic_type_, 10);
  EXPECT_EQ(docs.at(0).second.state_, 1);
  EXPECT_EQ(std::get<0>(lists.at(0)), 501);
  EXPECT_EQ(std::get<1>(lists.at(0)), 0);

  // Count and entries are read independently: a count of 3 may stand beside no entries, and two
  // entries beside a missing count, read as 0. The text "2" still counts as 2, while an object in
  // place of the infos array gives no entries.
  struct Case {
    const char* text;
    int32_t count;
    size_t entries;
  } cases[] = {
      {R"({"count":3,"infos":[]})", 3, 0},
      {R"([{"id":"a"}])", 0, 0},
      {R"({"count":"2","infos":{"id":"a"}})", 2, 0},
      {R"({"infos":[{"id":"a"},{"id":"b","pic_info":[{"quality":2}]}]})", 0, 2},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    Results<DocList> got;
    // Called directly, as the SDK would, with a heap-allocated closure that the test hands over
    // and does not touch again.
    NimDocTrans::GetInfoListCallbackWrapper(200, c.text,
                                            new NimDocTrans::DocInfosCallback(CollectList(got)));
    ASSERT_TRUE(got.WaitFor(1));
    EXPECT_EQ(std::get<1>(got.at(0)), c.count) << (c.text ? c.text : "null");
    EXPECT_EQ(std::get<2>(got.at(0)).size(), c.entries) << (c.text ? c.text : "null");
  }

  // A notification whose document lacks keys reads them as 0, not as a new record's.
  Results<Doc> notices;
  NimDocTrans::RegNotifyCb(Collect(notices));
  ASSERT_TRUE(Sim::Inject("nim_doctrans_reg_notify_cb", 200, 0, R"({"id":"d","name":"n"})"));
  // Null text holds no document at all, so the new record's values stay: pic_type_ is 10 here,
  // against 0 in the notice before.
  ASSERT_TRUE(Sim::Inject("nim_doctrans_reg_notify_cb", 414, 0, nullptr));
  ASSERT_TRUE(notices.WaitFor(2));
  EXPECT_EQ(notices.at(0).second.id_, "d");
  EXPECT_EQ(notices.at(0).second.pic_type_, 0);
  EXPECT_EQ(notices.at(0).second.state_, 0);
  EXPECT_TRUE(notices.at(0).second.file_path_.empty());
  EXPECT_EQ(notices.at(1).first, 414);
  EXPECT_EQ(notices.at(1).second.pic_type_, 10);
}

TEST_F(NimDocTransTest, AddressesTheSdkDoesNotGiveAreEmpty) {
  Sim::FailNext("nim_doctrans_get_page_url", 500);  // answers null
  EXPECT_EQ(NimDocTrans::GetPageUrl("file:///p", 10, 1, 1), "");
  // No failure is set for this call; the empty prefix alone gives the empty address.
  EXPECT_EQ(NimDocTrans::GetPageUrl("", 10, 1, 1), "");
  EXPECT_EQ(NimDocTrans::GetSourceFileUrl("file:///p", 3), "file:///p/source-3");
  Sim::FailNext("nim_doctrans_get_source_file_url", 500);
  EXPECT_EQ(NimDocTrans::GetSourceFileUrl("file:///p", 3), "");
}

// Only the latest registration hears notifications; an empty one silences them.
TEST_F(NimDocTransTest, ALaterRegistrationReplacesTheEarlierOne) {
  Results<Doc> first, second;
  NimDocTrans::RegNotifyCb(Collect(first));
  NimDocTrans::RegNotifyCb(Collect(second));
  ASSERT_TRUE(Sim::Inject("nim_doctrans_reg_notify_cb", 200, 0, R"({"id":"a"})"));
  ASSERT_TRUE(second.WaitFor(1));
  NimDocTrans::RegNotifyCb(nullptr);
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_reg_notify_cb")[1], true);  // a holder, empty
  ASSERT_TRUE(Sim::Inject("nim_doctrans_reg_notify_cb", 200, 0, R"({"id":"b"})"));
  // Lets a wrongly delivered notice arrive before the counts are compared.
  Sim::Drain();
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(second.size(), 1u);
  // One-shot operations without a closure hand the SDK no holder.
  NimDocTrans::GetInfo("a", "", nullptr);
  // Index 2 follows the id and the extension text and tells whether a closure holder was passed.
  EXPECT_EQ(Sim::LastArgs("nim_doctrans_get_info")[2], false);
}

// A plain TEST, so none of the fixture's SDK set-up runs. Each operation prints the name it could
// not find and returns; the closure is dropped uncalled, so a caller must not wait for it.
TEST(NimDocTransMissing, OperationsWithoutTheSdkCallNothing) {
  testing::internal::CaptureStdout();
  bool called = false;
  NimDocTrans::GetInfoList(
      "", 30, "", [&](int32_t, int32_t, const std::list<nim::DocTransInfo>&) { called = true; });
  EXPECT_EQ(NimDocTrans::GetPageUrl("p", 10, 1, 1), "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("function [ nim_doctrans_get_info_list ] not found \n"), std::string::npos);
  EXPECT_NE(out.find("function [ nim_doctrans_get_page_url ] not found \n"), std::string::npos);
  EXPECT_FALSE(called);
}

}  // namespace
