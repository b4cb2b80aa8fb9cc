#include "manual/manual_file_reader.h"

#include <json/json.h>

std::string ChessBoardInfoJson() {
  Json::Value info(Json::objectValue);
  info["order"] = 1;
  info["role"] = 2;
  // The lesson boards read this exact styled shape (three-space indent, " : ", final LF).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return writer.write(info);
#pragma GCC diagnostic pop
}

std::string FormatManualCommand(const ManualCommand& command) {
  std::string line = std::to_string(command.code);
  for (const ManualCommandArg& arg : command.args) {
    line += ' ';
    if (arg.type != 3) {
      line += std::to_string(arg.value);
      continue;
    }
    line += '"';
    for (char c : arg.bytes) {
      if (c == '"' || c == '\\') {
        line += '\\';
        line += c;
      } else if (c == '\n') {
        line += "\\n";
      } else {
        line += c;
      }
    }
    line += '"';
  }
  return line;
}

