#include "im/user_cache.h"

#include "common/json_util.h"
#include "im/im_global_config.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SentRequest {
  std::string path;
  ApiParams params;
  ApiResultCallback reply;
};

// Requests are kept until the test answers them; answers come from another thread, as
// the HTTP client's completion thread would give them.
class UserCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImApiPaths paths;
    paths.clientsListPath = "/member/external/clients/list";
    ImGlobalConfig::GetInstance()->SetApiPaths(paths);
    cache()->ResetForTest();
    cache()->SetRequesterForTest(
        [this](const std::string& path, const ApiParams& params, const ApiResultCallback& reply) {
          sent.push_back({path, params, reply});
        });
  }
  void TearDown() override {
    cache()->ResetForTest();
    ImGlobalConfig::GetInstance()->SetApiPaths(ImApiPaths());
  }
  static UserCache* cache() { return UserCache::GetInstance(); }

  void Answer(size_t index, const std::string& body) {
    Json::Value root;
    if (!body.empty()) {
      ASSERT_TRUE(json_util::ParseJson(body, root));
    }
    const ApiResult result = body.empty() ? ApiResult() : ApiResult(root);
    const ApiResultCallback reply = sent.at(index).reply;
    std::thread([reply, result] { reply(result); }).join();
    const size_t before = cache()->GetPendingCount();
    ASSERT_TRUE(testenv::SpinUntil([before] { return cache()->GetPendingCount() < before; }));
  }

  std::vector<SentRequest> sent;
};

const char* kOne =
    R"({"code":0,"data":[{"accId":"stu1","userId":101,"name":"小明","portraitUrl":"https://p/1"}]})";

TEST_F(UserCacheTest, FetchesOnceThenServesFromMemory) {
  std::vector<MemberInfo> got;
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/member/external/clients/list");
  EXPECT_EQ(sent[0].params, (ApiParams{{"accIds", "stu1"}}));
  EXPECT_TRUE(got.empty());
  Answer(0, kOne);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].accId, "stu1");
  EXPECT_EQ(got[0].id, 101);
  EXPECT_EQ(got[0].nickName, L"小明");
  EXPECT_EQ(got[0].portraitUrl, "https://p/1");
  EXPECT_TRUE(got[0].remarkName.empty());

  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  EXPECT_EQ(got.size(), 2u) << "a cached profile comes back before the call returns";
  EXPECT_EQ(sent.size(), 1u) << "and sends nothing";
}

TEST_F(UserCacheTest, ManyAskersOfOneCachedAndOneNewAccount) {
  cache()->GetMemberInfo("stu1", nullptr);
  Answer(0, kOne);
  std::vector<std::vector<std::string>> calls;
  const auto record = [&calls](const std::vector<MemberInfo>& list) {
    std::vector<std::string> ids;
    for (const MemberInfo& m : list) ids.push_back(m.accId);
    calls.push_back(ids);
  };
  cache()->GetMemberInfos({"stu1", "stu2"}, record);
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1"}}));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].params.at("accIds"), "stu2");
  Answer(1, R"({"code":0,"data":[{"accId":"stu2","name":"小红"}]})");
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1"}, {"stu2"}}));

  calls.clear();
  cache()->GetMemberInfos({"stu1", "stu2"}, record);
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1", "stu2"}}));
  EXPECT_EQ(sent.size(), 2u);
}

struct FailureCase {
  const char* name;
  std::string body;  // "" = no reply at all
};

