// The invitation description: the text an outgoing invitation carries, and the reading
// of a peer's (possibly hostile) one into a call record.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "call/invite_extra.h"

namespace {

// The user id is 2^32 + 1, so a writer that cut it to 32 bits would put "1" into callerId and tId.
// The nick name reaches the text just when the call record has no scholar name.
InviteTeacher Teacher() {
  InviteTeacher teacher;
  teacher.user_id = 4294967297LL;
  teacher.nick_name = "王老师";
  teacher.portrait_url = "https://img.test/t.png";
  teacher.accid = "kmvtea4294967297";
  return teacher;
}

// Serves both as the writer's input and as the record that later reads start from, so its fields
// hold values a reset or an overwrite would visibly change. The grade name stays unset and is
// written as an empty sGradeName, while the peer's accid and head url have no member of their own
// in the text.
One2OneCallInfo OutgoingCall() {
  One2OneCallInfo info;
  info.invite_method = 1;
  info.data_service = 2;
  info.audio_service = 3;
  info.peer_agora_user = "student_2001";
  info.peer_agora_user2 = "student_2001_pc";
  info.peer_accid = "kmvstu2001";
  info.channel_name = "call_7000000001";
  info.course_type = 2;
  info.launch_from = "pc_stu_item";
  info.im_id = 7000000001LL;
  info.peer_uid = 2001;
  info.parent_name = "小明";
  info.peer_head_url = "https://img.test/s.png";
  info.scholar_name = "王老师 (围棋)";
  info.subject_id = 1047;
  info.chess_board_type = 2;
  info.rank = "业余5段";
  info.price = 12;
  info.rel_balance = 356.54;
  info.trial_balance = 30;
  return info;
}

// Every member, its JSON type, the key order and the styled layout in one text.
TEST(InviteExtraTest, WritesTheTwentySevenMembersStyled) {
  // Compared byte for byte, including the three-space indent and the final newline. Ids and
  // amounts travel as strings: a balance of 356.54 becomes "356.5" and a price of 12 becomes
  // "12.0", but the trial balance stays a JSON number. The peer uid fills both calleeId and sId,
  // and the parent name both calleeName and sName.
  const std::string expected = R"json({
   "agoraExtId" : "student_2001_pc",
   "agoraId" : "student_2001",
   "audioService" : 3,
   "balance" : "356.5",
   "calleeId" : "2001",
   "calleeName" : "小明",
   "callerId" : "4294967297",
   "chessBoardType" : 2,
   "dataService" : 2,
   "demandId" : "",
   "inviteMethod" : 1,
   "isAudition" : true,
   "luanchFrom" : "pc_stu_item",
   "nimVer" : "3",
   "sGradeName" : "",
   "sId" : "2001",
   "sName" : "小明",
   "servImId" : "7000000001",
   "sessionId" : "call_7000000001",
   "tId" : "4294967297",
   "tLogoUrl" : "https://img.test/t.png",
   "tName" : "王老师 (围棋)",
   "tNimId" : "kmvtea4294967297",
   "tOnlinePrice" : "12.0",
   "tRank" : "业余5段",
   "tSubjectName" : "1047",
   "trialBalance" : 30
}
)json";
  EXPECT_EQ(WriteInviteExtra(OutgoingCall(), Teacher()), expected);
}

TEST(InviteExtraTest, WriterRules) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything. Each one
    // edits a fresh record in place, and no case sees the change of another.
    void (*change)(One2OneCallInfo&);
    const char* line;  // a line the text must hold
  };
  const Case cases[] = {
      {"no scholar name: the teacher's nick name",
       [](One2OneCallInfo& i) { i.scholar_name.clear(); }, R"("tName" : "王老师",)"},
      {"not an audition", [](One2OneCallInfo& i) { i.course_type = 1; },
       R"("isAudition" : false,)"},
      {"one decimal, rounded", [](One2OneCallInfo& i) { i.price = 0.96; },
       R"("tOnlinePrice" : "1.0",)"},
      {"negative balance", [](One2OneCallInfo& i) { i.rel_balance = -3; },
       R"("balance" : "-3.0",)"},
      {"im id beyond 32 bits", [](One2OneCallInfo& i) { i.im_id = INT64_MAX; },
       R"("servImId" : "9223372036854775807",)"},
      {"quotes escaped", [](One2OneCallInfo& i) { i.parent_name = "a\"b\\c"; },
       R"("sName" : "a\"b\\c",)"},
  };
  for (const Case& c : cases) {
    One2OneCallInfo info = OutgoingCall();
    c.change(info);
    const std::string text = WriteInviteExtra(info, Teacher());
    // The line break, indent and closing line break around the wanted text force a match on one
    // whole line. The trailing comma in each case belongs to the line, so a member that became the
    // last one would no longer match.
    EXPECT_NE(text.find(std::string("\n   ") + c.line + "\n"), std::string::npos)
        << c.what << "\n"
        << text;
  }
}

