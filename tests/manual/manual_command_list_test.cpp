#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include "manual/manual_file_reader.h"

namespace {

TEST(ManualCommandList, PackedAndWholeCommandsReadBackInOrder) {
  ManualCommandList list;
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
  copy.AppendMove(0, 0, 0, 0, 0);
  EXPECT_FALSE(copy == list);
}

TEST(ManualCommandList, ChessBoardInfoIsTheStyledWritersText) {
  EXPECT_EQ(ChessBoardInfoJson(), "{\n   \"order\" : 1,\n   \"role\" : 2\n}\n");
}

// The records travel by value in queued signals: a copy made through the meta type is deep.
TEST(ManualCommandList, ParseResultsTravelAsAMetaType) {
  RegisterManualReaderMetaTypes();
  const int type = QMetaType::type("std::vector<ChessManualParseResult>");
  ASSERT_NE(type, int(QMetaType::UnknownType));
  std::vector<ChessManualParseResult> parsed(1);
  parsed[0].ok = true;
  parsed[0].commands.AppendMove(0, -1, -1, 3, 3);
  QVariant copy = QVariant::fromValue(parsed);
  parsed[0].commands.clear();
  const auto back = copy.value<std::vector<ChessManualParseResult>>();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].ok);
  EXPECT_EQ(back[0].commands.size(), 1u);
}

}  // namespace
