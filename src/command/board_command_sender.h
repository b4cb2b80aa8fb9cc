#pragma once

#include <cstdint>
#include <vector>

// The way the game boards send their lesson commands (46 board operation, 59 clear,
// 69 selection; every argument an int32). The lesson command store implements it and
// installs it at start-up; until one is installed the boards' commands go nowhere.
class BoardCommandSender {
 public:
  virtual ~BoardCommandSender() = default;
  // Encodes and queues one command; unless do_not_record it is also recorded in the
  // board's command log. The boards always pass false.
  virtual void SendCommand(uint8_t code, const std::vector<int32_t>& args,
                           bool do_not_record) = 0;
};

// The process-wide sender (not owned); null uninstalls. UI thread only.
void SetBoardCommandSender(BoardCommandSender* sender);
BoardCommandSender* GetBoardCommandSender();

// Sends through the installed sender, recording the command; false when none is installed.
bool SendBoardCommand(uint8_t code, const std::vector<int32_t>& args);
