#pragma once

#include <string>
#include <vector>

#include "command/command_manager.h"
#include "command/lesson_command_frame.h"

namespace cwtest {

// The lesson commands queued since the last call, decoded from the command manager's
// pending send buffer (nothing is sent: no pump runs in these tests).
class CommandLog {
 public:
  CommandLog() { CommandManager::GetInstance()->Reset(); }
  ~CommandLog() { CommandManager::GetInstance()->Reset(); }

  LessonCommandList Take() {
    LessonCommandList commands;
    const std::string pending = CommandManager::GetInstance()->GetPendingSend();
    EXPECT_TRUE(ParseFrameBytes(pending, &commands));
    CommandManager::GetInstance()->Reset();
    return commands;
  }

  // "code(args)" lines, for comparing orders at a glance.
  std::vector<std::string> TakeText() {
    std::vector<std::string> lines;
    for (const LessonCommand& c : Take()) {
      std::string line = std::to_string(c.code) + "(";
      for (size_t i = 0; i < c.args.size(); ++i) {
        const CommandArg& a = c.args[i];
        if (i) line += ",";
        switch (a.type) {
          case 0: line += std::to_string(a.intValue); break;
          case 1: line += std::to_string(a.longValue); break;
          case 2: line += "f" + std::to_string(a.floatValue); break;
          default: line += "\"" + a.text + "\""; break;
        }
      }
      lines.push_back(line + ")");
    }
    return lines;
  }
};

}  // namespace cwtest
