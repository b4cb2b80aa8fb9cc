/*
 * Tests the message model, which keeps the sessions, message records and unread counts, and
 * reports changes through the event hub. Each test feeds it what the IM library would deliver,
 * then checks both the stored state and the exact order of the events. Much depends on whether the
 * chat page has been marked open: before that, messages for unknown sessions create nothing and
 * new records are held back. Model and hub are shared by the whole process, so the fixture resets
 * both and registers its recorders again for each test.
 */
#include "im/message_moduler.h"

#include "im/emoji_catalogue.h"
#include "im/im_global_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every hub event as one line, in order.
class MessageModulerTest : public ::testing::Test {
 protected:
  // The model is reset and the hub cleared before the recorders are added, so a test starts with
  // an empty log and one recorder for each event.
  void SetUp() override {
    ImGlobalConfig::GetInstance()->Init("teacher1s", "Kalmorvend_tea");
    EmojiCatalogue::GetInstance()->ResetForTest();
    model()->ResetForTest();
    ImEventHub::GetInstance()->ClearForTest();
    SessionObserver s;
    // The page is a set, so the ids are logged in the order BaseSessionInfo sorts by, not in the
    // order the library listed them.
    s.onSessionList = [this](std::set<BaseSessionInfo> page, int flag) {
      std::string line = "list" + std::to_string(flag) + ":";
      for (const BaseSessionInfo& r : page) line += " " + r.sessionId;
      log.push_back(line);
      pages.push_back(page);
    };
    s.onSelectSession = [this](BaseSessionInfo r) { log.push_back("select " + r.sessionId); };
    s.onShowMessage = [this](std::string id, int type, bool) {
      log.push_back("show " + id + " " + std::to_string(type));
    };
    s.onCheckExist = [this](std::string id) { log.push_back("exist " + id); };
    s.onSessionUnread = [this](std::string id, int n) {
      log.push_back("unread " + id + "=" + std::to_string(n));
    };
    s.onSessionChange = [this](std::string id, bool top) {
      log.push_back("change " + id + (top ? " top" : ""));
    };
    s.onRemoveSession = [this](std::string id) { log.push_back("remove " + id); };
    s.onTeamInfoUpdate = [this](std::map<std::string, BaseSessionInfo> m) {
      // One line per team, in the order of their ids, since the update arrives as a map.
      for (const auto& e : m) log.push_back("team " + e.first);
    };
    ImEventHub::GetInstance()->AddSessionObserver(s);
    ImEventHub::GetInstance()->AddUnreadObserver(
        [this](int n) { log.push_back("total=" + std::to_string(n)); });
    ChatFormObserver c;
    c.onAddMessages = [this](BubbleList list) {
      std::string line = "add:";
      for (const BubblePtr& b : list) line += " " + b->msgId;
      log.push_back(line);
    };
    ImEventHub::GetInstance()->AddChatFormObserver(c);
  }
  void TearDown() override {
    model()->ResetForTest();
    ImEventHub::GetInstance()->ClearForTest();
    ImGlobalConfig::GetInstance()->Init("", "");
  }

