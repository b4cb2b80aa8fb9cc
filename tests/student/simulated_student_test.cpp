// The simulated student against the landed teacher side: the process-wide command manager
// with the real board log, over the in-process wire, every timer on a manual clock.
#include "testing/student/simulated_student.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/gzip_file.h"
#include "command/whiteboard_record.h"
#include "lesson/forms/board_log_rules.h"
#include "../command/command_test_support.h"
#include "student_test_support.h"
#include "support/test_env.h"
#include "testing/student/student_wire.h"

namespace {

using student::Move;
using student::SimulatedStudent;

CommandManager* Teacher() { return CommandManager::GetInstance(); }
ChessCommandManager* BoardLog() { return ChessCommandManager::GetInstance(); }

// What the teacher's command manager told its window, as text lines.
class TeacherSignals {
 public:
  TeacherSignals() {
    CommandManager* m = Teacher();
    auto add = [this](std::string line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
    };
    Keep(QObject::connect(m, &CommandManager::SignalExchangePeerVersion,
                          [add](int v) { add("version " + std::to_string(v)); }));
    Keep(QObject::connect(m, &CommandManager::OnNotifyStuRecvCourseStart,
                          [add](uint64_t id) { add("confirmed " + std::to_string(id)); }));
    Keep(QObject::connect(m, &CommandManager::sendEndCourse,
                          [add](uint64_t id) { add("end " + std::to_string(id)); }));
    Keep(QObject::connect(m, &CommandManager::SignalUserDisconnect,
                          [add](DisconnectUser u) { add("lost " + std::to_string(u)); }));
    Keep(QObject::connect(m, &CommandManager::SignalUserReconnectSuccess,
                          [add](DisconnectUser u) { add("back " + std::to_string(u)); }));
    Keep(QObject::connect(m, &CommandManager::SignalReconnectStartSendData,
                          [add] { add("recovery asked"); }));
    Keep(QObject::connect(m, &CommandManager::SignalReconnectSendDataSucc,
                          [add] { add("recovery sent"); }));
    Keep(QObject::connect(m, &CommandManager::OnNotifyStuMoveQiZi, [add](ChessCmdInfo info) {
      add("move " + std::to_string(info.code) + " " + std::to_string(info.param2));
    }));
    Keep(QObject::connect(m, &CommandManager::sendStuDrawCommand, [add](std::list<DrawOpInfo> l) {
      std::string line = "stroke";
      for (const DrawOpInfo& op : l) line += " " + std::to_string(op.kind);
      add(line);
    }));
  }
  ~TeacherSignals() {
    for (const auto& c : connections_) QObject::disconnect(c);
  }
  bool Has(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& l : lines_)
      if (l == line) return true;
    return false;
  }
  size_t Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const std::string& l : lines_) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  void Keep(QMetaObject::Connection c) { connections_.push_back(c); }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<QMetaObject::Connection> connections_;
};

class SimulatedStudentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallBoardLogRules(); }

  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    student_test::ResetTeacherSide();
    CommandManagerServices services;
    services.userId = [] { return int64_t(4294967297LL); };
    services.agoraAccount = [] { return std::string("tea_pc"); };
    // The recording stamps follow the manual clock, so the two files merge in order.
    services.nowMs = [this] { return kStartMs + int64_t(clock_.MillisecondCounter() - startMs_); };
    services.uploadFile = [this](std::wstring key, std::wstring path,
                                 std::function<void(bool, std::string)> done) {
      // The storage keeps a copy under the key; the manager deletes its own file.
      const QString stored = storage_ + QString::fromStdWString(key);
      QFile::remove(stored);
      const bool ok = QFile::copy(QString::fromStdWString(path), stored);
      done(ok, ok ? stored.toStdString() : std::string());
    };
    // A manual's file is already local: the download hands its path back.
    services.fetchFile = [](std::string url, std::wstring, std::function<void(std::string)> done) {
      done(url);
    };
    Teacher()->SetServices(services);
    ChessCommandManager::InstallAsBoardLog();
    startMs_ = clock_.MillisecondCounter();
    storage_ = testenv::MakeTempDir("storage");
    // An empty lesson folder: whiteboard files an earlier test left for the same lesson
    // would be appended to, as a recovered lesson's are.
    const std::wstring lessonFolder = GetLessonTempFolder();
    ASSERT_TRUE(DeleteDirectoryPath(lessonFolder.c_str()));
    CreateDirectoryRecursive(lessonFolder);

    wire_ = std::make_unique<student::StudentWire>();
    LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    Teacher()->StartSendPump();
  }
  void TearDown() override {
    student_test::TearDownStudentAndTeacher(&wire_, &student_);
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  SimulatedStudent* MakeStudent(SimulatedStudent::Options options = {}) {
    options.echoTeacher = true;
    student_ = std::make_unique<SimulatedStudent>(wire_.get(), options);
    wire_->Attach(student_.get());
    student_->SetFetcher([](const std::string& url) { return url; });
    return student_.get();
  }

  // One send-pump period of the manual clock; then the UI thread takes what arrived.
  void Step(int64_t ms = 180) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    ASSERT_TRUE(FlushTaskThread(kThreadUiHelper));
    ASSERT_TRUE(FlushTaskThread(kThreadApi));
    QCoreApplication::processEvents();
  }
  // Steps until `done` holds, at most `steps` periods.
  bool StepUntil(const std::function<bool()>& done, int steps = 50, int64_t ms = 180) {
    for (int i = 0; i < steps && !done(); ++i) Step(ms);
    return done();
  }

  // The teacher opens a board kind and the two sides play the script, teacher first; each
  // teacher move waits for the student's answer.
  void PlayGame(const student::GameScript& game, size_t teacherMoves) {
    student_->SetMoveScript(game.kind, game.student);
    Teacher()->SendCommand(40, {CommandArg::Int(game.kind)});
    // Chess is played on a duel board: the rules take castling and promotion.
    if (game.kind == 3) Teacher()->SendCommand(67, student::DuelBoardArgs());
    for (size_t i = 0; i < teacherMoves; ++i) {
      const size_t played = student_->MovesPlayed();
      Teacher()->SendCommand(46, game.teacher[i].Args());
      ASSERT_TRUE(StepUntil([&] { return student_->MovesPlayed() == played + 1; })) << i;
      // The answer reaches the teacher's log.
      ASSERT_TRUE(StepUntil([&] { return BoardLog()->FindBoard(game.kind) &&
                                         BoardLog()->FindBoard(game.kind)->cmds.size() == 2 * (i + 1) + 1; }))
          << i;
    }
  }

  ChessInfoVector TeacherBoard(int kind) {
    const ChessCmdInfoVector* list = BoardLog()->FindBoard(kind);
    return list ? SimulatedStudent::ReplaySorted(kind, *list) : ChessInfoVector();
  }
  std::string TeacherText(int kind) { return SimulatedStudent::BoardText(kind, TeacherBoard(kind)); }
  std::string StudentText(int kind) {
    return SimulatedStudent::BoardText(kind, student_->BoardPieces(kind));
  }

  static constexpr int64_t kStartMs = 1700000000000LL;
  nbase::ManualTickClock clock_;
  uint32_t startMs_ = 0;
  QString storage_;
  std::unique_ptr<student::StudentWire> wire_;
  std::unique_ptr<SimulatedStudent> student_;
};

TEST_F(SimulatedStudentTest, AnswersTheVersionExchangeAndConfirmsTheStart) {
  const struct {
    bool confirm;
    int version;
  } cases[] = {{true, 14}, {true, 12}, {false, 14}};
  for (const auto& c : cases) {
    SimulatedStudent::Options options;
    options.confirmStart = c.confirm;
    options.commandVersion = c.version;
    SimulatedStudent* s = MakeStudent(options);
    TeacherSignals seen;
    Teacher()->SendCommand(13, {CommandArg::Int(14)});
    Teacher()->SendCommand(7, {CommandArg::Text("5000000001"), CommandArg::Text("1700000000000")});
    ASSERT_TRUE(StepUntil([&] { return seen.Has("version " + std::to_string(c.version)); }));
    Step();
    EXPECT_EQ(s->PeerVersion(), 14);
    EXPECT_EQ(s->CourseId(), 5000000001ull);  // all 64 bits
    EXPECT_EQ(s->CourseBeginMs(), 1700000000000LL);
    EXPECT_EQ(seen.Has("confirmed 5000000001"), c.confirm) << c.version;
    wire_->Attach(nullptr);
    student_.reset();
    student_test::ResetTeacherSide();
    Teacher()->StartSendPump();
  }
}