TEST_F(UserCacheTest, FailedRepliesAnswerWithAnEmptyList) {
  const FailureCase cases[] = {
      {"no connection", ""},
      {"code -1", R"({"code":-1,"msg":"x","data":[{"accId":"stu9"}]})"},
      {"data not an array", R"({"code":0,"data":{"accId":"stu9"}})"},
      {"empty array", R"({"code":0,"data":[]})"},
  };
  for (const FailureCase& c : cases) {
    cache()->ResetForTest();
    sent.clear();
    cache()->SetRequesterForTest(
        [this](const std::string& path, const ApiParams& params, const ApiResultCallback& reply) {
          sent.push_back({path, params, reply});
        });
    int listCalls = 0;
    size_t listSize = 99;
    int oneCalls = 0;
    cache()->GetMemberInfos({"stu9"}, [&](const std::vector<MemberInfo>& l) {
      ++listCalls;
      listSize = l.size();
    });
    cache()->GetMemberInfo("stu9", [&](const MemberInfo&) { ++oneCalls; });
    ASSERT_EQ(sent.size(), 2u) << c.name;
    Answer(0, c.body);
    Answer(1, c.body);
    EXPECT_EQ(listCalls, 1) << c.name;
    EXPECT_EQ(listSize, 0u) << c.name;
    EXPECT_EQ(oneCalls, 0) << c.name;
    cache()->GetMemberInfo("stu9", nullptr);
    EXPECT_EQ(sent.size(), 3u) << c.name << ": nothing was cached, so it asks again";
  }
}

TEST_F(UserCacheTest, ReplyDetails) {
  std::vector<MemberInfo> got;
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  // The first element belongs to another account: it is the one handed back.
  Answer(0, R"({"code":0,"data":[{"accId":"other"},{"accId":"stu1","userId":"7"}]})");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].accId, "other");
  EXPECT_EQ(got[0].id, 0) << "a missing userId reads 0";
  EXPECT_TRUE(got[0].nickName.empty()) << "a missing name reads empty";

  cache()->GetMemberInfo("stu3", nullptr);
  Answer(1, R"({"code":0,"data":[{"accId":"stu1","name":"新名字"}]})");
  got.clear();
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].nickName, L"新名字") << "a second reply replaces the profile";

  cache()->GetMemberInfo("stu4", nullptr);
  Answer(2, "{\"code\":0,\"data\":[{\"accId\":\"stu4\",\"name\":\"ab\xff\xfe\"}]}");
  got.clear();
  cache()->GetMemberInfo("stu4", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].nickName.empty()) << "a name that is not UTF-8 reads empty";
}

TEST_F(UserCacheTest, AskerGoneBeforeTheReplyIsNotCalled) {
  struct Window : nbase::SupportWeakCallback {};
  auto window = std::make_unique<Window>();
  int calls = 0;
  cache()->GetMemberInfo("stu1", window->ToWeakCallback([&calls](const MemberInfo&) { ++calls; }));
  window.reset();
  Answer(0, kOne);
  EXPECT_EQ(cache()->GetPendingCount(), 0u);
  EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

const char* kRosterOne =
    R"({"code":0,"data":[{"accId":"stu1","id":7,"nickName":"小明","remarkName":"明明",)"
    R"("portraitUrl":"https://p/1","currentStatus":2}]})";

TEST_F(UserCacheTest, RosterLookupOfAPendingAccountWaitsForTheFirstReply) {
  ImApiPaths paths;
  paths.myStudentAccidPath = "/im/external/tea-stu/my-student/accid";
  ImGlobalConfig::GetInstance()->SetApiPaths(paths);
  std::vector<std::string> got;
  auto record = [&got](const char* who) {
    return [&got, who](const std::vector<MemberInfo>& members) {
      std::string line = who;
      for (const MemberInfo& m : members)
        line += " " + m.accId + "/" + std::to_string(m.id) + "/" +
                QString::fromStdWString(m.remarkName).toStdString() + "/" +
                std::to_string(m.currentStatus);
      got.push_back(line);
    };
  };
  cache()->RequestMembers({"stu1"}, record("first"));
  cache()->RequestMembers({"stu1"}, record("second"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/im/external/tea-stu/my-student/accid");
  EXPECT_EQ(sent[0].params, (ApiParams{{"accids", R"(["stu1"])"}}));
  Answer(0, kRosterOne);
  EXPECT_EQ(got, (std::vector<std::string>{"second stu1/7/明明/2", "first stu1/7/明明/2"}));

  // A reply that leaves the account out releases it: the next lookup asks again.
  cache()->RequestMembers({"stu2"}, record("third"));
  cache()->RequestMembers({"stu2"}, record("fourth"));
  ASSERT_EQ(sent.size(), 2u);
  Answer(1, R"({"code":0,"data":[]})");
  EXPECT_EQ(got.back(), "third");
  cache()->RequestMembers({"stu2"}, record("fifth"));
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
