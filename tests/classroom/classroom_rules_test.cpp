// The teacher's chat-room extension, the lesson addresses and the heartbeat's verdicts.
#include <gtest/gtest.h>

#include <vector>

#include "classroom/model/classroom_rules.h"
#include "nim/nim_sdk_instance.h"

namespace {

using classroom_rules::HeartbeatCounter;
using classroom_rules::HeartbeatVerdict;

TEST(ClassroomRulesTest, TeacherExtensionIsCompactWithTypedValues) {
  const std::string ext =
      classroom_rules::TeacherExtJson("王老师", "https://h/p.png", 4294967297LL, 4000000000u);
  // Both ids are chosen to show a narrowing: 4294967297 is 2^32 + 1 and would come out as 1 from
  // 32 bits, and 4000000000 would turn negative in a signed 32-bit int.
  EXPECT_EQ(ext,
            "{\"agora_uid\":4000000000,\"identifier\":1,\"isTeacher\":true,\"nickName\":\"王老师\","
            "\"portraitUrl\":\"https://h/p.png\",\"userId\":4294967297}");
  // The extension travels as a string inside the enter info, not as a nested object, so a reader
  // has to parse it a second time.
  const Json::Value info = classroom_rules::EnterInfo(ext);
  ASSERT_EQ(info.getMemberNames().size(), 1u);
  EXPECT_TRUE(info["ext"].isString());
  EXPECT_EQ(info["ext"].asString(), ext);
}

TEST(ClassroomRulesTest, Addresses) {
  // The data channel's path ends in the user id, so each member opens an address of his own; the
  // record below is one per room.
  EXPECT_EQ(classroom_rules::DataChannelUrl("127.0.0.1:4443", "class_9", 4294967297LL),
            "wss://127.0.0.1:4443/tablet/socket/channel/class_9/4294967297");
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("127.0.0.1:4443", "class_9"),
            "https://127.0.0.1:4443/tablet/external/channel/class_9.gz");
  // Without a host or a room the result is an empty string and not a half-built address, so a
  // caller can test for empty before fetching.
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("", "class_9"), "");
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("h", ""), "");
}

TEST(ClassroomRulesTest, HeartbeatVerdicts) {
  // Above the signed 32-bit maximum of 2147483647, so an item id cut to an int anywhere on the way
  // would no longer match.
  constexpr int64_t kItem = 2500000001LL;
  // With code 0 the item is compared before the phase counts: a reply about another item is a
  // failure even in phase 1. Only the lesson's own item in phase 1 is running. Code -1 is
  // tolerated, while -207 and -1012 are fatal at the first reply.
  const struct {
    int code;
    int64_t item;
    int phase;
    HeartbeatVerdict verdict;
  } single[] = {
      {0, kItem, 1, HeartbeatVerdict::kRunning},
      {0, kItem, 2, HeartbeatVerdict::kNotRunning},
      {0, kItem, 0, HeartbeatVerdict::kNotRunning},
      {0, kItem + 1, 1, HeartbeatVerdict::kFailedTolerated},
      {-1, 0, 0, HeartbeatVerdict::kFailedTolerated},
      {-207, 0, 0, HeartbeatVerdict::kFatalCode},
      {-1012, 0, 0, HeartbeatVerdict::kFatalCode},
  };
  for (const auto& c : single) {
    // A fresh counter for each row, so that failures of earlier rows do not add up.
    HeartbeatCounter counter;
    EXPECT_EQ(counter.OnReply(c.code, c.item, c.phase, kItem), c.verdict) << c.code;
  }

  // Twelve failures in a row are tolerated and a success forgets them; the 13th closes.
  HeartbeatCounter counter;
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(counter.OnReply(-1, 0, 0, kItem), HeartbeatVerdict::kFailedTolerated);
  EXPECT_EQ(counter.OnReply(0, kItem, 1, kItem), HeartbeatVerdict::kRunning);
  EXPECT_EQ(counter.failures(), 0);
  // Replies about another item fill the same count as error codes: after these twelve, a single -1
  // is the 13th failure. Were they not counted, the verdict below would still be kFailedTolerated.
  for (int i = 0; i < 12; ++i) counter.OnReply(0, kItem + 1, 1, kItem);
  EXPECT_EQ(counter.OnReply(-1, 0, 0, kItem), HeartbeatVerdict::kTooManyFailures);
}