TEST_F(SimulatedStudentTest, TenMovesEachWayOnGoThenChessLeaveEqualBoards) {
  MakeStudent();
  const student::GameScript go = student::GoGame();
  const student::GameScript chess = student::ChessGame();
  PlayGame(go, go.teacher.size());
  PlayGame(chess, chess.teacher.size());
  EXPECT_EQ(student_->MovesPlayed(), 20u);
  EXPECT_EQ(student_->MovesLeft(2) + student_->MovesLeft(3), 0u);

  for (const auto* game : {&go, &chess}) {
    // Nothing lost or doubled: the board opening and twenty moves, in the channel's order.
    const ChessCmdInfoVector teacher = *BoardLog()->FindBoard(game->kind);
    const ChessCmdInfoVector mirror = student_->BoardCommands(game->kind);
    ASSERT_EQ(teacher.cmds.size(), 21u);
    ASSERT_EQ(mirror.cmds.size(), 21u);
    for (size_t i = 0; i < teacher.cmds.size(); ++i) {
      EXPECT_EQ(teacher.cmds[i].code, mirror.cmds[i].code) << i;
      EXPECT_EQ(teacher.cmds[i].param2, mirror.cmds[i].param2) << i;
      EXPECT_EQ(teacher.cmds[i].param6, mirror.cmds[i].param6) << i;
    }
    EXPECT_EQ(TeacherText(game->kind), StudentText(game->kind));
  }
  // The white stone black surrounded is gone; nine black and ten white stones minus it.
  const std::string goBoard = StudentText(2);
  EXPECT_EQ(goBoard[9 * 20 + 9], '.');
  EXPECT_EQ(std::count(goBoard.begin(), goBoard.end(), 'X'), 9);
  EXPECT_EQ(std::count(goBoard.begin(), goBoard.end(), 'O'), 9);
  // Chess: the promoted queen took the knight on g8; black castled long and took on f3.
  EXPECT_EQ(StudentText(3),
            ".k.r..Q.\n"
            "pppq.p.p\n"
            "..n.....\n"
            "...p.b..\n"
            ".b......\n"
            "..NP.P..\n"
            "PPP..PP.\n"
            "R.BQKB.R\n");
}

TEST_F(SimulatedStudentTest, StoppedHeartbeatsLoseTheStudentAndRestartedOnesBringHimBack) {
  SimulatedStudent* s = MakeStudent();
  TeacherSignals seen;
  Teacher()->StartHeartbeatCheck();
  s->StartHeartbeats(kThreadUiHelper);
  for (int second = 0; second < 12; ++second) Step(1000);
  EXPECT_EQ(seen.Count("lost"), 0u);  // both sides heard every second

  s->StopHeartbeats();
  EXPECT_FALSE(s->HeartbeatsRunning());
  ASSERT_TRUE(StepUntil([&] { return seen.Has("lost 1"); }, 20, 1000));
  EXPECT_FALSE(seen.Has("lost 0"));  // the teacher's own echoes still come
  s->StartHeartbeats(kThreadUiHelper);
  ASSERT_TRUE(StepUntil([&] { return seen.Has("back 1"); }, 20, 1000));
  Teacher()->StopHeartbeatCheck();
  Teacher()->StopReconnectCountdown();
}

// A manual file as an upload stores it: one record of the Base64 frames, gzipped.
std::string WriteManual(const QString& folder, const std::string& name,
                        const LessonCommandList& commands) {
  std::string frames;
  for (const LessonCommand& c : commands) EncodeFrame(c.code, c.args, &frames);
  std::string payload;
  Base64Encode(frames, &payload);
  std::string record;
  AppendWhiteboardRecord(&record, 0, payload);
  const std::string path = folder.toStdString() + "/" + name;
  EXPECT_TRUE(WriteGzipFile(UTF8ToUTF16(path), record));
  return path;
}

