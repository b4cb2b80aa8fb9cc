/*
 * Writes whiteboard records and walks them back by their length fields. Splitting and measuring
 * share one walk, which stops at the first bad head, since without a usable length the next record
 * cannot be found.
 */
#include "command/whiteboard_record.h"

#include "command/byte_order.h"

bool AppendWhiteboardRecord(std::string* out, uint32_t timeOffset, const std::string& payload) {
  // The bound includes the head, so the largest payload is 16 MiB less 8 bytes.
  if (payload.size() > kMaxRecordSize - kRecordHeadSize) return false;
  out->reserve(out->size() + kRecordHeadSize + payload.size());
  AppendInt32LE(*out, static_cast<int32_t>(payload.size() + kRecordHeadSize));
  AppendInt32LE(*out, static_cast<int32_t>(timeOffset));
  out->append(payload);
  return true;
}

namespace {

// Walks the record heads; calls visit(offset, length, time) for each whole record and
// returns where the walk stopped, with the reason when it stopped early.
template <typename Visit>
size_t WalkRecords(const std::string& data, std::string* reason, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  size_t p = 0;
  while (p < data.size()) {
    const size_t left = data.size() - p;
    if (left < kRecordHeadSize) {
      *reason = "record head cut short (" + std::to_string(left) + " bytes)";
      return p;
    }
    const uint32_t length = static_cast<uint32_t>(ReadInt32LE(bytes + p));
    // A length of 0 would otherwise keep the walk on the same head for good.
    if (length < kRecordHeadSize) {
      *reason = "record length " + std::to_string(length) + " under 8";
      return p;
    }
    if (length > left) {
      *reason = "record length " + std::to_string(length) + " past the end (" +
                std::to_string(left) + " bytes left)";
      return p;
    }
    visit(p, length, ReadInt32LE(bytes + p + 4));
    p += length;
  }
  // Equals data.size() only when the walk met no bad head; reason is then untouched.
  return p;
}

}  // namespace

bool SplitManualRecords(const std::string& data, bool flag, std::vector<WhiteboardRecord>* out,
                        std::vector<RecordSplitFault>* faults) {
  bool clean = true;
  std::string reason;
  const size_t end = WalkRecords(data, &reason, [&](size_t offset, uint32_t length, int32_t time) {
    if (length > kMaxRecordSize) {
      clean = false;
      if (faults) {
        faults->push_back(
            {offset, "record length " + std::to_string(length) + " over 16 MiB", false});
      }
      // Leaves only this visit: the walk still steps over the record by its length, so later ones
      // are split, but the result becomes false.
      return;
    }
    WhiteboardRecord record;
    record.flag = flag;
    record.timeOffset = time;
    record.payload.assign(data, offset + kRecordHeadSize, length - kRecordHeadSize);
    out->push_back(std::move(record));
  });
  // The fault of a bad head comes last in the list, after those of skipped records.
  if (end < data.size()) {
    if (faults) faults->push_back({end, reason, true});
    return false;
  }
  return clean;
}

size_t WholeRecordsLength(const std::string& data) {
  std::string reason;
  return WalkRecords(data, &reason, [](size_t, uint32_t, int32_t) {});
}
