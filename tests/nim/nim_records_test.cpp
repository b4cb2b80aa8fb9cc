// The records' JSON in both directions, with the texts an SDK (or an attacker behind
// it) may hand over: wrong kinds, numbers as strings, out-of-range values, deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nim/doc_trans_info.h"
#include "nim/im_message.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_sdk_instance.h"
#include "nim/team_info.h"
#include "nim/user_name_card.h"

namespace {

// Texts that are not JSON objects, for every parser that wants one.
const char* const kNotObjects[] = {"", "null", "[]", "[{}]", "42", "\"x\"", "{", "\xff\xfe",
                                   "{\"a\":1", "true"};

// The 100000 opening and 100000 closing brackets balance, so the text is well-formed JSON and a
// parser can object to it only because of its depth.
std::string DeepNesting() { return std::string(100000, '[') + std::string(100000, ']'); }

TEST(NimHelpers, StringAndListConversions) {
  EXPECT_EQ(nim::PCharToString(nullptr), "");
  // The byte c3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The result is
  // empty; not even the valid "(" that 28 stands for comes through.
  EXPECT_EQ(nim::UTF8ToUTF16("\xc3\x28"), L"");
  // Worked through: e4 gives the bits 4, b8 gives 38 and ad gives 2d, so 0x4000 + 0xe00 + 0x2d =
  // 0x4e2d, one character from three bytes.
  EXPECT_EQ(nim::UTF8ToUTF16("\xe4\xb8\xad"), L"\x4e2d");
  EXPECT_EQ(nim::UTF16ToUTF8(L"\x4e2d"), "\xe4\xb8\xad");
  // The list starts with an entry so that both calls below can show what they leave alone: a
  // refused object does not touch it, and an accepted empty array does not clear it.
  std::list<std::string> list{"kept"};
  EXPECT_FALSE(nim::JsonArrayToStrList(nim::StringToJsonValue(R"({"a":1})"), list));
  EXPECT_EQ(list, (std::list<std::string>{"kept"}));
  EXPECT_TRUE(nim::JsonArrayToStrList(nim::StringToJsonValue("[]"), list));
  EXPECT_EQ(list.size(), 1u);
  std::string out;
  // An empty list is written as the text null, not as []. Whoever compares or reads back this text
  // has to expect that form.
  EXPECT_TRUE(nim::StrListToJsonString({}, out));
  EXPECT_EQ(out, "null");
  EXPECT_TRUE(nim::StrListToJsonString({"a", "b c", "\xe4\xb8\xad"}, out));
  EXPECT_EQ(out, "[\"a\",\"b c\",\"\xe4\xb8\xad\"]");
  // Text that cannot be parsed comes back as a null value. Callers tell failure from success by
  // isNull(), with no exception to catch.
  EXPECT_TRUE(nim::StringToJsonValue(DeepNesting()).isNull());
  EXPECT_TRUE(nim::StringToJsonValue("no").isNull());
}

TEST(NimHelpers, LenientNumbersNeverThrow) {
  // One JSON value with the result expected from each of the four readers. Numeric text is read up
  // to the first character that does not fit, so " -7x" gives -7. Out-of-range values differ by
  // reader: 4294967296 is capped at 2147483647 for int32_t but gives 0 for uint32_t, and negative
  // values give 0 for both unsigned types. 18446744073709551615 survives as uint64_t, while 1e300
  // stops at INT64_MAX there.
  struct Case {
    const char* json;
    int32_t i;
    uint32_t u;
    int64_t i64;
    uint64_t u64;
  } cases[] = {
      {"123", 123, 123, 123, 123},
      {"\"123\"", 123, 123, 123, 123},
      {"\" -7x\"", -7, 0, -7, 0},
      {"-1", -1, 0, -1, 0},
      {"4294967296", 2147483647, 0, 4294967296LL, 4294967296ULL},
      {"18446744073709551615", 2147483647, 0, INT64_MAX, UINT64_MAX},
      {"1e300", 2147483647, 0, INT64_MAX, uint64_t(INT64_MAX)},
      {"true", 1, 1, 1, 1},
      {"null", 0, 0, 0, 0},
      {"[1]", 0, 0, 0, 0},
      {"{\"a\":1}", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The value is wrapped in a one-element array and taken out again at index 0, so the parsed
    // text has an array as its root even when the case is a bare number, true or null.
    const Json::Value v = nim::StringToJsonValue(std::string("[") + c.json + "]")[0];
    EXPECT_EQ(nim::JsonInt(v), c.i) << c.json;
    EXPECT_EQ(nim::JsonUInt(v), c.u) << c.json;
    EXPECT_EQ(nim::JsonInt64(v), c.i64) << c.json;
    EXPECT_EQ(nim::JsonUInt64(v), c.u64) << c.json;
  }
}

TEST(NimMessageRecords, ReadsEveryKeyAndTheSettingsSwitches) {
  // Several values arrive in a second form on purpose: time is a number inside a string, and
  // server_ext, push_payload and force_push_list are strings that themselves hold JSON.
  const std::string text =
      R"({"to_type":1,"to_accid":"t","from_id":"f","time":"123","msg_body":"hi",)"
      R"("msg_type":0,"msg_attach":"{}","client_msg_id":"c","local_res_path":"p","talk_id":"k",)"
      R"("res_id":"r","log_status":2,"log_sub_status":3,"from_client_type":4,)"
      R"("from_device_id":"d","from_nick":"n","server_msg_id":99,"cloud_history":2,)"
      R"("roam_msg":1,"server_ext":"{\"a\":1}","push_payload":"{\"p\":2}","local_ext":"l",)"
      R"("force_push_list":"[\"x\",\"y\"]","is_force_push":7})";
  nim::IMMessage m;
  ASSERT_TRUE(nim::ParseMessageJsonString(text, m));
  EXPECT_EQ(m.session_type_, 1);
  EXPECT_EQ(m.timetag_, 123);
  EXPECT_EQ(m.content_, "hi");
  EXPECT_EQ(m.readonly_server_id_, 99);
  EXPECT_EQ(m.msg_setting_.server_history_saved_, 0);  // 2 reads as "no"
  EXPECT_EQ(m.msg_setting_.roaming_, 1);
  EXPECT_EQ(m.msg_setting_.resend_flag_, -1);  // absent stays unset
  // The same rule as for cloud_history: 7 is neither 0 nor 1 and reads as 0, whereas roam_msg with
  // 1 reads as 1.
  EXPECT_EQ(m.msg_setting_.is_force_push_, 0);
  // server_ext and push_payload are parsed a second time, from string to JSON value, so their
  // members can be reached directly. local_ext below stays the plain text it was.
  EXPECT_EQ(m.msg_setting_.server_ext_["a"].asInt(), 1);
  EXPECT_EQ(m.msg_setting_.push_payload_["p"].asInt(), 2);
  EXPECT_EQ(m.msg_setting_.local_ext_, "l");
  EXPECT_EQ(m.msg_setting_.force_push_ids_list_, (std::list<std::string>{"x", "y"}));
}

TEST(NimMessageRecords, HostileTextsLeaveTheRecordAlone) {
  for (const char* text : kNotObjects) {
    nim::IMMessage m;
    // A value set beforehand shows that a refused text leaves the record as it was; a fresh record
    // could not tell "untouched" from "cleared".
    m.content_ = "kept";
    EXPECT_FALSE(nim::ParseMessageJsonString(text, m)) << text;
    EXPECT_FALSE(nim::ParseReceiveMessageJson(text, m)) << text;
    EXPECT_EQ(m.content_, "kept");
    nim::SendMessageArc arc;
    EXPECT_FALSE(nim::ParseSendMessageArc(text, arc));
    EXPECT_EQ(arc.rescode_, 0);
  }
  nim::IMMessage m;
  EXPECT_FALSE(nim::ParseMessageJsonString(DeepNesting(), m));
  // Wrong kinds inside an object: defaults, no exception.
  ASSERT_TRUE(nim::ParseMessageJsonString(
      R"({"to_type":"x","time":[1],"msg_body":{"a":1},"force_push_list":["x"],)"
      R"("server_ext":"not json","cloud_history":{}})",
      m));
  // From here on the text is a valid object, so parsing succeeds, and each member of the wrong
  // kind falls back on its own: "x" and [1] both read as 0.
  EXPECT_EQ(m.session_type_, 0);
  EXPECT_EQ(m.timetag_, 0);
  EXPECT_TRUE(m.msg_setting_.force_push_ids_list_.empty());  // a real array is ignored
  EXPECT_TRUE(m.msg_setting_.server_ext_.isNull());
  // A present key of the wrong kind is not the same as an absent one: {} reads as 0, while an
  // absent switch stays at -1, as resend_flag_ does in the test above.
  EXPECT_EQ(m.msg_setting_.server_history_saved_, 0);
}

// A received message carries what its attachment says, read once with the message; a
// reader sees the attachment as it is now, even when it was changed after the reading.
TEST(NimMessageRecords, TheAttachmentIsReadWithTheMessageAndAgainOnlyWhenChanged) {
  nim::IMMessage m;
  ASSERT_TRUE(nim::ParseReceiveMessageJson(
      R"({"rescode":200,"content":{"msg_type":1,"msg_attach":)"
      R"("{\"url\":\"https://nos/1.png\",\"md5\":\"0cc1\",\"size\":\"2048\",\"w\":640,\"h\":480}"}})",
      m));
  EXPECT_TRUE(m.attach_read_);
  EXPECT_TRUE(m.attach_fields_.object);
  EXPECT_EQ(m.attach_fields_.url, "https://nos/1.png");
  // The size came as the string "2048" and the width as a number; both end up as numbers.
  EXPECT_EQ(m.attach_fields_.size, 2048);
  EXPECT_EQ(m.attach_fields_.width, 640);
  // Receives the fields when the attachment has to be read again. While the message's own fields
  // are still current, the function returns a reference to those instead, which the address
  // comparison below checks.
  nim::AttachFields scratch;
  EXPECT_EQ(&nim::AttachFieldsOf(m, scratch), &m.attach_fields_);  // not read again

  // Assigning attach_ directly bypasses the parser, so attach_fields_ still describes 1.png.
  // AttachFieldsOf has to notice the difference by itself.
  m.attach_ = R"({"url":"https://nos/2.png","w":20,"h":10})";
  const nim::AttachFields& now = nim::AttachFieldsOf(m, scratch);
  EXPECT_EQ(now.url, "https://nos/2.png");
  EXPECT_EQ(now.width, 20);
  // The new attachment has no md5, and the 0cc1 of the first one must not shine through: a second
  // reading starts from empty fields.
  EXPECT_EQ(now.md5, "");

  // A custom message's call record; a text reads no attachment; a broken attachment
  // reads as none.
  ASSERT_TRUE(nim::ParseMessageJsonString(
      R"({"msg_type":100,"msg_attach":"{\"type\":4,\"data\":{\"flag\":\"1\",\"timespan\":125}}"})",
      m));
  EXPECT_TRUE(m.attach_read_);
  EXPECT_EQ(m.attach_fields_.custom_type, 4);
  EXPECT_TRUE(m.attach_fields_.custom_data);
  // The flag is the string "1" inside data and is read as the number 1, next to a timespan that is
  // a plain number.
  EXPECT_EQ(m.attach_fields_.custom_flag, 1);
  EXPECT_EQ(m.attach_fields_.custom_timespan, 125);
  // The same record is reused after a custom message, so attach_read_ has to go back from true to
  // false. The url "u" is in the attachment text but is not read for msg_type 0.
  ASSERT_TRUE(nim::ParseMessageJsonString(R"({"msg_type":0,"msg_attach":"{\"url\":\"u\"}"})", m));
  EXPECT_FALSE(m.attach_read_);
  EXPECT_EQ(m.attach_fields_.url, "");
  std::vector<std::string> broken(std::begin(kNotObjects), std::end(kNotObjects));
  broken.push_back(DeepNesting());  // beyond the reader's nesting limit
  for (const std::string& text : broken) {
    // The message is built as a JSON value, not as text, so broken bytes and deep nesting reach
    // the attachment reader without first having to survive escaping and the outer parser.
    Json::Value message;
    message["msg_type"] = 6;
    message["msg_attach"] = text;
    nim::IMMessage file;
    nim::ParseMessageJsonValue(message, file);
    // attach_read_ says that a reading took place, not that it succeeded; object tells whether the
    // attachment was a JSON object. The failure text is cut to 20 characters because the nested
    // case is 200000 long.
    EXPECT_TRUE(file.attach_read_) << text.substr(0, 20);
    EXPECT_FALSE(file.attach_fields_.object) << text.substr(0, 20);
    EXPECT_EQ(file.attach_fields_.url, "") << text.substr(0, 20);
  }
}

