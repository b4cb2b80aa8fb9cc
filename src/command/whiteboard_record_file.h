#pragma once

#include <cstddef>
#include <string>

// Crash-safe appends of whole whiteboard records. Every append first cuts a record torn
// by an earlier crash off the file's end, then writes the new records; a write that
// fails part-way is cut back too, so the file always ends on a whole record once an
// append has returned, and a crash mid-write leaves at most one torn tail that the next
// reader drops and the next append removes. Callers serialise appends to one file (the
// command manager's record lock).

// Appends records (whole records, as AppendWhiteboardRecord makes) to the file at the
// native path; false (with the reason) when the file cannot be opened or written, or
// when the file would pass kMaxRecordFileSize (then *full is set, and nothing is written).
bool AppendRecordsToFile(const std::string& path, const std::string& records,
                         std::string* error = nullptr, bool* full = nullptr);

// The file's whole records (its content up to a torn tail, and to kMaxRecordFileSize at
// the most); "" when it cannot be read.
std::string ReadWholeRecordsFile(const std::string& path);

// Tests write in pieces of this many bytes (0: one write), so that a process killed
// mid-append leaves torn records as a crash of a real disk write would; and may skip
// the data sync, which guards against a machine's crash, not a process's.
void SetRecordWriteForTesting(size_t chunkBytes, bool sync);
