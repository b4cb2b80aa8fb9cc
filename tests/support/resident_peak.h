#pragma once
// The process's resident memory and its high-water mark (/proc/self/status), and a reset
// of the mark (/proc/self/clear_refs): what a piece of work took at its peak, whichever
// thread did it.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace testenv {

// A field of /proc/self/status in bytes, -1 when there is none.
inline int64_t ProcessStatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
  return -1;
}

inline int64_t ResidentBytes() { return ProcessStatusBytes("VmRSS:"); }
inline int64_t ResidentPeakBytes() { return ProcessStatusBytes("VmHWM:"); }

// Brings the high-water mark down to what is resident now; false where the system
// cannot.
inline bool ResetResidentPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear) && ResidentPeakBytes() >= 0;
}

}  // namespace testenv
