#pragma once

// Records that carry their own serial number, for the crash test and its writer child.

#include <string>
#include <vector>

#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "command/whiteboard_record_file.h"

inline std::string RecordOf(int64_t serial) {
  std::string frame;
  EncodeFrame(19, {CommandArg::Long(serial)}, &frame);
  std::string record;
  AppendWhiteboardRecord(&record, static_cast<uint32_t>(serial),
                         EncodeMessage(frame, kTransportBase64, 0));
  return record;
}

// The number of the file's whole records; false when their serials are not 0, 1, 2, ...
inline bool ReadSerials(const std::string& path, int64_t* count, std::string* why) {
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(ReadWholeRecordsFile(path), false, &records);
  for (size_t i = 0; i < records.size(); ++i) {
    LessonCommandList commands;
    if (!ParseRecoveryFrames(records[i].payload, &commands) || commands.size() != 1 ||
        commands[0].args.size() != 1 || commands[0].args[0].longValue != int64_t(i)) {
      *why = "record " + std::to_string(i) + " is not serial " + std::to_string(i);
      return false;
    }
  }
  *count = static_cast<int64_t>(records.size());
  return true;
}
