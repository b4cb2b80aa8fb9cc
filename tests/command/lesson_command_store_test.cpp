// The store as start-up installs it: a board's command goes out as a frame on the
// lesson's data channel, waits in the board log's own queue, and its echo settles it.
#include "command/lesson_command_store.h"

#include <gtest/gtest.h>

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

}  // namespace
