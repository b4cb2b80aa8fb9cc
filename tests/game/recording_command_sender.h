#pragma once

#include "command/board_command_sender.h"

#include <cstdint>
#include <vector>

// Records the boards' lesson commands; installed for the lifetime of the object.
class RecordingCommandSender : public BoardCommandSender {
 public:
  struct Sent {
    int code = 0;
    std::vector<int32_t> args;
    bool do_not_record = false;
    bool operator==(const Sent& o) const {
      return code == o.code && args == o.args && do_not_record == o.do_not_record;
    }
  };

  RecordingCommandSender() { SetBoardCommandSender(this); }
  ~RecordingCommandSender() override {
    if (GetBoardCommandSender() == this) SetBoardCommandSender(nullptr);
  }

  void SendCommand(uint8_t code, const std::vector<int32_t>& args, bool do_not_record) override {
    sent.push_back(Sent{code, args, do_not_record});
  }

  // The commands of one code, in order.
  std::vector<Sent> OfCode(int code) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.code == code) out.push_back(s);
    return out;
  }

  std::vector<Sent> sent;
};