TEST(NimMessageRecords, EnvelopeAndAcknowledgement) {
  nim::IMMessage m;
  // An envelope without content is still accepted: its own keys are read and the message fields
  // keep their defaults.
  ASSERT_TRUE(nim::ParseReceiveMessageJson(R"({"rescode":200,"feature":3})", m));
  EXPECT_EQ(m.rescode_, 200);
  EXPECT_EQ(m.feature_, 3);
  EXPECT_EQ(m.content_, "");
  nim::SendMessageArc arc;
  ASSERT_TRUE(nim::ParseSendMessageArc(
      R"({"talk_id":"t","msg_id":"m","rescode":"200","msg_timetag":"123"})", arc));
  EXPECT_EQ(arc.rescode_, 200);
  EXPECT_EQ(arc.msg_timetag_, 123);
}

TEST(NimMessageRecords, WritingForSendingLeavesOutTheSenderKeys) {
  nim::IMMessage m;
  m.receiver_accid_ = "t";
  // The nickname and server id get real values so that their absence below is due to the argument
  // true and not to empty fields. The second half writes the same record with false and finds them
  // again.
  m.readonly_sender_nickname_ = "nick";
  m.readonly_server_id_ = 5;
  const Json::Value sent = nim::StringToJsonValue(m.ToJsonString(true));
  for (const char* key : {"from_client_type", "from_device_id", "from_nick", "server_msg_id",
                          "rescode", "feature", "cloud_history", "push_payload"})
    EXPECT_FALSE(sent.isMember(key)) << key;
  EXPECT_EQ(sent["to_accid"].asString(), "t");
  const Json::Value kept = nim::StringToJsonValue(m.ToJsonString(false));
  EXPECT_EQ(kept["from_nick"].asString(), "nick");
  EXPECT_EQ(kept["server_msg_id"].asInt64(), 5);
}

