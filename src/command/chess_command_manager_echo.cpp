#include "command/chess_command_manager.h"

#include "common/log.h"

#include <cstring>

namespace {

bool IsMoveCode(int code) { return code == 46 || code == 51; }

// Codes of own commands that change the board's structure: while one waits for its echo,
// every move of the other side collides with it.
bool IsStructuralCode(int code) {
  return ChessCommandManager::IsBoardCommand(code) && !IsMoveCode(code) && code != 7 &&
         code != 65;
}

struct MoveArgs {
  int32_t piece = 0, fc = 0, fr = 0, tc = 0, tr = 0;
};

MoveArgs ReadMove(const CommandArgList& args) {
  MoveArgs move;
  int32_t* fields[5] = {&move.piece, &move.fc, &move.fr, &move.tc, &move.tr};
  for (size_t i = 0; i < 5 && i < args.size(); ++i) *fields[i] = args[i].intValue;
  return move;
}

bool IsSidePiece(int32_t code, int side) {
  return side == 0 ? code >= 0 && code <= 5 : code >= 10 && code <= 15;
}

}  // namespace

void ChessCommandManager::QueueOwnCommand(int code, const CommandArgList& args) {
  if (!IsBoardCommand(code)) return;
  // An echo never comes back for more than a lesson's worth of commands; past that the
  // queue no longer describes anything the channel will return.
  if (own_queue_.size() >= kMaxListEntries) {
    LOG_WAR(L"ChessCommandManager::QueueOwnCommand queue full, cleared");
    own_queue_.clear();
  }
  own_queue_.push_back(LessonCommand{code, args});
}

void ChessCommandManager::CollectBoardCommands(const LessonCommandList& from,
                                               LessonCommandList* to) {
  for (const LessonCommand& command : from)
    if (IsBoardCommand(command.code)) to->push_back(command);
}

bool ChessCommandManager::CommandArgsEqual(const CommandArgList& a, const CommandArgList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const CommandArg& x = a[i];
    const CommandArg& y = b[i];
    // Floats compare by their bits: an unchanged echo decodes to the very same bits.
    if (x.type != y.type || x.intValue != y.intValue || x.longValue != y.longValue ||
        std::memcmp(&x.floatValue, &y.floatValue, sizeof x.floatValue) != 0 ||
        x.text != y.text)
      return false;
  }
  return true;
}

bool ChessCommandManager::MovesConflict(const CommandArgList& a, const CommandArgList& b) {
  const MoveArgs ma = ReadMove(a);
  const MoveArgs mb = ReadMove(b);
  const bool a_from_off = ma.fc == -1 && ma.fr == -1;
  const bool b_from_off = mb.fc == -1 && mb.fr == -1;
  if (a_from_off && b_from_off) return true;
  if (ma.tc == -1 && ma.tr == -1 && mb.tc == -1 && mb.tr == -1) return true;
  if (ma.fc == mb.fc && ma.fr == mb.fr) return true;
  if (ma.tc == mb.tc && ma.tr == mb.tr) return true;
  const bool opposite_sides = (IsSidePiece(ma.piece, 0) && IsSidePiece(mb.piece, 1)) ||
                              (IsSidePiece(ma.piece, 1) && IsSidePiece(mb.piece, 0));
  if (opposite_sides && ((ma.fc == mb.tc && ma.fr == mb.tr) || (ma.tc == mb.fc && ma.tr == mb.fr)))
    return true;
  return false;
}

bool ChessCommandManager::MatchOwnEcho(const LessonCommandList& board_commands) {
  for (const LessonCommand& echoed : board_commands) {
    if (own_queue_.empty()) return true;
    const LessonCommand& queued = own_queue_.front();
    if (queued.code != echoed.code || !CommandArgsEqual(queued.args, echoed.args)) return true;
    own_queue_.pop_front();
  }
  // A manual's load holds the lesson until the manual's board stands, and what the same
  // echo says after the load waits for that board: the caller's dispatch does that, so it
  // takes this echo (taken here at once, a new board made after the load was replaced by
  // the manual's when its file came).
  for (size_t i = 0; i + 1 < board_commands.size(); ++i)
    if (board_commands[i].code == 71) return true;
  for (const LessonCommand& echoed : board_commands)
    DispatchCommand(echoed.code, echoed.args, false);
  return false;
}

bool ChessCommandManager::PeerCommandsConflict(const LessonCommandList& board_commands) const {
  bool has_move = false;
  for (const LessonCommand& command : board_commands) has_move |= IsMoveCode(command.code);
  if (!has_move) return false;
  for (const LessonCommand& queued : own_queue_)
    if (IsStructuralCode(queued.code)) return true;
  for (const LessonCommand& command : board_commands) {
    if (!IsMoveCode(command.code)) continue;
    for (const LessonCommand& queued : own_queue_)
      if (IsMoveCode(queued.code) && MovesConflict(command.args, queued.args)) return true;
  }
  return false;
}

bool ChessCommandManager::ReconcileReceivedCommands(const LessonCommandList& received,
                                                    bool own_echo) {
  LessonCommandList board_commands;
  CollectBoardCommands(received, &board_commands);
  if (board_commands.empty()) return false;
  return own_echo ? MatchOwnEcho(board_commands) : PeerCommandsConflict(board_commands);
}

void ChessCommandManager::ResetBoardFromLog() {
  ChessCmdInfoVector* current = CurrentList();
  if (!current) return;
  bool handled = false;
  emit SignalHookToResetChessBoardViaCommands(current_kind_, current, &handled);
  if (handled) return;
  // A receiver of the hook may have changed the log; read the current list again.
  ChessInfoVector pieces;
  if (const ChessCmdInfoVector* list = CurrentList()) GetListPieces(&pieces, *list);
  emit SignalRecoveryChessBoard(current_kind_, pieces);
}
