/*
 * Drives the UserCache singleton through a fake requester that stores each request until the test
 * answers it. A lookup is queued, Sent() flushes the queue and exposes the requests, and Answer()
 * replies from another thread and waits until the cache has finished with that request. On this
 * path the tests check batching, sharing of requests under way, caching, failed replies and
 * callbacks whose owner is gone. Lookups meant to share a batch must all be made before Sent() is
 * called, because that call sends out what has gathered.
 */
#include "im/user_cache.h"

#include "common/json_util.h"
#include "im/im_global_config.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <map>
#include <memory>
#include <set>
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
    // The requester captures this fixture while the singleton outlives it, which is why TearDown
    // resets the cache before the fixture is destroyed.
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

  // An empty body stands for no reply and passes a default ApiResult; other text must parse as
  // JSON. The ASSERT macros leave only this function, so a failure here does not stop the calling
  // test at once.
  void Answer(size_t index, const std::string& body) {
    Json::Value root;
    if (!body.empty()) {
      ASSERT_TRUE(json_util::ParseJson(body, root));
    }
    const ApiResult result = body.empty() ? ApiResult() : ApiResult(root);
    // The callback is copied out because handling a reply may send further requests, and growth of
    // the vector would invalidate a reference into it. An index that was never sent makes at()
    // throw.
    const ApiResultCallback reply = Sent().at(index).reply;
    // The count is read before the reply starts. Joining the thread shows only that the callback
    // returned; the drop below this count shows that the cache has dealt with the result.
    const size_t before = cache()->GetRequestsUnderWay();
    std::thread([reply, result] { reply(result); }).join();
    ASSERT_TRUE(
        testenv::SpinUntil([before] { return cache()->GetRequestsUnderWay() < before; }));
  }
  // The requests sent so far: what was asked goes out at the next turn of the event loop.
  std::vector<SentRequest>& Sent() {
    // Delivers just the queued calls addressed to the cache, without running a whole event loop.
    // Reading the sent member directly skips this step, so the tests do that only after Sent() has
    // run.
    QCoreApplication::sendPostedEvents(cache(), QEvent::MetaCall);
    return sent;
  }

  std::vector<SentRequest> sent;
};

const char* kOne =
    R"({"code":0,"data":[{"accId":"stu1","userId":101,"name":"小明","portraitUrl":"https://p/1"}]})";

TEST_F(UserCacheTest, FetchesOnceThenServesFromMemory) {
  std::vector<MemberInfo> got;
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(sent[0].path, "/member/external/clients/list");
  EXPECT_EQ(sent[0].params, (ApiParams{{"accIds", "stu1"}}));
  // Nothing may arrive before the reply, so the asker is still waiting at this point.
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
  EXPECT_EQ(Sent().size(), 1u) << "and sends nothing";
}

TEST_F(UserCacheTest, ManyAskersOfOneCachedAndOneNewAccount) {
  // A null callback is accepted and serves here to fill the cache without an asker.
  cache()->GetMemberInfo("stu1", nullptr);
  Answer(0, kOne);
  std::vector<std::vector<std::string>> calls;
  const auto record = [&calls](const std::vector<MemberInfo>& list) {
    std::vector<std::string> ids;
    for (const MemberInfo& m : list) ids.push_back(m.accId);
    calls.push_back(ids);
  };
  cache()->GetMemberInfos({"stu1", "stu2"}, record);
  // Checked before Sent() flushes anything: the cached part is delivered during the call itself.
  // The callback then runs a second time with only the fetched account, so a caller must add up
  // the lists and not treat the first as complete.
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1"}}));
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(sent[1].params.at("accIds"), "stu2");
  Answer(1, R"({"code":0,"data":[{"accId":"stu2","name":"小红"}]})");
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1"}, {"stu2"}}));

  calls.clear();
  cache()->GetMemberInfos({"stu1", "stu2"}, record);
  // With both accounts cached there is one call holding both, in the order asked.
  EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"stu1", "stu2"}}));
  EXPECT_EQ(Sent().size(), 2u);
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
    // Installed anew after the reset, so each case starts with an empty cache and request indexes
    // that begin at 0 again.
    cache()->SetRequesterForTest(
        [this](const std::string& path, const ApiParams& params, const ApiResultCallback& reply) {
          sent.push_back({path, params, reply});
        });
    int listCalls = 0;
    // The value 99 cannot come from these replies, so a callback that never ran is not mistaken
    // for one that got an empty list.
    size_t listSize = 99;
    int oneCalls = 0;
    cache()->GetMemberInfos({"stu9"}, [&](const std::vector<MemberInfo>& l) {
      ++listCalls;
      listSize = l.size();
    });
    cache()->GetMemberInfo("stu9", [&](const MemberInfo&) { ++oneCalls; });
    ASSERT_EQ(Sent().size(), 1u) << c.name << ": the account is asked for once";
    Answer(0, c.body);
    EXPECT_EQ(listCalls, 1) << c.name;
    EXPECT_EQ(listSize, 0u) << c.name;
    // The two lookups differ on failure: the list callback runs with an empty list, while the
    // single one has no profile to hand over and is not called. Code that needs to learn of a
    // failure must use the list form.
    EXPECT_EQ(oneCalls, 0) << c.name;
    EXPECT_EQ(cache()->GetPendingCount(), 0u) << c.name;
    cache()->GetMemberInfo("stu9", nullptr);
    EXPECT_EQ(Sent().size(), 2u) << c.name << ": nothing was cached, so it asks again";
  }
}

