// (b) Lessons replayed from whiteboard files the way lesson_replay restores them: records
// split, frames decoded, every command dispatched into the board log with its MD5 chain, then
// every board replayed through the Go rules or the chess model. A 10,000-command Go lesson
// (50 boards of placements, record points, steps and capture switches) and a 2,000-move chess
// lesson on one board. The floor of the Go lesson: its moves played into the Go rules alone,
// a fresh rules object per board; the goal, checked at the end of the run, is the whole
// replay within twice that.
#include <benchmark/benchmark.h>

#include "command/chess_command_manager.h"
#include "command/chess_command_manager_restore.h"
#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "game/go_rule_wrapper.h"
#include "lesson/forms/board_log_rules.h"
#include "ratio_report.h"

#include <string>

namespace {

CommandArgList Ints(std::initializer_list<int32_t> values) {
  CommandArgList args;
  for (int32_t v : values) args.push_back(CommandArg::Int(v));
  return args;
}

// The lesson's commands as a whiteboard file: one record per 20 commands, as the send pump
// batches them.
class LessonWriter {
 public:
  void Add(int code, const CommandArgList& args) {
    EncodeFrame(code, args, &frames_);
    ++commands_;
    if (++in_record_ == 20) Flush();
  }
  std::string Finish() {
    Flush();
    return file_;
  }
  int commands() const { return commands_; }

 private:
  void Flush() {
    if (frames_.empty()) return;
    AppendWhiteboardRecord(&file_, static_cast<uint32_t>(commands_ * 10),
                           EncodeMessage(frames_, kTransportBase64, 0));
    frames_.clear();
    in_record_ = 0;
  }
  std::string frames_, file_;
  int in_record_ = 0, commands_ = 0;
};

const char kBoardInfo[] =
    "{\n   \"blackName\" : \"黑\",\n   \"blackUrl\" : \"\",\n   \"layout\" : 0,\n   \"layoutIndex\" "
    ": -1,\n   \"order\" : 0,\n   \"role\" : 2,\n   \"whiteName\" : \"白\",\n   \"whiteUrl\" : \"\"\n}\n";

// The Go lesson's file, and its moves board by board as the rules take them.
struct GoLessonData {
  std::string file;
  std::vector<ChessCmdInfoVector> boardMoves;
};

GoLessonData GoLesson() {
  GoLessonData data;
  LessonWriter lesson;
  for (int board = 0; lesson.commands() < 10000; ++board) {
    data.boardMoves.emplace_back();
    lesson.Add(52, {CommandArg::Int(2), CommandArg::Text("第" + std::to_string(board + 1) + "局")});
    lesson.Add(67, {CommandArg::Int(2), CommandArg::Text("练习"), CommandArg::Int(board % 2),
                    CommandArg::Text(kBoardInfo)});
    lesson.Add(74, Ints({board % 3 == 0}));
    for (int i = 0; i < 192 && lesson.commands() < 10000; ++i) {
      const int point = (i * 7 + board) % 361;
      const int code = i % 2 ? 51 : 46;
      lesson.Add(code, Ints({i % 2, -1, -1, point % 19, point / 19}));
      ChessCmdInfo move;
      move.code = code;
      move.param2 = i % 2;
      move.param3 = move.param4 = -1;
      move.param5 = point % 19;
      move.param6 = point / 19;
      data.boardMoves.back().cmds.push_back(move);
      if (i % 40 == 39) lesson.Add(53, Ints({i % 2, i, point % 19, point / 19}));
      if (i % 64 == 63) lesson.Add(70, Ints({1, 2}));
      if (i % 64 == 63) lesson.Add(70, Ints({0, 2}));
    }
  }
  data.file = lesson.Finish();
  return data;
}

std::string ChessLesson() {
  LessonWriter lesson;
  lesson.Add(52, {CommandArg::Int(3), CommandArg::Text("国象")});
  lesson.Add(67, {CommandArg::Int(3), CommandArg::Text("对局"), CommandArg::Int(0),
                  CommandArg::Text(kBoardInfo)});
  // Both knights out and back: Ng1-f3, Ng8-f6, Nf3-g1, Nf6-g8, ...
  const int32_t moves[4][5] = {{2, 6, 7, 5, 5}, {12, 6, 0, 5, 2}, {2, 5, 5, 6, 7}, {12, 5, 2, 6, 0}};
  for (int i = 0; i < 2000; ++i) {
    const int32_t* m = moves[i % 4];
    lesson.Add(i % 2 ? 51 : 46, Ints({m[0], m[1], m[2], m[3], m[4]}));
  }
  return lesson.Finish();
}

void ReplayFile(benchmark::State& state, const std::string& file) {
  InstallBoardLogRules();
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  size_t boards = 0;
  for (auto _ : state) {
    RestoreBoardLogFromRecords(file);
    for (int kind : log->GetBoardKinds()) {
      ChessInfoVector pieces;
      if (kind == 3)
        ChessCommandManager::ReplayChessCommands(*log->FindBoard(kind), &pieces);
      else
        ChessCommandManager::ReplayGoCommands(*log->FindBoard(kind), &pieces);
      benchmark::DoNotOptimize(pieces.data());
    }
    boards = log->GetBoardCount();
    benchmark::DoNotOptimize(log->GetMd5Chain());
  }
  const auto counts = log->GetDispatchCounts();
  state.counters["commands"] = static_cast<double>(counts.applied + counts.refused);
  state.counters["archived_boards"] = static_cast<double>(boards);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["commands_per_s"] = benchmark::Counter(
      static_cast<double>(counts.applied + counts.refused), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GoLesson10000(benchmark::State& state) { ReplayFile(state, GoLesson().file); }
void BM_ChessLesson2000(benchmark::State& state) { ReplayFile(state, ChessLesson()); }

// The floor: the same moves straight into the Go rules, without records, frames, the board
// log or its MD5 chain.
void BM_GoRulesAlone10000(benchmark::State& state) {
  const GoLessonData lesson = GoLesson();
  std::vector<ChessCmdInfoList> boards;
  size_t moves = 0;
  for (const ChessCmdInfoVector& board : lesson.boardMoves) {
    boards.push_back(CollectCommandPointers(board));
    moves += board.cmds.size();
  }
  for (auto _ : state) {
    for (const ChessCmdInfoList& board : boards) {
      game::GoRuleWrapper rules(19, false, false);
      rules.ReplayCommands(board);
      benchmark::DoNotOptimize(rules.GetMoveCount());
    }
  }
  state.counters["moves"] = static_cast<double>(moves);
  state.counters["boards"] = static_cast<double>(boards.size());
}

}  // namespace

BENCHMARK(BM_GoLesson10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoRulesAlone10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChessLesson2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench_ratio::RunWithGoals(
      argc, argv,
      {{"Go lesson replay against the rules", "BM_GoLesson10000", "BM_GoRulesAlone10000", 2.0}});
}
