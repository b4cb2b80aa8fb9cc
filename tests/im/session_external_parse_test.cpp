/*
 * Checks how session records are sorted, cut into pages and filled from session data, messages and
 * member profiles. The sort rules come first because paging rests on them: BuildSessionList is
 * judged by the order in which its result set iterates. The fill tests then feed one source at a
 * time into a BaseSessionInfo and check both the fields that change and those that must stay as
 * they were. No state passes from one test to the next.
 */
#include "im/session_external_parse.h"

#include "im/bubble_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

BaseSessionInfo Session(const std::string& id, int64_t time, int unread = 0, bool top = false) {
  BaseSessionInfo s;
  s.sessionId = id;
  s.lastMsgTime = time;
  s.unreadCount = unread;
  s.onTop = top;
  return s;
}

// Walks the set in its own order, so the returned list exposes the effect of operator< and a
// misplaced record fails the comparison just as a missing one does.
std::vector<std::string> Ids(const SessionInfoSet& set) {
  std::vector<std::string> ids;
  for (const BaseSessionInfo& s : set) ids.push_back(s.sessionId);
  return ids;
}

struct OrderCase {
  const char* name;
  BaseSessionInfo first;
  BaseSessionInfo second;
};

// Where lower rules remain, they are made to point the other way. With both records pinned, time 7
// beats time 6 although the loser has 9 unread and the smaller id.
TEST(SessionOrderTest, FirstTellingRuleDecides) {
  const OrderCase cases[] = {
      {"pinned old before unpinned new", Session("b", 1, 0, true), Session("a", 900)},
      {"newer message first", Session("z", 200), Session("a", 100)},
      {"equal time: more unread first", Session("z", 100, 5), Session("a", 100, 2)},
      {"equal time and unread: smaller id", Session("a", 100, 2), Session("b", 100, 2)},
      {"both pinned: newer first", Session("z", 7, 0, true), Session("a", 6, 9, true)},
      {"byte-wise ids: upper case before lower", Session("Z", 1), Session("a", 1)},
  };
  for (const OrderCase& c : cases) {
    EXPECT_TRUE(c.first < c.second) << c.name;
    // The reverse must be false as well: a comparison that holds both ways is no strict ordering,
    // and a sorted set cannot work with it.
    EXPECT_FALSE(c.second < c.first) << c.name;
  }
}

TEST(SessionOrderTest, SameIdIsOneRecordWhateverElseDiffers) {
  const BaseSessionInfo a = Session("s1", 100, 0, true);
  const BaseSessionInfo b = Session("s1", 5, 9, false);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  // Pin, time and unread count all differ here, yet the shared id makes the records equivalent, so
  // inserting a changed record does not add a second row.
  SessionInfoSet set{a, b};
  EXPECT_EQ(set.size(), 1u);
}

struct PageCase {
  const char* name;
  std::vector<BaseSessionInfo> cached;
  std::vector<std::string> shown;
  int limit;
  std::vector<std::string> expected;
};

TEST(BuildSessionListTest, PagesOfTheCachedRecords) {
  std::vector<BaseSessionInfo> twelve;
  for (int i = 0; i < 12; ++i) {
    // Gives s10 to s21 with times 1000 to 1011, and only s10, the oldest, is pinned. The full
    // order is therefore s10, then s21 down to s11; a page of ten ends at s13 and leaves s12 and
    // s11.
    twelve.push_back(Session("s" + std::to_string(10 + i), 1000 + i, 0, i == 0));
  }
  const PageCase cases[] = {
      {"first page: ten newest, pinned first", twelve, {}, 10,
       {"s10", "s21", "s20", "s19", "s18", "s17", "s16", "s15", "s14", "s13"}},
      {"second page: the other two", twelve,
       {"s10", "s21", "s20", "s19", "s18", "s17", "s16", "s15", "s14", "s13"}, 10,
       {"s12", "s11"}},
      {"shown records are skipped without counting", twelve, {"s21", "s20"}, 3,
       {"s10", "s19", "s18"}},
      {"limit 0 gives nothing", twelve, {}, 0, {}},
      {"nothing cached", {}, {}, 10, {}},
  };
  for (const PageCase& c : cases) {
    SessionInfoMap all;
    for (const BaseSessionInfo& s : c.cached) all[s.sessionId] = s;
    SessionInfoMap shown;
    // Each shown id must also be among the case's cached records, since all[id] would otherwise
    // add an empty record to the input under test.
    for (const std::string& id : c.shown) shown[id] = all[id];
    EXPECT_EQ(Ids(SessionExternalParse::BuildSessionList(c.limit, all, shown)), c.expected)
        << c.name;
  }
}

struct PreviewCase {
  int32_t msgType;
  const char* content;
  std::wstring expected;
};

