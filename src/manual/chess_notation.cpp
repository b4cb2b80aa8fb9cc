/*
 * Keeps one chess game on the engine's position and translates moves between text (SAN or
 * coordinates), the engine's move value and the five numbers of board command 46. ParseSanMove and
 * MoveOfCommand work by comparison: they walk the generated legal moves and return the one that
 * fits. MakeMove plays such a move and records it so that UndoMove can take it back. CommandOf and
 * MoveToSan look up the moving piece on the current board, so call them before MakeMove plays the
 * move. The engine holds castling as king to rook square, which the text forms convert.
 */
#include "manual/chess_notation.h"

#include <cstring>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"

namespace {
const char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Engine piece type (1 pawn .. 6 king) to the board's kind (0 pawn, 1 rook, 2 knight,
// 3 bishop, 4 queen, 5 king).
const int32_t kKindOfType[8] = {-1, 0, 2, 3, 1, 4, 5, -1};

// Upper case only, because a lower-case b is a file: "Bxc3" is a bishop move and "bxc3" a pawn
// move. The pawn's P has no entry; ParseSanMove handles it apart.
EnginePieceType TypeOfLetter(char c) {
  switch (c) {
    case 'N': return kKnight;
    case 'B': return kBishop;
    case 'R': return kRook;
    case 'Q': return kQueen;
    case 'K': return kKing;
    default: return kNoPieceType;
  }
}

// Reads the fifth character of a coordinate move such as e7e8q. King and pawn are absent since no
// pawn can promote to them.
EnginePieceType TypeOfLowerLetter(char c) {
  switch (c) {
    case 'n': return kKnight;
    case 'b': return kBishop;
    case 'r': return kRook;
    case 'q': return kQueen;
    default: return kNoPieceType;
  }
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// The square the king lands on; castling moves are encoded king to rook.
EngineSquare KingDestination(EngineMove m) {
  EngineSquare from = MoveFrom(m), to = MoveTo(m);
  // Kingside castling e1 to h1 gives file 6, so g1; queenside e1 to a1 gives file 2, so c1.
  return MakeSquare(to > from ? 6 : 2, RankOf(from));
}

int32_t Column(EngineSquare s) { return FileOf(s); }
// Board rows run down from rank 8 while engine ranks run up from 0, so rank 2 (index 1) becomes
// row 6.
int32_t Row(EngineSquare s) { return 7 - RankOf(s); }
}  // namespace

// The colour adds ten to the kind: a black rook is engine type 4, kind 1, id 11. No piece, or a
// type without a kind, gives -1.
int32_t ManualPieceId(EnginePiece piece) {
  if (piece <= 0) return -1;
  int32_t kind = kKindOfType[TypeOf(piece)];
  if (kind < 0) return -1;
  return ColourOf(piece) * 10 + kind;
}

ChessPosition::ChessPosition()
    : position_(std::make_unique<EnginePosition>()),
      states_(std::make_unique<EngineStateInfo[]>(kHistorySize)) {
  StartEngineOnce();
  SetStartPosition();
}

ChessPosition::~ChessPosition() = default;

bool ChessPosition::SetFen(const std::string& fen) {
  // The engine keeps its position on refusal; the history then still matches it.
  if (!position_->SetFen(fen, false, nullptr)) return false;
  // The recorded moves belong to the old position; undoing one of them on the new board would
  // corrupt it, so the history starts empty.
  count_ = 0;
  return true;
}

void ChessPosition::SetStartPosition() { SetFen(kStartFen); }

std::string ChessPosition::GetFen() const { return position_->GetFen(); }

// A pseudo-legal move may still leave the mover's own king attacked. The move is therefore played,
// tested on the resulting board and taken back if the test fails.
bool ChessPosition::MakeMove(EngineMove move) {
  if (count_ >= kHistorySize) return false;
  // The engine plays only moves its generator could make; anything else would corrupt it.
  if (move == kMoveNone || !position_->IsPseudoLegal(move)) return false;
  // Read before DoMove, which passes the turn to the other side.
  const EngineColour us = position_->SideToMove();
  moves_[count_] = move;
  position_->DoMove(move, states_[count_]);
  // Counted before the test, because UndoMove takes back the move at count_ - 1.
  ++count_;
  // The king is looked up after the move, so a king step is tested on the square it reached.
  if (position_->AttackersTo(position_->KingSquare(us), position_->Pieces()) &
      position_->PiecesOf(us ^ 1)) {
    if (trace_) trace_("将军了\n");
    UndoMove();
    return false;
  }
  return true;
}

// Lowering the count first makes it the index of the last move played. With no moves recorded this
// does nothing.
void ChessPosition::UndoMove() {
  if (count_ == 0) return;
  --count_;
  position_->UndoMove(moves_[count_]);
}

// Tries three readings in turn: coordinates, castling, then SAN. Each is matched against the legal
// moves, so a well-formed token for an impossible move gives kMoveNone.
EngineMove ChessPosition::ParseSanMove(const std::string& token) const {
  // Nothing longer than "Qa1xb2=Q" plus a few suffixes names a move.
  if (token.size() < 2 || token.size() > 16) return kMoveNone;
  // Room for the 16 characters let through above and the terminator.
  char text[17];
  size_t n = token.size();
  for (size_t i = 0; i < n; ++i) text[i] = token[i];
  // Drops suffixes from the end, so "Nf3+!" becomes "Nf3". A token made of suffixes alone, such as
  // "!!", stops at length 1 and is refused below.
  while (n >= 2 && (text[n - 1] == '+' || text[n - 1] == '#' || text[n - 1] == '!' ||
                    text[n - 1] == '?'))
    --n;
  if (n < 2) return kMoveNone;
  text[n] = '\0';

  EngineMoveList legal(*position_);
  const EngineColour us = position_->SideToMove();

  // Coordinates: e2e4, e7e8q.
  if ((n == 4 || n == 5) && IsFile(text[0]) && IsRank(text[1]) && IsFile(text[2]) &&
      IsRank(text[3])) {
    EngineSquare from = MakeSquare(text[0] - 'a', text[1] - '1');
    EngineSquare to = MakeSquare(text[2] - 'a', text[3] - '1');
    EnginePieceType promo = n == 5 ? TypeOfLowerLetter(text[4]) : kNoPieceType;
    if (n == 5 && (promo == kNoPieceType || promo == kKing)) return kMoveNone;
    for (const ScoredMove& sm : legal) {
      EngineMove m = sm.move;
      if (MoveFrom(m) != from) continue;
      // Coordinates name the square where the king lands, so e1g1 has to match the move stored as
      // e1 to h1.
      EngineSquare dest = MoveKind(m) == kMoveCastling ? KingDestination(m) : MoveTo(m);
      if (dest != to) continue;
      bool isPromo = MoveKind(m) == kMovePromotion;
      // The letter and the move must agree: e7e8 without a letter fits no promotion, and e2e4q
      // fits no plain move.
      if (isPromo != (promo != kNoPieceType)) continue;
      if (isPromo && PromotionType(m) != promo) continue;
      return m;
    }
    // Not a coordinate move; a SAN reading follows (e.g. b1c3 is no SAN either).
  }

  if (trace_) {
    // The piece kind the token names, by its first letter; castling moves the king.
    static const char* const kNames[2][6] = {
        {"白方兵", "白方马", "白方象", "白方车", "白方后", "白方王"},
        {"黑方兵", "黑方马", "黑方象", "黑方车", "黑方后", "黑方王"}};
    static const char kLetters[] = "NBRQK";
    int kind = 0;
    // strchr also finds the terminator of kLetters, which would give kind 6, past the end of a row
    // of kNames; hence the test for a null character.
    const char* p = text[0] != '\0' ? std::strchr(kLetters, text[0]) : nullptr;
    if (p) kind = 1 + static_cast<int>(p - kLetters);
    // Castling tokens begin with no piece letter and would otherwise be traced as a pawn move.
    if (n >= 3 && (text[0] == 'O' || text[0] == '0') && text[1] == '-') kind = 5;
    trace_(std::string("尝试移动") + kNames[us == kBlack ? 1 : 0][kind] + "\n");
  }

  // Castling, with letters or zeros.
  const std::string plain(text, n);
  int castleSide = -1;
  if (plain == "O-O" || plain == "0-0") castleSide = 0;
  if (plain == "O-O-O" || plain == "0-0-0") castleSide = 1;
  if (castleSide >= 0) {
    for (const ScoredMove& sm : legal) {
      EngineMove m = sm.move;
      if (MoveKind(m) != kMoveCastling) continue;
      // The target is the rook's square, which lies above the king's on the king side and below it
      // on the queen side.
      bool kingSide = MoveTo(m) > MoveFrom(m);
      if (kingSide == (castleSide == 0)) return m;
    }
    return kMoveNone;
  }

  // SAN: [piece][from file][from rank][x][to square][=][promotion].
  size_t pos = 0;
  EnginePieceType piece = kPawn;
  // From here pos marks the first character after the piece letter and end the first one already
  // consumed from the back. "Nbxd7" starts with pos 1 and end 5; taking off d7 and the x leaves
  // end 2, so just the b remains as a from file.
  if (TypeOfLetter(text[0]) != kNoPieceType) {
    piece = TypeOfLetter(text[0]);
    pos = 1;
  } else if (text[0] == 'P' && n >= 3) {
    pos = 1;  // a pawn named by its letter
  }
  size_t end = n;
  EnginePieceType promo = kNoPieceType;
  // Works with or without the equals sign: "e8=Q" and "e8Q" both leave "e8" and a queen.
  if (piece == kPawn && end >= 3 && TypeOfLetter(text[end - 1]) != kNoPieceType) {
    promo = TypeOfLetter(text[end - 1]);
    if (promo == kKing) return kMoveNone;
    --end;
    if (text[end - 1] == '=') --end;
  }
  // At least a target square must remain, so "Nf" is refused here before its characters are read
  // as one.
  if (end < pos + 2) return kMoveNone;
  if (!IsFile(text[end - 2]) || !IsRank(text[end - 1])) return kMoveNone;
  const EngineSquare to = MakeSquare(text[end - 2] - 'a', text[end - 1] - '1');
  end -= 2;
  if (end > pos && (text[end - 1] == 'x' || text[end - 1] == ':')) --end;
  int fromFile = -1, fromRank = -1;
  // What is left may be a file, a rank, or a file followed by a rank. A repeated or misplaced
  // character refuses the token.
  for (size_t i = pos; i < end; ++i) {
    if (IsFile(text[i]) && fromFile < 0 && fromRank < 0)
      fromFile = text[i] - 'a';
    else if (IsRank(text[i]) && fromRank < 0)
      fromRank = text[i] - '1';
    else
      return kMoveNone;
  }
  // A pawn names its from file only when it captures; e4 moves straight ahead.
  if (piece == kPawn && fromFile < 0) fromFile = FileOf(to);

  EngineMove found = kMoveNone;
  for (const ScoredMove& sm : legal) {
    EngineMove m = sm.move;
    // A castling move's target is the rook's square, so "Kh1" would otherwise match kingside
    // castling from e1.
    if (MoveKind(m) == kMoveCastling) continue;
    if (MoveTo(m) != to) continue;
    EnginePiece moving = position_->PieceOn(MoveFrom(m));
    if (TypeOf(moving) != piece || ColourOf(moving) != us) continue;
    if (fromFile >= 0 && FileOf(MoveFrom(m)) != fromFile) continue;
    if (fromRank >= 0 && RankOf(MoveFrom(m)) != fromRank) continue;
    bool isPromo = MoveKind(m) == kMovePromotion;
    if (isPromo != (promo != kNoPieceType)) continue;
    if (isPromo && PromotionType(m) != promo) continue;
    // The scan goes on after the first match to find a second one. With knights on b1 and f3 both
    // able to reach d2, "Nd2" is refused and "Nbd2" is accepted.
    if (found != kMoveNone) return kMoveNone;  // ambiguous
    found = m;
  }
  return found;
}

// For e2e4 the result is 0 4 6 4 4: white pawn, column 4, row 6, column 4, row 4. The piece is
// read from the from square, so the move must not have been played yet.
void ChessPosition::CommandOf(EngineMove move, int32_t out[5]) const {
  EngineSquare from = MoveFrom(move), to = MoveTo(move);
  EnginePiece piece = position_->PieceOn(from);
  // The new piece's id tells the four promotions of one pawn step apart; a white e7e8q gives 4 4 1
  // 4 0.
  if (MoveKind(move) == kMovePromotion) piece = MakePiece(ColourOf(piece), PromotionType(move));
  out[0] = ManualPieceId(piece);
  out[1] = Column(from);
  out[2] = Row(from);
  out[3] = Column(to);
  out[4] = Row(to);
}

// Builds the command of each legal move and compares all five numbers, so it inverts CommandOf
// exactly. White kingside castling must therefore arrive as 5 4 7 7 7, with the rook's column and
// not the king's landing column.
EngineMove ChessPosition::MoveOfCommand(const int32_t args[5]) const {
  EngineMoveList legal(*position_);
  for (const ScoredMove& sm : legal) {
    int32_t command[5];
    CommandOf(sm.move, command);
    if (command[0] == args[0] && command[1] == args[1] && command[2] == args[2] &&
        command[3] == args[3] && command[4] == args[4])
      return sm.move;
  }
  return kMoveNone;
}

// Needs no board. Castling comes out as e1g1 and a promotion with a lower-case letter, the forms
// that ParseSanMove reads back.
std::string ChessPosition::MoveToCoordinates(EngineMove move) {
  EngineSquare to = MoveKind(move) == kMoveCastling ? KingDestination(move) : MoveTo(move);
  std::string text = SquareName(MoveFrom(move)) + SquareName(to);
  if (MoveKind(move) == kMovePromotion) text += " pnbrqk"[PromotionType(move)];
  return text;
}

// Writes no check or mate sign. Like CommandOf, it needs the position before the move.
std::string ChessPosition::MoveToSan(EngineMove move) const {
  if (MoveKind(move) == kMoveCastling) return MoveTo(move) > MoveFrom(move) ? "O-O" : "O-O-O";
  const EngineSquare from = MoveFrom(move), to = MoveTo(move);
  const EnginePiece piece = position_->PieceOn(from);
  const EnginePieceType type = TypeOf(piece);
  const bool capture = position_->IsCapture(move);
  std::string san;
  if (type != kPawn) {
    san += " PNBRQK"[type];
    // Looks for other pieces of the same kind and colour that can legally reach the square; a
    // pinned one is not in the list and forces no extra letter.
    bool others = false, sameFile = false, sameRank = false;
    EngineMoveList legal(*position_);
    for (const ScoredMove& sm : legal) {
      EngineMove m = sm.move;
      if (m == move || MoveTo(m) != to || MoveKind(m) == kMoveCastling) continue;
      if (position_->PieceOn(MoveFrom(m)) != piece) continue;
      others = true;
      sameFile = sameFile || FileOf(MoveFrom(m)) == FileOf(from);
      sameRank = sameRank || RankOf(MoveFrom(m)) == RankOf(from);
    }
    if (others) {
      // The file is preferred, then the rank, then both. Rooks on a1 and a5 that can both go to a3
      // share the file, so the first is written "R1a3".
      if (!sameFile)
        san += static_cast<char>('a' + FileOf(from));
      else if (!sameRank)
        san += static_cast<char>('1' + RankOf(from));
      else
        san += SquareName(from);
    }
  } else if (capture) {
    san += static_cast<char>('a' + FileOf(from));
  }
  if (capture) san += 'x';
  san += SquareName(to);
  if (MoveKind(move) == kMovePromotion) {
    san += '=';
    san += " PNBRQK"[PromotionType(move)];
  }
  return san;
}
