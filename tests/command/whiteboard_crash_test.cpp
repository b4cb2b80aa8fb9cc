// Whiteboard files survive a writer killed at any point: a forked child process appends
// records until the test kills it with SIGKILL, 200 times or more over one file; every whole
// record written must then read back exactly once, in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "command/whiteboard_record_file.h"
#include "support/test_env.h"
#include "whiteboard_serials.h"

namespace {

TEST(WhiteboardCrashTest, EveryWholeRecordSurvivesTwoHundredKills) {
  const std::string path = (testenv::MakeTempDir("crash") + "wb_tea.txt").toStdString();
  std::mt19937 random(20261213);
  int64_t acknowledged = 0;
  int tornTails = 0;
  // On a loaded machine every kill of 200 may land between two records: the kills go on
  // (a bounded number more) until one has torn a record, so that the case is always shown.
  int round = 0;
  for (; round < 200 || (tornTails == 0 && round < 2200); ++round) {
    SCOPED_TRACE(round);
    // Waits for a random number of whole appends, then kills the child wherever it is in
    // the appends it may still make.
    const int wanted = std::uniform_int_distribution<int>(1, 12)(random);
    const int appends = wanted + std::uniform_int_distribution<int>(0, 40)(random);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      RunWriterChild(path, appends, fds[1]);
    }
    close(fds[1]);
    int seen = 0;
    int64_t lastSerial = -1;
    std::string pending;
    char buffer[256];
    while (seen < wanted) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        lastSerial = std::stoll(pending.substr(0, end));
        pending.erase(0, end + 1);
        ++seen;
      }
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_GE(seen, wanted) << "the child ended early, status " << status;
    acknowledged = lastSerial + 1;

    int64_t count = 0;
    std::string why;
    ASSERT_TRUE(ReadSerials(path, &count, &why)) << why;
    EXPECT_GE(count, acknowledged) << "an acknowledged record was lost";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    if (static_cast<size_t>(size) != ReadWholeRecordsFile(path).size()) ++tornTails;
  }
  // One more append after the last kill cuts the torn tail and continues the serials.
  int64_t count = 0;
  std::string why;
  ASSERT_TRUE(ReadSerials(path, &count, &why));
  ASSERT_TRUE(AppendRecordsToFile(path, RecordOf(count)));
  int64_t after = 0;
  ASSERT_TRUE(ReadSerials(path, &after, &why)) << why;
  EXPECT_EQ(after, count + 1);
  EXPECT_GT(tornTails, 0) << "no kill landed inside a record; the test shows nothing";
  std::printf("%d of %d kills left a torn record; %lld records\n", tornTails, round,
              static_cast<long long>(after));
}

TEST(WhiteboardCrashTest, AnAppendCutsATornTailFirstAndAReaderDropsIt) {
  const std::string path = (testenv::MakeTempDir("torn") + "wb_stu.txt").toStdString();
  const std::string torn = RecordOf(0) + RecordOf(1).substr(0, 13);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(torn.data(), 1, torn.size(), file);
  std::fclose(file);
  EXPECT_EQ(ReadWholeRecordsFile(path), RecordOf(0));
  ASSERT_TRUE(AppendRecordsToFile(path, RecordOf(1) + RecordOf(2)));
  int64_t count = 0;
  std::string why;
  ASSERT_TRUE(ReadSerials(path, &count, &why)) << why;
  EXPECT_EQ(count, 3);
  std::string error;
  EXPECT_FALSE(AppendRecordsToFile(path + "/no/such/folder", RecordOf(0), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