TEST_F(SimulatedStudentTest, AManualTheTeacherLoadsBecomesTheBoardOnBothSides) {
  SimulatedStudent* s = MakeStudent();
  Teacher()->SendCommand(40, {CommandArg::Int(2)});
  Teacher()->SendCommand(46, Move{0, -1, -1, 3, 3}.Args());
  ASSERT_TRUE(StepUntil([&] { return s->BoardCommands(2).cmds.size() == 2; }));

  const QString folder = testenv::MakeTempDir("manuals");
  const LessonCommandList manual = {
      {52, {CommandArg::Int(2), CommandArg::Text("星位定式")}},
      {46, Move{0, -1, -1, 15, 3}.Args()},
      {46, Move{1, -1, -1, 13, 2}.Args()},
      {46, Move{0, -1, -1, 14, 5}.Args()},
      {74, {CommandArg::Int(1)}}};
  Teacher()->SendCommand(71, {CommandArg::Text(WriteManual(folder, "hoshi.gz", manual))});
  ASSERT_TRUE(StepUntil([&] {
    const ChessCmdInfoVector* log = BoardLog()->FindBoard(2);
    return s->ManualsLoaded() == 1 && log && !log->cmds.empty() && log->cmds[0].code == 52;
  }));
  EXPECT_EQ(s->ManualFailures(), 0u);
  EXPECT_EQ(s->CurrentKind(), 2);
  // The manual took the board's place, entry for entry as the teacher's log holds it.
  const ChessCmdInfoVector teacher = *BoardLog()->FindBoard(2);
  const ChessCmdInfoVector mirror = s->BoardCommands(2);
  ASSERT_EQ(teacher.cmds.size(), 5u);
  ASSERT_EQ(mirror.cmds.size(), 5u);
  for (size_t i = 0; i < teacher.cmds.size(); ++i) {
    const ChessCmdInfo& t = teacher.cmds[i];
    const ChessCmdInfo& m = mirror.cmds[i];
    EXPECT_EQ(std::tie(t.code, t.param1, t.param2, t.param3, t.param4, t.param5, t.param6,
                       t.textParam, t.cmdValue),
              std::tie(m.code, m.param1, m.param2, m.param3, m.param4, m.param5, m.param6,
                       m.textParam, m.cmdValue))
        << i;
  }
  EXPECT_EQ(TeacherText(2), StudentText(2));
  EXPECT_EQ(s->NextSide(2), 1) << "white answers the manual's third stone";

  // Play goes on from the manual's position on both sides.
  Teacher()->SendCommand(46, Move{1, -1, -1, 15, 1}.Args());
  ASSERT_TRUE(StepUntil([&] { return s->BoardCommands(2).cmds.size() == 6; }));
  EXPECT_EQ(BoardLog()->FindBoard(2)->cmds.size(), 6u);
  EXPECT_EQ(TeacherText(2), StudentText(2));
}

// A 71 whose file is missing, is no manual, or holds no board leaves the student's boards
// as they were.
TEST_F(SimulatedStudentTest, AManualThatCannotBeReadChangesNothing) {
  SimulatedStudent* s = MakeStudent();
  Teacher()->SendCommand(40, {CommandArg::Int(2)});
  Teacher()->SendCommand(46, Move{0, -1, -1, 3, 3}.Args());
  ASSERT_TRUE(StepUntil([&] { return s->BoardCommands(2).cmds.size() == 2; }));
  const std::string before = StudentText(2);

  const QString folder = testenv::MakeTempDir("manuals");
  const std::string garbage = folder.toStdString() + "/garbage.gz";
  ASSERT_TRUE(WriteGzipFile(UTF8ToUTF16(garbage), std::string(64, '\x7f')));
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", folder.toStdString() + "/missing.gz"},
      {"not a manual", garbage},
      {"no board", WriteManual(folder, "moves.gz", {{46, Move{0, -1, -1, 15, 3}.Args()}})},
  };
  size_t failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Teacher()->SendCommand(71, {CommandArg::Text(c.path)});
    ++failures;
    ASSERT_TRUE(StepUntil([&] { return s->ManualFailures() == failures; }));
    EXPECT_EQ(s->ManualsLoaded(), 0u);
    EXPECT_EQ(s->CurrentKind(), 2);
    EXPECT_EQ(StudentText(2), before);
  }
}