TEST(NimMessageRecords, SettingsWriteOnlyWhatIsSet) {
  nim::MsgSettings s;
  // 0 counts as set, unlike the -1 of an untouched switch, so cloud_history appears among the keys
  // written.
  s.server_history_saved_ = 0;
  s.anti_spam_enable_ = 5;
  s.push_payload_ = Json::Value(Json::objectValue);  // empty: not written
  s.server_ext_["k"] = "v";
  s.force_push_ids_list_ = {"a"};
  Json::Value v;
  s.ToJsonValue(v);
  // JsonCpp returns member names sorted, hence the alphabetical order here. Comparing the whole
  // list also proves that push_payload and the untouched settings are missing.
  EXPECT_EQ(v.getMemberNames(), (std::vector<std::string>{"anti_spam_enable", "cloud_history",
                                                          "force_push_list", "server_ext"}));
  // The 5 set above is written as 0: the switches are brought to 0 or 1 on the way out as well as
  // on the way in.
  EXPECT_EQ(v["anti_spam_enable"].asInt(), 0);
  // Extension and push list go out as strings holding JSON, the same form the message parser
  // expects when reading.
  EXPECT_EQ(v["server_ext"].asString(), R"({"k":"v"})");
  EXPECT_EQ(v["force_push_list"].asString(), R"(["a"])");
}

