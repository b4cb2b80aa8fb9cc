// The writer that the crash test kills: continues the serials of the file named by its
// first argument with as many appends as its second argument says, one record each,
// written byte by byte so that a kill lands inside records; reports each whole append
// on stdout as its serial and a newline, then waits to be killed.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "whiteboard_serials.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test that started it
  const int appends = std::atoi(argv[2]);
  SetRecordWriteForTesting(1, false);
  int64_t next = 0;
  std::string why;
  if (!ReadSerials(argv[1], &next, &why)) return 3;
  for (int i = 0; i < appends; ++i, ++next) {
    if (!AppendRecordsToFile(argv[1], RecordOf(next))) return 4;
    const std::string line = std::to_string(next) + "\n";
    if (write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
  }
  for (;;) pause();
}
