// Reads "B <column> <row>" / "W <column> <row>" placements from standard input, applies them
// through the Go rules and prints the refusals, the final board, the move count and the time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "game/go_rule_wrapper.h"

namespace {

bool ParseInt(const std::string& text, int* out) {
  // Nine characters hold at most 999999999, which fits an int, so the cast below cannot overflow.
  // A sign is accepted, so "-1" parses and is left to the caller's range check.
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != '\0') return false;
  *out = static_cast<int>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: go_replay <9|13|19> [--free]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  int size = 0;
  if (!ParseInt(argv[1], &size) || (size != 9 && size != 13 && size != 19)) return Usage();
  bool free_mode = false;
  if (argc == 3) {
    if (std::strcmp(argv[2], "--free") != 0) return Usage();
    free_mode = true;
  }
  // Free mode captures automatically so that the result is still a Go position.
  game::GoRuleWrapper rules(size, !free_mode, free_mode);
  std::string line;
  long line_number = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::getline(std::cin, line)) {
    ++line_number;
    std::istringstream in(line);
    std::string colour_text, column_text, row_text, rest;
    int column = 0, row = 0;
    // The read into rest has to fail: a fourth word makes the line malformed, as does a blank
    // line. Both still count in the line numbers.
    if (!(in >> colour_text >> column_text >> row_text) || (in >> rest) ||
        (colour_text != "B" && colour_text != "W") || !ParseInt(column_text, &column) ||
        !ParseInt(row_text, &row)) {
      std::printf("malformed %ld: %s\n", line_number, line.c_str());
      continue;
    }
    // Coordinates start at 0, so on a 19-line board 18 is the last valid one and 19 is refused
    // here without reaching the rules.
    if (column < 0 || column >= size || row < 0 || row >= size) {
      std::printf("refused %ld: point off the board\n", line_number);
      continue;
    }
    const game::ChangeRecord r = rules.OperateForReplay(
        rules, colour_text == "W" ? 1 : 0, game::GridPoint(), game::GridPoint(column, row));
    // A refusal does not stop the replay; later placements are tried on the board as it then
    // stands.
    if (!r.ok) std::printf("refused %ld: %s\n", line_number, r.error.c_str());
  }
  // The span takes in reading and parsing the input and printing refusals as well as the rules,
  // but not drawing the board.
  const double ms = std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> rows(size, std::string(size, '.'));
  for (const game::GoStone& s : rules.GetStones())
    if (s.column >= 0 && s.column < size && s.row >= 0 && s.row < size)
      rows[s.row][s.column] = s.colour == 1 ? 'O' : 'X';
  for (const std::string& r : rows) std::printf("%s\n", r.c_str());
  std::printf("moves %d\ntime %.3f ms\n", rules.GetMoveCount(), ms);
  return 0;
}
