/*
 * Keeps a chess position in several views at once: a board array, bitboards by type and colour,
 * and piece lists with a back index from square to slot. SetFen fills them, and PutPiece,
 * RemovePiece and MovePiece keep them in step afterwards. Keys, scores, rights and checkers live
 * in a chain of state records: a move links in a record supplied by the caller, and taking it back
 * returns to the previous one. Moves must therefore be undone in reverse order, with their records
 * still alive. InitPositionKeys has to run before a position is set up, since keys and scores read
 * its tables.
 */
#include "engine/engine_position.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <vector>

#include "engine/engine_random.h"
#include "engine/piece_square_table.h"

uint64_t ZobristPiece[2][8][64];
uint64_t ZobristEnPassant[8];
uint64_t ZobristCastling[16];
uint64_t ZobristSide;
uint64_t ZobristExclusion;

// Indexed by piece code, which is the colour times 8 plus the type: 'N' stands at 2 and 'n' at 10.
// The blanks fill codes that no piece has.
const char PieceChars[] = " PNBRQK  pnbrqk";

void InitPositionKeys() {
  EngineRandom rng(73);
  for (EngineColour c = kWhite; c <= kBlack; ++c)
    for (EnginePieceType t = kPawn; t <= kKing; ++t)
      for (EngineSquare s = 0; s < 64; ++s) ZobristPiece[c][t][s] = rng.Next();
  for (int f = 0; f < 8; ++f) ZobristEnPassant[f] = rng.Next();
  // Only the four single rights draw a random number; a combination is the XOR of its singles, so
  // entry 5 equals entry 1 XOR entry 4. DoMoveWithCheckInfo relies on this when it removes several
  // rights with one XOR. Singles are ready in time because 1 << k is never greater than a v that
  // contains it.
  for (int v = 0; v < 16; ++v) {
    ZobristCastling[v] = 0;
    for (int k = 0; k < 4; ++k) {
      if (!(v & (1 << k))) continue;
      const uint64_t single = ZobristCastling[1 << k] ? ZobristCastling[1 << k] : rng.Next();
      ZobristCastling[v] ^= single;
    }
  }
  ZobristSide = rng.Next();
  ZobristExclusion = rng.Next();
  InitPieceSquareTable();
}

std::string SquareName(EngineSquare s) {
  return std::string{static_cast<char>('a' + FileOf(s)), static_cast<char>('1' + RankOf(s))};
}

// ---------------------------------------------------------------------------------------------
// Placement

void EnginePosition::Clear() {
  // Zero is a real square, so the en passant field and the piece lists need kNoSquare written
  // after the wipe. The state pointer has to be set again too, as the wipe cleared it.
  std::memset(static_cast<void*>(this), 0, sizeof(EnginePosition));
  rootState.enPassantSquare = kNoSquare;
  currentState = &rootState;
  for (auto& colour : pieceSquares)
    for (auto& list : colour)
      for (auto& s : list) s = kNoSquare;
}

// Expects an empty square. Entry 0 of typeMask and of pieceCount covers all types together. The
// piece goes to the end of its list, and listIndex remembers the slot so that removal needs no
// search.
void EnginePosition::PutPiece(EngineSquare s, EngineColour c, EnginePieceType t) {
  board[s] = MakePiece(c, t);
  typeMask[0] |= SquareMask[s];
  typeMask[t] |= SquareMask[s];
  colourMask[c] |= SquareMask[s];
  pieceCount[c][0]++;
  listIndex[s] = pieceCount[c][t]++;
  pieceSquares[c][t][listIndex[s]] = s;
}

// Leaves board[s] as it is, so the caller must overwrite or clear it. The last piece of the list
// fills the gap: removing the first of {a, b, c} leaves {c, b}. Removing the last piece itself
// also works, because its slot is overwritten with kNoSquare afterwards.
void EnginePosition::RemovePiece(EngineSquare s, EngineColour c, EnginePieceType t) {
  typeMask[0] ^= SquareMask[s];
  typeMask[t] ^= SquareMask[s];
  colourMask[c] ^= SquareMask[s];
  pieceCount[c][0]--;
  const EngineSquare last = pieceSquares[c][t][--pieceCount[c][t]];
  listIndex[last] = listIndex[s];
  pieceSquares[c][t][listIndex[last]] = last;
  pieceSquares[c][t][pieceCount[c][t]] = kNoSquare;
  listIndex[s] = 0;
}

// Exact reverse of RemovePiece, used when taking back moves so that the lists regain their old
// order. With {c, b} and slot 0, a is first appended to give {c, b, a}, then changes places with c
// to give {a, b, c}.
void EnginePosition::PutPieceAt(EngineSquare s, EngineColour c, EnginePieceType t, int32_t slot) {
  PutPiece(s, c, t);
  const int32_t end = listIndex[s];
  if (slot == end) return;
  const EngineSquare other = pieceSquares[c][t][slot];
  pieceSquares[c][t][end] = other;
  listIndex[other] = end;
  pieceSquares[c][t][slot] = s;
  listIndex[s] = slot;
}

