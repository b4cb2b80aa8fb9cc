/*
 * Wires the boards' record buttons to the command log and the record windows through a shared set
 * of callbacks. Both functions read the current set, change their own entries and write it back,
 * so the entries they do not touch are carried over.
 */
#include "records/ui/board_record_hooks_install.h"

#include "command/chess_command_manager.h"
#include "game/board_record_hooks.h"
#include "records/ui/board_record_windows.h"
#include "records/ui/chess_board_record_list_form_ex.h"

void InstallBoardRecordWindows() {
  BoardRecordHooks hooks = GetBoardRecordHooks();
  hooks.get_board_record_points = [](int kind, ChessCmdInfoVector* out) {
    // Only out->cmds is handed over to be filled; the rest of out is left alone.
    ChessCommandManager::GetInstance()->GetBoardRecordPoints(kind, &out->cmds);
  };
  hooks.get_record_boards = [](std::vector<ChessCmdInfoVector>* out) {
    ChessCommandManager::GetInstance()->GetRecordBoards(out);
  };
  hooks.show_record_window = [](const std::vector<GoButton*>& stones, int boardIndex,
                                int selectedRow) {
    ShowGoBoardRecordWindow(stones, boardIndex, selectedRow);
  };
  hooks.show_record_list_window = [](const std::vector<std::vector<GoButton*>>& boards) {
    ShowGoBoardRecordListWindow(boards);
  };
  SetBoardRecordHooks(std::move(hooks));
}

void InstallChessRecordListWindow(ChessRecordTileHooks tiles) {
  // The tiles go in first, so they are in place before the entry below lets the boards open the
  // list.
  ChessBoardRecordListFormEx::SetTileHooks(std::move(tiles));
  BoardRecordHooks hooks = GetBoardRecordHooks();
  hooks.show_chess_record_list_window = [](const std::vector<ChessCmdInfoVector>& boards) {
    ShowChessBoardRecordListWindow(boards);
  };
  SetBoardRecordHooks(std::move(hooks));
}