TEST(InviteExtraTest, ReaderTakesBackWhatTheWriterWrote) {
  const One2OneCallInfo sent = OutgoingCall();
  One2OneCallInfo got;
  ReadInviteExtra(got, WriteInviteExtra(sent, Teacher()));
  EXPECT_FALSE(got.is_caller);
  EXPECT_EQ(got.peer_uid, sent.peer_uid);
  EXPECT_EQ(got.parent_name, sent.parent_name);
  // This survives the trip because the sent record has a scholar name. With an empty one the
  // writer would put the teacher's nick name into tName, and the two records would differ here.
  EXPECT_EQ(got.scholar_name, sent.scholar_name);
  EXPECT_DOUBLE_EQ(got.price, 12.0);
  // The trip loses precision: 356.54 was written with one decimal, so the result is compared with
  // 356.5 and not with the sent value.
  EXPECT_DOUBLE_EQ(got.rel_balance, 356.5);
  EXPECT_EQ(got.im_id, sent.im_id);
  EXPECT_EQ(got.subject_id, sent.subject_id);
  EXPECT_EQ(got.chess_board_type, sent.chess_board_type);
  EXPECT_EQ(got.rank, sent.rank);
  EXPECT_EQ(got.invite_method, sent.invite_method);
  EXPECT_EQ(got.data_service, sent.data_service);
  EXPECT_EQ(got.audio_service, sent.audio_service);
  // Not written, so read as empty.
  EXPECT_TRUE(got.peer_head_url.empty());
  EXPECT_TRUE(got.peer_accid.empty());
  EXPECT_TRUE(got.grade_name.empty());
  // Never read from the description.
  EXPECT_TRUE(got.channel_name.empty());
  EXPECT_TRUE(got.peer_agora_user.empty());
  // The text did carry "trialBalance" : 30, as well as a session id and agora ids, so the empty
  // values here show that the reader passes over those members and not that they were absent.
  EXPECT_EQ(got.trial_balance, 0);
}

TEST(InviteExtraTest, ReaderTakesTheStudentsOwnKeys) {
  One2OneCallInfo got;
  // sLogoUrl and sNimId are keys the writer does not produce, so the round trip above can't cover
  // them; sGradeName is written, but empty.
  ReadInviteExtra(got, R"({"sLogoUrl":"https://img.test/s.png","sNimId":"kmvstu9",)"
                       R"("sGradeName":"三年级","sId":"9","inviteMethod":0})");
  EXPECT_EQ(got.peer_head_url, "https://img.test/s.png");
  EXPECT_EQ(got.peer_accid, "kmvstu9");
  EXPECT_EQ(got.grade_name, "三年级");
  EXPECT_EQ(got.peer_uid, 9);
  EXPECT_EQ(got.invite_method, 0);
}