  static MessageModuler* model() { return MessageModuler::GetInstance(); }
  // A session as the library lists it. The type defaults to a one-to-one chat and 1 makes it a
  // team; the command is left for the tests of session changes to set.
  static nim::SessionData Data(const std::string& id, int64_t time, int unread = 0,
                               int type = 0) {
    nim::SessionData d;
    d.id_ = id;
    d.msg_timetag_ = time;
    d.unread_count_ = unread;
    d.type_ = nim::NIMSessionType(type);
    d.msg_type_ = 0;
    d.msg_content_ = "hi " + id;
    return d;
  }
  // Ids start at s10 and each session is one tick newer than the one before: List(12) gives s10 at
  // 1000 up to s21 at 1011.
  static nim::SessionDataList List(int n, int64_t base = 1000) {
    nim::SessionDataList list;
    for (int i = 0; i < n; ++i) list.sessions_.push_back(Data("s" + std::to_string(10 + i), base + i));
    return list;
  }
  static nim::IMMessage Msg(const std::string& talk, const std::string& id, int64_t time,
                            int sessionType = 0) {
    nim::IMMessage m;
    m.type_ = 0;
    m.local_talk_id_ = talk;
    m.client_msg_id_ = id;
    m.timetag_ = time;
    m.session_type_ = sessionType;
    m.content_ = "text " + id;
    m.sender_accid_ = "stu";
    return m;
  }
  // Goes through the program's own conversion, so a record carries the id and time of the message
  // it was made from.
  static BubblePtr Bubble(const std::string& talk, const std::string& id, int64_t time) {
    return BubblePtr(ChatBubbleExternalParse::ConvertMsgToBubbleInfo(Msg(talk, id, time), 0));
  }
  // Returns the events since the last call and empties the log, so each check covers one step.
  // Calling it without using the result discards the events of the preparation.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  std::vector<std::string> log;
  std::vector<std::set<BaseSessionInfo>> pages;
};

TEST_F(MessageModulerTest, SessionListPagesOfTenAndGating) {
  model()->OnChatList(7, List(12));
  // Newest first, ten to a page, so s11 and s10 are left over. The total is the number the library
  // passed; the sessions themselves have no unread messages.
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "list0: s21 s20 s19 s18 s17 s16 s15 s14 s13 s12", "total=7"}));
  EXPECT_FALSE(model()->IsShown("s21")) << "before the chat page opens nothing is shown";
  model()->OnChatList(7, List(12));
  EXPECT_EQ(Take()[0], "list0: s21 s20 s19 s18 s17 s16 s15 s14 s13 s12") << "the same page again";

  // From here on a page that is sent also counts as shown, which is what moves the next load on to
  // the remaining sessions.
  model()->MarkChatPageOpened();
  model()->OnChatList(7, List(12));
  Take();
  EXPECT_TRUE(model()->IsShown("s21"));
  model()->LoadMoreSessions();
  // Flag 1 marks a further page and 0 the first one, so a window can tell adding from replacing.
  EXPECT_EQ(Take(), std::vector<std::string>{"list1: s11 s10"});
  model()->LoadMoreSessions();
  EXPECT_EQ(Take(), std::vector<std::string>{"list1:"}) << "an empty page is still notified";
}

TEST_F(MessageModulerTest, LoadMoreShowsItsPageEvenBeforeThePageOpens) {
  model()->OnChatList(0, List(12));
  Take();
  model()->LoadMoreSessions();
  // The list sent before the page opened didn't count as shown, so loading more starts again with
  // the newest ten. This page does count, and the next call goes on from it.
  EXPECT_EQ(Take(), std::vector<std::string>{"list1: s21 s20 s19 s18 s17 s16 s15 s14 s13 s12"});
  model()->LoadMoreSessions();
  EXPECT_EQ(Take(), std::vector<std::string>{"list1: s11 s10"});
}

