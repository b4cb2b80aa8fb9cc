/*
 * Checks that a command list gives back what was put in, at either end and however it is stored,
 * and that the board info text has its exact layout.
 */
#include <gtest/gtest.h>

#include "manual/manual_file_reader.h"

namespace {

TEST(ManualCommandList, PackedAndWholeCommandsReadBackInOrder) {
  ManualCommandList list;
  // AppendMove supplies code 46 itself and takes only the five values, so (5, 4, 7, 7, 7) reads
  // back as "46 5 4 7 7 7".
  list.AppendMove(0, -1, -1, 3, 15);
  list.AppendMove(5, 4, 7, 7, 7);
  list.AppendMove(1, 200, -5, 0, 0);  // beyond the packed range: kept whole
  ManualCommand head{52, {ManualCommandArg::Int(2), ManualCommandArg::Bytes("a\"b\\c\n")}};
  list.push_front(head);
  list.push_back(ManualCommand{74, {ManualCommandArg::Int(1)}});
  std::vector<std::string> lines;
  for (const ManualCommand& c : list) lines.push_back(FormatManualCommand(c));
  EXPECT_EQ(lines, (std::vector<std::string>{"52 2 \"a\\\"b\\\\c\\n\"", "46 0 -1 -1 3 15",
                                             "46 5 4 7 7 7", "46 1 200 -5 0 0", "74 1"}));
  EXPECT_EQ(list.CodeAt(0), 52);
  EXPECT_EQ(list.CodeAt(1), 46);
  ManualCommandList copy = list;
  EXPECT_TRUE(copy == list);
  // Changing the copy must leave the original alone.
  copy.AppendMove(0, 0, 0, 0, 0);
  EXPECT_FALSE(copy == list);
}

TEST(ManualCommandList, ChessBoardInfoIsTheStyledWritersText) {
  EXPECT_EQ(ChessBoardInfoJson(), "{\n   \"order\" : 1,\n   \"role\" : 2\n}\n");
}

}  // namespace
