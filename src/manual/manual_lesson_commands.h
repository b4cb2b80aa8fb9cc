// A game read from a manual file as the lesson command list that the command store uploads.
// Header only, so that the readers need nothing of the command store themselves.
#pragma once

#include "command/lesson_command_frame.h"
#include "manual/manual_file_reader.h"

inline LessonCommandList ToLessonCommands(const ManualCommandList& commands) {
  LessonCommandList out;
  out.reserve(commands.size());
  for (const ManualCommand& command : commands) {
    LessonCommand lesson;
    lesson.code = command.code;
    lesson.args.reserve(command.args.size());
    for (const ManualCommandArg& arg : command.args) {
      CommandArg converted;
      converted.type = arg.type;
      if (arg.type == 3)
        converted.text = arg.bytes;
      else
        converted.intValue = arg.value;
      lesson.args.push_back(std::move(converted));
    }
    out.push_back(std::move(lesson));
  }
  return out;
}