TEST_F(MessageModulerTest, ReplacingAKnownRecordKeepsWhatTheModelLearnt) {
  nim::SessionDataList list;
  // The library's record carries no team name, member count or class detail; those arrive
  // separately through the calls below.
  list.sessions_.push_back(Data("t1", 5, 0, 1));
  model()->OnChatList(0, list);
  nim::TeamInfo info("t1");
  info.SetValid(true);
  info.SetName("围棋一班");
  info.SetMemberCount(12);
  model()->OnTeamInfo("t1", info);
  model()->SetClassDetail("t1", L"3月1日-3月30日", 88);
  BaseSessionInfo held = model()->GetSessionInfo("t1");
  EXPECT_EQ(held.name, L"围棋一班");

  // The same record again, still without a name: the model has to carry over what it learnt when
  // it replaces its own copy.
  model()->OnChatList(0, list);  // a second list
  BaseSessionInfo after = model()->GetSessionInfo("t1");
  EXPECT_EQ(after.name, L"围棋一班") << "no \"--(12)\" title";
  EXPECT_EQ(after.memberCount, 12);
  EXPECT_TRUE(after.classDetail.hasDetail);
  EXPECT_EQ(after.classDetail.courseId, 88);

  // Selecting a known team must not start a fresh record either, or the title and class dates
  // would be lost.
  model()->SelectTeamSession("t1");
  after = model()->GetSessionInfo("t1");
  EXPECT_EQ(after.name, L"围棋一班");
  EXPECT_EQ(after.classDetail.dateRangeText, L"3月1日-3月30日");

  // A change brings new values for time, unread count and top position. Those are taken over,
  // while the name still comes from the model.
  nim::SessionData update = Data("t1", 99, 3, 1);
  update.command_ = 9;
  update.placed_on_top_ = true;
  model()->OnSessionChange(update, 3);
  after = model()->GetSessionInfo("t1");
  EXPECT_EQ(after.name, L"围棋一班");
  EXPECT_EQ(after.unreadCount, 3);
  EXPECT_TRUE(after.onTop);
  EXPECT_EQ(after.lastMsgTime, 99);
}

// One row: which session is open, whether the chat window is active, the mode passed in, and the
// count, total and notification expected.
struct UnreadCase {
  const char* name;
  std::string current;
  bool active;
  int mode;
  int expectedCount;
  int expectedTotal;
  bool notified;
};