TEST(NimMessageRecords, RecallNotices) {
  std::list<nim::RecallMsgNotify> list;
  EXPECT_FALSE(nim::ParseRecallMsgNotifyList("{}", list));
  ASSERT_TRUE(nim::ParseRecallMsgNotifyList(
      R"([{"from_id":"a","msg_id":"1","msg_exist":true},{"msg_id":"2"},7])", list));
  // The 7 is no object but still yields an entry, so the list has as many entries as the array.
  // Code walking it must expect records with default values.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list.front().msglog_exist_);
  EXPECT_FALSE(std::next(list.begin())->msglog_exist_);  // absent reads as false
  // A record made in code starts with true, so the parser really overwrites the default when the
  // key is absent.
  EXPECT_TRUE(nim::RecallMsgNotify().msglog_exist_);
}

TEST(NimTeamRecords, TeamAndMemberConversions) {
  nim::TeamInfo team;
  ASSERT_TRUE(nim::ParseTeamInfoJson(R"({"tid":"t","valid":5,"be_invite_mode":2,"join_mode":2})",
                                     team));
  // Validity accepts the 5 as true and writes it back as 1. The two modes have different ranges: 2
  // becomes 1 for be_invite_mode but stays 2 for join_mode.
  EXPECT_TRUE(team.IsValid());
  EXPECT_EQ(team.ToJsonValue()["valid"].asInt(), 1);
  EXPECT_EQ(team.GetBeInviteMode(), 1u);
  EXPECT_EQ(team.GetJoinMode(), 2u);
  // Four keys were read but 21 are written, so a parsed team also writes out keys its text did not
  // have.
  EXPECT_EQ(team.ToJsonValue().size(), 21u);
  nim::TeamInfo empty;
  ASSERT_TRUE(nim::ParseTeamInfoJson("{}", empty));
  EXPECT_EQ(empty.ToJsonValue()["valid"].asInt(), 0);

  nim::TeamMemberProperty member;
  member.SetNick("before");
  ASSERT_TRUE(nim::ParseTeamMemberPropertyJson(R"({"type":3,"nick":"x"})", member));
  EXPECT_EQ(member.GetUserType(), 3u);
  // The text had a nick "x", yet the earlier one stays: with type 3 the parser takes over the type
  // but not the nick.
  EXPECT_EQ(member.GetNick(), "before");
  ASSERT_TRUE(nim::ParseTeamMemberPropertyJson(R"({"type":0,"mute":2,"accid":"a"})", member));
  // Here 2 does not count as true, in contrast to the team's valid, where 5 does.
  EXPECT_FALSE(member.IsMute());
  for (const char* text : kNotObjects) {
    nim::TeamInfo t("kept");
    EXPECT_FALSE(nim::ParseTeamInfoJson(text, t));
    EXPECT_EQ(t.GetTeamId(), "kept");
  }
  std::list<nim::TeamInfo> teams;
  EXPECT_TRUE(nim::ParseTeamInfoList(R"([{"tid":"a"},"x",{"tid":"b"}])", teams));
  EXPECT_EQ(teams.size(), 3u);
}