TEST_F(UserCacheTest, ReplyDetails) {
  std::vector<MemberInfo> got;
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  // The first element belongs to another account: it is cached, and the asker gets its
  // own account's profile, never another's.
  Answer(0, R"({"code":0,"data":[{"accId":"other"},{"accId":"stu1","userId":"7"}]})");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].accId, "stu1");
  got.clear();
  cache()->GetMemberInfo("other", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0) << "a missing userId reads 0";
  EXPECT_TRUE(got[0].nickName.empty()) << "a missing name reads empty";

  cache()->GetMemberInfo("stu3", nullptr);
  // Request 1 is the one for stu3, as "other" came from memory and sent nothing. The reply names
  // stu1 instead, which shows that profiles are stored under the accId in the reply, not under the
  // account asked for.
  Answer(1, R"({"code":0,"data":[{"accId":"stu1","name":"新名字"}]})");
  got.clear();
  cache()->GetMemberInfo("stu1", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].nickName, L"新名字") << "a second reply replaces the profile";

  cache()->GetMemberInfo("stu4", nullptr);
  // An ordinary literal is used because a raw string would not turn \xff and \xfe into bytes. The
  // valid "ab" before them is dropped too: the whole name reads empty.
  Answer(2, "{\"code\":0,\"data\":[{\"accId\":\"stu4\",\"name\":\"ab\xff\xfe\"}]}");
  got.clear();
  cache()->GetMemberInfo("stu4", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].nickName.empty()) << "a name that is not UTF-8 reads empty";
}

// Lookups made while one event is handled (a member list's rows, a notice's names) go
// out together, a hundred accounts to a request, and an account is never in two requests
// at once: a later lookup waits for the reply already under way.
TEST_F(UserCacheTest, AccountsAskedTogetherGoOutInPagesAndOnceWhileUnderWay) {
  std::map<std::string, int> answered;
  for (int i = 0; i < 250; ++i) {
    const std::string id = "s" + std::to_string(100 + i);
    cache()->GetMemberInfo(id, [&answered](const MemberInfo& m) { ++answered[m.accId]; });
  }
  std::vector<std::string> lists;
  const auto record = [&lists](const std::vector<MemberInfo>& members) {
    std::string ids;
    for (const MemberInfo& m : members) ids += m.accId + " ";
    lists.push_back(ids);
  };
  // s100 and s349 are already queued and late1 is named twice, so only one account is new. That
  // makes 251 distinct accounts, sent as 100, 100 and 51.
  cache()->GetMemberInfos({"s100", "s349", "late1", "late1"}, record);
  ASSERT_EQ(Sent().size(), 3u);
  std::vector<size_t> sizes;
  std::set<std::string> asked;
  for (const SentRequest& r : sent) {
    const QStringList ids = QString::fromStdString(r.params.at("accIds")).split(',');
    sizes.push_back(static_cast<size_t>(ids.size()));
    // The set spans all requests, so an account repeated in the same page or in another one fails
    // the insert.
    for (const QString& id : ids) EXPECT_TRUE(asked.insert(id.toStdString()).second) << id.toStdString();
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 51}));
  EXPECT_EQ(sent[0].params.at("accIds").substr(0, 10), "s100,s101,");

  // Asked again while under way: no new request.
  cache()->GetMemberInfo("s150", [&answered](const MemberInfo& m) { ++answered[m.accId + "+"]; });
  EXPECT_EQ(Sent().size(), 3u);

  // Builds a reply for the half-open range from..to, so reply(0, 100, "") covers s100 to s199;
  // extra adds one account outside the numbering.
  const auto reply = [](size_t from, size_t to, const std::string& extra) {
    Json::Value root;
    root["code"] = 0;
    for (size_t i = from; i < to; ++i) {
      Json::Value p;
      p["accId"] = "s" + std::to_string(100 + i);
      root["data"].append(p);
    }
    if (!extra.empty()) {
      Json::Value p;
      p["accId"] = extra;
      root["data"].append(p);
    }
    return json_util::CompactUtf8(root);
  };
  Answer(0, reply(0, 100, ""));
  Answer(1, reply(100, 200, ""));
  // Two pages answer s100 to s299, which is 200 keys, and "s150+" makes 201. The size is checked
  // before answered["s150+"] is read, since that lookup would insert a missing key.
  EXPECT_EQ(answered.size(), 201u);
  EXPECT_EQ(answered["s150+"], 1);
  EXPECT_TRUE(lists.empty()) << "the list lookup still waits for its last accounts";
  Answer(2, reply(200, 250, "late1"));
  EXPECT_EQ(answered.size(), 251u);
  for (const auto& one : answered) EXPECT_EQ(one.second, 1) << one.first;
  // One call for the whole list, in the order asked and with late1 only once. Unlike a list with
  // cached accounts, nothing was delivered early, because none of its accounts was in memory when
  // it asked.
  EXPECT_EQ(lists, std::vector<std::string>{"s100 s349 late1 "});
  EXPECT_EQ(cache()->GetPendingCount(), 0u);
  EXPECT_EQ(cache()->GetRequestsUnderWay(), 0u);
}

