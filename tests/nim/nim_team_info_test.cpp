// The team record: keys present only when written, the stored JSON types, the merge and
// the reader of the SDK's team objects; the events and members read from the SDK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QVariant>

#include "nim/nim_meta_types.h"
#include "nim/team_info.h"

namespace {

// A record that holds no object gives an empty list, so callers need no check of their own.
// jsoncpp returns the names sorted, which keeps comparisons with a literal list stable.
std::vector<std::string> Keys(const nim::TeamInfo& info) {
  return info.ToJsonValue().isObject() ? info.ToJsonValue().getMemberNames()
                                       : std::vector<std::string>();
}

TEST(NimTeamInfo, ANewRecordHasNoKeyAndReadsEmpty) {
  // The record is const and the check for null comes last on purpose: it shows that reading
  // missing keys gives "" or 0 without adding those keys.
  const nim::TeamInfo info;
  EXPECT_FALSE(info.ExistKey("tid"));
  EXPECT_EQ(info.GetName(), "");
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(info.GetCreateTimetag(), 0u);
  EXPECT_TRUE(info.ToJsonValue().isNull());
}

TEST(NimTeamInfo, SettersWriteTheirKeyAndTypeOnly) {
  nim::TeamInfo info;
  info.SetTeamId("t1");
  info.SetName("围棋");
  EXPECT_EQ(info.ToJsonString(), R"({"name":"围棋","tid":"t1"})");
  info.SetValid(true);
  // Flags are stored as the integers 1 and 0, not as JSON booleans, which is the form the SDK's
  // own texts use for "valid".
  EXPECT_TRUE(info.ToJsonValue()["valid"].isInt());
  EXPECT_EQ(info.ToJsonValue()["valid"].asInt(), 1);
  EXPECT_TRUE(info.IsValid());
  info.SetValid(false);
  EXPECT_EQ(info.ToJsonValue()["valid"].asInt(), 0);
  EXPECT_FALSE(info.IsValid());
  // 2 to the power of 40 does not fit in 32 bits, so a time cut to a smaller integer on the way in
  // or out would fail here.
  info.SetListTimetag(int64_t(1) << 40);
  EXPECT_EQ(info.GetListTimetag(), uint64_t(1) << 40);
  info.SetLevel(3);
  EXPECT_EQ(info.GetLevel(), 3u);
  // A flag holding another number than 1 reads false.
  info.MutableJsonValue()["mute_all"] = 2;
  EXPECT_FALSE(info.IsAllMemberMute());
}

TEST(NimTeamInfo, TheReaderWritesItsTwentyOneKeysConverted) {
  nim::TeamInfo info;
  // The text covers several conversions at once. An invite_mode of 2 becomes 1, while a join_mode
  // of 2 stays 2; a valid of 5 reads as true, and the string "7" becomes 7. The keys level,
  // list_timetag and extra are present but must not be taken over.
  ASSERT_TRUE(nim::ParseTeamInfoJson(
      R"({"tid":"t","invite_mode":2,"join_mode":2,"valid":5,"member_count":"7",)"
      R"("create_timetag":1600000000000,"level":9,"list_timetag":5,"extra":1})",
      info));
  EXPECT_EQ(Keys(info).size(), 21u);
  EXPECT_TRUE(info.ExistKey("icon"));  // absent in the SDK's object, present as ""
  EXPECT_EQ(info.GetIcon(), "");
  EXPECT_FALSE(info.ExistKey("level"));
  EXPECT_FALSE(info.ExistKey("list_timetag"));
  EXPECT_FALSE(info.ExistKey("extra"));
  EXPECT_EQ(info.GetLevel(), 0u);
  EXPECT_EQ(info.GetInviteMode(), 1u);
  EXPECT_EQ(info.GetJoinMode(), 2u);
  EXPECT_TRUE(info.IsValid());
  EXPECT_EQ(info.GetMemberCount(), 7u);
  EXPECT_EQ(info.GetCreateTimetag(), 1600000000000u);
  for (const char* bad : {"[]", "", "{", "\"t\""}) {
    // The record starts with just its team id, so a failed parse that cleared it or added a key
    // would change the list of keys.
    nim::TeamInfo kept("kept");
    EXPECT_FALSE(nim::ParseTeamInfoJson(bad, kept)) << bad;
    EXPECT_EQ(Keys(kept), (std::vector<std::string>{"tid"}));
  }
  std::list<nim::TeamInfo> list;
  EXPECT_FALSE(nim::ParseTeamInfoList("{}", list));
  EXPECT_TRUE(list.empty());
}

TEST(NimTeamInfo, UpdateCopiesOnlyTheKeysTheOtherHas) {
  nim::TeamInfo cached;
  ASSERT_TRUE(nim::ParseTeamInfoJson(R"({"tid":"t","name":"old","icon":"i.png","type":1})",
                                     cached));
  // Level is set by hand because the reader does not store it. It serves as the marker that must
  // survive each update below.
  cached.SetLevel(4);
  // This record holds the single key "name", so the update may change that and nothing else.
  nim::TeamInfo renamed;
  renamed.SetName("new");
  cached.Update(renamed);
  EXPECT_EQ(cached.GetName(), "new");
  EXPECT_EQ(cached.GetIcon(), "i.png");
  EXPECT_EQ(cached.GetType(), 1u);
  EXPECT_EQ(cached.GetLevel(), 4u);

  // A record read from the SDK replaces all 21 keys, with "" or 0 where it had none;
  // "level" stays, since the reader never writes it.
  nim::TeamInfo fresh;
  // The reader turns the mute_all of 3 into 1 while parsing, so it passes the update's test for
  // exactly 1. The same kind of value written past the reader, as with the record "odd" below,
  // does not.
  ASSERT_TRUE(nim::ParseTeamInfoJson(R"({"tid":"t","valid":1,"mute_all":3})", fresh));
  cached.Update(fresh);
  EXPECT_EQ(cached.GetName(), "");
  EXPECT_EQ(cached.GetIcon(), "");
  EXPECT_EQ(cached.GetType(), 0u);
  EXPECT_EQ(cached.GetLevel(), 4u);
  EXPECT_TRUE(cached.IsAllMemberMute());  // the reader stored 1
  EXPECT_TRUE(cached.ToJsonValue()["update_timetag"].isInt64());

  // Flags other than exactly 1 merge as 0.
  nim::TeamInfo odd;
  // Written through the mutable value to get a 2 past both the setter and the reader. The cached
  // record held 1 before, so the 0 afterwards comes from the merge.
  odd.MutableJsonValue()["valid"] = 2;
  cached.Update(odd);
  EXPECT_EQ(cached.ToJsonValue()["valid"].asInt(), 0);
}

TEST(NimTeamMember, OnlyTheTypeOfPendingMembersIsRead) {
  const char* text =
      R"({"type":%d,"accid":"a","nick":"n","mute":1,"valid":3,"bits":"12","tid":"t"})";
  // Types 3 and 100 mark members still pending. The same text that fills a whole record for type 2
  // leaves just the type here, so account, nick and flags must not be expected on such a member.
  for (int type : {3, 100}) {
    char buffer[200];
    snprintf(buffer, sizeof buffer, text, type);
    nim::TeamMemberProperty member;
    ASSERT_TRUE(nim::ParseTeamMemberPropertyJson(buffer, member));
    EXPECT_EQ(member.ToJsonString(), "{\"type\":" + std::to_string(type) + "}");
  }
  char buffer[200];
  // With type 2 the same text is read in full: the string "12" becomes 12 and the valid of 3 is
  // stored as 1.
  snprintf(buffer, sizeof buffer, text, 2);
  nim::TeamMemberProperty member;
  ASSERT_TRUE(nim::ParseTeamMemberPropertyJson(buffer, member));
  EXPECT_EQ(member.GetAccountId(), "a");
  EXPECT_EQ(member.GetTeamId(), "t");
  EXPECT_TRUE(member.IsMute());
  EXPECT_TRUE(member.IsValid());
  EXPECT_EQ(member.ToJsonValue()["valid"].asInt(), 1);
  EXPECT_EQ(member.GetBits(), 12);
  // The text has seven keys and the record ten, so the reader also writes keys that the SDK's
  // object lacks.
  EXPECT_EQ(member.ToJsonValue().size(), 10u);
}

TEST(NimTeamEvent, EventsByNotificationIdEdgeCases) {
  // One row gives the notification id, the SDK's text, and the accounts, flag and attachment
  // expected. The id decides which keys count: 6 and 2008 read "id" and a flag, 0 and 2000 read
  // "ids", and 4 ignores both. In the list for 2000 the number 5 becomes the string "5". For 1001
  // the account "m" is still listed, although a member record of type 3 keeps no account itself.
  struct Case {
    int id;
    const char* text;
    std::list<std::string> ids;
    bool flag;
    std::string attachment;
  } cases[] = {
      {6, R"({"data":{"id":"s1","leave":true}})", {"s1"}, true, ""},
      {2008, R"({"data":{"id":"s1","mute":1}})", {"s1"}, true, ""},
      {2008, R"({"data":{"id":"s1","mute":0}})", {"s1"}, false, ""},
      {2008, R"({"data":{"id":"s1","mute":"1"}})", {"s1"}, true, ""},
      {0, R"({"data":{"ids":["a","b"]}})", {"a", "b"}, false, ""},
      {0, R"({"data":{"ids":["a"],"attach":"hi"}})", {"a"}, false, "hi"},
      {2000, R"({"data":{"ids":["a",5]}})", {"a", "5"}, false, ""},
      {4, R"({"data":{"ids":["a"],"id":"b"}})", {}, false, ""},
      {1001, R"({"data":{"team_member":{"accid":"m","type":3}}})", {"m"}, false, ""},
  };
  for (const Case& c : cases) {
    nim::TeamEvent e;
    nim::ParseTeamEvent(200, "t", c.id, c.text, e);
    EXPECT_EQ(e.account_ids, c.ids) << c.id << c.text;
    EXPECT_EQ(e.flag, c.flag) << c.id << c.text;
    EXPECT_EQ(e.attachment, c.attachment) << c.id << c.text;
    // None of the texts has a team_info object, so the team record must stay null instead of being
    // filled with defaults.
    EXPECT_TRUE(e.team_info.ToJsonValue().isNull()) << c.id;
  }
  // A text that is no JSON object fills only the three inputs.
  nim::TeamEvent bare;
  // Negative numbers are used to show that code and notification id are copied as given, with no
  // range check.
  nim::ParseTeamEvent(-3, "t", -7, "not json", bare);
  EXPECT_EQ(bare.result_code, -3);
  EXPECT_EQ(bare.notification_id, -7);
  EXPECT_TRUE(bare.member.ToJsonValue().isNull());
  EXPECT_TRUE(bare.name_cards.empty());
}

// Queued signals carry the event by its registered name, whole.
TEST(NimTeamEvent, TravelsAsARegisteredMetaType) {
  // Registration has to come before the lookup, because QMetaType::type gives UnknownType for a
  // name that is not registered.
  RegisterNimMetaTypes();
  const int id = QMetaType::type("nim::TeamEvent");
  ASSERT_NE(id, QMetaType::UnknownType);
  nim::TeamEvent e;
  nim::ParseTeamEvent(200, "t", 3, R"({"data":{"team_info":{"tid":"t","name":"n"}}})", e);
  // QVariant copies the event through the registered type's copy constructor, the same means a
  // queued signal uses. The team name checked below shows that the nested record is copied along.
  const QVariant copy(id, &e);
  const nim::TeamEvent back = copy.value<nim::TeamEvent>();
  EXPECT_EQ(back.team_id, "t");
  EXPECT_EQ(back.team_info.GetName(), "n");
}

}  // namespace
