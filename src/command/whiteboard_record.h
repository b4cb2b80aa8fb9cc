#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whiteboard records: the unit of the whiteboard data files, the recovery files and the
// saved manual files, which are plain sequences of
//   [u32 little-endian length incl. this 8-byte head][u32 LE ms offset][Base64 payload].

struct WhiteboardRecord {
  bool flag = false;       // copied from the splitter's caller
  int64_t timeOffset = 0;  // the 32-bit field, sign-extended
  std::string payload;
};

constexpr size_t kRecordHeadSize = 8;
// A record longer than this is refused whole: the writer never makes one, and the
// splitter skips one (the split goes on after it).
constexpr uint32_t kMaxRecordSize = 16u * 1024u * 1024u;
// A whiteboard data file never grows past this: a three-hour lesson of steady drawing
// stays far below it. Appends that would pass it are refused, and readers read no more.
constexpr size_t kMaxRecordFileSize = 64u * 1024u * 1024u;

// Appends the record of payload made timeOffset ms after the recording start; false (and
// nothing appended) when the record would pass kMaxRecordSize.
bool AppendWhiteboardRecord(std::string* out, uint32_t timeOffset, const std::string& payload);

// What a split met besides whole records.
struct RecordSplitFault {
  size_t offset = 0;  // byte offset of the record head
  std::string reason;
  bool stopped = false;  // true: a bad head ended the split here
};

// Splits data into whole records, appended to *out. A head cut short, a length under 8 or
// past the end ends the split (the records before it stay); a record over kMaxRecordSize
// is skipped. Returns true when every byte belonged to a whole, accepted record.
bool SplitManualRecords(const std::string& data, bool flag, std::vector<WhiteboardRecord>* out,
                        std::vector<RecordSplitFault>* faults = nullptr);

// The length of the longest prefix of data made of whole records (oversized ones
// included): where a writer that found a torn tail cuts the file back to.
size_t WholeRecordsLength(const std::string& data);