TEST_F(SimulatedStudentTest, DroppedStudentRecoversEveryMoveFromTheRecoveryFiles) {
  SimulatedStudent* s = MakeStudent();
  TeacherSignals seen;
  Teacher()->SetWBDataFiles(L"5000000001_1700000000000_tea.txt",
                            L"5000000001_1700000000000_stu.txt");
  Teacher()->SetRecordStartMs(kStartMs);
  Teacher()->StartWBFileWriter();

  const student::GameScript go = student::GoGame();
  PlayGame(go, 5);
  // Twenty seconds away: the teacher goes on placing stones the student never sees.
  s->Drop();
  for (size_t i = 5; i < 9; ++i) {
    Teacher()->SendCommand(46, go.teacher[i].Args());
    Step(5000);
  }
  EXPECT_EQ(BoardLog()->FindBoard(2)->cmds.size(), 1u + 5 * 2 + 4);
  EXPECT_NE(TeacherText(2), StudentText(2));
  EXPECT_FALSE(s->SendCommand(10, {}));  // nothing leaves a dropped student

  s->Reconnect(kThreadUiHelper, "recovery-1");
  ASSERT_TRUE(StepUntil([&] { return s->RecoveryDone() || !s->RecoveryError().empty(); }));
  EXPECT_EQ(s->RecoveryError(), "");
  EXPECT_TRUE(seen.Has("recovery asked"));
  EXPECT_TRUE(seen.Has("recovery sent"));
  EXPECT_EQ(TeacherText(2), StudentText(2));
  EXPECT_EQ(student_->BoardCommands(2).cmds.size(), BoardLog()->FindBoard(2)->cmds.size());

  // Play goes on from the recovered board.
  s->StopHeartbeats();
  const size_t played = s->MovesPlayed();
  s->SetMoveScript(2, {Move{1, -1, -1, 0, 0}});
  Teacher()->SendCommand(46, go.teacher[9].Args());
  ASSERT_TRUE(StepUntil([&] { return s->MovesPlayed() == played + 1; }));
  ASSERT_TRUE(StepUntil([&] { return BoardLog()->FindBoard(2)->cmds.size() == 17u; }));
  EXPECT_EQ(TeacherText(2), StudentText(2));
}

TEST_F(SimulatedStudentTest, StrokesEndAndHostileMessages) {
  SimulatedStudent* s = MakeStudent();
  TeacherSignals seen;
  Teacher()->SendCommand(7, {CommandArg::Text("5000000002"), CommandArg::Text("1")});
  ASSERT_TRUE(StepUntil([&] { return seen.Has("confirmed 5000000002"); }));

  ASSERT_TRUE(s->SendStroke({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}));
  ASSERT_TRUE(StepUntil([&] { return seen.Has("stroke 1 2 3"); }));

  // What no teacher's client sends changes nothing and answers nothing.
  const size_t answered = wire_->StudentMessages();
  wire_->FromTeacher("not base64 at all!");
  std::string truncated;
  EncodeFrame(7, {CommandArg::Text("5000000003"), CommandArg::Text("2")}, &truncated);
  truncated.resize(truncated.size() - 3);
  wire_->FromTeacher(EncodeMessage(truncated, kTransportBase64, 0));
  std::string frames;
  EncodeFrame(7, {CommandArg::Text("12x"), CommandArg::Text("2")}, &frames);     // no course id
  EncodeFrame(56, {CommandArg::Text("/etc/passwd"), CommandArg::Text("other")}, &frames);  // not asked
  EncodeFrame(46, {CommandArg::Int(1)}, &frames);                                // too short
  wire_->FromTeacher(EncodeMessage(frames, kTransportBase64, 0));
  EXPECT_EQ(s->MalformedMessages(), 2u);
  EXPECT_EQ(s->CourseId(), 5000000002ull);
  EXPECT_EQ(wire_->StudentMessages(), answered);
  EXPECT_FALSE(s->RecoveryDone());

  ASSERT_TRUE(s->EndLesson());
  ASSERT_TRUE(StepUntil([&] { return seen.Has("end 5000000002"); }));
  Teacher()->SendCommand(8, {CommandArg::Text("5000000002")});
  ASSERT_TRUE(StepUntil([&] { return s->EndedByTeacher(); }));
}

}  // namespace

