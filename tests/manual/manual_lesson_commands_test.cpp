#include <gtest/gtest.h>

#include "manual/manual_lesson_commands.h"

namespace {

// A converted game encodes into the lesson frames that the command store uploads and reads
// back unchanged.
TEST(ManualLessonCommands, ConvertedGameSurvivesTheFrameCodec) {
  ManualCommandList game;
  game.push_back(ManualCommand{67, {ManualCommandArg::Int(3), ManualCommandArg::Bytes("名字"),
                                    ManualCommandArg::Int(1),
                                    ManualCommandArg::Bytes(ChessBoardInfoJson())}});
  game.AppendMove(5, 4, 7, 7, 7);
  const LessonCommandList lesson = ToLessonCommands(game);
  ASSERT_EQ(lesson.size(), 2u);
  EXPECT_EQ(lesson[0].args[1], CommandArg::Text("名字"));
  EXPECT_EQ(lesson[1].args[4], CommandArg::Int(7));

  std::string frames;
  for (const LessonCommand& command : lesson) EncodeFrame(command.code, command.args, &frames);
  LessonCommandList back;
  ASSERT_TRUE(ParseFrameBytes(frames, &back));
  EXPECT_EQ(back, lesson);
}

}  // namespace
