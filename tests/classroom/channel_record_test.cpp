// The rebuild from a classroom's channel record: the same boards as the whiteboard file of
// the same commands; member marks and non-lesson messages passed over; a bad head, a
// malformed JSON message or bad Base64 reported, with the rest applied.
#include <gtest/gtest.h>

#include <QDir>
#include <QObject>

#include <map>
#include <string>
#include <vector>

#include "base/encoding_util.h"
#include "base/utf_util.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/model/classroom_rules.h"
#include "command/command_manager.h"
#include "command/chess_command_manager.h"
#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "lesson/forms/board_log_rules.h"
#include "support/test_env.h"

namespace {

std::string Payload(const std::vector<std::pair<int, CommandArgList>>& commands) {
  std::string frames;
  for (const auto& c : commands) EncodeFrame(c.first, c.second, &frames);
  std::string base64;
  Base64Encode(frames, &base64);
  return base64;
}

const CommandArg I(int v) { return CommandArg::Int(v); }

// A Go board and three stones, in three payloads.
std::vector<std::string> LessonPayloads() {
  return {Payload({{40, {I(2)}}, {46, {I(1), I(-1), I(-1), I(3), I(3)}}}),
          Payload({{46, {I(2), I(-1), I(-1), I(15), I(15)}}}),
          Payload({{46, {I(1), I(-1), I(-1), I(3), I(15)}}})};
}

std::string Records(const std::vector<std::string>& payloads) {
  std::string out;
  for (const std::string& p : payloads) EXPECT_TRUE(AppendWhiteboardRecord(&out, 0, p));
  return out;
}

std::string Head(uint32_t length) {
  std::string head;
  for (uint32_t v : {length, 0u})
    for (int i = 0; i < 4; ++i) head.push_back(char((v >> (8 * i)) & 0xFF));
  return head;
}

class ChannelRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallBoardLogRules(); }
  void TearDown() override { ChessCommandManager::GetInstance()->Clear(); }
  static std::string Chain() { return ChessCommandManager::GetInstance()->GetMd5Chain(); }
  static std::string ChainOfWhiteboardFile(const std::vector<std::string>& payloads) {
    const BoardRestoreResult r = RestoreBoardLogFromRecords(Records(payloads));
    EXPECT_TRUE(r.faults.empty());
    return Chain();
  }
};

TEST_F(ChannelRecordTest, GzipRecordRebuildsTheBoardsOfTheSameCommands) {
  const std::vector<std::string> payloads = LessonPayloads();
  const std::string expected = ChainOfWhiteboardFile(payloads);
  ASSERT_FALSE(expected.empty());

  // Members come and go; one message arrives whole as the data channel carried it.
  const std::string record =
      Records({"kmv_1", payloads[0], "kmv_1",
               "{\"type\":0,\"msg\":\"" + payloads[1] + "\",\"userId\":\"7\",\"msgId\":\"m\"}",
               "{\"type\":1,\"msg\":\"" + payloads[1] + "\"}", "kmv_0", payloads[2]});
  const QString path = testenv::MakeTempDir("record") + "class_1.gz";
  ASSERT_TRUE(WriteGzipFile(path.toStdWString(), record));
  bool whole = false;
  const std::string content = classroom_record::ReadChannelRecord(path.toStdWString(), &whole);
  EXPECT_TRUE(whole);
  const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(content);
  EXPECT_TRUE(result.faults.empty());
  EXPECT_EQ(Chain(), expected);
}