TEST_F(MessageModulerTest, UnreadCountsTable) {
  // Each row starts with 4 unread in s1 and a total of 10. Mode 0 clears the session and leaves
  // the total to the library. A positive mode adds one to both, giving 5 and 11, and mode 3 adds
  // no more than mode 1. Nothing changes for a negative mode, or when s1 is open in an active
  // window, as the message is then being read.
  const UnreadCase cases[] = {
      {"read clears, total kept", "", false, 0, 0, 10, true},
      {"message on screen", "s1", true, 1, 4, 10, false},
      {"current but inactive", "s1", false, 1, 5, 11, true},
      {"active but other session", "s2", true, 1, 5, 11, true},
      {"negative mode", "", false, -1, 4, 10, false},
      {"mode 3 adds one", "", false, 3, 5, 11, true},
  };
  for (const UnreadCase& c : cases) {
    // The counts must not carry over from the row before; the recorders sit in the hub and stay
    // registered.
    model()->ResetForTest();
    nim::SessionDataList list;
    list.sessions_.push_back(Data("s1", 5, 4));
    model()->OnChatList(10, list);
    model()->SetCurrentSessionId(c.current);
    model()->SetChatWindowActive(c.active);
    // Drops the list and total events of the preparation.
    Take();
    model()->UpdateUnread("s1", c.mode);
    EXPECT_EQ(model()->GetSessionInfo("s1").unreadCount, c.expectedCount) << c.name;
    EXPECT_EQ(model()->GetTotalUnread(), c.expectedTotal) << c.name;
    const std::vector<std::string> events = Take();
    if (c.notified) {
      // The session's own count is sent ahead of the total.
      EXPECT_EQ(events, (std::vector<std::string>{
                            "unread s1=" + std::to_string(c.expectedCount),
                            "total=" + std::to_string(c.expectedTotal)}))
          << c.name;
    } else {
      EXPECT_TRUE(events.empty()) << c.name;
    }
  }
  // An unknown session is neither created nor counted.
  model()->UpdateUnread("unknown", 1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(MessageModulerTest, ReceivedMessageBeforeAndAfterThePageOpens) {
  model()->OnReceiveMessage("p9", Msg("p9", "m1", 10));
  EXPECT_TRUE(Take().empty()) << "unknown session before the page: nothing";
  // Asking for an unknown session returns a record with an empty id, which is how the tests tell
  // that it doesn't exist.
  EXPECT_EQ(model()->GetSessionInfo("p9").sessionId, "");

  model()->RegisterBubble(Bubble("p9", "m1", 10));
  // The record is held until the page opens; the last part of this test shows it coming out.
  model()->AddMessages("p9", {Bubble("p9", "m1", 10)});
  EXPECT_TRUE(Take().empty()) << "records wait for the page";

  model()->MarkChatPageOpened();
  // The session is unknown, so it is created and announced first, and a window asked to show the
  // message can already find it.
  model()->OnReceiveMessage("t7", Msg("t7", "m2", 20, 1));
  EXPECT_EQ(Take(), (std::vector<std::string>{"select t7", "show t7 1"}));
  model()->OnReceiveMessage("t7", Msg("t7", "m3", 30, 1));
  // The second message finds the session in place, so there is no further selection.
  EXPECT_EQ(Take(), std::vector<std::string>{"show t7 1"});
  model()->AddMessages("t7", {Bubble("t7", "m2", 20)});
  // The held record belongs to p9 but goes out with a call for t7: there is one waiting list for
  // all sessions, and the next call after the page opens empties it.
  EXPECT_EQ(Take(), std::vector<std::string>{"add: m2 m1"}) << "new records, then the held ones";
  model()->AddMessages("t7", {});
  // The waiting list was handed out once and is now empty, yet an empty call still notifies.
  EXPECT_EQ(Take(), std::vector<std::string>{"add:"});
}

TEST_F(MessageModulerTest, CheckExistCreatesOnlyOnceThePageIsOpen) {
  model()->CheckSessionExist("p1", kSessionTypeP2P);
  EXPECT_TRUE(Take().empty());
  model()->MarkChatPageOpened();
  model()->CheckSessionExist("p1", kSessionTypeP2P);
  // The session is created before the answer is sent, so an observer of the second event can rely
  // on it.
  EXPECT_EQ(Take(), (std::vector<std::string>{"select p1", "exist p1"}));
  model()->CheckSessionExist("p1", kSessionTypeP2P);
  EXPECT_EQ(Take(), std::vector<std::string>{"exist p1"});
  // An empty id is ignored even while the page is open; otherwise a session without an id would be
  // stored.
  model()->SelectP2PSession("");
  EXPECT_TRUE(Take().empty());
}

// A window that opens a session from inside a notification (as the chat page does when
// asked to show a message) reaches the model again while it is notifying.
TEST_F(MessageModulerTest, NestedCallsFromObservers) {
  model()->MarkChatPageOpened();
  SessionObserver nested;
  // This observer is registered after the recorder, so the show line is logged before the nested
  // call adds its own.
  nested.onShowMessage = [](std::string id, int type, bool) {
    MessageModuler::GetInstance()->CheckSessionExist(id, SessionType(type));
  };
  ImEventHub::GetInstance()->AddSessionObserver(nested);
  model()->OnReceiveMessage("p3", Msg("p3", "m1", 1));
  // The nested check finds the session already stored, so select appears once. The model must not
  // hold a non-recursive lock while it notifies, or this call would hang.
  EXPECT_EQ(Take(), (std::vector<std::string>{"select p3", "show p3 0", "exist p3"}));
}

// One row: the history handed in, then the number of records kept and the earliest time expected.
struct DedupeCase {
  const char* name;
  std::vector<std::pair<std::string, int64_t>> history;  // (msgId, time)
  size_t expectedCount;
  int64_t expectedEarliest;
};

TEST_F(MessageModulerTest, HistoryDedupeAndEarliestTimeTable) {
  // Two messages with id a count as one record, and its earlier time, 25, becomes the earliest. A
  // later time doesn't move the earliest: 10 then 50 leaves 10. With no usable message both values
  // are 0.
  const DedupeCase cases[] = {
      {"distinct", {{"a", 30}, {"b", 20}, {"c", 10}}, 3, 10},
      {"same id replaces", {{"a", 30}, {"a", 25}}, 1, 25},
      {"later never replaces earlier", {{"a", 10}, {"b", 50}}, 2, 10},
      {"negative times compare signed", {{"a", 5}, {"b", -5}}, 2, -5},
      {"nothing", {}, 0, 0},
  };
  for (const DedupeCase& c : cases) {
    model()->ResetForTest();
    model()->MarkChatPageOpened();
    nim::QueryMsglogResult result;
    for (const auto& h : c.history) result.msglogs_.push_back(Msg("p1", h.first, h.second));
    // Its time of 1 is below the 10 expected in the first row, so a skipped message must leave the
    // earliest time alone as well as the count.
    nim::IMMessage video = Msg("p1", "v", 1);
    video.type_ = 3;  // no bubble: skipped
    result.msglogs_.push_back(video);
    model()->OnChatHistory("p1", kSessionTypeP2P, result);
    EXPECT_EQ(model()->GetBubbleCount("p1"), c.expectedCount) << c.name;
    EXPECT_EQ(model()->GetEarliestMsgTime("p1"), c.expectedEarliest) << c.name;
  }
}

TEST_F(MessageModulerTest, ReplacedRecordStaysValidForItsHolder) {
  const BubblePtr first = Bubble("p1", "a", 10);
  model()->RegisterBubble(first);
  const BubblePtr second = Bubble("p1", "a", 11);
  model()->RegisterBubble(second);
  // The later record takes the place of the first under the same id, and the lookup returns that
  // very object rather than a copy.
  EXPECT_EQ(model()->FindBubble("a", "p1"), second);
  EXPECT_EQ(first->msgId, "a") << "a window still holding the first one reads it safely";
  // The acknowledgement writes the server's time into the stored record, so a window holding the
  // same pointer sees it too.
  model()->OnSendMsgSuccess("a", "p1", 500);
  EXPECT_EQ(second->msgTime, 500);
  EXPECT_EQ(model()->GetEarliestMsgTime("p1"), 10) << "an acknowledgement leaves the earliest";
  // The id exists but under another session, so the lookup has to match both.
  EXPECT_EQ(model()->FindBubble("a", "nobody"), nullptr);
  model()->OnSendMsgSuccess("zz", "p1", 1);  // unknown: nothing
}

// A flood: the model keeps a bounded number of records per session, the latest handed,
// and a bounded number waiting for the chat page; the history anchor can be moved to
// where a window's oldest message is, or back to the newest.
TEST_F(MessageModulerTest, RecordsPerSessionAndWaitingRecordsAreBounded) {
  // Far more than either bound, so the oldest entries must have been dropped by the end.
  const size_t flood = 5000;
  for (size_t i = 0; i < flood; ++i)
    model()->RegisterBubble(Bubble("p1", "m" + std::to_string(i), int64_t(1000 + i)));
  EXPECT_EQ(model()->GetBubbleCount("p1"), MessageModuler::kMaxRecordsPerSession);
  // The first message handed in is gone and the last is still there: the limit discards from the
  // old end.
  EXPECT_EQ(model()->FindBubble("m0", "p1"), nullptr);
  EXPECT_NE(model()->FindBubble("m" + std::to_string(flood - 1), "p1"), nullptr);
  // Records handed again are not counted twice.
  model()->RegisterBubble(Bubble("p1", "m" + std::to_string(flood - 1), 1));
  EXPECT_EQ(model()->GetBubbleCount("p1"), MessageModuler::kMaxRecordsPerSession);

  // Records with times 1000 and 1 have been handed in by now, so getting 4000 back shows that the
  // anchor is set outright and not taken as a minimum.
  model()->SetHistoryAnchor("p1", 4000);
  EXPECT_EQ(model()->GetEarliestMsgTime("p1"), 4000);
  model()->SetHistoryAnchor("p1", 0);
  EXPECT_EQ(model()->GetEarliestMsgTime("p1"), 0) << "from the newest";

  // Before the page opens, the newest records wait; no more than the bound.
  size_t delivered = 0;
  // The first id delivered shows which records were dropped and that the remaining ones kept their
  // order.
  std::string first;
  ChatFormObserver observer;
  observer.onAddMessages = [&](BubbleList list) {
    delivered += list.size();
    if (!list.empty()) first = list.front()->msgId;
  };
  ImEventHub::GetInstance()->AddChatFormObserver(observer);
  for (size_t i = 0; i < flood; ++i) model()->AddMessages("p2", {Bubble("p2", "w" + std::to_string(i), 1)});
  EXPECT_EQ(delivered, 0u);
  model()->MarkChatPageOpened();
  // An empty call is enough to release the waiting records, in one list.
  model()->AddMessages("p2", {});
  EXPECT_EQ(delivered, MessageModuler::kMaxPendingRecords);
  // With w0 to w4999 handed in, the records kept are the last ones, so the first id is 5000 minus
  // the bound.
  EXPECT_EQ(first, "w" + std::to_string(flood - MessageModuler::kMaxPendingRecords));
}

TEST_F(MessageModulerTest, SessionChangesByCommand) {
  model()->OnChatList(0, List(2));
  model()->MarkChatPageOpened();
  // Marks both sessions as shown, so that the check after the removal has something to disprove.
  model()->LoadMoreSessions();
  Take();
  nim::SessionData removed = Data("s10", 0);
  // Command 1 removes the session: its record and its shown mark go, and the total is sent after
  // the removal.
  removed.command_ = 1;
  model()->OnSessionChange(removed, 4);
  EXPECT_EQ(Take(), (std::vector<std::string>{"remove s10", "total=4"}));
  EXPECT_FALSE(model()->IsShown("s10"));
  EXPECT_EQ(model()->GetSessionInfo("s10").sessionId, "");

  nim::SessionData other = Data("s11", 0);
  other.command_ = 5;
  model()->OnSessionChange(other, 6);
  // For command 5 nothing is done with the session itself, but the total passed along is still
  // sent.
  EXPECT_EQ(Take(), std::vector<std::string>{"total=6"});

  nim::SessionData fresh = Data("n1", 700, 2);
  fresh.command_ = 9;
  model()->OnSessionChange(fresh, 8);
  // Command 9 on an unknown session creates it. Its unread count comes first, then the change,
  // then the total, and there is no top mark because the session isn't pinned.
  EXPECT_EQ(Take(), (std::vector<std::string>{"unread n1=2", "change n1", "total=8"}));
  // The time of the session's last message becomes the starting point for loading its history.
  EXPECT_EQ(model()->GetEarliestMsgTime("n1"), 700);
}

TEST_F(MessageModulerTest, TeamInfoAndMembers) {
  std::vector<std::string> gone;
  // A team that no longer exists is reported to this handler instead of the hub, and the handler
  // decides what to remove.
  model()->SetTeamGoneHandler([&gone](std::string id) { gone.push_back(id); });
  nim::TeamInfo invalid("t2");
  invalid.SetValid(false);
  model()->OnTeamInfo("t2", invalid);
  EXPECT_EQ(gone, std::vector<std::string>{"t2"});
  EXPECT_EQ(model()->GetSessionInfo("t2").sessionId, "") << "the model itself changes nothing";
  EXPECT_TRUE(Take().empty());

  nim::TeamInfo valid("t3");
  valid.SetValid(true);
  valid.SetName("象棋班");
  valid.SetMemberCount(5);
  // The team was unknown until now, so its information alone creates a record of the team type and
  // sends an update.
  model()->OnTeamInfo("t3", valid);
  EXPECT_EQ(Take(), std::vector<std::string>{"team t3"});
  EXPECT_EQ(model()->GetSessionInfo("t3").type, kSessionTypeTeam);
  EXPECT_EQ(model()->GetSessionInfo("t3").memberCount, 5);

  std::list<nim::TeamMemberProperty> members(2);
  model()->OnTeamMembers("t3", 2, members);
  // Both members are default-made and alike, and still count as two: ids are stored one for each
  // member and not merged.
  EXPECT_EQ(model()->GetTeamMemberIds("t3").size(), 2u);
}

}  // namespace