TEST(SessionFillTest, PreviewTextByLastMessageType) {
  // Type 0 shows the content itself, bracketed part included. Types 1, 2, 5 and 100 ignore the
  // content and show a fixed label, while 6 and 10 write no text.
  const PreviewCase cases[] = {
      {0, "你好[微笑]", L"你好[微笑]"},
      {1, "x", L"[图片消息]"},
      {2, "x", L"[语音消息]"},
      {5, "x", L"[系统消息]"},
      {100, "x", L"[呼叫消息]"},
      {6, "report.pdf", L""},  // a file message: the fresh record stays empty
      {10, "x", L""},
  };
  for (const PreviewCase& c : cases) {
    nim::SessionData data;
    data.id_ = "p1";
    data.msg_type_ = c.msgType;
    data.msg_content_ = c.content;
    BaseSessionInfo session;
    SessionExternalParse::FillSessionFromSessionData(session, data, {});
    EXPECT_EQ(session.lastMsgText, c.expected) << c.msgType;
  }
  // An unknown type keeps what a held record already shows.
  BaseSessionInfo held;
  // On a fresh record, "left alone" and "set to empty" look the same; text that is already there
  // tells them apart.
  held.lastMsgText = L"旧的";
  nim::SessionData file;
  file.msg_type_ = 6;
  SessionExternalParse::SetSessionLastMessageText(held, file);
  EXPECT_EQ(held.lastMsgText, L"旧的");

  // A peer's endless text is cut before any row lays it out.
  nim::SessionData flood;
  flood.msg_type_ = 0;
  flood.msg_content_ = std::string(10 << 20, 'x');
  BaseSessionInfo row;
  SessionExternalParse::SetSessionLastMessageText(row, flood);
  // The cut keeps kMaxTextUnits characters and then adds one ellipsis, so the stored text is one
  // unit longer than the limit.
  EXPECT_EQ(row.lastMsgText, std::wstring(RichTextBubbleInfo::kMaxTextUnits, L'x') + L"\x2026");
}

TEST(SessionFillTest, SessionDataTakesHeadImageAndTeamSizeFromTheCache) {
  SessionInfoMap cache;
  BaseSessionInfo known = Session("t1", 1);
  known.iconUrl = "https://img/t1.png";
  known.memberCount = 12;
  known.name = L"围棋一班";
  cache["t1"] = known;
  BaseSessionInfo p2p = Session("p1", 1);
  p2p.iconUrl = "https://img/p1.png";
  p2p.memberCount = 3;
  cache["p1"] = p2p;

  nim::SessionData team;
  team.id_ = "t1";
  team.type_ = nim::NIMSessionType(1);
  // This value does not fit in 32 bits, so the equality check below also catches any narrowing on
  // the way to lastMsgTime.
  team.msg_timetag_ = 1700000000123;
  team.placed_on_top_ = true;
  team.unread_count_ = 4;
  team.msg_type_ = 1;
  BaseSessionInfo t;
  SessionExternalParse::FillSessionFromSessionData(t, team, cache);
  EXPECT_EQ(t.type, kSessionTypeTeam);
  // The cache holds a real name for t1, but this fill writes the "--" placeholder and takes only
  // the head image and member count from there.
  EXPECT_EQ(t.name, L"--");
  EXPECT_EQ(t.iconUrl, "https://img/t1.png");
  EXPECT_EQ(t.memberCount, 12);
  EXPECT_EQ(t.lastMsgTime, 1700000000123);
  EXPECT_TRUE(t.onTop);
  EXPECT_EQ(t.unreadCount, 4);

  nim::SessionData peer;
  peer.id_ = "p1";
  BaseSessionInfo p;
  SessionExternalParse::FillSessionFromSessionData(p, peer, cache);
  EXPECT_EQ(p.type, kSessionTypeP2P);
  EXPECT_EQ(p.iconUrl, "https://img/p1.png");
  EXPECT_EQ(p.memberCount, 0) << "a one-to-one session takes no member count";

  nim::SessionData unknown;
  unknown.id_ = "new";
  BaseSessionInfo u;
  // A leftover address must be cleared when the cache does not know the session, or a reused
  // record would show another session's picture.
  u.iconUrl = "stale";
  SessionExternalParse::FillSessionFromSessionData(u, unknown, cache);
  EXPECT_EQ(u.iconUrl, "");
  EXPECT_EQ(u.name, L"--");
}

TEST(SessionFillTest, MessageSetsOnlyIdentityNameAndTime) {
  BaseSessionInfo s;
  // These three fields are set beforehand so that the checks at the end can prove the message fill
  // does not touch them.
  s.unreadCount = 3;
  s.lastMsgText = L"旧";
  s.iconUrl = "icon";
  nim::IMMessage m;
  m.local_talk_id_ = "t9";
  m.session_type_ = 1;
  m.readonly_sender_nickname_ = "小明";
  m.timetag_ = 42000;
  SessionExternalParse::FillSessionFromMessage(s, m);
  EXPECT_EQ(s.sessionId, "t9");
  EXPECT_EQ(s.type, kSessionTypeTeam);
  EXPECT_EQ(s.name, L"小明");
  EXPECT_EQ(s.lastMsgTime, 42000);
  EXPECT_EQ(s.unreadCount, 3);
  EXPECT_EQ(s.lastMsgText, L"旧");
  EXPECT_EQ(s.iconUrl, "icon");
}

TEST(SessionFillTest, MemberRecordPrefersTheRemarkName) {
  SessionInfoMap into;
  MemberInfo m;
  m.accId = "stu1";
  m.id = 77;
  m.nickName = L"昵称";
  m.portraitUrl = "https://img/stu1.png";
  SessionExternalParse::FillSessionFromMember(m, into);
  EXPECT_EQ(into["stu1"].name, L"昵称");
  // The nickname stays set, so the second fill shows that the remark name wins when both exist and
  // that the existing entry under the same accId is updated.
  m.remarkName = L"备注";
  SessionExternalParse::FillSessionFromMember(m, into);
  EXPECT_EQ(into["stu1"].name, L"备注");
  EXPECT_EQ(into["stu1"].peerUserId, 77);
  EXPECT_EQ(into["stu1"].iconUrl, "https://img/stu1.png");
}

}  // namespace