void EnginePosition::MovePiece(EngineSquare from, EngineSquare to, EngineColour c,
                               EnginePieceType t) {
  // One XOR clears the start and sets the target, which holds only if the target is empty. A
  // captured piece must therefore be removed before this runs. The piece keeps its list slot.
  const Bitboard fromTo = SquareMask[from] | SquareMask[to];
  typeMask[0] ^= fromTo;
  typeMask[t] ^= fromTo;
  colourMask[c] ^= fromTo;
  board[to] = board[from];
  board[from] = 0;
  listIndex[to] = listIndex[from];
  listIndex[from] = 0;
  pieceSquares[c][t][listIndex[to]] = to;
}

void EnginePosition::AddCastlingRight(EngineColour c, EngineSquare rookSquare) {
  const EngineSquare king = KingSquare(c);
  // Side 0 is the king's side, with the rook on a higher square than the king, and side 1 the
  // queen's side.
  const int side = king >= rookSquare ? 1 : 0;
  const CastlingRights right = CastlingRightOf(c, side);
  currentState->castlingRights |= right;
  // A move from or to one of these squares costs the rights stored there. The king's square
  // gathers both of its colour's rights, a rook's square only its own.
  castlingMaskOfSquare[king] |= right;
  castlingMaskOfSquare[rookSquare] |= right;
  castlingRookSquare[c][side] = rookSquare;

  const EngineSquare kingTarget = RelativeSquare(c, side == 0 ? kSqG1 : kSqC1);
  const EngineSquare rookTarget = RelativeSquare(c, side == 0 ? kSqF1 : kSqD1);
  Bitboard path = 0;
  for (EngineSquare s = std::min(rookSquare, rookTarget); s <= std::max(rookSquare, rookTarget); ++s)
    path |= SquareMask[s];
  for (EngineSquare s = std::min(king, kingTarget); s <= std::max(king, kingTarget); ++s)
    path |= SquareMask[s];
  // The squares that must be empty, apart from the two castling pieces themselves. With king e1
  // and rook h1, the rook spans f1 to h1 and the king e1 to g1, leaving f1 and g1; with the rook
  // on a1 it is b1, c1 and d1.
  castlingPath[c][side] = path & ~(SquareMask[king] | SquareMask[rookSquare]);
}

// ---------------------------------------------------------------------------------------------
// FEN

namespace {

// Always returns false, so a parser can report and refuse in one statement; a null error pointer
// just drops the text.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Reads a non-negative decimal number of at most 'limit'; anything else is refused.
bool ReadCount(const std::string& token, int32_t limit, int32_t* out) {
  // The cap of nine digits counts leading zeros too and keeps the sum far below any overflow. The
  // output is written only on success.
  if (token.empty() || token.size() > 9) return false;
  int64_t value = 0;
  for (const char ch : token) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    value = value * 10 + (ch - '0');
  }
  if (value > limit) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

constexpr int32_t kMaxClock = 1000000;

}  // namespace

bool EnginePosition::SetFen(const std::string& fen, bool chess960, Thread* thread,
                            std::string* error) {
  // Parsing writes into the position as it goes; a refused text puts the old one back.
  std::vector<unsigned char> backup(sizeof(EnginePosition));
  // The raw copy includes the currentState pointer. Since it is put back into the same object, a
  // pointer to the object's own rootState is still right afterwards.
  std::memcpy(backup.data(), static_cast<const void*>(this), sizeof(EnginePosition));
  if (ParseFen(fen, chess960, thread, error)) return true;
  std::memcpy(static_cast<void*>(this), backup.data(), sizeof(EnginePosition));
  return false;
}

