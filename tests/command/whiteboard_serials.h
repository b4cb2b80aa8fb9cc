#pragma once

// Records that carry their own serial number, and the writer that the crash test kills.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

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

// The writer the crash test kills, run in a forked child: continues the file's serials
// with `appends` appends of one record each, written byte by byte so that a kill lands
// inside records; reports each whole append on fd as its serial and a newline, then
// waits to be killed. Only system calls and this folder's code run here.
[[noreturn]] inline void RunWriterChild(const std::string& path, int appends, int fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test that started it
  SetRecordWriteForTesting(1, false);
  int64_t next = 0;
  std::string why;
  if (!ReadSerials(path, &next, &why)) _exit(3);
  for (int i = 0; i < appends; ++i, ++next) {
    if (!AppendRecordsToFile(path, RecordOf(next))) _exit(4);
    const std::string line = std::to_string(next) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
  }
  for (;;) pause();
}
