/*
 * Turns numbered commands into board log entries and keeps lists of such entries, called manuals,
 * in a bounded cache under a string key. Loading a manual takes its entries from the cache, or
 * puts them there first, then checks that they have a kind and fit. After those checks the current
 * board is archived and the manual takes its place, with the stored name and the players from JSON
 * written into it. The cache and the set of keys noted as not loaded stay disjoint: caching a key
 * removes its note, and a cached key is not noted.
 */
#include "command/chess_command_manager.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"

// A command with too few arguments is dropped without a log line and the list stays as it was: a
// 52 with one argument, for example, adds nothing. The size check comes first, so a list at
// kMaxListEntries takes no further entry.
void ChessCommandManager::AppendBoardCommandToList(int code, const CommandArgList& args,
                                                   ChessCmdInfoVector* list) const {
  if (!IsBoardCommand(code) || !list || list->cmds.size() >= kMaxListEntries) return;
  ChessCmdInfo entry;
  switch (code) {
    case 40:
      if (args.empty()) return;
      entry.code = 40;
      entry.param1 = args[0].intValue;
      break;
    case 46:
    case 51:
      if (args.size() < 5) return;
      // The last argument is a fixed false here, while GetBoardRecordPoints passes what the
      // is_auto_take rule answers.
      entry = MakeMoveEntry(code, args, false);
      break;
    case 52:
      if (args.size() < 2) return;
      entry.code = 52;
      entry.param1 = args[0].intValue;
      entry.textParam = args[1].text;
      break;
    case 59:
      entry.code = 59;
      break;
    case 67:
      if (args.size() < 4 || !MakeBoardInfoEntry(args, &entry)) return;
      break;
    case 74:
      if (args.empty()) return;
      entry.code = 74;
      entry.cmdValue = args[0].intValue != 0 ? 1 : 0;
      break;
    default:
      return;
  }
  list->cmds.push_back(std::move(entry));
}

// The first list stored under a key stays: a later call with the same key returns before it
// changes anything.
void ChessCommandManager::CacheManualCommands(const std::string& key,
                                              const ChessCmdInfoVector& list) {
  // A manual that could not be had is no manual: cached empty it would stand for the
  // file at every later load.
  if (manual_cache_.count(key) || list.cmds.empty()) return;
  if (manual_cache_.size() >= kMaxCachedManuals || list.cmds.size() > kMaxListEntries) {
    LOG_WAR(L"ChessCommandManager::CacheManualCommands {0} not cached") << key;
    return;
  }
  manuals_not_loaded_.erase(key);
  ChessCmdInfoVector& cached = manual_cache_[key];
  cached.cmds = list.cmds;
  cached.serial = list.serial;
}

// True only for a key that was noted as failed and has not been cached since.
bool ChessCommandManager::ReplayedLoadKeepsTheBoard(const std::string& key) const {
  return !HasCachedManual(key) && manuals_not_loaded_.count(key) > 0;
}

void ChessCommandManager::NoteManualNotLoaded(const std::string& key) {
  // Past the bound a failed load is not noted: its replay then gives it an empty board,
  // as for a manual never seen live.
  if (manual_cache_.count(key) || manuals_not_loaded_.size() >= kMaxCachedManuals) return;
  manuals_not_loaded_.insert(key);
}

bool ChessCommandManager::HasCachedManual(const std::string& key) const {
  return manual_cache_.count(key) != 0;
}

void ChessCommandManager::CopyCachedManual(const std::string& key,
                                           ChessCmdInfoVector* list) const {
  auto it = manual_cache_.find(key);
  if (it == manual_cache_.end() || !list) return;
  // The cached entries go in front of what the list already holds, so three cached entries and two
  // present ones give five, the cached three first.
  list->cmds.insert(list->cmds.begin(), it->second.cmds.begin(), it->second.cmds.end());
}

void ChessCommandManager::StoreManual(const std::string& key, const std::wstring& name) {
  manual_names_[key] = name;
}

std::wstring ChessCommandManager::GetManualName(const std::string& key) const {
  auto it = manual_names_.find(key);
  return it == manual_names_.end() ? std::wstring() : it->second;
}

// Saves the current board before clearing it, as the entries would be gone otherwise. The target
// board is cleared even when there was no current one, and the old board is cleared too because it
// may be of another kind. The caller must set current_kind_ afterwards.
void ChessCommandManager::ArchiveAndResetBoard(int kind) {
  ChessCmdInfoVector* previous = CurrentList();
  if (previous) {
    WriteBackCurrent(true);
    ArchiveCurrent(ChessCmdInfoVector::NextSerial(), true);
  }
  boards_[kind].cmds.clear();
  if (previous) previous->cmds.clear();
}

// Returns the kind of the opened board, or a negative number when the manual has no usable kind or
// does not fit.
int ChessCommandManager::LoadManual(const std::string& key, const std::string& player_json,
                                    const ChessCmdInfoVector& list) {
  ChessCmdInfoVector manual;
  manual.cmds = list.cmds;
  // This happens before the checks below, so a manual that is refused later may still enter the
  // cache.
  if (HasCachedManual(key))
    CopyCachedManual(key, &manual);
  else
    CacheManualCommands(key, list);
  const std::wstring name = GetManualName(key);
  const int kind = GetBoardKind(manual);
  if (kind < 0) return kind;
  const ChessCmdInfoVector* current = CurrentList();
  // Must stay ahead of ArchiveAndResetBoard, so that a refused manual leaves the current board
  // untouched. The sum counts the current entries along with the new ones.
  if (manual.cmds.size() > kMaxListEntries || !CanOpenKind(kind) ||
      !CanGrow((current ? current->cmds.size() : 0) + manual.cmds.size())) {
    LOG_WAR(L"ChessCommandManager::LoadManual {0} does not fit the board log") << key;
    return -1;
  }
  ArchiveAndResetBoard(kind);
  current_kind_ = kind;
  replay_position_ = -1;
  ChessCmdInfoVector& board = boards_[kind];
  board.cmds = std::move(manual.cmds);
  // Edits the entries now on the board, which are copies; the cached manual keeps the names it
  // came with.
  ApplyManualPlayers(&board, name, player_json);
  return kind;
}

// Text that does not parse to a JSON object leaves the player fields as they were, and an empty
// name leaves the entry's own name.
void ChessCommandManager::ApplyManualPlayers(ChessCmdInfoVector* list, const std::wstring& name,
                                             const std::string& player_json) {
  Json::Value players;
  const bool has_players = json_util::ParseJson(player_json, players) && players.isObject();
  const std::string utf8_name = UTF16ToUTF8(name);
  for (ChessCmdInfo& entry : list->cmds) {
    if (entry.code == 67) {
      if (has_players) {
        entry.param3 = json_util::GetInt(players, "role");
        entry.text1 = json_util::GetString(players, "whiteName");
        entry.text2 = json_util::GetString(players, "whiteUrl");
        entry.text3 = json_util::GetString(players, "blackName");
        entry.text4 = json_util::GetString(players, "blackUrl");
      }
      if (!name.empty()) entry.textParam = utf8_name;
    } else if (entry.code == 52 && !name.empty()) {
      entry.textParam = utf8_name;
    }
  }
}