bool EnginePosition::ParseFen(const std::string& fen, bool chess960, Thread* thread,
                              std::string* error) {
  // Splitting on runs of white space allows extra blanks between fields. Only the placement is
  // required: missing later fields mean black to move, no castling rights, no en passant square
  // and zero clocks.
  std::vector<std::string> fields;
  {
    std::string field;
    for (const char ch : fen) {
      if (std::isspace(static_cast<unsigned char>(ch))) {
        if (!field.empty()) fields.push_back(field);
        field.clear();
      } else {
        field += ch;
      }
    }
    if (!field.empty()) fields.push_back(field);
  }
  if (fields.empty()) return Fail(error, "empty FEN text");
  if (fields.size() > 6) return Fail(error, "text after the fullmove number");

  Clear();

  // 1. Piece placement, from a8 rank by rank.
  int file = 0;
  int rank = 7;
  for (const char ch : fields[0]) {
    if (ch >= '1' && ch <= '8') {
      file += ch - '0';
      if (file > 8) return Fail(error, "a rank has more than eight squares");
    } else if (ch == '/') {
      if (file != 8) return Fail(error, "a rank has fewer than eight squares");
      if (rank == 0) return Fail(error, "more than eight ranks");
      --rank;
      file = 0;
    } else {
      const char* found = ch != ' ' ? std::strchr(PieceChars, ch) : nullptr;
      // strchr also finds the terminating zero of PieceChars, so a zero character within the text
      // has to be refused separately.
      if (!found || ch == '\0') return Fail(error, std::string("unexpected character '") + ch + "'");
      if (file >= 8) return Fail(error, "a rank has more than eight squares");
      // 'n' is found at index 10: 10 >> 3 gives colour 1, black, and 10 & 7 gives type 2, the
      // knight.
      const int index = static_cast<int>(found - PieceChars);
      const EngineColour c = index >> 3;
      const EnginePieceType t = index & 7;
      if (t == kKing && pieceCount[c][kKing] == 1) return Fail(error, "more than one king of a colour");
      if (t == kPawn && pieceCount[c][kPawn] == 8) return Fail(error, "more than eight pawns of a colour");
      // Checked before PutPiece, since the total per colour also bounds each single list and keeps
      // the append within it.
      if (pieceCount[c][0] == kMaxPiecesPerList) return Fail(error, "more than sixteen pieces of a colour");
      if (t == kPawn && (rank == 0 || rank == 7)) return Fail(error, "a pawn on the first or last rank");
      PutPiece(MakeSquare(file, rank), c, t);
      ++file;
    }
  }
  // A slash checks the rank before it, but no slash follows the last rank, so that one is checked
  // here.
  if (rank != 0 || file != 8) return Fail(error, "the placement is not eight ranks of eight squares");
  // A second king was refused above, so only a missing one is left to find. KingSquare is used
  // from here on and needs exactly one per colour.
  if (pieceCount[kWhite][kKing] != 1 || pieceCount[kBlack][kKing] != 1)
    return Fail(error, "a king is missing");

  // 2. Side to move; a text that ends after the placement leaves black to move.
  if (fields.size() > 1) {
    if (fields[1] != "w" && fields[1] != "b") return Fail(error, "the side to move is not w or b");
    sideToMove = fields[1] == "w" ? kWhite : kBlack;
  } else {
    sideToMove = kBlack;
  }

  // 3. Castling rights.
  if (fields.size() > 2 && fields[2] != "-") {
    for (const char ch : fields[2]) {
      const unsigned char uch = static_cast<unsigned char>(ch);
      const EngineColour c = std::islower(uch) ? kBlack : kWhite;
      const char letter = static_cast<char>(std::toupper(uch));
      const EngineSquare king = KingSquare(c);
      // The rook searches below run along the first rank towards the king, so the king has to
      // stand on that rank.
      if (RelativeRank(c, king) != 0) return Fail(error, "a castling right without the king on its first rank");
      const EnginePiece rook = MakePiece(c, kRook);
      EngineSquare rookSquare = kNoSquare;
      // K and Q take the outermost rook on their side, as the scan starts in the corner. A letter
      // from A to H names the rook's file directly, which Chess960 needs when two rooks stand on
      // the same side.
      if (letter == 'K') {
        for (EngineSquare s = RelativeSquare(c, kSqH1); s > king; --s)
          if (board[s] == rook) {
            rookSquare = s;
            break;
          }
      } else if (letter == 'Q') {
        for (EngineSquare s = RelativeSquare(c, kSqA1); s < king; ++s)
          if (board[s] == rook) {
            rookSquare = s;
            break;
          }
      } else if (letter >= 'A' && letter <= 'H') {
        const EngineSquare s = RelativeSquare(c, MakeSquare(letter - 'A', 0));
        if (board[s] == rook) rookSquare = s;
      } else {
        return Fail(error, std::string("unexpected castling letter '") + ch + "'");
      }
      if (rookSquare == kNoSquare) return Fail(error, std::string("no rook for castling letter '") + ch + "'");
      const int side = king >= rookSquare ? 1 : 0;
      // Only the Chess960 generator looks behind the castling rook; anywhere but its corner it
      // could hide an attack on the king's destination. A king off e1/e8 would "castle" without
      // crossing the squares the standard generator tests, or without moving at all.
      if (!chess960 && FileOf(rookSquare) != (side == 0 ? 7 : 0))
        return Fail(error, "a castling rook outside its corner");
      if (!chess960 && FileOf(king) != 4)
        return Fail(error, "a castling right without the king on its start square");
      // Also refuses two different rooks on one side, such as F and H with the king on e1, because
      // there is only one rook square per colour and side.
      if (CanCastle(CastlingRightOf(c, side))) return Fail(error, "a castling right given twice");
      AddCastlingRight(c, rookSquare);
    }
  }

  // 4. En passant square: kept only when a pawn of the side to move can take on it.
  if (fields.size() > 3 && fields[3] != "-") {
    const std::string& ep = fields[3];
    // With white to move only rank 6 is possible. For e6 the tests below want e6 and e7 empty and
    // a black pawn on e5.
    const char wantRank = sideToMove == kWhite ? '6' : '3';
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != wantRank)
      return Fail(error, "bad en passant square");
    const EngineSquare s = MakeSquare(ep[0] - 'a', ep[1] - '1');
    const EngineColour them = sideToMove ^ 1;
    // The pawn that just made the double step stands in front of the square, its start behind.
    if (board[s] || board[s + PawnPush(sideToMove)] ||
        board[s - PawnPush(sideToMove)] != MakePiece(them, kPawn))
      return Fail(error, "the en passant square does not follow a double step");
    // The same test as after a double step in DoMoveWithCheckInfo, so a position gets the same key
    // whether it was read or played. A square that passes the checks above but cannot be used is
    // dropped without an error.
    if (AttackersTo(s, Pieces()) & PiecesOf(sideToMove, kPawn)) rootState.enPassantSquare = s;
  }

  // 5. Clocks.
  int32_t fullmove = 0;
  if (fields.size() > 4 && !ReadCount(fields[4], kMaxClock, &rootState.halfmoveClock))
    return Fail(error, "bad halfmove clock");
  if (fields.size() > 5 && !ReadCount(fields[5], kMaxClock, &fullmove))
    return Fail(error, "bad fullmove number");
  // Fullmove 1 with white to move gives ply 0, fullmove 3 with black to move gives 5. A fullmove
  // of 0 counts like 1.
  plyCount = std::max(2 * (fullmove - 1), 0) + (sideToMove == kBlack ? 1 : 0);

  // 6. Everything derived.
  rootState.positionKey = ComputeKey();
  rootState.pawnKey = ComputePawnKey();
  rootState.materialKey = ComputeMaterialKey();
  rootState.psqScore = ComputePsqScore();
  rootState.nonPawnMaterial[kWhite] = ComputeNonPawnMaterial(kWhite);
  rootState.nonPawnMaterial[kBlack] = ComputeNonPawnMaterial(kBlack);
  // Checkers are the enemy pieces attacking the king of the side to move; the attack sets need
  // both kings and all masks in place.
  rootState.checkers = AttackersTo(KingSquare(sideToMove), Pieces()) & PiecesOf(sideToMove ^ 1);
  isChess960 = chess960 ? 1 : 0;
  ownerThread = thread;

  // The side that has just moved cannot have left its king attacked.
  if (AttackersTo(KingSquare(sideToMove ^ 1), Pieces()) & PiecesOf(sideToMove))
    return Fail(error, "the side not to move is in check");
  return true;
}