TEST(NimTeamRecords, EventsByNotificationId) {
  // One text with values for several kinds of event, so the results differ by notification id
  // alone. Id 1 takes ids and attach, 7 just ids, 5 the single id, 1001 the accid inside
  // team_member, and the unknown 4242 none of these.
  const std::string data =
      R"({"data":{"attach":"att","ids":["a","b"],"id":"c","leave":true,"mute":1,)"
      R"("team_info":{"tid":"t1"},"team_member":{"accid":"m","type":0},)"
      R"("name_cards":[{"accid":"n"}]}})";
  struct Case {
    int id;
    std::list<std::string> ids;
    std::string attach;
    bool opt;
    std::string team;
  } cases[] = {
      {1, {"a", "b"}, "att", false, ""},  {7, {"a", "b"}, "", false, ""},
      {5, {"c"}, "", false, ""},          {6, {"c"}, "", true, ""},
      {3, {}, "", false, "t1"},           {10, {"c"}, "", true, "t1"},
      {2008, {"c"}, "", true, ""},        {1001, {"m"}, "", false, ""},
      {4242, {}, "", false, ""},
  };
  for (const Case& c : cases) {
    nim::TeamEvent e;
    nim::ParseTeamEvent(200, "team", c.id, data, e);
    EXPECT_EQ(e.account_ids, c.ids) << c.id;
    EXPECT_EQ(e.attachment, c.attach) << c.id;
    EXPECT_EQ(e.flag, c.opt) << c.id;
    EXPECT_EQ(e.team_info.GetTeamId(), c.team) << c.id;
    // The name cards do not depend on the id; even the unknown 4242 delivers them.
    EXPECT_EQ(e.name_cards.size(), 1u);
  }
  nim::TeamEvent bad;
  // The data is an array, not an object. The code, team and id come from the arguments and are
  // stored all the same.
  nim::ParseTeamEvent(408, "t", 1, "[1]", bad);
  EXPECT_EQ(bad.result_code, 408);
  EXPECT_EQ(bad.team_id, "t");
  EXPECT_EQ(bad.notification_id, 1);
  EXPECT_TRUE(bad.account_ids.empty());
  nim::TeamEvent wrong_kinds;
  nim::ParseTeamEvent(200, "t", 7, R"({"data":{"ids":"a","name_cards":{}}})", wrong_kinds);
  EXPECT_TRUE(wrong_kinds.account_ids.empty());
}