// Texts that are not a description mark the record as the callee's and change nothing else.
TEST(InviteExtraTest, UnreadableTextsChangeOnlyTheCallerFlag) {
  // Brackets 10000 levels deep must be turned down without an exception or an exhausted stack.
  std::string nested(10000, '[');
  nested += std::string(10000, ']');
  // This is well-formed JSON, so its size is the one reason to refuse it: the value alone fills
  // the limit and the 12 bytes around it go over. Were it read, parent_name would change and the
  // check below would fail.
  std::string huge = R"({"sName":")" + std::string(kMaxInviteExtraBytes, 'x') + R"("})";
  const std::string texts[] = {"", "not json", "[1,2]", "\"text\"", "42", nested, huge,
                               std::string("\0{\"sName\":\"a\"}", 14)};
  for (const std::string& text : texts) {
    One2OneCallInfo info = OutgoingCall();
    ReadInviteExtra(info, text);
    EXPECT_FALSE(info.is_caller) << text.substr(0, 40);
    info.is_caller = true;
    const One2OneCallInfo before = OutgoingCall();
    EXPECT_EQ(info.parent_name, before.parent_name) << text.substr(0, 40);
    EXPECT_EQ(info.peer_uid, before.peer_uid) << text.substr(0, 40);
    EXPECT_EQ(info.invite_method, before.invite_method) << text.substr(0, 40);
    EXPECT_EQ(info.price, before.price) << text.substr(0, 40);
  }
}

// A peer's wrong types read as empty or 0 and never throw; numbers read as the strict
// decimal parse leaves them.
TEST(InviteExtraTest, HostileValuesReadLeniently) {
  // Strings give their leading digits, so "12ab" reads as 12. Values out of range are clamped for
  // 32-bit fields, "99999999999" to INT_MAX and -1e40 to INT_MIN, while the 64-bit im id
  // "18446744073709551615" comes out as -1. Fractions are cut, 2.9 to 2, and true counts as 1.
  struct Case {
    const char* text;
    int64_t peer_uid;
    int64_t im_id;
    int32_t subject_id;
    int32_t chess_board_type;
    int32_t invite_method;
    int32_t audio_service;
    int32_t data_service;
    // Unlike the integer fields, which fall to 0 when their member is missing, the price keeps its
    // earlier 12 when the member is missing, not finite ("nan") or too large ("1e999").
    double price;
    // An object in place of a string reads as empty, and of two members with the same key the
    // later one wins.
    std::string parent_name;
  };
  // Before each case the record holds peer 2001, im 7000000001, price 12.
  const Case cases[] = {
      {R"({})", 0, 0, 0, 0, 0, 0, 0, 12, ""},
      {R"({"sId":2002,"servImId":5,"tSubjectName":1048,"tOnlinePrice":2.5})", 2002, 5, 1048,
       0, 0, 0, 0, 2.5, ""},
      {R"({"sId":"12ab","tSubjectName":"99999999999","servImId":"18446744073709551615"})",
       12, -1, INT_MAX, 0, 0, 0, 0, 12, ""},
      {R"({"chessBoardType":"x","inviteMethod":{},"audioService":[1],"dataService":true})", 0,
       0, 0, 0, 0, 0, 1, 12, ""},
      {R"({"chessBoardType":1e40,"inviteMethod":-1e40,"audioService":2.9})", 0, 0, 0, INT_MAX,
       INT_MIN, 2, 0, 12, ""},
      {R"({"tOnlinePrice":"nan","balance":"inf","sName":{"a":1}})", 0, 0, 0, 0, 0, 0, 0, 12, ""},
      {R"({"tOnlinePrice":"1e999","sName":"小明"})", 0, 0, 0, 0, 0, 0, 0, 12, "小明"},
      {R"({"sName":"a","sName":"b"})", 0, 0, 0, 0, 0, 0, 0, 12, "b"},
  };
  for (const Case& c : cases) {
    // Starting from a filled record shows that a missing member really overwrites the old value:
    // with {} the peer uid must go from 2001 to 0.
    One2OneCallInfo info = OutgoingCall();
    ReadInviteExtra(info, c.text);
    EXPECT_FALSE(info.is_caller) << c.text;
    EXPECT_EQ(info.peer_uid, c.peer_uid) << c.text;
    EXPECT_EQ(info.im_id, c.im_id) << c.text;
    EXPECT_EQ(info.subject_id, c.subject_id) << c.text;
    EXPECT_EQ(info.chess_board_type, c.chess_board_type) << c.text;
    EXPECT_EQ(info.invite_method, c.invite_method) << c.text;
    EXPECT_EQ(info.audio_service, c.audio_service) << c.text;
    EXPECT_EQ(info.data_service, c.data_service) << c.text;
    EXPECT_DOUBLE_EQ(info.price, c.price) << c.text;
    EXPECT_EQ(info.parent_name, c.parent_name) << c.text;
  }
}

}  // namespace