// Writes all six fields from the current state, not the root. Rights come out in the order KQkq,
// or as the rook's file letter in Chess960 mode, where K and Q could be ambiguous. The move number
// reverses ParseFen's sum: ply 5 with black to move gives 1 + 4 / 2 = 3.
std::string EnginePosition::GetFen() const {
  std::ostringstream out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const EnginePiece p = board[MakeSquare(file, rank)];
      if (!p) {
        ++empty;
        continue;
      }
      if (empty) out << empty;
      empty = 0;
      out << PieceChars[p];
    }
    if (empty) out << empty;
    if (rank > 0) out << '/';
  }
  out << (sideToMove == kWhite ? " w " : " b ");
  bool any = false;
  for (EngineColour c = kWhite; c <= kBlack; ++c)
    for (int side = 0; side < 2; ++side) {
      if (!CanCastle(CastlingRightOf(c, side))) continue;
      any = true;
      if (isChess960)
        out << static_cast<char>((c == kWhite ? 'A' : 'a') + FileOf(castlingRookSquare[c][side]));
      else
        out << (side == 0 ? (c == kWhite ? 'K' : 'k') : (c == kWhite ? 'Q' : 'q'));
    }
  if (!any) out << '-';
  if (currentState->enPassantSquare == kNoSquare)
    out << " - ";
  else
    out << ' ' << SquareName(currentState->enPassantSquare) << ' ';
  out << currentState->halfmoveClock << ' '
      << 1 + (plyCount - (sideToMove == kBlack ? 1 : 0)) / 2;
  return out.str();
}

// ---------------------------------------------------------------------------------------------
// From-scratch values

uint64_t EnginePosition::ComputeKey() const {
  // Starts from the castling part, which is zero without rights. DoMoveWithCheckInfo and
  // DoNullMove update the same parts step by step, so a new part here needs a matching update
  // there.
  uint64_t k = ZobristCastling[currentState->castlingRights];
  for (Bitboard b = Pieces(); b;) {
    const EngineSquare s = PopLowestSquare(b);
    k ^= ZobristPiece[ColourOf(board[s])][TypeOf(board[s])][s];
  }
  if (currentState->enPassantSquare != kNoSquare)
    k ^= ZobristEnPassant[FileOf(currentState->enPassantSquare)];
  if (sideToMove == kBlack) k ^= ZobristSide;
  return k;
}

uint64_t EnginePosition::ComputePawnKey() const {
  uint64_t k = 0;
  for (Bitboard b = Pieces(kPawn); b;) {
    const EngineSquare s = PopLowestSquare(b);
    k ^= ZobristPiece[ColourOf(board[s])][kPawn][s];
  }
  return k;
}

