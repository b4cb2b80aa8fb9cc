/*
 * Runs PGN text through the manual file reader by way of real files and compares the commands that
 * come out. Each test writes a fixture, reads it with a subject and looks at one result record per
 * game: a success flag, a message and the command list. A list starts with the head command 67,
 * followed by one command 46 per half-move. The last tests cover failures of a whole file and
 * replay the commands on a ChessPosition to show that they describe the same game.
 */
#include <gtest/gtest.h>

#include "manual/chess_notation.h"
#include "manual_test_support.h"

namespace {

using manualtest::Lines;
using manualtest::Read;
using manualtest::WriteFixture;

// Builds the head line expected for a game, where name is the file's name up to its first dot. The
// name is inserted without escaping, so fixture names must hold no quotes or backslashes.
std::string Head(const std::string& name) {
  return "67 3 \"" + name + "\" 1 " + manualtest::kChessInfo;
}

TEST(PgnReader, TaglessMoveTextIsOneGameFromTheStart) {
  auto results = Read(WriteFixture("opening.pgn", "1. e4 e5 2. Nf3 Nc6\n"), kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  // A move line reads 46, piece, from column, from row, to column, to row, with columns counted
  // from a and rows from rank 8 downwards. So "46 0 4 6 4 4" takes a white pawn from e2 (4, 6) to
  // e4 (4, 4), and black's pieces use their own numbers, such as 10 for a pawn.
  EXPECT_EQ(Lines(results[0].commands),
            (std::vector<std::string>{Head("opening"), "46 0 4 6 4 4", "46 10 4 1 4 3",
                                      "46 2 6 7 5 5", "46 12 1 0 2 2"}));
}

TEST(PgnReader, GamesAreCutAtResultTagsAndNamedAfterTheFile) {
  // The first Event tag stands before any Result tag and must not become a game of its own: three
  // Result tags give three records. The file name also checks that an upper-case suffix is
  // accepted and that "Sicilian.games" is cut to "Sicilian".
  const std::string text =
      "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
      "[Event \"b\"]\n[Result \"0-1\"]\n1. d4 d5 0-1\n"
      "[Event \"c\"]\n[Result \"*\"]\n1. c4 *\n";
  auto results = Read(WriteFixture("Sicilian.games.PGN", text), kSubjectChess);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(Lines(results[0].commands),
            (std::vector<std::string>{Head("Sicilian"), "46 0 4 6 4 4"}));
  EXPECT_EQ(Lines(results[1].commands),
            (std::vector<std::string>{Head("Sicilian"), "46 0 3 6 3 4", "46 10 3 1 3 3"}));
  EXPECT_EQ(Lines(results[2].commands),
            (std::vector<std::string>{Head("Sicilian"), "46 0 2 6 2 4"}));
  for (const auto& r : results) EXPECT_TRUE(r.ok && r.message.empty());
}

// Comments, variations, NAGs, escapes and suffixes are never played, whatever words they hold.
TEST(PgnReader, LexicalRulesSkipEverythingButTheMainLine) {
  // The semicolon comment runs to the end of its line, so the "{here" inside it opens no brace
  // comment; otherwise the moves after it would be swallowed. What remains is e4 e5 Nf3 Nc6 Bb5
  // a6, with a move glued to its number, a nested variation and a tab along the way.
  const std::string text =
      "[Result \"*\"]\n"
      "1. e4 {Nf3 is also good; d4 too} e5 ; (d4 d5) {here\n"
      "%Nc3 escape only in column one\n"
      "2.Nf3 $1 (2. d4 (2. c4 c5) exd4) Nc6!? += 3.\tBb5 \xe2\x88\x9e a6?! *\n"
      "% e4 e5\n";
  auto results = Read(WriteFixture("lex.pgn", text), kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_EQ(Lines(results[0].commands),
            (std::vector<std::string>{Head("lex"), "46 0 4 6 4 4", "46 10 4 1 4 3",
                                      "46 2 6 7 5 5", "46 12 1 0 2 2", "46 3 5 7 1 3",
                                      "46 10 0 1 0 2"}));
}

TEST(PgnReader, CarriageReturnsAndZerosCastleAsLettersDo) {
  const std::string text =
      "[Result \"*\"]\r\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0\r\n";
  auto results = Read(WriteFixture("crlf.pgn", text), kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  // Castling is written as the king moving onto its own rook's square: e1 (4, 7) to h1 (7, 7), not
  // to g1. The game also ends without a result mark and is still accepted.
  EXPECT_EQ(Lines(results[0].commands).back(), "46 5 4 7 7 7");
}

struct FailingGame {
  const char* name;
  std::string text;
};

// Games that cannot be stored as they stand fail; the file's other games are unaffected.
TEST(PgnReader, GamesThatCannotBeStoredFailAlone) {
  // A FEN tag fails the game even when it gives the ordinary starting position, and it counts when
  // it stands before the Result tag too.
  const FailingGame cases[] = {
      {"fen", "[Result \"*\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n1. e4 *\n"},
      {"fen before result", "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n[Result \"*\"]\n1. Kb1 *\n"},
      {"setup", "[Result \"*\"]\n[SetUp \"1\"]\n1. e4 *\n"},
      {"illegal", "[Result \"*\"]\n1. e4 e5 2. Ke3 Nc6 *\n"},
      {"no moves", "[Result \"*\"]\n{only a comment}\n"},
      {"long token", "[Result \"*\"]\n1. e4 " + std::string(5000, 'x') + " *\n"},
  };
  for (const FailingGame& c : cases) {
    // The good game appended here carries SetUp "0", which is allowed, unlike "1". Its d2-d4 must
    // come out as usual, so nothing from the failed game may linger on the board.
    const std::string text = c.text + "[Result \"*\"]\n[SetUp \"0\"]\n1. d4 *\n";
    auto results = Read(WriteFixture("bad.pgn", text), kSubjectChess);
    ASSERT_EQ(results.size(), 2u) << c.name;
    EXPECT_FALSE(results[0].ok) << c.name;
    EXPECT_EQ(results[0].message, L"文件内容无法解析") << c.name;
    // A failed game keeps its head command, so its record can still be told by name.
    EXPECT_EQ(Lines(results[0].commands).front(), Head("bad")) << c.name;
    EXPECT_TRUE(results[1].ok) << c.name;
    EXPECT_EQ(Lines(results[1].commands).back(), "46 0 3 6 3 4") << c.name;
  }
}

TEST(PgnReader, GameLongerThanTheHistoryFails) {
  std::string text = "[Result \"*\"]\n";
  const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  // The loop runs to the limit inclusive and so writes one half-move too many. The four knight
  // moves bring back the starting position, which keeps the sequence legal at any length.
  for (int i = 0; i <= ChessManualFileReader::kMaxPgnHalfMoves; ++i) {
    text += cycle[i % 4];
    text += (i % 16 == 15) ? "\n" : " ";
  }
  auto results = Read(WriteFixture("long.pgn", text), kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  // The head plus the moves up to the limit are kept; only the half-move beyond it is missing.
  EXPECT_EQ(results[0].commands.size(), 1u + ChessManualFileReader::kMaxPgnHalfMoves);
}

// A token is never split by the read buffer, whatever the line length.
TEST(PgnReader, LongLinesKeepTokensWhole) {
  std::string text = "[Result \"*\"]\n";
  for (int shift = 0; shift < 9; ++shift) {
    // The 64 KiB read boundary falls at offset 10 - shift of the move text.
    std::string line(65536 - text.size() - 10 + shift, ' ');
    // With shift 0 the boundary falls just before Nc6, with shift 2 between "Nf" and "3", and with
    // shift 8 right after e4. A split token would spoil a move, and the count of 7, the head and
    // six moves, would not be reached.
    line += "e4 e5 Nf3 Nc6 Ng1 Nb8 ";
    SCOPED_TRACE(shift);
    auto results = Read(WriteFixture("wide.pgn", text + line + "\n"), kSubjectChess);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].commands.size(), 7u);
  }
}

// A byte-order mark before the first tag is skipped: the first game is read like the others.
TEST(PgnReader, AByteOrderMarkBeforeTheFirstTagIsSkipped) {
  // In the table below the mark is a separate literal, because a digit right after \xBF would be
  // taken as part of the hex escape.
  const std::string games = "[Result \"*\"]\n1. e4 *\n[Result \"*\"]\n1. d4 *\n";
  const struct {
    const char* name;
    std::string text;
    size_t games;
  } cases[] = {
      {"mark and tags", "\xEF\xBB\xBF" + games, 2},
      {"mark and tagless move text", "\xEF\xBB\xBF" "1. e4 e5\n", 1},
      {"mark only", "\xEF\xBB\xBF", 1},
      {"no mark", games, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto results = Read(WriteFixture("bom.pgn", c.text), kSubjectChess);
    // A file holding just the mark still gives one record; whether that record is ok is not
    // checked.
    ASSERT_EQ(results.size(), c.games);
    if (c.games == 2) {
      for (const auto& r : results) EXPECT_TRUE(r.ok);
      EXPECT_EQ(Lines(results[0].commands), (std::vector<std::string>{Head("bom"), "46 0 4 6 4 4"}));
    }
  }
  // A mark further on is no mark: that game is no game.
  auto results = Read(WriteFixture("late.pgn", "[Result \"*\"]\n\xEF\xBB\xBF" "1. e4 *\n"),
                      kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
}

// One file gives at most kMaxPgnGames games; one failed record says that the rest were
// left out.
TEST(PgnReader, AFileOfManyGamesStopsAtTheLimitWithAClearRecord) {
  const int limit = ChessManualFileReader::kMaxPgnGames;
  const struct {
    int games;
    size_t records;
    bool truncated;
  } cases[] = {{limit, size_t(limit), false}, {limit + 1, size_t(limit) + 1, true},
               {limit * 3, size_t(limit) + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.games);
    std::string text;
    // Three times the limit gives the same number of records as one game too many: the reader adds
    // a single closing record, not one per game left out.
    for (int i = 0; i < c.games; ++i) text += "[Result \"*\"]\n1. e4 *\n";
    auto results = Read(WriteFixture("many.pgn", text), kSubjectChess);
    ASSERT_EQ(results.size(), c.records);
    for (int i = 0; i < limit; ++i) ASSERT_TRUE(results[size_t(i)].ok) << i;
    if (c.truncated) {
      EXPECT_FALSE(results.back().ok);
      // Unlike a game that failed, this record has no head command, as it stands for no game.
      EXPECT_TRUE(results.back().commands.empty());
      EXPECT_EQ(results.back().message, L"棋谱超过2000局，其余未导入");
    }
  }
}

TEST(PgnReader, GameCheckFollowsTheTeachersSubject) {
  const std::string path = WriteFixture("g.pgn", "1. e4\n");
  EXPECT_TRUE(Read(path, kSubjectChess)[0].ok);
  EXPECT_FALSE(Read(path, kSubjectGo)[0].ok);  // no automatic-capture command
  EXPECT_TRUE(Read(path, 0)[0].ok);
}

TEST(ManualFileReader, WholeFileFailuresGiveOneRecordOnce) {
  struct Case {
    std::string path;
    const wchar_t* message;
  } cases[] = {
      {WriteFixture("notes.txt", "1. e4"), L"文件格式不支持"},
      {WriteFixture("game.xqf", "1. e4"), L"文件格式不支持"},
      {WriteFixture("noext", "1. e4"), L"文件格式不支持"},
      {"/nonexistent/folder/a.pgn", L"文件内容不存在"},
      {"/nonexistent/folder/a.sgf", L"文件内容不存在"},
      {WriteFixture("empty.sgf", ""), L"文件内容读取失败"},
  };
  // The same move text sits behind the unsupported suffixes, so it is the name that decides there.
  // A missing file and an empty one get different messages, and the callback must come once in
  // each case.
  for (const Case& c : cases) {
    int calls = 0;
    auto results = Read(c.path, kSubjectChess, &calls);
    EXPECT_EQ(calls, 1) << c.path;
    ASSERT_EQ(results.size(), 1u) << c.path;
    EXPECT_FALSE(results[0].ok);
    EXPECT_TRUE(results[0].commands.empty());
    EXPECT_EQ(results[0].message, c.message) << c.path;
  }
  ChessManualFileReader reader(kSubjectChess);
  reader.ReadFile(WriteFixture("x.pgn", "1. e4"), nullptr);  // no callback: no crash
}

TEST(ManualFileReader, ChessCommandsReplayToTheFinalPosition) {
  auto results = Read(WriteFixture("r.pgn", "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5 4. d4 c6 5. Bd2\n"),
                      kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  ChessPosition position;
  for (const ManualCommand& command : results[0].commands) {
    if (command.code != 46) continue;
    int32_t args[5];
    for (int i = 0; i < 5; ++i) args[i] = command.args[i].value;
    // The command holds just squares and a piece, so it has to be matched against the position
    // before that move is made; the commands must therefore be replayed in order.
    EngineMove move = position.MoveOfCommand(args);
    ASSERT_NE(move, kMoveNone);
    position.MakeMove(move);
  }
  // The closing "1 5" checks the counters as well: c6 reset the half-move clock, Bd2 raised it to
  // 1, and black is to move in move 5.
  EXPECT_EQ(position.GetFen(), "rnb1kbnr/pp2pppp/2p5/q7/3P4/2N5/PPPB1PPP/R2QKBNR b KQkq - 1 5");
}

}  // namespace
