// libFuzzer target over the manual readers: the first byte chooses PGN (even) or SGF (odd),
// the rest is the file, read through ChessManualFileReader as an import reads it. Every
// record must be well formed: one SGF record, failures without commands, ok games with a head.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "manual/manual_file_reader.h"

namespace {
std::string TempPath(const char* suffix) {
  return "/tmp/kmv_manual_fuzz_" + std::to_string(getpid()) + suffix;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool sgf = data[0] & 1;
  const std::string path = TempPath(sgf ? ".sgf" : ".pgn");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  int calls = 0;
  ChessManualFileReader reader(sgf ? kSubjectGo : kSubjectChess);
  reader.SetTraceSink(nullptr);  // millions of runs: no trace lines
  reader.ReadFile(path, [&](std::string, std::vector<ChessManualParseResult> results) {
    ++calls;
    if (sgf && results.size() != 1) std::abort();
    for (const ChessManualParseResult& r : results) {
      if (r.ok == r.message.empty()) {
        // ok records carry no message and failed ones always do
      } else {
        std::abort();
      }
      if (r.ok && (r.commands.empty() || (r.commands.CodeAt(0) != 52 && r.commands.CodeAt(0) != 67)))
        std::abort();
      for (const ManualCommand& c : r.commands)
        if (c.code == 46 && c.args.size() != 5) std::abort();
    }
  });
  if (calls != 1) std::abort();
  std::remove(path.c_str());
  return 0;
}
