/*
 * Drives the signalling adapter by calling its event methods directly and checks what the
 * managers' observers then hear. An event raised on the test's own thread reaches the observers on
 * thread 3, where they write into a Recorder, so a test waits for a count there before it
 * compares. Where the point is that nothing more arrives, thread 3 is flushed first. Unregister
 * functions gathered during a test run in TearDown, before the threads stop.
 */
#include "agora/callback/ag_signalling_call_back.h"

#include <gtest/gtest.h>

#include "agora/ag_invite_manager.h"
#include "agora/ag_login_manager.h"
#include "agora/ag_signalling_channel_manager.h"
#include "agora_test_support.h"

using agoratest::Recorder;

namespace {

using Pair = std::pair<std::string, int32_t>;

// The adapter driven directly, as the SDK's thread would call it.
class CallBackTest : public ::testing::Test {
 protected:
  void SetUp() override { BaseThreadManager::GetInstance().StartThreads(); }
  void TearDown() override {
    // The managers are singletons that outlive a test. An observer left registered would be called
    // in a later test with references to Recorders that no longer exist.
    for (auto& unregister : unregister_) unregister();
    BaseThreadManager::GetInstance().StopThreads();
  }
  AGSignallingChannelManager* channels() { return AGSignallingChannelManager::GetInstance(); }

