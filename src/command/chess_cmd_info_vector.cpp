/*
 * Gives each constructed or copied command list its serial from one atomic counter, and builds the
 * pointer lists that replays read.
 */
#include "command/chess_cmd_info_vector.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_next_serial{0};
}  // namespace

int32_t ChessCmdInfoVector::NextSerial() { return g_next_serial.fetch_add(1); }

ChessCmdInfoVector::ChessCmdInfoVector() : serial(NextSerial()) {}

ChessCmdInfoVector::ChessCmdInfoVector(std::vector<ChessCmdInfo> entries)
    : cmds(std::move(entries)), serial(NextSerial()) {}

ChessCmdInfoVector::ChessCmdInfoVector(const ChessCmdInfoVector& other)
    : cmds(other.cmds), serial(NextSerial()) {}

ChessCmdInfoVector& ChessCmdInfoVector::operator=(const ChessCmdInfoVector& other) {
  cmds = other.cmds;
  return *this;
}

// The pointers lead into the log's own vector, so they hold only while the log lives and no entry
// is added or removed.
ChessCmdInfoList CollectCommandPointers(const ChessCmdInfoVector& log) {
  ChessCmdInfoList list;
  list.reserve(log.cmds.size());
  for (const ChessCmdInfo& cmd : log.cmds) list.push_back(&cmd);
  return list;
}

void RegisterCommandMetaTypes() {
  qRegisterMetaType<ChessCmdInfoVector>("ChessCmdInfoVector");
}
