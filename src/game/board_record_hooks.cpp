/*
 * Keeps one process-wide set of record hooks in a function-local static, created on first use;
 * installing replaces the whole set, and fetching without a store hook yields an empty list.
 */
#include "game/board_record_hooks.h"

#include "ui/msg_box.h"

namespace {

BoardRecordHooks& RecordHooks() {
  static BoardRecordHooks hooks;
  return hooks;
}

}  // namespace

void SetBoardRecordHooks(BoardRecordHooks hooks) { RecordHooks() = std::move(hooks); }
const BoardRecordHooks& GetBoardRecordHooks() { return RecordHooks(); }

std::vector<ChessCmdInfoVector> FetchRecordBoards() {
  std::vector<ChessCmdInfoVector> boards;
  if (RecordHooks().get_record_boards) RecordHooks().get_record_boards(&boards);
  return boards;
}

void ShowNoRecordBoardsBox() { ShowMsgBox(L"还未记录新棋局", L"提示", 3); }
