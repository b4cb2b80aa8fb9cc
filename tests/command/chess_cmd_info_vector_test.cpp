/*
 * Checks that lists get serials of their own, that a pointer list keeps the entry order, that a
 * list survives a trip through QVariant, and that board commands go out through whichever sender
 * is installed. Recorder acts as that sender and keeps the last arguments for inspection; the
 * installed sender is shared state, so the test sets it to null first and last.
 */
#include "command/board_command_sender.h"
#include "command/chess_cmd_info_vector.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace {

TEST(ChessCmdInfoVectorTest, NewListsAndCopiesTakeNewSerialsAssignmentKeepsIt) {
  ChessCmdInfoVector a;
  ChessCmdInfoVector b;
  EXPECT_GT(b.serial, a.serial);
  ChessCmdInfo move;
  move.code = 46;
  a.cmds.push_back(move);
  ChessCmdInfoVector copy(a);
  EXPECT_GT(copy.serial, b.serial);
  ASSERT_EQ(copy.cmds.size(), 1u);
  // Assignment copies the entries but not the identity: b takes a's single command and keeps its
  // own serial.
  const int32_t kept = b.serial;
  b = a;
  EXPECT_EQ(b.serial, kept);
  EXPECT_EQ(b.cmds.size(), 1u);
}

TEST(ChessCmdInfoVectorTest, PointerListFollowsOrder) {
  ChessCmdInfoVector log;
  for (int code : {52, 46, 51}) {
    ChessCmdInfo c;
    c.code = code;
    log.cmds.push_back(c);
  }
  ChessCmdInfoList list = CollectCommandPointers(log);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &log.cmds[0]);
  EXPECT_EQ(list[2]->code, 51);
}

TEST(ChessCmdInfoVectorTest, TravelsInAVariant) {
  RegisterCommandMetaTypes();
  ChessCmdInfoVector log;
  log.cmds.resize(2);
  QVariant v = QVariant::fromValue(log);
  EXPECT_EQ(v.value<ChessCmdInfoVector>().cmds.size(), 2u);
}

class Recorder : public BoardCommandSender {
 public:
  void SendCommand(uint8_t code, const std::vector<int32_t>& args, bool dnr) override {
    codes.push_back(code);
    last_args = args;
    last_dnr = dnr;
  }
  std::vector<int> codes;
  std::vector<int32_t> last_args;
  bool last_dnr = true;
};

TEST(BoardCommandSenderTest, SendsThroughInstalledSenderOnly) {
  SetBoardCommandSender(nullptr);
  EXPECT_FALSE(SendBoardCommand(59, {2}));
  Recorder recorder;
  SetBoardCommandSender(&recorder);
  EXPECT_TRUE(SendBoardCommand(46, {0, -1, -1, 3, 4}));
  // The sender was handed over as a pointer to a local, so it is taken out before recorder goes
  // away.
  SetBoardCommandSender(nullptr);
  EXPECT_EQ(recorder.codes, std::vector<int>{46});
  EXPECT_EQ(recorder.last_args, (std::vector<int32_t>{0, -1, -1, 3, 4}));
  EXPECT_FALSE(recorder.last_dnr);
}

}  // namespace