// Uses the running count in place of a square, so the key depends only on how many pieces of each
// type there are. Two white knights contribute entries 0 and 1, and losing one removes entry 1,
// wherever it stood. Kings are left out.
uint64_t EnginePosition::ComputeMaterialKey() const {
  uint64_t k = 0;
  for (EngineColour c = kWhite; c <= kBlack; ++c)
    for (EnginePieceType t = kPawn; t <= kQueen; ++t)
      for (int i = 0; i < pieceCount[c][t]; ++i) k ^= ZobristPiece[c][t][i];
  return k;
}

Score EnginePosition::ComputePsqScore() const {
  Score score = 0;
  for (Bitboard b = Pieces(); b;) {
    const EngineSquare s = PopLowestSquare(b);
    score = AddScores(score, PieceSquareTable[ColourOf(board[s])][TypeOf(board[s])][s]);
  }
  return score;
}

// Pawns and kings do not count. Captures and promotions adjust the stored sum by MidgameValue, so
// both must use the same values.
int32_t EnginePosition::ComputeNonPawnMaterial(EngineColour c) const {
  return pieceCount[c][kQueen] * kQueenValueMidgame + pieceCount[c][kBishop] * kBishopValueMidgame +
         pieceCount[c][kKnight] * kKnightValueMidgame + pieceCount[c][kRook] * kRookValueMidgame;
}

void EnginePosition::CopyFrom(const EnginePosition& other) {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(EnginePosition));
  // The byte copy leaves currentState pointing into the other position, so its current record is
  // copied into our own root and the pointer moved there. The link to earlier records still leads
  // to the other position's chain, which must outlive any walk back along it.
  rootState = *other.currentState;
  currentState = &rootState;
  nodeCount = 0;
}

// Looks outward from s: a white pawn on s would hit exactly the squares from which a black pawn
// hits s, and the other types are symmetrical. The result holds both colours, so callers mask it.
// Passing a different occupancy opens or closes slider lines without changing the pieces.
Bitboard EnginePosition::AttackersTo(EngineSquare s, Bitboard occupied) const {
  return (LeaperAttacks[MakePiece(kWhite, kPawn)][s] & PiecesOf(kBlack, kPawn)) |
         (LeaperAttacks[MakePiece(kBlack, kPawn)][s] & PiecesOf(kWhite, kPawn)) |
         (RookAttacks(s, occupied) & Pieces(kRook, kQueen)) |
         (BishopAttacks(s, occupied) & Pieces(kBishop, kQueen)) |
         (LeaperAttacks[kKing][s] & Pieces(kKing)) |
         (LeaperAttacks[kKnight][s] & Pieces(kKnight));
}

// ---------------------------------------------------------------------------------------------
// Check information and legality

Bitboard EnginePosition::PinnedPieces(EngineSquare k, EngineColour sliders,
                                      EngineColour blockers) const {
  Bitboard result = 0;
  // SliderReach ignores blockers, so these are the sliders that would attack k on an empty board.
  // A slider with exactly one piece in between marks that piece, if it has the blockers' colour;
  // with none in between it adds nothing.
  Bitboard candidates = ((SliderReach[kRook][k] & Pieces(kRook, kQueen)) |
                         (SliderReach[kBishop][k] & Pieces(kBishop, kQueen))) &
                        PiecesOf(sliders);
  while (candidates) {
    const Bitboard between = SquaresBetween[k][PopLowestSquare(candidates)] & Pieces();
    if (!MoreThanOne(between)) result |= between & PiecesOf(blockers);
  }
  return result;
}

Bitboard EnginePosition::DiscoveredCheckCandidates() const {
  // Same search with other roles: our sliders aimed at the enemy king, blocked by our own pieces.
  // PinnedOfColour aims enemy sliders at its own king instead.
  return PinnedPieces(KingSquare(sideToMove ^ 1), sideToMove, sideToMove);
}

Bitboard EnginePosition::PinnedOfColour(EngineColour c) const {
  return PinnedPieces(KingSquare(c), c ^ 1, c);
}

// A snapshot of the position before a move, valid until the position changes. checkSquares lists,
// per type, the squares from which our piece would attack the enemy king, found by looking outward
// from that king; hence the pawn entry uses the enemy's pawn attacks. The king's entry is empty
// because a king cannot give check itself.
EngineCheckInfo::EngineCheckInfo(const EnginePosition& pos) {
  const EngineColour us = pos.sideToMove;
  const EngineColour them = us ^ 1;
  enemyKingSquare = pos.KingSquare(them);
  pinned = pos.PinnedPieces(pos.KingSquare(us), them, us);
  discoveredCandidates = pos.PinnedPieces(enemyKingSquare, us, us);
  checkSquares[0] = 0;
  checkSquares[kPawn] = LeaperAttacks[MakePiece(them, kPawn)][enemyKingSquare];
  checkSquares[kKnight] = LeaperAttacks[kKnight][enemyKingSquare];
  checkSquares[kBishop] = BishopAttacks(enemyKingSquare, pos.Pieces());
  checkSquares[kRook] = RookAttacks(enemyKingSquare, pos.Pieces());
  checkSquares[kQueen] = checkSquares[kBishop] | checkSquares[kRook];
  checkSquares[kKing] = 0;
  checkSquares[7] = 0;
}

