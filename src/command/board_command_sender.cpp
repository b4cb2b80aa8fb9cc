/*
 * Keeps one process-wide pointer and forwards board commands through it, so a sender must be
 * uninstalled before it is destroyed.
 */
#include "command/board_command_sender.h"

namespace {
BoardCommandSender* g_sender = nullptr;
}  // namespace

void SetBoardCommandSender(BoardCommandSender* sender) { g_sender = sender; }

BoardCommandSender* GetBoardCommandSender() { return g_sender; }

bool SendBoardCommand(uint8_t code, const std::vector<int32_t>& args) {
  if (!g_sender) return false;
  g_sender->SendCommand(code, args, false);
  return true;
}
