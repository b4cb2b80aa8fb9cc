// The store as start-up installs it: a board's command goes out as a frame on the
// lesson's data channel, waits in the board log's own queue, and its echo settles it.
#include "command/lesson_command_store.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "../channel/scripted_channels.h"
#include "command/board_command_sender.h"
#include "command/chess_command_manager.h"
#include "command_test_support.h"

namespace {

class LessonCommandStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    ChessCommandManager::GetInstance()->Clear();
    ChessCommandManager::GetInstance()->ClearCommandQueue();
    CommandManager::GetInstance()->Reset();
    CommandManagerServices services;
    services.agoraAccount = [] { return std::string("tea_pc"); };
    ChessCommandManager::InstallAsBoardLog();
    InstallLessonCommandStore(services);
    holder_.Holder()->CreateDataChannel(1, 1)->SetChannelName("lesson");
    holder_.ClearLines();
  }
  void TearDown() override {
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->Reset();
    UninstallLessonCommandStore();
    CommandManager::GetInstance()->SetBoardLog(nullptr);
    ChessCommandManager::GetInstance()->SetManualFetcher(nullptr);
    ChessCommandManager::GetInstance()->Clear();
    ChessCommandManager::GetInstance()->ClearCommandQueue();
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  nbase::ManualTickClock clock_;
  ScriptedHolder holder_;
};

TEST_F(LessonCommandStoreTest, ABoardMoveBecomesAFrameAndItsEchoSettlesIt) {
  auto* log = ChessCommandManager::GetInstance();
  CommandManager::GetInstance()->StartSend();
  ASSERT_TRUE(SendBoardCommand(40, {2}));
  ASSERT_TRUE(SendBoardCommand(46, {1, 3, 3, -1, -1}));
  EXPECT_EQ(log->CommandQueueSize(), 2u);
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(180));
  ASSERT_TRUE(FlushTaskThread(kThreadUiHelper));

  std::string frames;
  EncodeFrame(40, {CommandArg::Int(2)}, &frames);
  EncodeFrame(46,
              {CommandArg::Int(1), CommandArg::Int(3), CommandArg::Int(3), CommandArg::Int(-1),
               CommandArg::Int(-1)},
              &frames);
  const std::string message = EncodeMessage(frames, kTransportBase64, 0);
  EXPECT_EQ(holder_.Lines(), std::vector<std::string>{"data:SendData lesson " + message});

  // The channel echoes the message back to its sender.
  CommandManager::GetInstance()->SlotAgoraMessageChannelReceive("lesson", "tea_pc", 1, message);
  EXPECT_TRUE(log->IsCommandQueueEmpty());
  EXPECT_EQ(log->GetCurrentKind(), 2);
  EXPECT_FALSE(log->GetMd5Chain().empty()) << "the echoed move entered the log";
}

// A peer's stone that collides with the teacher's own waiting stone puts the board back
// to the log and empties the queue; the teacher goes on placing and clears. The echo of
// each message he sent is the room's order all the same: every one enters the log, and
// the clear reaches the board, which showed the log as it was before it.
TEST_F(LessonCommandStoreTest, OwnEchoesAfterACollisionAllEnterTheLogAndTheBoard) {
  auto* log = ChessCommandManager::GetInstance();
  CommandManager* commands = CommandManager::GetInstance();
  ChessInfoVector shown;
  bool reset = false;
  QObject receiver;
  QObject::connect(log, &ChessCommandManager::SignalRecoveryChessBoard, &receiver,
                   [&](int, ChessInfoVector pieces) {
                     shown = pieces;
                     reset = true;
                   });
  commands->StartSend();
  // Sends one command and returns the message the channel carried.
  auto send = [&](int code, const CommandArgList& args) {
    holder_.ClearLines();
    commands->SendCommand(code, args);
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(180));
    EXPECT_TRUE(FlushTaskThread(kThreadUiHelper));
    const std::string prefix = "data:SendData lesson ";
    EXPECT_EQ(holder_.Lines().size(), 1u);
    return holder_.Lines().empty() ? std::string() : holder_.Lines()[0].substr(prefix.size());
  };
  auto echo = [&](const std::string& message) {
    commands->SlotAgoraMessageChannelReceive("lesson", "tea_pc", 1, message);
  };
  auto stone = [](int column, int row) {
    return CommandArgList{CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                          CommandArg::Int(column), CommandArg::Int(row)};
  };
  auto pieces = [&] {
    ChessInfoVector now;
    log->GetCurrentPieces(log->GetCurrentKind(), &now);
    std::set<std::pair<int, int>> points;
    for (const ChessInfo& p : now) points.insert({p.x, p.y});
    return points;
  };
  echo(send(52, {CommandArg::Int(2), CommandArg::Text("c")}));
  ASSERT_TRUE(log->IsCommandQueueEmpty());

  const std::string first = send(46, stone(2, 2));
  std::string peerFrames;
  EncodeFrame(51, stone(8, 8), &peerFrames);
  commands->SlotAgoraMessageChannelReceive("lesson", "stu_pc", 2,
                                           EncodeMessage(peerFrames, kTransportBase64, 0));
  ASSERT_TRUE(reset) << "the collision puts the board back to the log";
  const std::string second = send(46, stone(4, 4));
  const std::string clear = send(59, {CommandArg::Int(2)});

  echo(first);
  echo(second);
  EXPECT_EQ(pieces(), (std::set<std::pair<int, int>>{{8, 8}, {2, 2}, {4, 4}}))
      << "each own stone is in the log once its echo came";
  reset = false;
  echo(clear);
  EXPECT_TRUE(pieces().empty());
  EXPECT_TRUE(reset) << "the clear reached the board";
  EXPECT_TRUE(shown.empty());
}

}  // namespace