bool EnginePosition::GivesCheck(EngineMove m, const EngineCheckInfo& info) const {
  const EngineSquare from = MoveFrom(m);
  const EngineSquare to = MoveTo(m);
  const EnginePieceType pt = TypeOf(board[from]);
  const EngineColour us = sideToMove;
  const EngineSquare ksq = info.enemyKingSquare;

  if (info.checkSquares[pt] & SquareMask[to]) return true;
  // A blocking piece that leaves the line uncovers the slider behind it. Only a pawn or a king can
  // move along that line and keep it closed, so the alignment test is limited to them.
  if ((info.discoveredCandidates & SquareMask[from]) &&
      !((pt == kPawn || pt == kKing) && (LineThrough[from][to] & SquareMask[ksq])))
    return true;

  switch (MoveKind(m)) {
    case kMoveNormal:
      return false;
    case kMovePromotion:
      // The pawn is taken off its start so the new piece can see through it: after e7-e8 a queen
      // reaches a king on e5 along the file.
      return (PieceAttacks(PromotionType(m), to, Pieces() ^ SquareMask[from]) & SquareMask[ksq]) != 0;
    case kMoveEnPassant: {
      // Two pawns leave their squares at once, for e5xd6 those on e5 and d5, so lines can open
      // that the candidate mask does not show.
      const EngineSquare captured = MakeSquare(FileOf(to), RankOf(from));
      const Bitboard b = (Pieces() ^ SquareMask[from] ^ SquareMask[captured]) | SquareMask[to];
      return (RookAttacks(ksq, b) & PiecesOf(us, kRook, kQueen)) ||
             (BishopAttacks(ksq, b) & PiecesOf(us, kBishop, kQueen));
    }
    default: {
      // Castling is encoded as the king moving onto its own rook's square, so the real targets are
      // worked out here. Only the rook is tested for check, with both pieces already on their
      // targets.
      const bool kingSide = to > from;
      const EngineSquare rookTarget = RelativeSquare(us, kingSide ? kSqF1 : kSqD1);
      const EngineSquare kingTarget = RelativeSquare(us, kingSide ? kSqG1 : kSqC1);
      const Bitboard b = (Pieces() & ~SquareMask[from] & ~SquareMask[to]) | SquareMask[kingTarget] |
                         SquareMask[rookTarget];
      return (SliderReach[kRook][rookTarget] & SquareMask[ksq]) &&
             (RookAttacks(rookTarget, b) & SquareMask[ksq]);
    }
  }
}

bool EnginePosition::IsLegal(EngineMove m, Bitboard pinned) const {
  const EngineColour us = sideToMove;
  const EngineColour them = us ^ 1;
  const EngineSquare from = MoveFrom(m);
  const EngineSquare to = MoveTo(m);
  const EngineSquare k = KingSquare(us);

  if (MoveKind(m) == kMoveEnPassant) {
    // The capture takes two pawns off the board, perhaps both from the king's own rank. The pin
    // mask sees two blockers there and marks neither, so the lines are tested on the resulting
    // occupancy.
    const EngineSquare captured = to - PawnPush(us);
    const Bitboard b = (Pieces() ^ SquareMask[from] ^ SquareMask[captured]) | SquareMask[to];
    return !(RookAttacks(k, b) & PiecesOf(them, kRook, kQueen)) &&
           !(BishopAttacks(k, b) & PiecesOf(them, kBishop, kQueen));
  }
  if (TypeOf(board[from]) == kKing)
    return MoveKind(m) == kMoveCastling || !(AttackersTo(to, Pieces()) & PiecesOf(them));
  // A pinned piece may still move as long as it stays on the line through its king. The mask must
  // hold the mover's own pinned pieces, as in EngineCheckInfo's pinned.
  return !pinned || !(pinned & SquareMask[from]) || Aligned(from, to, k);
}

// ---------------------------------------------------------------------------------------------
// Making and taking back moves

void EnginePosition::DoMove(EngineMove m, EngineStateInfo& record) {
  // Check information must be gathered before the move changes the board. The record belongs to
  // the caller and must not be the one currently in use.
  const EngineCheckInfo info(*this);
  DoMoveWithCheckInfo(m, record, info, GivesCheck(m, info));
}