TEST_F(ChannelRecordTest, FaultsAreReportedAndTheRestApplied) {
  const std::vector<std::string> p = LessonPayloads();
  const struct {
    const char* name;
    std::string record;
    std::vector<std::string> applied;  // the payloads the boards must show
    std::string fault;                 // part of the one reported fault
  } cases[] = {
      {"malformed JSON message", Records({p[0], "{\"type\":0,\"msg\":", p[1]}), {p[0], p[1]},
       "malformed JSON"},
      {"bad Base64", Records({p[0], "!!not base64!!", p[1], p[2]}), {p[0], p[1], p[2]}, ""},
      {"length under the head", Records({p[0], p[1]}) + Head(3) + Records({p[2]}), {p[0], p[1]},
       ""},
      {"length past the end", Records({p[0]}) + Head(4000) + "abc", {p[0]}, ""},
      {"head cut short", Records({p[0], p[1]}) + "\x10\x00", {p[0], p[1]}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = ChainOfWhiteboardFile(c.applied);
    const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(c.record);
    ASSERT_EQ(result.faults.size(), 1u);
    EXPECT_NE(result.faults[0].reason.find(c.fault), std::string::npos) << result.faults[0].reason;
    EXPECT_EQ(Chain(), expected);
  }
}

// A fault names the record by its place in the file, whatever was passed over before it:
// a malformed JSON message and member marks ahead of a bad Base64 record do not renumber it.
TEST_F(ChannelRecordTest, EachFaultNamesItsOwnRecord) {
  const std::vector<std::string> p = LessonPayloads();
  const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(
      Records({p[0], "kmv_1", "{\"type\":0,\"msg\":", "{\"type\":1,\"msg\":\"eA==\"}",
               "!!not base64!!", p[1]}));
  ASSERT_EQ(result.faults.size(), 2u);
  EXPECT_EQ(result.faults[0].where, "record 2");
  EXPECT_EQ(result.faults[1].where, "record 4");
}

TEST_F(ChannelRecordTest, OnlyMemberMarksRebuildEmptyBoards) {
  const BoardRestoreResult result =
      classroom_record::RestoreFromChannelRecord(Records({"kmv_1", "kmv_0", "kmv_1"}));
  EXPECT_TRUE(result.faults.empty());
  EXPECT_TRUE(ChessCommandManager::GetInstance()->GetBoardKinds().empty());
}

}  // namespace

namespace {

TEST(ChannelRecordOverlapTest, RecordedPayloadsPassOverMemberMarksAndReadJsonMessages) {
  const std::string json = "{\"type\":0,\"msg\":\"bW92ZQ==\"}";
  const std::string other = "{\"type\":1,\"msg\":\"eA==\"}";
  EXPECT_EQ(classroom_record::RecordedPayloads(Records({"kmv_1", "QQ==", json, other, "kmv_0"})),
            (std::vector<std::string>{"QQ==", "bW92ZQ=="}));
}

}  // namespace

