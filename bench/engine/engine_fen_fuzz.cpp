// libFuzzer target: FEN reading, then a walk of moves chosen by the input, checking at every
// step that the kept keys and sums equal fresh computations and that every generator stays
// within its buffer; the walk is taken back and must restore the position exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckConsistent(const EnginePosition& pos) {
  const EngineStateInfo& st = *pos.currentState;
  Require(st.positionKey == pos.ComputeKey());
  Require(st.pawnKey == pos.ComputePawnKey());
  Require(st.materialKey == pos.ComputeMaterialKey());
  Require(st.psqScore == pos.ComputePsqScore());
  Require(st.nonPawnMaterial[kWhite] == pos.ComputeNonPawnMaterial(kWhite));
  Require(st.nonPawnMaterial[kBlack] == pos.ComputeNonPawnMaterial(kBlack));
  Require(st.checkers ==
          (pos.AttackersTo(pos.KingSquare(pos.sideToMove), pos.Pieces()) & pos.PiecesOf(pos.sideToMove ^ 1)));
}

void ExerciseGenerators(const EnginePosition& pos) {
  ScoredMove buffer[kMaxMoves];
  if (pos.Checkers()) {
    Require(GenerateEvasions(pos, buffer) - buffer <= kMaxMoves);
  } else {
    Require(GenerateNonEvasions(pos, buffer) - buffer <= kMaxMoves);
    Require(GenerateCaptures(pos, buffer) - buffer <= kMaxMoves);
    Require(GenerateQuiets(pos, buffer) - buffer <= kMaxMoves);
    Require(GenerateQuietChecks(pos, buffer) - buffer <= kMaxMoves);
  }
  const EngineMoveList legal(pos);
  for (const ScoredMove& m : legal) {
    Require(pos.IsPseudoLegal(m.move));
    if (pos.IsCapture(m.move)) (void)pos.ExchangeValue(m.move, 0);
  }
  (void)pos.IsDraw();
}

}  // namespace

// Input: FEN text, a line feed, then one byte per move to play. A leading '*' reads the text in
// Chess960 mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartEngineOnce();
  const bool chess960 = size > 0 && data[0] == '*';
  if (chess960) {
    ++data;
    --size;
  }
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  const size_t fenSize = split ? static_cast<size_t>(split - data) : size;
  const std::string fen(reinterpret_cast<const char*>(data), fenSize);
  const uint8_t* choices = split ? split + 1 : data + size;
  const size_t choiceCount = static_cast<size_t>(data + size - choices);

  EnginePosition pos{};
  if (!pos.SetFen(fen, chess960, nullptr)) return 0;
  const std::string start = pos.GetFen();
  EnginePosition reread{};
  Require(reread.SetFen(start, chess960, nullptr));
  Require(reread.GetFen() == start);
  Require(reread.currentState->positionKey == pos.currentState->positionKey);

  std::vector<EngineStateInfo> states(choiceCount + 1);
  std::vector<EngineMove> played;
  CheckConsistent(pos);
  for (size_t i = 0; i < choiceCount; ++i) {
    ExerciseGenerators(pos);
    const EngineMoveList legal(pos);
    if (legal.Size() == 0) break;
    const EngineMove m = legal.begin()[choices[i] % legal.Size()].move;
    // Values that are not moves of the position must be refused or be legal.
    const EngineMove other = (choices[i] << 8) | (i + 1 < choiceCount ? choices[i + 1] : 0);
    if (pos.IsPseudoLegal(other) && pos.IsLegal(other, pos.PinnedOfColour(pos.sideToMove)))
      Require(legal.Contains(other));
    pos.DoMove(m, states[i]);
    played.push_back(m);
    CheckConsistent(pos);
    // A legal move never leaves the mover's king attacked.
    const EngineColour mover = pos.sideToMove ^ 1;
    Require(!(pos.AttackersTo(pos.KingSquare(mover), pos.Pieces()) & pos.PiecesOf(pos.sideToMove)));
  }
  for (auto it = played.rbegin(); it != played.rend(); ++it) pos.UndoMove(*it);
  Require(pos.GetFen() == start);
  Require(pos.currentState == &pos.rootState);
  CheckConsistent(pos);
  return 0;
}