TEST(NimUserRecords, NameCardsKeepTheirBits) {
  nim::UserNameCard card;
  ASSERT_TRUE(nim::ParseNameCardJson(R"({"accid":"a"})", card));
  // The accid sets no bit, so a card holding nothing else has none and is written with that one
  // key.
  EXPECT_EQ(card.Bits(), 0u);
  EXPECT_EQ(card.ToJsonString(), R"({"accid":"a"})");
  ASSERT_TRUE(nim::ParseNameCardJson(
      R"({"accid":"b","name":"N","gender":"2","ex":"{\"k\":1}","create_timetag":5})", card));
  EXPECT_TRUE(card.ExistValue(nim::UserNameCard::kName));
  EXPECT_EQ(card.GetGender(), 2);
  EXPECT_EQ(card.GetCreateTimetag(), 5);
  // ex gains a layer of encoding when written: the value read was {"k":1}, and the string written
  // is that text as a JSON literal, with its own quotes and backslashes.
  EXPECT_EQ(nim::StringToJsonValue(card.ToJsonString())["ex"].asString(), R"("{\"k\":1}")");
  std::list<nim::UserNameCard> cards;
  EXPECT_FALSE(nim::ParseNameCardsJson("{}", cards));
  EXPECT_TRUE(nim::ParseNameCardsJson(R"([{"accid":"x"},null,3])", cards));
  EXPECT_EQ(cards.size(), 3u);
}

TEST(NimUserRecords, SpecialListsSplitByIsBlack) {
  std::list<nim::BlackListInfo> black;
  std::list<nim::MuteListInfo> mute;
  EXPECT_FALSE(nim::ParseSpecialListInfo("{}", black, mute));
  ASSERT_TRUE(nim::ParseSpecialListInfo(
      R"([{"accid":"x","is_black":true,"create_timetag":"7"},{"accid":"y"},"junk"])", black, mute));
  ASSERT_EQ(black.size(), 1u);
  EXPECT_EQ(black.front().accid_, "x");
  EXPECT_EQ(black.front().create_timetag_, 7);
  // An entry goes to the black list if is_black is true and to the mute list otherwise. "junk" has
  // no such key, so it lands in the mute list next to "y".
  ASSERT_EQ(mute.size(), 2u);
  EXPECT_EQ(mute.front().accid_, "y");
}

TEST(NimDocRecords, DocumentsAndStorageResults) {
  std::list<nim::DocTransInfo> docs;
  // The return value is the count stated in the text, 5, and not the number of entries, 2. It must
  // not be used as a bound for walking the list.
  EXPECT_EQ(nim::ParseDocTransInfoList(R"({"count":5,"infos":[{"id":"a"},{"id":"b"}]})", docs), 5);
  EXPECT_EQ(docs.size(), 2u);
  EXPECT_EQ(nim::ParseDocTransInfoList("[]", docs), 0);
  nim::DocTransInfo doc;
  doc.file_path_ = "kept";
  ASSERT_TRUE(nim::ParseDocTransInfo(R"({"pic_info":[{"width":3},{}],"pic_type":"x"})", doc));
  EXPECT_EQ(doc.pic_type_, 0);  // read although absent or bad
  EXPECT_EQ(doc.file_path_, "kept");
  ASSERT_EQ(doc.pic_info_.size(), 2u);
  EXPECT_EQ(doc.pic_info_.front().width_, 3);
  nim::UploadMediaResult up;
  up.res_id_ = "old";
  // The result id text is unreadable, yet the call succeeds: the url is taken from the argument
  // and res_id_ keeps its old value.
  EXPECT_TRUE(nim::GetUploadResId("u", "not json", up));
  EXPECT_EQ(up.url_, "u");
  EXPECT_EQ(up.res_id_, "old");
  std::string res = "r";
  EXPECT_TRUE(nim::GetProgressResId(R"({"res_id":"n"})", res));
  EXPECT_EQ(res, "n");
}

TEST(NimChatRoomRecords, MembersUpdateOnlyWhatIsPresent) {
  nim_chatroom::ChatRoomMemberInfo member;
  member.nick_ = "kept";
  member.ParseFromJsonValue(nim::StringToJsonValue(R"({"is_muted":1})"));
  EXPECT_TRUE(member.is_muted_);
  EXPECT_EQ(member.nick_, "kept");
  // The text has no guest flag, and the field is 1 after parsing.
  EXPECT_EQ(member.guest_flag_, 1);
  nim_chatroom::ChatRoomMessage message;
  EXPECT_EQ(message.room_id_, -1);
  message.ParseFromJsonValue(nim::StringToJsonValue(R"({"from_avator":"a"})"));
  // Messages differ from members here: an absent room_id overwrites the initial -1 with 0. The key
  // below is spelled from_avator in the JSON, and the reader depends on that spelling.
  EXPECT_EQ(message.room_id_, 0);
  EXPECT_EQ(message.from_avatar_, "a");
  nim_chatroom::ChatRoomInfo info;
  nim_chatroom::ChatRoomMemberInfo mine;
  // my_info alone is enough for success; the missing room leaves an id of 0. A root that is not an
  // object is refused, as the array below shows.
  EXPECT_TRUE(NimChatRoom::ParseEnterCallbackJson(R"({"my_info":{"nick":"me"}})", info, mine));
  EXPECT_EQ(info.id_, 0);
  EXPECT_EQ(mine.nick_, "me");
  EXPECT_FALSE(NimChatRoom::ParseEnterCallbackJson("[]", info, mine));
  std::list<nim_chatroom::ChatRoomMessage> messages;
  EXPECT_FALSE(NimChatRoom::ParseMessageList("{}", messages));
  EXPECT_TRUE(NimChatRoom::ParseMessageList(R"([{"room_id":"12"}])", messages));
  EXPECT_EQ(messages.front().room_id_, 12);
}

}  // namespace
