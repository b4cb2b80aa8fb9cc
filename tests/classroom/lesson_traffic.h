#pragma once

// Lesson traffic as the classroom's data channel and its channel record carry it, for the
// tests and the gallery: a message's payload is Base64 of binary command frames; a
// channel record is [u32 LE length with the 8-byte head][u32 LE tag][payload] a message.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/encoding_util.h"
#include "command/lesson_command_frame.h"

namespace lesson_traffic {

inline std::string Payload(const std::vector<std::pair<int, CommandArgList>>& commands) {
  std::string frames;
  for (const auto& c : commands) EncodeFrame(c.first, c.second, &frames);
  std::string text;
  Base64Encode(frames, &text);
  return text;
}

inline std::string Record(const std::vector<std::string>& payloads) {
  std::string record;
  uint32_t tag = 0;
  for (const std::string& payload : payloads) {
    for (uint32_t v : {uint32_t(payload.size() + 8), ++tag})
      for (int i = 0; i < 4; ++i) record.push_back(char((v >> (8 * i)) & 0xFF));
    record += payload;
  }
  return record;
}

}  // namespace lesson_traffic
