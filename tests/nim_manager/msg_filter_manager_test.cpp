// The incoming-message filter: which messages from system accounts are held back, and
// how the recent-session list loses their sessions.
#include "nim/manager/msg_filter_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fills only the three fields these tests vary; the other members of the message keep their
// defaults.
nim::IMMessage Message(const std::string& from, const std::string& attach, int feature) {
  nim::IMMessage msg;
  msg.sender_accid_ = from;
  msg.attach_ = attach;
  msg.feature_ = feature;
  return msg;
}

// The type is a plain int so that a case can write 1 for a team session; the cast turns it into
// the SDK's enum.
nim::SessionData Session(const std::string& id, int unread, int type = 0) {
  nim::SessionData s;
  s.id_ = id;
  s.unread_count_ = unread;
  s.type_ = nim::NIMSessionType(type);
  return s;
}

TEST(MsgFilterManagerTest, HoldsBackSystemMessagesByAttachmentAndFeature) {
  MsgFilterManager filter;
  filter.AddSystemAccount("sys_admin");
  filter.AddSystemAccount("teacher1");
  std::vector<std::string> observed;
  // The observer keeps one entry for each message it is shown, so the size of the vector tells
  // whether a message reached it.
  filter.RegSystemMsgCb([&](nim::IMMessage msg) { observed.push_back(msg.attach_); });

  // Held and observed are separate columns because they can differ: a kind 3 message with feature
  // 3 reaches the observer and still passes. In the other rows the two agree.
  struct Case {
    const char* name;
    const char* from;
    const char* attach;
    int feature;
    bool held;
    bool observed;
  } cases[] = {
      {"other account passes whatever it carries", "student9", "", 0, false, false},
      {"other account, unknown kind", "student9", "{\"id\":3}", 0, false, false},
      {"shown kind 1", "sys_admin", "{\"id\":1}", 0, false, false},
      {"shown kind 2", "sys_admin", "{\"id\":2}", 0, false, false},
      {"shown kind 4", "teacher1", "{\"id\":4}", 0, false, false},
      {"shown kind 5, id as text", "sys_admin", "{\"id\":\"5\"}", 0, false, false},
      {"kind 3 held", "sys_admin", "{\"id\":3}", 0, true, true},
      {"kind 3 with feature 3 passes after the observers", "sys_admin", "{\"id\":3}", 3, false,
       true},
      {"empty attachment", "sys_admin", "", 0, true, true},
      {"empty object", "sys_admin", "{}", 0, true, true},
      {"not JSON", "sys_admin", "{id:", 0, true, true},
      {"not JSON, feature 3", "sys_admin", "{id:", 3, false, true},
      {"array naming a kind is no object", "sys_admin", "[{\"id\":2}]", 0, true, true},
      {"bare number", "sys_admin", "2", 0, true, true},
      {"id missing", "sys_admin", "{\"type\":2}", 0, true, true},
      {"letter case counts", "SYS_ADMIN", "", 0, false, false},
      {"no trimming", "sys_admin ", "", 0, false, false},
  };
  // Nesting far beyond what the parser takes: not JSON, held back, no crash.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // This runs before the loop, so whatever it leaves in the observer's vector is dropped by the
  // first clear below.
  EXPECT_TRUE(filter.IsFilteredMsg(Message("sys_admin", deep, 0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the count would run on from the previous case, and the check for 0 or 1 would
    // not be about this message alone.
    observed.clear();
    EXPECT_EQ(filter.IsFilteredMsg(Message(c.from, c.attach, c.feature)), c.held);
    EXPECT_EQ(observed.size(), c.observed ? 1u : 0u);
  }
}

TEST(MsgFilterManagerTest, AccountListKeepsDuplicatesAndRemovesThemAll) {
  MsgFilterManager filter;
  EXPECT_FALSE(filter.IsFilteredMsg(Message("", "", 0)));  // empty list: everything passes
  // The same account goes in twice so that the single removal below has two entries to erase.
  filter.AddSystemAccount("sys_admin");
  filter.AddSystemAccount("sys_admin");
  filter.AddSystemAccount("other");
  EXPECT_TRUE(filter.IsSystemAccount("sys_admin"));
  EXPECT_FALSE(filter.IsSystemAccount("Sys_admin"));
  // One call must erase both entries; if it stopped at the first, the account would still be found
  // on the next line.
  filter.RemoveSystemAccount("sys_admin");
  EXPECT_FALSE(filter.IsSystemAccount("sys_admin"));
  EXPECT_TRUE(filter.IsSystemAccount("other"));
  // An empty attachment would be held back for a system account, so passing here shows that the
  // filter's decision follows the removal too.
  EXPECT_FALSE(filter.IsFilteredMsg(Message("sys_admin", "", 0)));
}

TEST(MsgFilterManagerTest, SessionListLosesSystemSessionsAndTheirUnreadCounts) {
  MsgFilterManager filter;
  filter.AddSystemAccount("sys_admin");
  filter.AddSystemAccount("teacher1");

  nim::SessionDataList list;
  list.count_ = 3;
  // The totals are set by hand to match the sessions: 2 + 5 + 0 = 7 unread in 3 sessions.
  list.unread_count_ = 7;
  list.sessions_ = {Session("student1", 2), Session("sys_admin", 5), Session("team9", 0, 1)};
  int total = 7;
  // The total is passed by reference and corrected in place, while the filtered list comes back as
  // a new object. Dropping sys_admin takes its 5 from both unread totals, 7 - 5 = 2, and 1 from
  // the count, 3 - 1 = 2.
  const nim::SessionDataList out = filter.FilterSessionList(total, list);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(out.count_, 2);
  EXPECT_EQ(out.unread_count_, 2);
  ASSERT_EQ(out.sessions_.size(), 2u);
  // The sessions that stay keep their order.
  EXPECT_EQ(out.sessions_.front().id_, "student1");
  EXPECT_EQ(out.sessions_.back().id_, "team9");
  EXPECT_EQ(list.sessions_.size(), 3u);  // the caller's list is untouched

  // Both system accounts, one of them a team session with no unread messages.
  list.sessions_ = {Session("teacher1", 0, 1), Session("student1", 2), Session("sys_admin", 5)};
  // Only the running total needs resetting: the first call left the list's own count at 3 and its
  // unread count at 7.
  total = 7;
  const nim::SessionDataList both = filter.FilterSessionList(total, list);
  EXPECT_EQ(total, 2);
  // Two of three sessions go, one with 0 unread and one with 5, so the count is 3 - 2 = 1 and the
  // unread total 7 - 0 - 5 = 2.
  EXPECT_EQ(both.count_, 1);
  EXPECT_EQ(both.unread_count_, 2);
  ASSERT_EQ(both.sessions_.size(), 1u);

  nim::SessionDataList empty;
  total = 4;
  const nim::SessionDataList none = filter.FilterSessionList(total, empty);
  // With no sessions there is nothing to subtract, so the caller's 4 stays and is not replaced by
  // the empty list's own total.
  EXPECT_EQ(total, 4);
  EXPECT_TRUE(none.sessions_.empty());
}

// Counts travel as unsigned 32-bit numbers in signed fields; a hostile list may set any
// of them at or above 2^31. The totals are computed wide and clamped to 0..INT32_MAX.
TEST(MsgFilterManagerTest, HugeUnreadCountsAreReadUnsignedAndTheTotalsClamped) {
  // Keeps the bit pattern while changing the sign: 0x80000000 is stored as the lowest int32_t and
  // must be read back as 2147483648.
  const auto u32 = [](uint32_t v) { return static_cast<int32_t>(v); };
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t total;
    int32_t system_unread_a;
    int32_t system_unread_b;
    // Worked rows: 7 - 2147483648 is negative and gives 0; 4294967294 less twice 2147483647 is
    // exactly 0; 4294967295 - 5 is cut to 2147483647; 2147483650 - 3 lands exactly on 2147483647.
    int32_t expected_total;
  } cases[] = {
      {"system count 2^31 over a small total", 7, u32(0x80000000u), 0, 0},
      {"system count 2^32-1", 7, u32(0xFFFFFFFFu), 0, 0},
      {"two large system counts", u32(0xFFFFFFFEu), kMax, kMax, 0},
      {"total above 2^31 less a small count", u32(0xFFFFFFFFu), 5, 0, kMax},
      {"total 2^31+2 less 3", u32(0x80000002u), 3, 0, kMax},
      {"ordinary counts", 9, 3, 4, 2},
  };
  MsgFilterManager filter;
  filter.AddSystemAccount("sys_a");
  filter.AddSystemAccount("sys_b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nim::SessionDataList list;
    list.count_ = 3;
    list.unread_count_ = c.total;
    list.sessions_ = {Session("sys_a", c.system_unread_a), Session("student1", 0),
                      Session("sys_b", c.system_unread_b)};
    // Starts equal to the list's own unread count, so one expected value serves for both results.
    int total = c.total;
    const nim::SessionDataList out = filter.FilterSessionList(total, list);
    EXPECT_EQ(total, c.expected_total);
    EXPECT_EQ(out.unread_count_, c.expected_total);
    EXPECT_EQ(out.count_, 1);
  }
}

TEST(MsgFilterManagerTest, SystemObserverUnregisteredOrOutlivedDoesNothing) {
  int calls = 0;
  // Declared outside the block so that the closure outlives the filter it came from.
  MsgFilterManager::UnregisterCallback unregister;
  {
    MsgFilterManager filter;
    filter.AddSystemAccount("sys_admin");
    unregister = filter.RegSystemMsgCb([&](nim::IMMessage) { ++calls; });
    EXPECT_TRUE(filter.IsFilteredMsg(Message("sys_admin", "", 0)));
    unregister();
    // Running the same closure a second time must be harmless.
    unregister();
    EXPECT_TRUE(filter.IsFilteredMsg(Message("sys_admin", "", 0)));  // the decision stays
    // Registered afresh so that a live registration, not one already removed, is left when the
    // filter is destroyed.
    unregister = filter.RegSystemMsgCb([&](nim::IMMessage) { ++calls; });
  }
  unregister();  // the filter is gone: nothing to touch
  // Only the first message found an observer: the second came after unregistering, and no message
  // followed the last registration.
  EXPECT_EQ(calls, 1);
}

}  // namespace