  AGSignallingCallBack adapter_;
  std::vector<AgUnregisterCallback> unregister_;
};

TEST_F(CallBackTest, TextsStopAtTheirFirstNulAndNeverReadPastTheirCount) {
  Recorder<std::string> joined;
  unregister_.push_back(
      channels()->RegChannelJoinedCb([&](std::string channel) { joined.Add(channel); }));
  // sizeof counts the closing NUL too, so the count passed is 10 - 1 = 9: "room", the inner NUL
  // and "tail". The text has to end at the inner NUL, not at the count.
  const char kWithNul[] = "room\0tail";
  adapter_.onChannelJoined(kWithNul, sizeof(kWithNul) - 1);
  // The first byte is already a NUL, so five counted bytes still give an empty name, and the event
  // is delivered all the same.
  adapter_.onChannelJoined("\0room", 5);
  adapter_.onChannelJoined("roomXYZ", 4);   // no NUL within the count
  adapter_.onChannelJoined(nullptr, 7);      // null text
  ASSERT_TRUE(joined.WaitFor(4));
  EXPECT_EQ((std::vector<std::string>{"room", "", "room", ""}), joined.Items());
  EXPECT_TRUE(joined.AllOnThread3());
}

TEST_F(CallBackTest, MessageIdsWithoutBytesArriveEmptyAndTheCodeUnchanged) {
  Recorder<Pair> errors;
  Recorder<std::string> successes;
  unregister_.push_back(channels()->RegMessageSendErrorCb(
      [&](std::string id, int32_t code) { errors.Add({id, code}); }));
  unregister_.push_back(
      channels()->RegMessageSendSuccessCb([&](std::string id) { successes.Add(id); }));
  // A null pointer with a count of 12 and a real text with a count of 0 both end as an empty id.
  // Neither suppresses the event or alters its code.
  adapter_.onMessageSendError(nullptr, 12, -104);
  adapter_.onMessageSendError("id-1", 0, 7);
  adapter_.onMessageSendError("id-2", 4, 8);
  adapter_.onMessageSendSuccess(nullptr, 3);
  adapter_.onMessageSendSuccess("id-3", 4);
  ASSERT_TRUE(errors.WaitFor(3));
  ASSERT_TRUE(successes.WaitFor(2));
  EXPECT_EQ((std::vector<Pair>{{"", -104}, {"", 7}, {"id-2", 8}}), errors.Items());
  EXPECT_EQ((std::vector<std::string>{"", "id-3"}), successes.Items());
}

// Events of the same shape reach only their own table.
TEST_F(CallBackTest, EachEventReachesOnlyItsOwnTable) {
  Recorder<std::string> tables;
  // The generic lambda takes whatever arguments a table passes, so one helper serves observers of
  // different signatures. The name is captured by value because the outer call has returned by the
  // time an event arrives.
  auto note = [&tables](const char* name) { return [&tables, name](auto&&...) { tables.Add(name); }; };
  unregister_.push_back(channels()->RegChannelLeavedCb(note("left")));
  unregister_.push_back(channels()->RegChannelUserLeavedCb(note("user_left")));
  unregister_.push_back(channels()->RegChannelJoinFailedCb(note("join_failed")));
  unregister_.push_back(channels()->RegMessageSendErrorCb(note("send_error")));
  adapter_.onChannelLeaved("room", 4, 0);
  ASSERT_TRUE(tables.WaitFor(1));
  adapter_.onMessageSendError("id", 2, 3);
  ASSERT_TRUE(tables.WaitFor(2));
  adapter_.onChannelUserLeaved("acc", 3, 5);
  ASSERT_TRUE(tables.WaitFor(3));
  adapter_.onChannelJoinFailed("room", 4, 6);
  ASSERT_TRUE(tables.WaitFor(4));
  // The waits end as soon as enough entries exist. Flushing lets anything still queued on thread 3
  // run, so a fifth entry from a wrong table would show in the comparison.
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_EQ((std::vector<std::string>{"left", "send_error", "user_left", "join_failed"}),
            tables.Items());
}

TEST_F(CallBackTest, LoginSuccessPassesItsUidAndInviteFailedItsCodeBeforeTheExtra) {
  Recorder<std::pair<uint32_t, int32_t>> logins;
  Recorder<std::string> failed;
  unregister_.push_back(AGLoginManager::GetInstance()->RegLoginResultCb(
      [&](uint32_t uid, int32_t code) { logins.Add({uid, code}); }));
  unregister_.push_back(AGInviteManager::GetInstance()->RegInviteFailedCb(
      [&](std::string ch, std::string acc, uint32_t uid, int32_t code, std::string extra) {
        failed.Add(ch + "|" + acc + "|" + std::to_string(uid) + "|" + std::to_string(code) + "|" +
                   extra);
      }));
  // The uid lies above the signed 32-bit range and must stay unsigned. The second argument, 77, is
  // not passed on: observers get 0 as the code.
  adapter_.onLoginSuccess(0xFFFFFFF0u, 77);
  adapter_.onInviteFailed("ch", 2, "acc", 3, 9, -1, "{\"a\":1}", 7);
  ASSERT_TRUE(logins.WaitFor(1));
  ASSERT_TRUE(failed.WaitFor(1));
  EXPECT_EQ(std::make_pair(0xFFFFFFF0u, 0), logins.Items()[0]);
  EXPECT_EQ(0xFFFFFFF0u, AGLoginManager::GetInstance()->GetUid());
  EXPECT_EQ("ch|acc|9|-1|{\"a\":1}", failed.Items()[0]);
}

TEST_F(CallBackTest, IgnoredEventsPostNothing) {
  Recorder<std::string> any;
  auto note = [&any](auto&&...) { any.Add("event"); };
  unregister_.push_back(channels()->RegChannelJoinedCb(note));
  unregister_.push_back(channels()->RegMessageChannelReceiveCb(note));
  unregister_.push_back(channels()->RegMessageInstantReceiveCb(note));
  char* accounts[] = {const_cast<char*>("a")};
  uint32_t uids[] = {1};
  // Calling through the interface reaches these events whether or not the adapter overrides them.
  agora_sdk_win::ICallBack& sdk_view = adapter_;
  sdk_view.onReconnecting(1);
  sdk_view.onReconnected(2);
  sdk_view.onChannelUserList(1, accounts, uids);
  sdk_view.onChannelQueryUserNumResult("room", 4, 0, 3);
  sdk_view.onChannelQueryUserIsIn("room", 4, "a", 1, 1);
  sdk_view.onMessageAppReceived("m", 1);
  sdk_view.onLog("log", 3);
  sdk_view.onInviteMsg("room", 4, "a", 1, 1, "t", 1, "d", 1, "e", 1);
  sdk_view.onError("n", 1, 3, "d", 1);
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_EQ(0u, any.size());
}

TEST_F(CallBackTest, AnEventWithoutTaskThread3IsDropped) {
  Recorder<std::string> joined;
  unregister_.push_back(
      channels()->RegChannelJoinedCb([&](std::string channel) { joined.Add(channel); }));
  BaseThreadManager::GetInstance().StopThreads();
  // The event is not kept for later: after the restart only "kept" arrives.
  adapter_.onChannelJoined("lost", 4);
  BaseThreadManager::GetInstance().StartThreads();
  adapter_.onChannelJoined("kept", 4);
  ASSERT_TRUE(joined.WaitFor(1));
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_EQ(std::vector<std::string>{"kept"}, joined.Items());
}

}  // namespace