// Who may send what into the room: sender x command x seat state.
TEST(ClassroomRulesTest, AStudentSendsHisOwnTrafficAndTheMovesHisSeatAndTurnAllow) {
  using classroom_rules::BoardTurn;
  using classroom_rules::CommandVerdict;
  using classroom_rules::JudgeStudentCommand;
  using classroom_rules::StudentSender;
  // In Go, piece 0 is black and 1 is white; the chess cases use 13 for a black piece and 3 for a
  // white one.
  auto move = [](int piece) {
    LessonCommand c;
    c.code = 51;
    for (int v : {piece, -1, -1, 3, 3}) c.args.push_back(CommandArg::Int(v));
    return c;
  };
  // Its one argument is a number, so command(62) makes a hand with no account text in first place.
  auto command = [](int code) {
    LessonCommand c;
    c.code = code;
    c.args.push_back(CommandArg::Int(1));
    return c;
  };
  auto hand = [](const std::string& account) {
    LessonCommand c;
    c.code = 62;
    c.args = {CommandArg::Text(account), CommandArg::Int(1)};
    return c;
  };
  // Fields are the seat (-1 none, 0 top, 1 bottom, 2 both), whether the teacher gave him the word,
  // and his account.
  const StudentSender unseated{-1, false, "stu1"};
  const StudentSender unknown{-1, false, ""};  // no member of the room has his user id
  const StudentSender top{0, false, "stu1"};     // Go white, chess black
  const StudentSender bottom{1, false, "stu1"};  // Go black, chess white
  const StudentSender both{2, false, "stu1"};
  const StudentSender given{-1, true, "stu1"};   // the teacher gave him the word
  // Fields are duel or teaching, chess or Go, and the side to move. That side is numbered
  // differently per game: black is 0 in Go but 1 in chess.
  const BoardTurn goBlackToMove{true, false, 0};
  const BoardTurn goWhiteToMove{true, false, 1};
  const BoardTurn chessBlackToMove{true, true, 1};
  const BoardTurn teaching{false, false, 0};
  // The expected verdicts also fix which refusal wins. In a duel a missing seat comes first, then
  // a colour the seat does not own, then the turn: the bottom seat's black stone on white's turn
  // is kNotHisTurn, not kWrongSide. In teaching neither side nor turn matters, so a student with
  // the word may place white while the side to move is 0.
  const struct {
    const char* name;
    StudentSender sender;
    BoardTurn board;
    LessonCommand command;
    CommandVerdict verdict;
  } cases[] = {
      {"duel: the bottom seat's black stone on black's turn", bottom, goBlackToMove, move(0),
       CommandVerdict::kAccepted},
      {"duel: the top seat's white stone on white's turn", top, goWhiteToMove, move(1),
       CommandVerdict::kAccepted},
      {"duel: an unseated student's stone", unseated, goBlackToMove, move(0),
       CommandVerdict::kNotSeated},
      {"duel: the word given does not seat him", given, goBlackToMove, move(0),
       CommandVerdict::kNotSeated},
      {"duel: the top seat plays black", top, goBlackToMove, move(0), CommandVerdict::kWrongSide},
      {"duel: the bottom seat plays again on white's turn", bottom, goWhiteToMove, move(0),
       CommandVerdict::kNotHisTurn},
      {"duel: one student on both seats plays either side in turn", both, goWhiteToMove, move(1),
       CommandVerdict::kAccepted},
      {"duel: ... but not out of turn", both, goWhiteToMove, move(0), CommandVerdict::kNotHisTurn},
      {"chess duel: the top seat's black piece on black's turn", top, chessBlackToMove, move(13),
       CommandVerdict::kAccepted},
      {"chess duel: the bottom seat's white piece on black's turn", bottom, chessBlackToMove,
       move(3), CommandVerdict::kNotHisTurn},
      {"teaching: a seated student", top, teaching, move(0), CommandVerdict::kAccepted},
      {"teaching: a student given the word", given, teaching, move(1), CommandVerdict::kAccepted},
      {"teaching: anyone else", unseated, teaching, move(0), CommandVerdict::kNotSeated},
      {"his hand", unseated, goBlackToMove, hand("stu1"), CommandVerdict::kAccepted},
      {"a classmate's hand", unseated, goBlackToMove, hand("stu2"), CommandVerdict::kNotHisHand},
      {"a hand from a sender the room does not know", unknown, teaching, hand("stu1"),
       CommandVerdict::kNotHisHand},
      {"a hand naming nobody", unseated, teaching, hand(""), CommandVerdict::kNotHisHand},
      {"a hand without its account", unseated, teaching, command(62),
       CommandVerdict::kNotHisHand},
      {"the start confirmed", unseated, teaching, command(12), CommandVerdict::kAccepted},
      {"his stroke", unseated, teaching, command(26), CommandVerdict::kAccepted},
      {"a heartbeat", unseated, teaching, command(57), CommandVerdict::kAccepted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeStudentCommand(c.sender, c.board, c.command), c.verdict);
  }
  // The teacher's commands, from any student in any state: a teacher's move, strokes and
  // pages, the board's structure, stepping, manuals, seats, speaking, the game's state,
  // marks, the start and the end.
  for (int code : {1, 2, 3, 4, 5, 7, 8, 11, 14, 16, 18, 19, 40, 43, 46, 52, 55, 56, 58, 59, 63,
                   64, 65, 66, 67, 70, 71, 72, 74, 75}) {
    SCOPED_TRACE(code);
    // Seats and the word widen only what a student may do with moves; for these codes even a
    // student on both seats is refused, in a duel and in teaching alike.
    for (const StudentSender& sender : {unseated, top, both, given})
      for (const BoardTurn& board : {goBlackToMove, teaching})
        EXPECT_EQ(JudgeStudentCommand(sender, board, command(code)), CommandVerdict::kTeacherOnly);
  }
}

}  // namespace
