#include "records/ui/board_record_hooks_install.h"

#include "game/board_record_hooks.h"
#include "records/ui/board_record_windows.h"

void InstallBoardRecordWindows() {
  BoardRecordHooks hooks = GetBoardRecordHooks();
  hooks.show_record_window = [](const std::vector<GoButton*>& stones, int boardIndex,
                                int selectedRow) {
    ShowGoBoardRecordWindow(stones, boardIndex, selectedRow);
  };
  hooks.show_record_list_window = [](const std::vector<std::vector<GoButton*>>& boards) {
    ShowGoBoardRecordListWindow(boards);
  };
  SetBoardRecordHooks(std::move(hooks));
}