void EnginePosition::DoMoveWithCheckInfo(EngineMove m, EngineStateInfo& record,
                                         const EngineCheckInfo& info, bool givesCheck) {
  ++nodeCount;
  // Copies only the fields placed before checkers; what lies behind is set below when it applies.
  // The two slot fields are written only for captures, promotions and castling, and UndoMove reads
  // them only in those cases.
  std::memcpy(&record, currentState, offsetof(EngineStateInfo, checkers));
  record.previousState = currentState;
  currentState = &record;
  EngineStateInfo* st = currentState;

  uint64_t k = st->positionKey ^ ZobristSide;
  ++plyCount;
  ++st->halfmoveClock;
  ++st->pliesSinceNull;

  const EngineColour us = sideToMove;
  const EngineColour them = us ^ 1;
  const EngineSquare from = MoveFrom(m);
  EngineSquare to = MoveTo(m);
  const EnginePieceType pt = TypeOf(board[from]);
  const int kind = MoveKind(m);
  EnginePieceType captured = kind == kMoveEnPassant ? kPawn : TypeOf(board[to]);

  if (kind == kMoveCastling) {
    const bool kingSide = to > from;
    const EngineSquare kingTarget = RelativeSquare(us, kingSide ? kSqG1 : kSqC1);
    const EngineSquare rookTarget = RelativeSquare(us, kingSide ? kSqF1 : kSqD1);
    // Castling re-appends the rook to its list, so its old slot is saved first for UndoMove.
    st->movedSlot = listIndex[to];
    MoveCastlingPieces(from, kingTarget, to, rookTarget);
    // The target held our own rook, which the lookup above took for a capture. Here only the
    // rook's score and key are handled; with the target changed to the king's real square, the
    // common code below does the king's share.
    captured = kNoPieceType;
    st->psqScore = AddScores(st->psqScore, SubtractScores(PieceSquareTable[us][kRook][rookTarget],
                                                          PieceSquareTable[us][kRook][to]));
    k ^= ZobristPiece[us][kRook][to] ^ ZobristPiece[us][kRook][rookTarget];
    to = kingTarget;
  } else if (captured) {
    EngineSquare captureSquare = to;
    if (kind == kMoveEnPassant) {
      captureSquare = to - PawnPush(us);
      // MovePiece overwrites the target square in other captures, but here the captured pawn
      // stands beside it and must be cleared by hand.
      board[captureSquare] = 0;
    }
    if (captured == kPawn)
      st->pawnKey ^= ZobristPiece[them][kPawn][captureSquare];
    else
      st->nonPawnMaterial[them] -= MidgameValue[captured];
    st->capturedSlot = listIndex[captureSquare];
    RemovePiece(captureSquare, them, captured);
    k ^= ZobristPiece[them][captured][captureSquare];
    // The count has already dropped, so it is the index of the entry to remove: with two knights
    // before the capture it is now 1. This line must stay after RemovePiece.
    st->materialKey ^= ZobristPiece[them][captured][pieceCount[them][captured]];
    st->psqScore = SubtractScores(st->psqScore, PieceSquareTable[them][captured][captureSquare]);
    st->halfmoveClock = 0;
  }

  k ^= ZobristPiece[us][pt][from] ^ ZobristPiece[us][pt][to];

  if (st->enPassantSquare != kNoSquare) {
    k ^= ZobristEnPassant[FileOf(st->enPassantSquare)];
    st->enPassantSquare = kNoSquare;
  }

  if (st->castlingRights) {
    const CastlingRights lost = castlingMaskOfSquare[from] | castlingMaskOfSquare[to];
    if (lost) {
      // Masking with the rights still held matters, because XORing a right lost earlier would put
      // it back into the key.
      k ^= ZobristCastling[st->castlingRights & lost];
      st->castlingRights &= ~lost;
    }
  }

  // Castling has already moved both pieces above.
  if (kind != kMoveCastling) MovePiece(from, to, us, pt);

  if (pt == kPawn) {
    // Only a double step gives 16: e2 is 12 and e4 is 28, and their mean 20 is e3, the square
    // passed over.
    if ((from ^ to) == 16) {
      const EngineSquare passed = (from + to) / 2;
      if (LeaperAttacks[MakePiece(us, kPawn)][passed] & PiecesOf(them, kPawn)) {
        st->enPassantSquare = passed;
        k ^= ZobristEnPassant[FileOf(passed)];
      }
    } else if (kind == kMovePromotion) {
      const EnginePieceType promoted = PromotionType(m);
      // The pawn has already moved with its slot, so this is its place in the pawn list just
      // before removal.
      st->movedSlot = listIndex[to];
      RemovePiece(to, us, kPawn);
      PutPiece(to, us, promoted);
      k ^= ZobristPiece[us][kPawn][to] ^ ZobristPiece[us][promoted][to];
      // The common line below treats the pawn as having arrived on the target. XORing the target
      // here as well cancels that, so only the pawn's start square leaves the key; the score is
      // corrected in the same way.
      st->pawnKey ^= ZobristPiece[us][kPawn][to];
      // Both counts are already updated: the new piece holds the last index of its type, while the
      // removed pawn's index equals the remaining count.
      st->materialKey ^= ZobristPiece[us][promoted][pieceCount[us][promoted] - 1] ^
                         ZobristPiece[us][kPawn][pieceCount[us][kPawn]];
      st->psqScore = AddScores(st->psqScore, SubtractScores(PieceSquareTable[us][promoted][to],
                                                            PieceSquareTable[us][kPawn][to]));
      st->nonPawnMaterial[us] += MidgameValue[promoted];
    }
    st->pawnKey ^= ZobristPiece[us][kPawn][from] ^ ZobristPiece[us][kPawn][to];
    st->halfmoveClock = 0;
  }

  st->psqScore = AddScores(st->psqScore,
                           SubtractScores(PieceSquareTable[us][pt][to], PieceSquareTable[us][pt][from]));
  st->capturedType = captured;
  st->positionKey = k;
  st->checkers = 0;

  if (givesCheck) {
    // Special moves change more than two squares or the piece type, so their checkers are searched
    // afresh. A normal move needs only its own target and the lines it has opened.
    if (kind != kMoveNormal) {
      st->checkers = AttackersTo(KingSquare(them), Pieces()) & PiecesOf(us);
    } else {
      if (info.checkSquares[pt] & SquareMask[to]) st->checkers |= SquareMask[to];
      if (info.discoveredCandidates & SquareMask[from]) {
        // A rook cannot uncover a rank or file line, since it would have been attacking along it
        // already, and likewise a bishop on a diagonal.
        if (pt != kRook)
          st->checkers |= RookAttacks(KingSquare(them), Pieces()) & PiecesOf(us, kRook, kQueen);
        if (pt != kBishop)
          st->checkers |= BishopAttacks(KingSquare(them), Pieces()) & PiecesOf(us, kBishop, kQueen);
      }
    }
  }

  // Changed last, because MoveCastlingPieces reads the side to move.
  sideToMove = them;
}

