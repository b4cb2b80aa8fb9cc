// Reading speed of the manual readers: 10,000 PGN games read and converted (every move
// checked for legality), in five files of 2,000 (the most one import reads of a file), and
// 1,000 SGF game records. The inputs are generated once from a fixed seed: random legal
// chess games written in SAN with tags, comments and NAGs, and random Go games with a
// variation. KMV_MANUAL_BENCH_DIR keeps them for other programs (scripts/bench-manual.sh
// gives the same PGN files to pgn-extract). A run that reads fewer games than it wrote
// stops with an error: its rate would be of less work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "engine/move_generation.h"
#include "manual/chess_notation.h"
#include "manual/manual_file_reader.h"

namespace {

constexpr int kPgnGames = 10000;
static_assert(kPgnGames % ChessManualFileReader::kMaxPgnGames == 0,
              "every PGN file holds as many games as one import reads of it");
constexpr int kSgfFiles = 1000;

std::string BenchDir() {
  const char* dir = std::getenv("KMV_MANUAL_BENCH_DIR");
  std::string path = dir && *dir ? dir : "/tmp/kmv_manual_bench";
  mkdir(path.c_str(), 0755);
  return path + "/";
}

// games-1.pgn .. games-5.pgn, kMaxPgnGames games each.
std::vector<std::string> WritePgnFiles() {
  std::vector<std::string> paths;
  std::ofstream out;
  std::mt19937 random(20261213);
  for (int g = 0; g < kPgnGames; ++g) {
    if (g % ChessManualFileReader::kMaxPgnGames == 0) {
      paths.push_back(BenchDir() + "games-" + std::to_string(paths.size() + 1) + ".pgn");
      out.close();
      out.open(paths.back(), std::ios::binary | std::ios::trunc);
    }
    out << "[Event \"Bench\"]\n[Site \"-\"]\n[Date \"2026.12.13\"]\n[Round \"" << g + 1
        << "\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n";
    ChessPosition position;
    const int plies = 40 + static_cast<int>(random() % 81);
    std::string line;
    for (int ply = 0; ply < plies; ++ply) {
      EngineMoveList legal(position.engine());
      if (legal.Size() == 0) break;
      EngineMove move = legal.begin()[random() % legal.Size()].move;
      if (ply % 2 == 0) line += std::to_string(ply / 2 + 1) + ". ";
      line += position.MoveToSan(move) + " ";
      if (random() % 40 == 0) line += "{a comment, Nf3 maybe} ";
      if (random() % 50 == 0) line += "$1 ";
      position.MakeMove(move);
      if (line.size() > 70) {
        out << line << "\n";
        line.clear();
      }
    }
    out << line << "*\n\n";
  }
  return paths;
}

std::vector<std::string> WriteSgfFiles() {
  std::vector<std::string> paths;
  std::mt19937 random(1213);
  for (int f = 0; f < kSgfFiles; ++f) {
    std::string text = "(;GM[1]FF[4]SZ[19]KM[6.5]PB[Black]PW[White]";
    std::vector<bool> used(361, false);
    for (int m = 0; m < 200; ++m) {
      int p;
      do p = static_cast<int>(random() % 361);
      while (used[p]);
      used[p] = true;
      text += m % 2 ? ";W[" : ";B[";
      text += static_cast<char>('a' + p % 19);
      text += static_cast<char>('a' + p / 19);
      text += "]";
      if (m == 100) text += "(;B[tt]C[variation])(;W[aa]";
    }
    text += "))";
    paths.push_back(BenchDir() + "game" + std::to_string(f) + ".sgf");
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  return paths;
}

size_t ReadFile(const std::string& path, int32_t subject) {
  size_t games = 0;
  ChessManualFileReader reader(subject);
  reader.SetTraceSink(nullptr);  // the reading is measured, not the writing of trace lines
  reader.ReadFile(path, [&](std::string, std::vector<ChessManualParseResult> results) {
    for (const ChessManualParseResult& r : results) games += r.ok ? 1 : 0;
  });
  return games;
}

void BM_ReadPgnFiles(benchmark::State& state) {
  static const std::vector<std::string> paths = WritePgnFiles();
  size_t games = 0;
  for (auto _ : state)
    for (const std::string& path : paths) games += ReadFile(path, kSubjectChess);
  if (games != static_cast<size_t>(kPgnGames) * state.iterations())
    state.SkipWithError("not every game was read");
  state.counters["games/s"] =
      benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  state.counters["ok"] = static_cast<double>(games) / state.iterations();
}
BENCHMARK(BM_ReadPgnFiles)->Unit(benchmark::kMillisecond);

void BM_ReadSgfFiles(benchmark::State& state) {
  static const std::vector<std::string> paths = WriteSgfFiles();
  size_t files = 0;
  for (auto _ : state)
    for (const std::string& path : paths) files += ReadFile(path, kSubjectGo);
  if (files != static_cast<size_t>(kSgfFiles) * state.iterations())
    state.SkipWithError("not every file was read");
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
  state.counters["ok"] = static_cast<double>(files) / state.iterations();
}
BENCHMARK(BM_ReadSgfFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
