// NimSession: the recent-session records and operations through the stand-in.
#include <gtest/gtest.h>

#include "nim/nim_session.h"
#include "nim/nim_talk.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

const auto kP2P = nim::NIMSessionType(0);

TEST(NimSessionRecords, DefaultsAndHostileTexts) {
  nim::SessionData empty_object;
  ASSERT_TRUE(nim::ParseSessionDataJson("{}", empty_object));
  EXPECT_EQ(empty_object.msg_type_, 0);
  EXPECT_FALSE(empty_object.last_updated_msg_);
  for (const char* bad : {"", "[]", "{", "\x80"}) {
    nim::SessionData untouched;
    EXPECT_FALSE(nim::ParseSessionDataJson(bad, untouched)) << bad;
    EXPECT_EQ(untouched.msg_type_, 1000);
    EXPECT_TRUE(untouched.last_updated_msg_);
  }
  nim::SessionDataList list;
  ASSERT_TRUE(nim::ParseSessionDataList(
      R"({"count":2,"unread_counts":5,"content":[{"id":"a"},{"id":"b","top":true}]})", list));
  EXPECT_EQ(list.count_, 2);
  EXPECT_EQ(list.unread_count_, 5);
  ASSERT_EQ(list.sessions_.size(), 2u);
  EXPECT_TRUE(list.sessions_.back().placed_on_top_);
  nim::SessionDataList counts_only;
  ASSERT_TRUE(nim::ParseSessionDataList(R"({"count":1,"unread_counts":"3"})", counts_only));
  EXPECT_EQ(counts_only.unread_count_, 3);
  EXPECT_TRUE(counts_only.sessions_.empty());
}

class NimSessionTest : public NimSdkTest {};

TEST_F(NimSessionTest, ChecksBeforeTheSdk) {
  LogIn();
  auto cb = [](nim::NIMResCode, const nim::SessionData&, int) { ADD_FAILURE() << "called"; };
  EXPECT_FALSE(NimSession::DeleteRecentSessionAsync(kP2P, "", cb));
  EXPECT_FALSE(NimSession::SetUnreadCountZeroAsync(kP2P, "", cb));
  EXPECT_FALSE(NimSession::SetTop(kP2P, "", true, cb));
  EXPECT_FALSE(NimSession::SetExtendData(kP2P, "a", std::string(4097, 'x'), cb));
  Sim::Drain();
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);
  Results<int> done;
  EXPECT_TRUE(NimSession::SetExtendData(kP2P, "a", std::string(4096, 'x'),
                                        [&](nim::NIMResCode c, const nim::SessionData&, int) {
                                          done.Add(c);
                                        }));
  ASSERT_TRUE(done.WaitFor(1));
  EXPECT_EQ(done.at(0), 404);  // the stand-in has no such session
}

TEST_F(NimSessionTest, ReceivedMessagesMakeSessionsThatCanBeReadAndStuck) {
  LogIn();
  Results<nim::SessionData> changes;
  NimSession::RegChangeCb([&](nim::NIMResCode, const nim::SessionData& s, int) { changes.Add(s); });
  ASSERT_TRUE(Sim::ReceiveMessage(R"({"to_type":0,"from_id":"s1","msg_body":"a","time":10})"));
  ASSERT_TRUE(Sim::ReceiveMessage(R"({"to_type":0,"from_id":"s2","msg_body":"b","time":20})"));
  ASSERT_TRUE(changes.WaitFor(2));
  EXPECT_EQ(changes.at(1).id_, "s2");
  EXPECT_EQ(changes.at(1).unread_count_, 1);

  Results<std::pair<int, nim::SessionDataList>> lists;
  NimSession::QueryAllRecentSessionAsync([&](int unread, const nim::SessionDataList& l) {
    lists.Add({unread, l});
  });
  ASSERT_TRUE(lists.WaitFor(1));
  EXPECT_EQ(lists.at(0).first, 2);
  ASSERT_EQ(lists.at(0).second.sessions_.size(), 2u);
  EXPECT_EQ(lists.at(0).second.sessions_.front().id_, "s2");  // newest first
  EXPECT_EQ(lists.at(0).second.sessions_.front().msg_content_, "b");

  Results<std::tuple<int, nim::SessionData, int>> results;
  auto cb = [&](nim::NIMResCode c, const nim::SessionData& s, int total) {
    results.Add({c, s, total});
  };
  ASSERT_TRUE(NimSession::SetUnreadCountZeroAsync(kP2P, "s1", cb));
  ASSERT_TRUE(NimSession::SetTop(kP2P, "s2", true, cb));
  ASSERT_TRUE(NimSession::DeleteRecentSessionAsync(kP2P, "s1", cb));
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(std::get<2>(results.at(0)), 1);
  EXPECT_TRUE(std::get<1>(results.at(1)).placed_on_top_);
  EXPECT_EQ(std::get<0>(results.at(2)), 200);
  EXPECT_TRUE(results.AllOnUiHelper());
  const Json::Value args = Sim::LastArgs("nim_session_delete_recent_session_async");
  EXPECT_EQ(args[0].asInt(), 0);
  EXPECT_EQ(args[1].asString(), "s1");
}

TEST_F(NimSessionTest, AnUnparsableResultStillReachesTheCallbackWithDefaults) {
  Results<nim::SessionData> changes;
  NimSession::RegChangeCb([&](nim::NIMResCode, const nim::SessionData& s, int) { changes.Add(s); });
  Sim::Inject("nim_session_reg_change_cb", 200, 7, "{{{");
  ASSERT_TRUE(changes.WaitFor(1));
  EXPECT_EQ(changes.at(0).msg_type_, 1000);
  EXPECT_TRUE(changes.at(0).last_updated_msg_);
}

}  // namespace