void EnginePosition::MoveCastlingPieces(EngineSquare kingFrom, EngineSquare kingTo,
                                        EngineSquare rookFrom, EngineSquare rookTo) {
  const EngineColour side = sideToMove;
  // Both pieces are lifted before either is set down, since in Chess960 they may swap squares, as
  // with king f1 and rook g1 castling to g1 and f1. RemovePiece leaves the board array alone,
  // hence the explicit clearing.
  RemovePiece(kingFrom, side, kKing);
  RemovePiece(rookFrom, side, kRook);
  board[rookFrom] = board[kingFrom] = 0;
  PutPiece(kingTo, side, kKing);
  PutPiece(rookTo, side, kRook);
}

// Must get the move made last. Only the board views are reversed by hand; keys, scores, rights and
// clocks come back by returning to the previous record. nodeCount keeps counting and is not
// reduced.
void EnginePosition::UndoMove(EngineMove m) {
  sideToMove ^= 1;
  const EngineColour us = sideToMove;
  const EngineColour them = us ^ 1;
  const EngineSquare from = MoveFrom(m);
  const EngineSquare to = MoveTo(m);
  const int kind = MoveKind(m);
  EnginePieceType pt = TypeOf(board[to]);
  const EnginePieceType captured = currentState->capturedType;

  if (kind == kMovePromotion) {
    RemovePiece(to, us, PromotionType(m));
    // The pawn is restored on the target in its old slot, after which the common step back treats
    // the move like any pawn move.
    PutPieceAt(to, us, kPawn, currentState->movedSlot);
    pt = kPawn;
  }

  if (kind == kMoveCastling) {
    const bool kingSide = to > from;
    const EngineSquare kingTarget = RelativeSquare(us, kingSide ? kSqG1 : kSqC1);
    const EngineSquare rookTarget = RelativeSquare(us, kingSide ? kSqF1 : kSqD1);
    RemovePiece(kingTarget, us, kKing);
    RemovePiece(rookTarget, us, kRook);
    board[kingTarget] = board[rookTarget] = 0;
    PutPiece(from, us, kKing);
    PutPieceAt(to, us, kRook, currentState->movedSlot);
  } else {
    // The mover leaves before the captured piece returns, because MovePiece clears the square it
    // comes from and would wipe the piece just restored.
    MovePiece(to, from, us, pt);
    if (captured) {
      const EngineSquare captureSquare = kind == kMoveEnPassant ? to - PawnPush(us) : to;
      PutPieceAt(captureSquare, them, captured, currentState->capturedSlot);
    }
  }

  currentState = currentState->previousState;
  --plyCount;
}

void EnginePosition::DoNullMove(EngineStateInfo& record) {
  // Here the whole record is copied, checkers included. That is right only when the side to move
  // is not in check, so the set is empty for both sides. plyCount stays unchanged, and
  // UndoNullMove accordingly leaves it alone.
  std::memcpy(&record, currentState, sizeof(EngineStateInfo));
  record.previousState = currentState;
  currentState = &record;
  // The right to take en passant lasts one turn, so passing gives it up, in the key as well.
  if (record.enPassantSquare != kNoSquare) {
    record.positionKey ^= ZobristEnPassant[FileOf(record.enPassantSquare)];
    record.enPassantSquare = kNoSquare;
  }
  record.positionKey ^= ZobristSide;
  ++record.halfmoveClock;
  record.pliesSinceNull = 0;
  sideToMove ^= 1;
}

void EnginePosition::UndoNullMove() {
  currentState = currentState->previousState;
  sideToMove ^= 1;
}