namespace {

// A link that keeps what the student sends.
class KeptLink : public student::StudentLink {
 public:
  bool Send(const std::string& message) override {
    sent.push_back(message);
    return true;
  }
  std::vector<std::string> sent;
};

std::string ClassMessage(int code, const CommandArgList& args) {
  std::string frame;
  EncodeFrame(code, args, &frame);
  return EncodeMessage(frame, kTransportBase64, 0);
}

// A class's student that only listens: it answers neither the version nor the start.
struct Listener {
  static SimulatedStudent::Options ListenOnly() {
    SimulatedStudent::Options options;
    options.answerVersion = false;
    options.confirmStart = false;
    return options;
  }
  void Hear(int code, const CommandArgList& args) { s.OnChannelMessage(ClassMessage(code, args)); }
  KeptLink link;
  SimulatedStudent s{&link, ListenOnly()};
};

// A seated player follows the seats (64), the game state (65) and whose turn it is: a move
// of the side that is not to move (refused by a duel's rules) does not pass the turn.
TEST(SeatedGameTest, SeatsStateAndTurnFollowWhatTheRoomSays) {
  Listener listener;
  SimulatedStudent& s = listener.s;
  KeptLink& link = listener.link;
  auto hear = [&listener](int code, const CommandArgList& args) { listener.Hear(code, args); };
  auto seat = [&hear](const char* account, int took, int at) {
    hear(64, {CommandArg::Text(account), CommandArg::Int(took), CommandArg::Int(at),
              CommandArg::Text("x"), CommandArg::Text("")});
  };
  auto move = [&hear](const Move& m) { hear(51, m.Args()); };

  EXPECT_EQ(s.SeatOf("stu1"), -1);
  EXPECT_EQ(s.GameState(), -1);
  seat("stu1", 1, 0);
  seat("stu2", 1, 1);
  seat("stu3", 1, 1);
  seat("stu3", 0, 0);  // leaves a seat it does not hold: still seated
  seat("stu2", 0, 1);
  EXPECT_EQ(s.SeatOf("stu1"), 0);
  EXPECT_EQ(s.SeatOf("stu2"), -1);
  EXPECT_EQ(s.SeatOf("stu3"), 1);

  const struct {
    int kind;
    const char* json;
    std::vector<Move> moves;
    int next;
  } cases[] = {
      // Go: black opens; white out of turn changes nothing.
      {2, "{\"layout\":0,\"order\":0}", {}, 0},
      {2, "{\"layout\":0,\"order\":0}", {{1, -1, -1, 3, 3}}, 0},
      {2, "{\"layout\":0,\"order\":0}", {{0, -1, -1, 3, 3}, {1, -1, -1, 4, 4}}, 0},
      {2, "{\"layout\":0,\"order\":0}", {{0, -1, -1, 3, 3}, {0, -1, -1, 4, 4}}, 1},
      // Chess: "order" 1 lets white open, 0 black.
      {3, "{\"layout\":0,\"order\":1}", {{0, 4, 6, 4, 4}}, 1},
      {3, "{\"layout\":0,\"order\":0}", {}, 1},
      {3, "{\"layout\":0,\"order\":0}", {{10, 4, 1, 4, 3}, {10, 3, 1, 3, 3}}, 0},
  };
  hear(40, {CommandArg::Int(2)});
  for (const auto& c : cases) {
    hear(67, {CommandArg::Int(c.kind), CommandArg::Text("对局"), CommandArg::Int(1),
              CommandArg::Text(c.json)});
    for (const Move& m : c.moves) move(m);
    EXPECT_EQ(s.NextSide(c.kind), c.next) << c.kind << " " << c.json << " " << c.moves.size();
  }
  EXPECT_EQ(s.NextSide(0), -1);  // never opened

  hear(65, {CommandArg::Int(3)});
  EXPECT_EQ(s.GameState(), 3);
  hear(65, {CommandArg::Int(2)});
  EXPECT_EQ(s.GameState(), 2);
  EXPECT_TRUE(link.sent.empty());  // a follower says nothing
}

// The seats as the room has them, one student on both included: each 64 seats an account
// on one seat or frees it, 66 swaps the two, and a student's client follows every step of
// the teacher's seat panel.
TEST(SeatedGameTest, SeatsFollowTheRoomAndOneStudentMayHoldBoth) {
  struct Step {
    int code;  // 64 or 66
    const char* account;
    int took;
    int seat;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    int a;  // SeatOf("stuA"): 0 top, 1 bottom, 2 both, -1 none
    int b;
  } cases[] = {
      {"on both seats", {{64, "stuA", 1, 1}, {64, "stuA", 1, 0}}, 2, -1},
      {"both, then off the top, another on it",
       {{64, "stuA", 1, 1}, {64, "stuA", 1, 0}, {64, "stuA", 0, 0}, {64, "stuB", 1, 0}}, 1, 0},
      {"both, then off the bottom", {{64, "stuA", 1, 1}, {64, "stuA", 1, 0}, {64, "stuA", 0, 1}},
       0, -1},
      {"both, then another seated on the top", {{64, "stuA", 1, 1}, {64, "stuA", 1, 0},
                                                {64, "stuB", 1, 0}}, 1, 0},
      {"swapped", {{64, "stuA", 1, 0}, {64, "stuB", 1, 1}, {66, "", 0, 0}}, 1, 0},
      {"off a seat he does not hold", {{64, "stuA", 1, 0}, {64, "stuA", 0, 1}}, 0, -1},
      {"a seat number out of range", {{64, "stuA", 1, 2}, {64, "stuB", 1, -1}}, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listener listener;
    for (const Step& step : c.steps) {
      if (step.code == 66)
        listener.Hear(66, {});
      else
        listener.Hear(64, {CommandArg::Text(step.account), CommandArg::Int(step.took),
                           CommandArg::Int(step.seat), CommandArg::Text("x"),
                           CommandArg::Text("")});
    }
    EXPECT_EQ(listener.s.SeatOf("stuA"), c.a);
    EXPECT_EQ(listener.s.SeatOf("stuB"), c.b);
  }
}

// The teacher's strokes land on the page the teacher shows: a whiteboard or picture page
// once its page change came, the board again after a board command.
TEST(PageFollowTest, StrokesCountOnThePageTheTeacherShows) {
  Listener listener;
  SimulatedStudent& s = listener.s;
  auto hear = [&listener](int code, const CommandArgList& args) { listener.Hear(code, args); };
  auto stroke = [&hear] {
    for (int code : {1, 2, 3}) hear(code, {CommandArg::Float(0.5f), CommandArg::Float(0.5f)});
  };
  EXPECT_EQ(s.ShownPage(), std::make_pair(0, 0));
  stroke();
  hear(5, {CommandArg::Int(1)});
  EXPECT_EQ(s.ShownPage(), std::make_pair(2, 1));
  stroke();
  stroke();
  hear(11, {CommandArg::Int(0)});
  hear(43, {CommandArg::Float(0), CommandArg::Float(0)});
  hear(45, {CommandArg::Float(0), CommandArg::Float(0)});
  hear(5, {CommandArg::Text("1")});  // no page number: the page stays
  EXPECT_EQ(s.ShownPage(), std::make_pair(3, 0));
  hear(40, {CommandArg::Int(2)});
  EXPECT_EQ(s.ShownPage(), std::make_pair(0, 0));
  stroke();
  EXPECT_EQ(s.StrokesOn(0, 0), 2u);
  EXPECT_EQ(s.StrokesOn(2, 1), 2u);
  EXPECT_EQ(s.StrokesOn(3, 0), 1u);
  EXPECT_EQ(s.StrokesOn(2, 0), 0u);
}

}  // namespace