TEST_F(UserCacheTest, TheTeachersOwnProfileIsServedWithoutARequest) {
  MemberInfo own;
  own.accId = "tea1";
  own.id = 77;
  own.nickName = L"王老师";
  cache()->SetOwnProfile(own);
  std::vector<MemberInfo> got;
  cache()->GetMemberInfo("tea1", [&got](const MemberInfo& m) { got.push_back(m); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].nickName, L"王老师");
  EXPECT_EQ(got[0].id, 77);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(UserCacheTest, AskerGoneBeforeTheReplyIsNotCalled) {
  struct Window : nbase::SupportWeakCallback {};
  auto window = std::make_unique<Window>();
  int calls = 0;
  cache()->GetMemberInfo("stu1", window->ToWeakCallback([&calls](const MemberInfo&) { ++calls; }));
  ASSERT_EQ(Sent().size(), 1u);
  // The owner goes away between request and reply. Answer() must still complete and the pending
  // entry must still be released, although the callback itself no longer runs.
  window.reset();
  Answer(0, kOne);
  EXPECT_EQ(cache()->GetPendingCount(), 0u);
  EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

// The roster reply uses other keys than kOne: id and nickName in place of userId and name, plus
// remarkName and currentStatus.
const char* kRosterOne =
    R"({"code":0,"data":[{"accId":"stu1","id":7,"nickName":"小明","remarkName":"明明",)"
    R"("portraitUrl":"https://p/1","currentStatus":2}]})";

TEST_F(UserCacheTest, RosterLookupOfAPendingAccountWaitsForTheFirstReply) {
  ImApiPaths paths;
  paths.myStudentAccidPath = "/im/external/tea-stu/my-student/accid";
  ImGlobalConfig::GetInstance()->SetApiPaths(paths);
  std::vector<std::string> got;
  // Makes a callback that logs its label followed by accId/id/remark/status for each member, so an
  // empty list leaves the bare label.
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
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(sent[0].path, "/im/external/tea-stu/my-student/accid");
  // This path sends the accounts as JSON array text under "accids", not as the comma-separated
  // "accIds" of the profile lookup.
  EXPECT_EQ(sent[0].params, (ApiParams{{"accids", R"(["stu1"])"}}));
  Answer(0, kRosterOne);
  // The waiting lookup is answered before the one that sent the request, so callers cannot count
  // on callbacks running in the order of asking.
  EXPECT_EQ(got, (std::vector<std::string>{"second stu1/7/明明/2", "first stu1/7/明明/2"}));

  // A reply that leaves the account out releases it: the next lookup asks again.
  cache()->RequestMembers({"stu2"}, record("third"));
  cache()->RequestMembers({"stu2"}, record("fourth"));
  ASSERT_EQ(Sent().size(), 2u);
  Answer(1, R"({"code":0,"data":[]})");
  // The bare label means an empty list, and the lookup that sent the request is again the last to
  // be answered.
  EXPECT_EQ(got.back(), "third");
  cache()->RequestMembers({"stu2"}, record("fifth"));
  EXPECT_EQ(Sent().size(), 3u);
}

}  // namespace