namespace {

// The record as the teacher's window takes it, place by place as the sync found it: a place
// heard is taken as the live path took it, provided the record holds there what was heard;
// one heard where the bytes differ, or one not heard, is judged by its commands alone; the
// teacher's own found in order is taken whole; places before the window's first connection
// as they stand; the held ones left out; a version answer (13) only from the teacher's own.
// Member marks hold no place.
TEST(ChannelRecordVerdictTest, MessagesAreTakenAtTheirPlacesAsTheyWereHeard) {
  using classroom_record::PlaceSource;
  const std::string stone = Payload({{46, {I(1), I(-1), I(-1), I(3), I(3)}}});
  const std::string otherStone = Payload({{46, {I(2), I(-1), I(-1), I(4), I(4)}}});
  const std::string clear = Payload({{59, {I(2)}}});
  const std::string stoneAndClear = Payload({{46, {I(1), I(-1), I(-1), I(3), I(3)}}, {59, {I(2)}}});
  const std::string version = Payload({{13, {I(9999)}}});
  const std::string versionAndStone = Payload({{13, {I(9999)}}, {46, {I(1), I(-1), I(-1), I(3), I(3)}}});
  const std::string stroke = Payload({{25, {CommandArg::Float(1), CommandArg::Float(2)}}});
  const std::string hand = Payload({{62, {CommandArg::Text("stu1"), I(1)}}});
  const std::string lowered = Payload({{62, {CommandArg::Text("stu1"), I(0)}}});
  const std::string teachersHand = Payload({{62, {CommandArg::Text("tea1s"), I(1)}}});
  const std::string namelessHand = Payload({{62, {I(1), I(1)}}});
  const std::string strangersHand = Payload({{62, {CommandArg::Text("stu9"), I(1)}}});
  using List = std::vector<std::string>;
  struct Heard {
    int64_t index;
    std::string payload;
    bool own;
    const char* taken;  // null: taken whole
  };
  constexpr PlaceSource B = PlaceSource::kBeforeWindow, H = PlaceSource::kHeard,
                        O = PlaceSource::kOwn, U = PlaceSource::kUnknown, K = PlaceSource::kHeld;
  struct Case {
    const char* name;
    List record;
    std::vector<Heard> heard;
    std::vector<classroom_record::RecordPlace> places;
    List taken;
  };
  const Case cases[] = {
      {"before the window: all but version answers", {"kmv_1", clear, version}, {}, {{B}, {B}},
       {"kmv_1", clear}},
      {"refused whole at its place", {"kmv_1", stone, "kmv_0", clear, clear},
       {{0, stone, false, nullptr}, {1, clear, false, ""}, {2, clear, true, nullptr}},
       {{H, 0}, {H, 1}, {H, 2}}, {"kmv_1", stone, "kmv_0", clear}},
      {"heard under other indexes", {stone, clear},
       {{7, clear, false, ""}, {9, stone, false, nullptr}}, {{H, 9}, {H, 7}}, {stone}},
      {"refused in part", {stoneAndClear}, {{0, stoneAndClear, false, stone.c_str()}}, {{H, 0}},
       {stone}},
      {"the empty message holds its place", {"", clear},
       {{0, "", false, nullptr}, {1, clear, false, ""}}, {{H, 0}, {H, 1}}, {}},
      {"bytes that differ from what was heard are judged by their commands alone",
       {clear, stone, stroke}, {{0, stone, false, nullptr}, {1, clear, false, ""}, {2, hand, false, ""}},
       {{H, 0}, {H, 1}, {H, 2}}, {stroke}},
      {"a copy of the teacher's own heard elsewhere is no longer his", {clear, stone},
       {{0, stone, true, nullptr}, {1, clear, true, nullptr}}, {{H, 0}, {H, 1}}, {}},
      {"the teacher's own answer counts", {version, version}, {{1, version, true, nullptr}},
       {{U}, {H, 1}}, {version}},
      {"a student's answer is left out of his message", {versionAndStone}, {}, {{B}}, {stone}},
      {"not heard: the own found there, a student's own traffic and his hand pass",
       {stone, otherStone, hand, stroke, version}, {}, {{U}, {O}, {U}, {U}, {U}},
       {otherStone, hand, stroke}},
      {"not heard: a hand raised or lowered is the student's it names, never a teacher's",
       {hand, lowered, teachersHand, namelessHand}, {}, {{U}, {U}, {U}, {U}}, {hand, lowered}},
      {"not heard: the hand of an account the room does not know", {strangersHand}, {}, {{U}}, {}},
      {"the held messages' places are left out", {stone, clear}, {}, {{B}, {K}}, {stone}},
      {"places past what the sync found are unknown", {stone, stroke}, {}, {{B}}, {stone, stroke}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeardPlaces heard;
    for (const Heard& h : c.heard) {
      heard.NoteHeard(h.index, h.payload, h.own);
      if (h.taken) heard.NoteTaken(h.index, h.taken);
    }
    classroom_record::RebuildView view;
    view.heard = &heard;
    view.places = c.places;
    view.knowsStudent = [](const std::string& account) { return account == "stu1"; };
    const std::string out = classroom_record::TakeAsHeard(Records(c.record), view);
    std::vector<WhiteboardRecord> records;
    EXPECT_TRUE(SplitManualRecords(out, false, &records));
    List taken;
    for (const WhiteboardRecord& r : records) taken.push_back(r.payload);
    EXPECT_EQ(taken, c.taken);
  }
}

}  // namespace

namespace {

// The window counts the places of what it hears by the rule the record counts them by:
// a message the service keeps (its "type" the integer 0, its "msg" a string, the empty
// one included) holds a place, whether the record keeps its "msg" or the whole message;
// anything else holds none, and the window takes nothing of it.
TEST(ChannelRecordVerdictTest, AMessageHoldsAPlaceWhereTheRecordCountsOne) {
  const struct {
    const char* text;
    bool lesson;  // a message the service keeps
    bool holds;
  } cases[] = {
      {R"({"type":0,"msg":"QQ=="})", true, true},
      {R"({"type":0,"msg":""})", true, true},
      {R"({"msg":"QQ=="})", false, false},
      {R"({"type":"0","msg":"QQ=="})", false, false},
      {R"({"type":0,"msg":5})", false, false},
      {R"({"type":false,"msg":"QQ=="})", false, false},
      {R"({"type":1,"msg":"QQ=="})", false, false},
      {R"({"type":0,"msg":"kmv_0"})", true, false},
      {R"({"type":0,"msg":"{\"type\":0,\"msg\":\"QQ==\"}"})", true, true},
      {R"({"type":0,"msg":"{\"type\":\"0\",\"msg\":\"QQ==\"}"})", true, false},
      {R"({"type":0,"msg":"{\"type\":0"})", true, false},
      {R"({"type":0,"msg":"[1]"})", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Json::Value message;
    ASSERT_TRUE(json_util::ParseJson(c.text, message));
    std::string msg;
    ASSERT_EQ(classroom_record::LessonMessageOf(message, &msg), c.lesson);
    // A record that keeps the whole message counts as the window does (one level of
    // message: a "msg" that is itself a message is read as the record keeps it).
    if (msg.empty() || msg[0] != '{')
      EXPECT_EQ(classroom_record::RecordedPayloads(Records({c.text})).size(), c.holds ? 1u : 0u);
    if (!c.lesson) continue;
    std::string normalized;
    EXPECT_EQ(classroom_record::ReadRecordPayload(msg, &normalized) ==
                  classroom_record::RecordPayload::kPlace,
              c.holds);
    // A record that keeps its "msg" counts alike, and holds there what the window took.
    const std::vector<std::string> recorded = classroom_record::RecordedPayloads(Records({msg}));
    ASSERT_EQ(recorded.size(), c.holds ? 1u : 0u);
    if (c.holds) {
      EXPECT_EQ(recorded[0], normalized);
    }
  }
}

}  // namespace

namespace {

// A stone of the record's gap (a place the window never heard: its sender is not known) is
// taken where some seated or allowed student may send it as the room stands at that place:
// the seats and rights as replayed there, the duel's turn, the board's rules; what no such
// student may send stays out. The record is replayed through the command store, whose seat
// and speaking commands fill the seat records the judge reads, as the window's do.
TEST(ChannelRecordGapTest, AGapStoneIsTakenWhereSomeSeatedOrAllowedStudentMayPlayIt) {
  using classroom_record::PlaceSource;
  using List = std::vector<std::string>;
  const std::string info = "{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}";
  auto board = [&](int mode) {
    return Payload({{40, {I(2)}}, {67, {I(2), CommandArg::Text("第1局"), I(mode), CommandArg::Text(info)}}});
  };
  const std::string teaching = board(0), duel = board(1);
  const std::string started = Payload({{65, {I(3)}}});
  const std::string clear = Payload({{59, {I(2)}}});
  const std::string teacherStone = Payload({{46, {I(0), I(-1), I(-1), I(3), I(3)}}});
  auto seat = [](const char* account, int add, int seat) {
    return Payload({{64, {CommandArg::Text(account), I(add), I(seat), CommandArg::Text("学生"),
                          CommandArg::Text("")}}});
  };
  auto word = [](const char* account, int allowed) {
    return Payload({{63, {CommandArg::Text(account), I(allowed)}}});
  };
  // A student's move: colour 0 black, 1 white.
  auto stone = [](int colour, int x, int y) {
    return Payload({{51, {I(colour), I(-1), I(-1), I(x), I(y)}}});
  };
  constexpr PlaceSource B = PlaceSource::kBeforeWindow, O = PlaceSource::kOwn,
                        U = PlaceSource::kUnknown;
  using Points = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    List record;
    std::vector<PlaceSource> places;  // one a place; past them: unknown
    Points taken;                     // the students' stones on the board, in order
  };
  const Case cases[] = {
      {"a seated student's stone in the gap", {teaching, teacherStone, seat("stu1", 1, 1), stone(0, 15, 15)},
       {B, B, B}, {{15, 15}}},
      {"a stone of either colour on a board in teaching mode", {teaching, seat("stu1", 1, 0), stone(0, 15, 15), stone(1, 16, 16)},
       {B, B}, {{15, 15}, {16, 16}}},
      {"a student given the word, on no seat", {teaching, word("stu2", 1), stone(1, 15, 15)}, {B, B},
       {{15, 15}}},
      {"nobody seated or given the word", {teaching, teacherStone, stone(0, 15, 15)}, {B, B}, {}},
      {"only the teacher seated", {teaching, seat("tea1s", 1, 1), stone(0, 15, 15)}, {B, B}, {}},
      {"on the point the teacher's stone holds", {teaching, teacherStone, seat("stu1", 1, 1), stone(0, 3, 3)},
       {B, B, B}, {}},
      {"off the board's points", {teaching, seat("stu1", 1, 1), stone(0, 19, 25)}, {B, B}, {}},
      {"before any board", {seat("stu1", 1, 1), stone(0, 15, 15)}, {B}, {}},
      {"the seat left before the gap", {teaching, seat("stu1", 1, 1), seat("stu1", 0, 1), stone(0, 15, 15)},
       {B, B, B}, {}},
      {"the word withdrawn before the gap", {teaching, word("stu2", 1), word("stu2", 0), stone(0, 15, 15)},
       {B, B, B}, {}},
      {"seated by the teacher's own message in the same gap", {teaching, stone(0, 15, 15), seat("stu1", 1, 1), stone(0, 16, 16)},
       {B, U, O}, {{16, 16}}},
      {"the seat left by the teacher's own message in the same gap",
       {teaching, seat("stu1", 1, 1), stone(0, 15, 15), seat("stu1", 0, 1), stone(0, 16, 16)},
       {B, B, U, O}, {{15, 15}}},
      {"a duel: the bottom seat's black in turn, then out of turn",
       {duel, started, seat("stu1", 1, 1), stone(0, 15, 15), stone(0, 16, 16)}, {B, B, B}, {{15, 15}}},
      {"a duel: no student on the side to move's seat", {duel, started, seat("stu1", 1, 0), stone(0, 15, 15)},
       {B, B, B}, {}},
      {"a duel: the teacher on the side to move's seat", {duel, started, seat("tea1s", 1, 1), seat("stu1", 1, 0), stone(0, 15, 15)},
       {B, B, B, B}, {}},
      {"a duel: the top seat answers the teacher's black", {duel, started, seat("stu1", 1, 0), teacherStone, stone(1, 15, 15)},
       {B, B, B, B}, {{15, 15}}},
      {"a duel: one student on both seats plays either side in turn",
       {duel, started, seat("stu1", 1, 0), seat("stu1", 1, 1), stone(0, 15, 15), stone(1, 16, 16), stone(1, 17, 17)},
       {B, B, B, B}, {{15, 15}, {16, 16}}},
      {"a duel's board before its game starts takes turns as the gate does",
       {duel, seat("stu1", 1, 1), stone(0, 15, 15)}, {B, B}, {{15, 15}}},
      // A clear on a duel's board (another client of the teacher's may send one) leaves the
      // game's stones and turn as they were, on the live board and in the replay alike.
      {"a duel: after a clear the side to move is the one before it",
       {duel, started, seat("stu1", 1, 0), seat("stu1", 1, 1), stone(0, 15, 15), clear, stone(1, 16, 16)},
       {B, B, B, B}, {{15, 15}, {16, 16}}},
      {"a duel: after a clear the side that just moved is still out of turn",
       {duel, started, seat("stu1", 1, 0), seat("stu1", 1, 1), stone(0, 15, 15), clear, stone(0, 16, 16)},
       {B, B, B, B}, {{15, 15}}},
      {"a duel: a clear frees no point of the game",
       {duel, started, seat("stu1", 1, 0), seat("stu1", 1, 1), stone(0, 15, 15), clear, stone(1, 15, 15)},
       {B, B, B, B}, {{15, 15}}},
      {"a duel: the word gives no move", {duel, started, word("stu2", 1), stone(0, 15, 15)}, {B, B, B}, {}},
  };
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  CommandManager* commands = CommandManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChessCommandManager::GetInstance()->ClearForTesting();
    ChessCommandManager::InstallAsBoardLog();
    commands->Reset();
    commands->lessonKind = 1;
    // The seat records as the replay leaves them (Go numbers the top seat 0).
    std::map<std::string, ChatRoomMemberInfo> seats;
    QObject context;
    QObject::connect(commands, &CommandManager::SignalTeaAddCancelStuChess, &context,
                     [&](std::string account, int add, int seat, std::string, std::string) {
                       seats[account].account = account;
                       ApplyMemberOperation(seats[account], seat == 0 ? (add ? kTakeTopSeat : kLeaveTopSeat)
                                                                      : (add ? kTakeBottomSeat : kLeaveBottomSeat));
                     });
    QObject::connect(commands, &CommandManager::SignalTeaAllowForbidStuSpeak, &context,
                     [&](std::string account, int allowed) {
                       seats[account].account = account;
                       ApplyMemberOperation(seats[account], allowed ? kAllowSpeaking : kForbidSpeaking);
                     });
    commands->SetReplayMoveJudge([&](const CommandArgList& args, int seat, const std::string&) {
      return classroom_rules::TakesReplayedMove(args, seat, classroom_rules::StudentsWhoMayMove(seats));
    });
    classroom_record::RebuildView view;
    for (PlaceSource source : c.places) view.places.push_back({source, -1});
    const BoardRestoreResult result = classroom_record::RestoreFromChannelRecord(
        Records(c.record), [&](const LessonCommandList& list) { commands->OnRealParseDataFromCommandList(list, true); },
        &view);
    EXPECT_TRUE(result.faults.empty());
    ChessCmdInfoVector current;
    ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
    Points taken;
    for (const ChessCmdInfo& command : current.cmds)
      if (command.code == 51) taken.emplace_back(command.param5, command.param6);
    EXPECT_EQ(taken, c.taken);
  }
  commands->SetReplayMoveJudge(nullptr);
  commands->Reset();
  ChessCommandManager::GetInstance()->ClearForTesting();
}

}  // namespace
