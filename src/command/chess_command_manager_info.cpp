/*
 * Turns board command lists back into what the lesson needs to know about a board: its settings,
 * game state, side to move, name and an exportable copy. The readers walk a list from front to
 * back, so a later entry overrides an earlier one. The methods ending in After work out the state
 * once commands still on their way are recorded; they do this on copies or on the result alone, so
 * the log is not changed.
 */
#include "command/chess_command_manager.h"

#include "base/utf_util.h"

#include <json/writer.h>

#include <cstdio>
#include <map>

namespace {

// Type 0 goes with intValue and type 3, in TextArg, with text. CommandArgsEqual compares the type
// as well as the value.
CommandArg IntArg(int32_t value) {
  CommandArg arg;
  arg.type = 0;
  arg.intValue = value;
  return arg;
}

CommandArg TextArg(const std::string& value) {
  CommandArg arg;
  arg.type = 3;
  arg.text = value;
  return arg;
}

// The JSON library's styled text, as the lesson windows write board information.
std::string StyledJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  // Keeps non-ASCII names as UTF-8 instead of escape sequences. writeString adds no final line
  // break, hence the one appended below.
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace

// The last 67 entry wins and also resets the side, so only moves after it count. With param4 0 and
// three standing moves the side goes 0, 1, 0, 1; if the third is stepped back, the result is 0. A
// list without a 67 starts from side 0.
int ChessCommandManager::ReadBoardInfo(const ChessCmdInfoVector& list, CreateResult* out) {
  int side = 0;
  for (const ChessCmdInfo& entry : list.cmds) {
    if (entry.code == 67) {
      out->mode = entry.param2;
      out->roleCode = entry.param3;
      out->blackFirst = entry.param4;
      out->boardSizeCode = entry.param1;
      out->sourceKind = entry.param5;
      out->sourceIndex = entry.param6;
      out->text1 = entry.text1;
      out->text2 = entry.text2;
      out->text3 = entry.text3;
      out->text4 = entry.text4;
      side = entry.param4;
    } else if ((entry.code == 46 || entry.code == 51) && entry.cmdFlag) {
      side = side == 1 ? 0 : 1;
    }
  }
  return side;
}

int ChessCommandManager::ReadCurrentBoardInfo(CreateResult* out) const {
  const ChessCmdInfoVector* current = CurrentList();
  return current ? ReadBoardInfo(*current, out) : -1;
}

// The index counts the whole history, including boards without a kind, unlike the index of
// GetBoardCommands.
int ChessCommandManager::GetBoardInfoAt(int index, CreateResult* out) const {
  if (index < 0 || index >= static_cast<int>(history_.size())) return -1;
  return ReadBoardInfo(history_[index], out);
}

namespace {

// What one entry of a board does to its game: the lesson's start ends it, a board kind
// or a new board leaves teaching mode, 65 starts, pauses, goes on or ends it, 67 sets the
// board's mode and players.
void FoldGameEntry(int32_t code, int32_t p1, int32_t p2, int32_t p3, int32_t p4, CreateResult* out) {
  // Each code touches only its own fields: 7 and 65 set the two flags, while 40, 52 and 67 leave
  // them as they were. A 65 with a first argument outside 0 to 3 changes nothing.
  switch (code) {
    case 7:
      out->flag1 = 0;
      out->flag2 = 0;
      break;
    case 40:
    case 52:
      out->roleCode = 2;
      out->mode = 0;
      break;
    case 65:
      if (p1 == 0) {
        out->flag1 = 1;
        out->flag2 = 1;
      } else if (p1 == 1 || p1 == 3) {
        out->flag1 = 1;
        out->flag2 = 0;
      } else if (p1 == 2) {
        out->flag1 = 0;
        out->flag2 = 0;
      }
      break;
    case 67:
      out->mode = p2;
      out->roleCode = p3;
      out->blackFirst = p4;
      break;
    default:
      break;
  }
}

// Adds to whatever out already holds, so a caller that moves to another board must reset out
// first.
void FoldBoardState(const ChessCmdInfoVector& list, CreateResult* out) {
  for (const ChessCmdInfo& entry : list.cmds)
    FoldGameEntry(entry.code, entry.param1, entry.param2, entry.param3, entry.param4, out);
}

// A missing argument reads as 0, which is also a valid kind, direction and index. Where that
// matters, the caller checks the argument count itself.
int32_t IntOf(const CommandArgList& args, size_t index) {
  return index < args.size() ? args[index].intValue : 0;
}

}  // namespace

void ChessCommandManager::ReadCurrentBoardState(CreateResult* out) const {
  if (const ChessCmdInfoVector* current = CurrentList()) FoldBoardState(*current, out);
}

// Commands that make another board current reset the result first, so no flag or role of the board
// before survives. A queued 52 followed by 65 with 0 gives role 2, mode 0 and both flags 1.
void ChessCommandManager::ReadCurrentBoardStateAfter(const LessonCommandList& own,
                                                     CreateResult* out) const {
  ReadCurrentBoardState(out);
  for (const LessonCommand& command : own) {
    const CommandArgList& args = command.args;
    switch (command.code) {
      case 40: {
        // A kind the log has a board of makes that board current, its game with it.
        *out = CreateResult();
        if (const ChessCmdInfoVector* board = FindBoard(IntOf(args, 0)))
          FoldBoardState(*board, out);
        else
          FoldGameEntry(40, 0, 0, 0, 0, out);
        break;
      }
      case 52:
        *out = CreateResult();
        FoldGameEntry(52, 0, 0, 0, 0, out);
        break;
      case 67: {
        // The players as the entry the log makes of it; a board the log would refuse
        // changes nothing there either.
        ChessCmdInfo entry;
        if (args.size() < 4 || !MakeBoardInfoEntry(args, &entry)) break;
        *out = CreateResult();
        FoldGameEntry(67, entry.param1, entry.param2, entry.param3, entry.param4, out);
        break;
      }
      case 75: {
        const int32_t index = IntOf(args, 0);
        // An index outside the history, or an archived board without a kind, leaves the state as
        // it stands.
        if (index < 0 || index >= static_cast<int32_t>(history_.size()) ||
            GetBoardKind(history_[index]) < 0)
          break;
        *out = CreateResult();
        FoldBoardState(history_[index], out);
        break;
      }
      case 7:
      case 65:
        // No reset here: these two change the game on the board that is already current.
        FoldGameEntry(command.code, IntOf(args, 0), 0, 0, 0, out);
        break;
      default:
        break;
    }
  }
}

// Only the side is wanted; the other board information goes into a local result and is dropped.
int ChessCommandManager::ReadSideToMoveAfter(const LessonCommandList& own) const {
  ChessCmdInfoVector board;
  if (!ReadCurrentListAfter(own, &board)) return 0;
  CreateResult info;
  return ReadBoardInfo(board, &info);
}

bool ChessCommandManager::ReadCurrentListAfter(const LessonCommandList& own,
                                               ChessCmdInfoVector* out) const {
  // The boards as the log will hold them once each command is recorded, the way the log
  // records it (a copy of a board is taken when a command first touches it): moves and clears
  // on the current one, steps over it, a new, other or earlier board made current. A
  // manual's board comes only with its file: until then the board stands.
  std::map<int, ChessCmdInfoVector> boards;
  int current = current_kind_;
  // Copies a logged board on first use and returns the same copy afterwards. For a kind without a
  // list it creates an empty one, after which known() is true for that kind, so known() has to be
  // asked first. References stay valid while other kinds are added, as std::map does not move its
  // elements.
  auto board = [&](int kind) -> ChessCmdInfoVector& {
    auto it = boards.find(kind);
    if (it != boards.end()) return it->second;
    ChessCmdInfoVector& copy = boards[kind];
    if (const ChessCmdInfoVector* logged = FindBoard(kind)) copy.cmds = logged->cmds;
    return copy;
  };
  auto known = [&](int kind) { return boards.count(kind) > 0 || FindBoard(kind) != nullptr; };
  for (const LessonCommand& command : own) {
    const CommandArgList& args = command.args;
    // The first argument is a kind only for 40, 52 and 59. For 70 it is the direction, for 75 the
    // history index, and moves do not use it.
    const int kind = IntOf(args, 0);
    switch (command.code) {
      case 46:
      case 51:
        if (args.size() < 5 || !known(current)) break;
        board(current).cmds.push_back(MakeMoveEntry(command.code, args, false));
        DropUndoneCommands(&board(current));
        break;
      case 59: {
        if (args.empty() || !known(current) || !IsBoardKind(kind)) break;
        ChessCmdInfo entry;
        entry.code = 59;
        entry.param1 = kind;
        // The clear is recorded on the board that was current before it, even when it names
        // another kind; that kind becomes current only afterwards.
        board(current).cmds.push_back(std::move(entry));
        DropUndoneCommands(&board(current));
        current = kind;
        break;
      }
      case 70:
        if (args.size() < 2 || !known(current)) break;
        // Direction 0 steps forward and 1 steps back; other values do nothing.
        if (kind == 0)
          StepForwardList(&board(current), IntOf(args, 1));
        else if (kind == 1)
          StepBackList(&board(current), IntOf(args, 1));
        break;
      case 40:
        if (args.empty()) break;
        // A kind that already has a list keeps its entries and just becomes current; only a new
        // board kind is opened with a single 40 entry.
        if (!known(kind)) {
          if (!IsBoardKind(kind)) break;
          ChessCmdInfo entry;
          entry.code = 40;
          entry.param1 = kind;
          board(kind).cmds = {entry};
        }
        current = kind;
        break;
      case 52: {
        if (args.size() < 2 || !IsBoardKind(kind)) break;
        ChessCmdInfo entry;
        entry.code = 52;
        entry.param1 = kind;
        // Must be read before board(kind) is called, which would create the list. Without a board
        // of that kind, the new entry would then be cleared again right after being written.
        const bool had = known(current);
        board(kind).cmds = {entry};
        // The board it replaces is emptied, the new one too where it is that board.
        if (had) board(current).cmds.clear();
        current = kind;
        break;
      }
      case 67: {
        ChessCmdInfo entry;
        if (args.size() < 4 || !MakeBoardInfoEntry(args, &entry) || !known(current)) break;
        // Built apart from the boards because the moves may come from the very list that is
        // replaced below. With param5 1 they come from the current board, with other non-zero
        // values from history entry param6, and with 0 or an index outside the history only the 67
        // remains.
        ChessCmdInfoVector next;
        next.cmds.push_back(entry);
        if (entry.param5 == 1)
          AppendBoardMoves(board(current), &next);
        else if (entry.param5 != 0 && entry.param6 >= 0 &&
                 entry.param6 < static_cast<int32_t>(history_.size()))
          AppendBoardMoves(history_[entry.param6], &next);
        board(entry.param1).cmds = std::move(next.cmds);
        current = entry.param1;
        break;
      }
      case 75: {
        if (kind < 0 || kind >= static_cast<int32_t>(history_.size()) || !known(current)) break;
        const int taken = GetBoardKind(history_[kind]);
        if (!IsBoardKind(taken)) break;
        // Cleared before the archived entries are copied in, since both kinds may be the same; the
        // other order would empty the board just restored.
        board(current).cmds.clear();
        board(taken).cmds = history_[kind].cmds;
        current = taken;
        break;
      }
      default:
        break;
    }
  }
  // The current kind may have no list, for example after a 59 naming an unopened kind; out is then
  // left untouched.
  if (!known(current)) return false;
  out->cmds = board(current).cmds;
  return true;
}

void ChessCommandManager::GetBoardNameList(std::vector<BoardNameEntry>* out) const {
  // Newest board first, appended to out. Boards without a kind are skipped but still count in the
  // numbering: of three boards with the middle one skipped, the unnamed ones become numbers 3 and
  // 1.
  for (int i = static_cast<int>(history_.size()) - 1; i >= 0; --i) {
    const ChessCmdInfoVector& board = history_[i];
    if (GetBoardKind(board) < 0) continue;
    BoardNameEntry line;
    for (const ChessCmdInfo& entry : board.cmds) {
      if (entry.code == 40 || entry.code == 52) {
        line.kind = entry.param1;
      } else if (entry.code == 67) {
        line.name = UTF8ToUTF16(entry.textParam);
        line.ruleMode = entry.param2;
        line.kind = entry.param1;
        line.order = entry.param4;
        // Role 0 black, 1 white, 2 both, 3 neither: the sides the teacher plays.
        static const int32_t kTeacherSides[4][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
        // Any other role keeps the defaults of BoardNameEntry, where the teacher plays both sides.
        if (entry.param3 >= 0 && entry.param3 < 4) {
          line.teacherPlaysBlack = kTeacherSides[entry.param3][0];
          line.teacherPlaysWhite = kTeacherSides[entry.param3][1];
        }
      }
    }
    if (line.name.empty()) {
      wchar_t buffer[32];
      std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"第%d局", i + 1);
      line.name = buffer;
    }
    out->push_back(std::move(line));
  }
}

// Without a current board, neither out nor json is touched. An archived index outside the range
// exports an empty list instead, so json then holds just the version.
void ChessCommandManager::ExportBoard(bool current, int index, LessonCommandList* out,
                                      std::string* json) const {
  std::string text;
  if (current) {
    const ChessCmdInfoVector* list = CurrentList();
    if (!list) return;
    text = ExportCommands(*list, out);
  } else {
    text = ExportCommands(GetBoardCommands(index), out);
  }
  if (json) *json = text;
}

std::string ChessCommandManager::ExportCommands(const ChessCmdInfoVector& list,
                                                LessonCommandList* out) {
  Json::Value root(Json::objectValue);
  root["version"] = 13;
  for (const ChessCmdInfo& entry : list.cmds) {
    // Entries from the first undone one onward are not exported, so the export ends at the
    // position the board stands on.
    if (!entry.cmdFlag) break;
    LessonCommand command;
    switch (entry.code) {
      case 40:
      case 52:
        // A 40 is exported as 52 too, so the exported list opens its board with one kind of
        // command.
        command.code = 52;
        command.args = {IntArg(entry.param1), TextArg(entry.textParam)};
        root["chess_edu_type"] = 0;
        root["chess_road_type"] = entry.param1;
        break;
      case 46:
      case 51:
        command.code = entry.code;
        // param2 to param6 carry the five move arguments in the order they are sent: piece, from
        // column and row, to column and row.
        command.args = {IntArg(entry.param2), IntArg(entry.param3), IntArg(entry.param4),
                        IntArg(entry.param5), IntArg(entry.param6)};
        break;
      case 59:
        command.code = 59;
        command.args = {IntArg(entry.param1)};
        break;
      case 67: {
        // The exported board starts from its own first position, without the lesson's
        // players.
        Json::Value info(Json::objectValue);
        info["role"] = 0;
        info["order"] = entry.param4;
        info["layout"] = 0;
        info["layoutIndex"] = 0;
        info["whiteName"] = "";
        info["whiteUrl"] = "";
        info["blackName"] = "";
        info["blackUrl"] = "";
        command.code = 67;
        command.args = {IntArg(entry.param1), TextArg(entry.textParam), IntArg(entry.param2),
                        TextArg(StyledJson(info))};
        root["chess_edu_type"] = entry.param2;
        root["chess_road_type"] = entry.param1;
        // Inverted against order in the JSON above: param4 1 gives 0 here, any other value gives
        // 1.
        root["first_player"] = entry.param4 != 1 ? 1 : 0;
        break;
      }
      case 74:
        command.code = 74;
        command.args = {IntArg(entry.cmdValue != 0 ? 1 : 0)};
        break;
      default:
        // Continues the loop over the entries, so the push below is skipped and no empty command
        // is added.
        continue;
    }
    // out may be null when only the JSON text is wanted.
    if (out) out->push_back(std::move(command));
  }
  return StyledJson(root);
}
