#pragma once

// The few reads the library makes of the file reader's game records, in one place.

#include <optional>
#include <string>

#include "common/lesson_records.h"

namespace manual_parse {

inline bool IsOk(const ChessManualParseResult& game) { return game.parseResult != 0; }
inline const std::wstring& Message(const ChessManualParseResult& game) { return game.parseText; }
inline const decltype(ChessManualParseResult::commands)& Commands(
    const ChessManualParseResult& game) {
  return game.commands;
}
inline ChessManualParseResult MakeFailedResult(const std::wstring& message) {
  ChessManualParseResult result;
  result.parseResult = 0;
  result.parseText = message;
  return result;
}

template <typename Command>
int CommandCode(const Command& command) {
  return command.code;
}

// The first 32-bit integer argument of a command.
template <typename Command>
std::optional<int32_t> FirstIntArg(const Command& command) {
  for (const auto& arg : command.params)
    if (arg.paramValue0 == 0) return arg.intValue;
  return std::nullopt;
}

}  // namespace manual_parse
