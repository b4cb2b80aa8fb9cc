#pragma once

#include "command/lesson_command_frame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Restoring the boards of a lesson from its recorded traffic (a whiteboard data file, or the
// recovery data a classroom downloads): the one path that the classroom window and the
// lesson_replay tool share.

struct BoardRestoreFault {
  std::string where;  // "offset <n>" for a record head, "record <i>" for a record's frames
  std::string reason;
};

struct BoardRestoreResult {
  size_t records = 0;         // whole records found
  size_t appliedRecords = 0;  // records whose commands were dispatched
  std::vector<BoardRestoreFault> faults;
};

// Receives each record's commands, in order, with the replay flag meant to be set.
using RestoreDispatch = std::function<void(const LessonCommandList& commands)>;

// Splits data into whiteboard records and decodes each payload as recovery frames; "kmv_0"
// and "kmv_1" payloads are passed over. A bad record head ends the split (the records
// before it count); a record whose frames are malformed is dropped whole and the next ones
// go on. Each record's commands go to dispatch; without one, the board log is cleared and
// automatic capture switched off first, and every command goes to
// ChessCommandManager::AddCommand with the replay flag.
// recordNumbers, when given, names each record of data by its number in the source it was
// drawn from (a record missing from the list keeps its own index), so that a fault names
// the record a reader of that source would count to.
BoardRestoreResult RestoreBoardLogFromRecords(const std::string& data,
                                              const RestoreDispatch& dispatch = nullptr,
                                              const std::vector<size_t>* recordNumbers = nullptr);
