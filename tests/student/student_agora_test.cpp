// The simulated student as a peer of the signalling stand-in, against the teacher's command
// manager on the real Agora data channel and session hub: what a lesson over signalling
// carries, echoes included, on the real clock (waits are on state).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "../agora/agora_test_support.h"
#include "channel/channel_kind.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "lesson/forms/board_log_rules.h"
#include "support/test_env.h"
#include "testing/student/agora_peer_link.h"

namespace {

using student::SimulatedStudent;

// Plays one whole lesson between the teacher's singletons and a simulated student that share one
// signalling room. The fixture joins the teacher's channel first, then the student's link, and
// starts the send pump last, so both ends are in the room before a command leaves. The teacher's
// commands reach the student through the link's pump, and the answers come back as signals and
// board log entries, which the test waits for. The singletons outlive each test, so teardown has
// to empty them again.
constexpr char kRoom[] = "lesson-room-7";

class StudentOverSignallingTest : public agoratest::AgoraTest {
 protected:
  // The rules are installed once for the suite; the board log itself is cleared around each test.
  static void SetUpTestSuite() { InstallBoardLogRules(); }

  void SetUp() override {
    AgoraTest::SetUp();
    ClassManager::GetInstance();  // the hub relays the channel's messages
    LogIn("teacher");
    CommandManagerServices services;
    services.agoraAccount = [] { return std::string("teacher"); };
    CommandManager::GetInstance()->SetServices(services);
    ChessCommandManager::InstallAsBoardLog();
    ChessCommandManager::GetInstance()->ClearForTesting();

    channel_ = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    agoratest::Recorder<int32_t> joined;
    // The callback writes to a local by reference, so the wait below must see it run before SetUp
    // returns. Code 0 is the successful join.
    channel_->JoinChannel(kRoom, [&joined](std::string, int32_t code) { joined.Add(code); }, "");
    ASSERT_TRUE(joined.WaitFor(1));
    ASSERT_EQ(joined.Items()[0], 0);

    link_ = std::make_unique<student::AgoraPeerLink>("student", kRoom);
    ASSERT_TRUE(link_->Join(77));
    // The student keeps a raw pointer to the link and the link's pump gets one to the student, so
    // neither may go while the other still uses it.
    student_ = std::make_unique<SimulatedStudent>(link_.get(), SimulatedStudent::Options{});
    link_->StartPumping(student_.get(), kThreadMoreTaskHelper, 5000);
    CommandManager::GetInstance()->StartSendPump();
  }
  void TearDown() override {
    // Order matters: timers and the pump stop first, then Settle and processEvents let what is
    // already queued run while both ends still exist. Only then are the singletons emptied and the
    // channel released. The student goes before the link it points to.
    CommandManager* teacher = CommandManager::GetInstance();
    teacher->StopTimers();
    teacher->StopHeartbeatCheck();
    link_->StopPumping();
    student_->StopHeartbeats();
    agoratest::Settle();
    QCoreApplication::processEvents();
    teacher->Reset();
    ChessCommandManager::GetInstance()->ClearForTesting();
    teacher->SetServices({});
    channel_.reset();
    LessonChannelHolder::GetInstance()->ReleaseDataChannel();
    AgoraTest::TearDown();
    student_.reset();
    link_.reset();
  }

  std::shared_ptr<BaseDataChannel> channel_;
  std::unique_ptr<student::AgoraPeerLink> link_;
  std::unique_ptr<SimulatedStudent> student_;
};

TEST_F(StudentOverSignallingTest, StartVersionAGoGameAndTheEndTravelThroughTheStandIn) {
  CommandManager* teacher = CommandManager::GetInstance();
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  int peerVersion = 0;
  uint64_t confirmed = 0, ended = 0;
  // The three handlers write to locals of this test while the teacher is a singleton, hence the
  // disconnects at the end.
  const auto c1 = QObject::connect(teacher, &CommandManager::SignalExchangePeerVersion,
                                   [&](int v) { peerVersion = v; });
  const auto c2 = QObject::connect(teacher, &CommandManager::OnNotifyStuRecvCourseStart,
                                   [&](uint64_t id) { confirmed = id; });
  const auto c3 = QObject::connect(teacher, &CommandManager::sendEndCourse,
                                   [&](uint64_t id) { ended = id; });

  teacher->SendCommand(13, {CommandArg::Int(14)});
  teacher->SendCommand(7, {CommandArg::Text("5000000009"), CommandArg::Text("1700000000000")});
  // The lesson id needs more than 32 bits, so an id cut short on the way would never match.
  ASSERT_TRUE(testenv::SpinUntil([&] { return peerVersion == 14 && confirmed == 5000000009ull; }));

  const student::GameScript go = student::GoGame();
  student_->SetMoveScript(go.kind, go.student);
  teacher->SendCommand(40, {CommandArg::Int(go.kind)});
  // Moves go one at a time. The opening command leaves one entry and each round adds two, so i = 0
  // waits for 3 entries and i = 9 for 21.
  for (size_t i = 0; i < go.teacher.size(); ++i) {
    teacher->SendCommand(46, go.teacher[i].Args());
    // The teacher's own move enters the log on its echo, the student's answer after it.
    ASSERT_TRUE(testenv::SpinUntil([&] {
      const ChessCmdInfoVector* board = log->FindBoard(go.kind);
      return board && board->cmds.size() == 2 * (i + 1) + 1;
    })) << i;
  }
  // A copy, so the checks below share one snapshot. The replay leaves 18 pieces after 20 moves, so
  // it cannot be checked by counting entries.
  const ChessCmdInfoVector teacherBoard = *log->FindBoard(go.kind);
  EXPECT_EQ(SimulatedStudent::ReplaySorted(go.kind, teacherBoard).size(), 18u);
  EXPECT_EQ(SimulatedStudent::BoardText(go.kind, SimulatedStudent::ReplaySorted(go.kind, teacherBoard)),
            SimulatedStudent::BoardText(go.kind, student_->BoardPieces(go.kind)));
  // Nothing doubled by the stand-in's echo: one entry per move.
  EXPECT_EQ(teacherBoard.cmds.size(), 21u);
  EXPECT_EQ(student_->CountReceived(46), 10u);

  ASSERT_TRUE(student_->EndLesson());
  ASSERT_TRUE(testenv::SpinUntil([&] { return ended == 5000000009ull; }));
  QObject::disconnect(c1);
  QObject::disconnect(c2);
  QObject::disconnect(c3);
}

}  // namespace
