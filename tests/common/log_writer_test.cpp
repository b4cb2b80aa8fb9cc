#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "base/time.h"
#include "common/log.h"
#include "support/test_env.h"
#include "file_size_limit.h"
#include "log_test_util.h"

#include <QDir>

namespace {

using logtest::Exists;
using logtest::Native;
using logtest::ReadAll;
using logtest::WriteAll;





// Bytes that differ along the file, so a cut at the wrong place shows.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return data;
}

std::wstring TempDir() { return testenv::MakeTempDir(QStringLiteral("logw")).toStdWString(); }

TEST(TrimLogFile, KeepsTheLastLimitBytes) {
  const std::wstring dir = TempDir();
  struct Case {
    size_t size;
    int limit;
  };
  // At the limit nothing changes; one byte over drops the first byte; a file of several
  // copy chunks keeps exactly its tail.
  const Case cases[] = {{100, 100}, {101, 100}, {0, 0}, {3 * 1024 * 1024, 2097152}, {5, 0}};
  for (const Case& c : cases) {
    const std::wstring path = dir + L"trim.log";
    const std::string data = Pattern(c.size);
    WriteAll(path, data);
    TrimLogFile(path, c.limit);
    const size_t kept = std::min(c.size, static_cast<size_t>(c.limit));
    EXPECT_EQ(ReadAll(path), data.substr(c.size - kept)) << c.size << "/" << c.limit;
    EXPECT_EQ(QDir(QString::fromStdWString(dir)).entryList(QDir::Files | QDir::Hidden),
              QStringList{"trim.log"});
  }

  // The disk fills up during the cut: the log stays whole and no copy is left.
  const std::wstring path = dir + L"trim.log";
  const std::string data = Pattern(30000);
  WriteAll(path, data);
  WithFileSizeLimit(10000, [&] { TrimLogFile(path, 20000); });
  EXPECT_EQ(ReadAll(path), data);
  EXPECT_EQ(QDir(QString::fromStdWString(dir)).entryList(QDir::Files | QDir::Hidden),
            QStringList{"trim.log"});
}

TEST(TrimLogFile, MissingFileStaysMissing) {
  const std::wstring path = TempDir() + L"none.log";
  TrimLogFile(path, 10);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + L".old"));
}

// Lines written before the log folder exists are kept, within their bound, and land
// first in the file once a path is set; from then on a writer without a file drops
// lines as before.
TEST(LogWriter, HeldEarlyLinesLandInTheFirstFile) {
  const std::wstring dir = TempDir();
  LogWriter writer;
  writer.Append("dropped, nobody asked to hold\n");
  writer.HoldLinesUntilPath(20);
  writer.Append("early 1\n");           // 9 bytes with CR LF
  writer.Append("early 2\n");           // 18
  writer.Append("too much for it\n");   // over the bound: counted, not kept
  writer.SetPath(dir + L"log.txt");
  writer.Append("after\n");
  EXPECT_EQ(ReadAll(dir + L"log.txt"),
            "early 1\r\nearly 2\r\n[early lines dropped: 1]\r\nafter\r\n");

  writer.SetPath(L"");
  writer.Append("lost\n");
  writer.SetPath(dir + L"second.txt");
  EXPECT_FALSE(Exists(dir + L"second.txt")) << "nothing was held a second time";
}

TEST(LogWriter, TrimHoldsTheWriterFileToItsLimit) {
  const std::wstring path = TempDir() + L"log.txt";
  LogWriter writer;
  writer.SetPath(path);
  EXPECT_EQ(writer.GetPath(), path);
  writer.Append(std::string(10, 'x') + "\n");
  writer.Append("tail\n");
  writer.Trim(8);
  EXPECT_EQ(ReadAll(path), "\r\ntail\r\n");
}

// The writer keeps its file open between lines: each line must still be in the file
// when Append returns, and land in the file that the path names now, whatever was done
// to the file in between.
TEST(LogWriter, EachLineLandsInTheFileThePathNamesNow) {
  struct Case {
    const char* what;
    std::function<void(LogWriter&, const std::wstring& path)> meddle;
    std::string expected;  // the file after "first" was logged, the meddling, then "next"
  };
  const Case cases[] = {
      {"nothing", [](LogWriter&, const std::wstring&) {}, "first\r\nnext\r\n"},
      {"deleted", [](LogWriter&, const std::wstring& path) { ASSERT_TRUE(DeleteFilePath(path)); },
       "next\r\n"},
      {"replaced by another file",
       [](LogWriter&, const std::wstring& path) {
         WriteAll(path + L".new", "other\r\n");
         ASSERT_EQ(std::rename(Native(path + L".new").c_str(), Native(path).c_str()), 0);
       },
       "other\r\nnext\r\n"},
      {"emptied in place",
       [](LogWriter&, const std::wstring& path) { WriteAll(path, ""); }, "next\r\n"},
      {"trimmed by the writer", [](LogWriter& writer, const std::wstring&) { writer.Trim(3); },
       "t\r\nnext\r\n"},
  };
  for (const Case& c : cases) {
    const std::wstring path = TempDir() + L"log.txt";
    LogWriter writer;
    writer.SetPath(path);
    writer.Append("first\n");
    EXPECT_EQ(ReadAll(path), "first\r\n") << c.what << ": not in the file at once";
    c.meddle(writer, path);
    writer.Append("next\n");
    EXPECT_EQ(ReadAll(path), c.expected) << c.what;
  }

  // A new path takes the next line; the old file keeps what it had.
  const std::wstring dir = TempDir();
  LogWriter writer;
  writer.SetPath(dir + L"a.txt");
  writer.Append("one\n");
  writer.SetPath(dir + L"b.txt");
  writer.Append("two\n");
  EXPECT_EQ(ReadAll(dir + L"a.txt"), "one\r\n");
  EXPECT_EQ(ReadAll(dir + L"b.txt"), "two\r\n");
}

// Watches a file of the SDK writers with a clock set relative to the file's birth.
class SdkLogCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLogFileClockForTesting(nullptr);
    LogNim::Instance()->SetFiles({});
    LogAgora::Instance()->SetFiles({});
  }
};

TEST_F(SdkLogCheckTest, OnlyLogsOlderThanFiveDaysAreCut) {
  const std::wstring dir = TempDir();
  const std::wstring log = dir + L"nim.log";
  const std::wstring missing = dir + L"nrtc_http.log";
  const std::string data = Pattern(3000);
  WriteAll(log, data);
  const int64_t born = GetFileCreationTime(log);
  ASSERT_GT(born, 0);
  LogNim::Instance()->SetFiles({missing, log});

  // Four days, and exactly five days: still too young.
  for (int64_t age : {4 * 86400, 5 * 86400}) {
    SetLogFileClockForTesting([born, age] { return born + age; });
    LogNim::Instance()->CheckFiles(1000);
    EXPECT_EQ(ReadAll(log), data) << age;
  }

  SetLogFileClockForTesting([born] { return born + 5 * 86400 + 1; });
  LogNim::Instance()->CheckFiles(1000);
  EXPECT_EQ(ReadAll(log), data.substr(2000));
  EXPECT_FALSE(Exists(missing));
}

TEST_F(SdkLogCheckTest, ALogCutOnceIsHeldToItsLimitAtEveryCheck) {
  const std::wstring log = TempDir() + L"AgoraSDK.log";
  WriteAll(log, Pattern(3000));
  const int64_t born = GetFileCreationTime(log);
  ASSERT_GT(born, 0);
  LogAgora::Instance()->SetFiles({log});
  SetLogFileClockForTesting([born] { return born + 6 * 86400; });
  LogAgora::Instance()->CheckFiles(1000);
  const std::string kept = ReadAll(log);
  ASSERT_EQ(kept.size(), 1000u);

  // The cut put a new file in the log's place; ten minutes on, the SDK has written more.
  const int64_t cut = GetFileCreationTime(log);
  ASSERT_GE(cut, born);
  SetLogFileClockForTesting([cut] { return cut + 600; });
  const std::string more = std::string(1500, 'n');
  std::ofstream(Native(log), std::ios::binary | std::ios::app) << more;
  LogAgora::Instance()->CheckFiles(1000);
  EXPECT_EQ(ReadAll(log), (kept + more).substr(1500));
}

TEST_F(SdkLogCheckTest, TheListMayChangeWhileACheckOrACollectionRuns) {
  // As when the log folder is set again while task thread 4 checks the SDK logs.
  const std::wstring dir = TempDir();
  std::vector<std::wstring> many;
  for (int i = 0; i < 32; ++i) many.push_back(dir + std::wstring(40 + i, L'n') + L".log");
  WriteAll(many[0], "sdk line");
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      LogNim::Instance()->CheckFiles(2097152);
      std::string text;
      LogNim::Instance()->Collect(text, L"");
      ASSERT_EQ(text.rfind("\n================ nim Log begin", 0), 0u);
    }
  });
  for (int i = 0; i < 3000; ++i)
    LogNim::Instance()->SetFiles(i % 2 ? many : std::vector<std::wstring>{dir + L"nim.log"});
  done = true;
  reader.join();
  EXPECT_EQ(ReadAll(many[0]), "sdk line");
}

const char kCommonBegin[] = "\n================ common log begin ================\n";
const char kCommonEnd[] = "\n================ common log end ==================\n";

class CollectTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override {
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    LogClassOnline::Instance()->GetWriter()->SetPath(L"");
    LogNim::Instance()->SetFiles({});
    LogAgora::Instance()->SetFiles({});
  }
  std::wstring dir_;
};

TEST_F(CollectTest, GeneralLogWithoutFileGivesOnlyBanners) {
  LogCommon::Instance()->GetWriter()->SetPath(dir_ + L"log.txt");
  std::string out = "prefix";
  LogCommon::Instance()->Collect(out, L"");
  EXPECT_EQ(out, std::string("prefix") + kCommonBegin + kCommonEnd);
}

TEST_F(CollectTest, WriterFileOrTheGivenPathBetweenBanners) {
  WriteAll(dir_ + L"log.txt", "current\r\n");
  WriteAll(dir_ + L"other.log", "other\r\n");
  LogCommon::Instance()->GetWriter()->SetPath(dir_ + L"log.txt");

  std::string current;
  LogCommon::Instance()->Collect(current, L"");
  EXPECT_EQ(current, std::string(kCommonBegin) + "\n=======log.txt========\ncurrent\r\n" +
                         kCommonEnd);

  std::string given;
  LogClassOnline::Instance()->GetWriter()->SetPath(dir_ + L"log.txt");
  LogClassOnline::Instance()->Collect(given, dir_ + L"other.log");
  EXPECT_EQ(given,
            "\n================ class-online log begin ================\n"
            "\n=======other.log========\nother\r\n"
            "\n================ class-online log end ==================\n");
}

TEST_F(CollectTest, SdkWritersAppendEveryExistingFileInOrder) {
  WriteAll(dir_ + L"nim.log", "n1");
  WriteAll(dir_ + L"nim_chatroom.log", "n6");
  LogNim::Instance()->SetFiles({dir_ + L"nim.log", dir_ + L"nim_tcp.log",
                               dir_ + L"nim_chatroom.log"});
  std::string nim;
  LogNim::Instance()->Collect(nim, dir_ + L"ignored.log");
  EXPECT_EQ(nim,
            "\n================ nim Log begin ================\n"
            "\n=======nim.log========\nn1"
            "\n=======nim_chatroom.log========\nn6"
            "\n================ nim Log End ==================\n");

  std::string agora;
  LogAgora::Instance()->Collect(agora, L"");
  EXPECT_EQ(agora,
            "\n================ agora log begin ================\n"
            "\n================ agora log end ==================\n");
}

TEST_F(CollectTest, WritesFromManyThreadsNeverInterleave) {
  const std::wstring path = dir_ + L"log.txt";
  LogCommon::Instance()->GetWriter()->SetPath(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) LOG_MSG(L"thread {0} line {1} end") << t << i;
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string all = ReadAll(path);
  std::istringstream lines(all);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line.substr(line.size() - 5), " end\r") << line;
  }
  EXPECT_EQ(count, 800);
}

// With a flush period a line costs the logging thread no write: lines are kept and the
// flusher's thread writes them once the oldest is a period old on the replaceable clock.
class FlushPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    path_ = TempDir() + L"log.txt";
    writer_.SetPath(path_);
    writer_.SetFlushPeriod(kPeriod);
  }
  void TearDown() override {
    writer_.SetFlushPeriod(nbase::TimeDelta());
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  void Advance(int64_t ms) { clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms)); }

  static constexpr nbase::TimeDelta kPeriod = nbase::TimeDelta::FromMilliseconds(1000);
  nbase::ManualTickClock clock_;
  std::wstring path_;
  LogWriter writer_;
};

TEST_F(FlushPeriodTest, KeptLinesAreWrittenByTheFlusherOnceTheOldestIsAPeriodOld) {
  writer_.Append("first\n");
  Advance(600);
  writer_.Append("second\n");
  Advance(399);
  // The rule itself, at the last instant before it is due: nothing is written.
  writer_.FlushIfDue(nbase::TimeTicks::Now());
  EXPECT_EQ(ReadAll(path_), "");

  // Due for the oldest line: the flusher's thread writes both, in order, unasked.
  Advance(1);
  EXPECT_TRUE(testenv::SpinUntil([this] { return ReadAll(path_) == "first\r\nsecond\r\n"; }))
      << ReadAll(path_);

  // The next line starts a period of its own.
  writer_.Append("third\n");
  writer_.FlushIfDue(nbase::TimeTicks::Now());
  EXPECT_EQ(ReadAll(path_), "first\r\nsecond\r\n");
  Advance(1000);
  EXPECT_TRUE(testenv::SpinUntil(
      [this] { return ReadAll(path_) == "first\r\nsecond\r\nthird\r\n"; }))
      << ReadAll(path_);
}

// Whatever needs the file as it stands gets the kept lines first, with no clock moving.
TEST_F(FlushPeriodTest, ThoseThatNeedTheFileWriteTheKeptLinesAtOnce) {
  struct Case {
    const char* what;
    std::function<void(LogWriter&, const std::wstring& path)> act;
    std::string expected;  // the file after "kept" was logged and the act
  };
  const Case cases[] = {
      {"an urgent line", [](LogWriter& w, const std::wstring&) { w.Append("error\n", true); },
       "kept\r\nerror\r\n"},
      {"kept lines reaching the bound",
       [](LogWriter& w, const std::wstring&) {
         w.Append(std::string(kLogFlushBytes - 6, 'x') + "\n");
       },
       "kept\r\n" + std::string(kLogFlushBytes - 6, 'x') + "\r\n"},
      {"an explicit flush", [](LogWriter& w, const std::wstring&) { w.Flush(); }, "kept\r\n"},
      {"a switch to another file",
       [](LogWriter& w, const std::wstring& path) { w.SetPath(path + L".next"); }, "kept\r\n"},
      {"a trim", [](LogWriter& w, const std::wstring&) { w.Trim(4); }, "pt\r\n"},
      {"the period taken away",
       [](LogWriter& w, const std::wstring&) { w.SetFlushPeriod(nbase::TimeDelta()); },
       "kept\r\n"},
  };
  for (const Case& c : cases) {
    const std::wstring path = TempDir() + L"log.txt";
    LogWriter writer;
    writer.SetPath(path);
    writer.SetFlushPeriod(kPeriod);
    writer.Append("kept\n");
    EXPECT_EQ(ReadAll(path), "") << c.what << ": written before it was due";
    c.act(writer, path);
    EXPECT_EQ(ReadAll(path), c.expected) << c.what;
  }
}

// The general log writes its errors at once: one may be the last line before a crash.
// The lesson log has kinds of lesson, not levels: its lines are always kept.
TEST_F(FlushPeriodTest, OnlyErrorLevelsOfTheGeneralLogAreUrgent) {
  struct Case {
    int level;
    bool atOnce;
  };
  const Case cases[] = {{LV_INF, false}, {LV_MSG, false}, {LV_WAR, false},
                        {LV_ERR, true},  {LV_FTL, true}};
  LogWriter* common = LogCommon::Instance()->GetWriter();
  const int32_t minLevel = common->GetMinLevel();
  common->SetMinLevel(0);
  for (const Case& c : cases) {
    const std::wstring path = TempDir() + L"log.txt";
    common->SetPath(path);
    common->SetFlushPeriod(kPeriod);
    LOG(c.level, L"level {0}") << c.level;
    EXPECT_EQ(ReadAll(path).empty(), !c.atOnce) << c.level;
    common->SetPath(L"");
  }
  common->SetFlushPeriod(nbase::TimeDelta());
  common->SetMinLevel(minLevel);

  LogWriter* lesson = LogClassOnline::Instance()->GetWriter();
  const std::wstring path = TempDir() + L"lesson.txt";
  lesson->SetPath(path);
  lesson->SetFlushPeriod(kPeriod);
  CLOG_CALL(L"a lesson line");
  EXPECT_EQ(ReadAll(path), "");
  // An upload collects the file: the kept line is in it.
  std::string collected;
  LogClassOnline::Instance()->Collect(collected, L"");
  EXPECT_NE(collected.find("a lesson line"), std::string::npos) << collected;
  lesson->SetPath(L"");
  lesson->SetFlushPeriod(nbase::TimeDelta());
}

// A process that ends normally writes what its writers kept.
TEST(LogFlushAtExit, KeptLinesReachTheFileWhenTheProcessExits) {
  // The child runs this test anew in a process of its own, with a data folder of its own:
  // the file it is to write is named by the environment it inherits.
  const char* kVariable = "KMV_TEST_LOG_AT_EXIT";
  setenv(kVariable, Native(TempDir() + L"log.txt").c_str(), 0);
  const std::string path = std::getenv(kVariable);
  const std::string style = ::testing::FLAGS_gtest_death_test_style;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        auto* writer = new LogWriter;  // left alive, as the program's writers are
        writer->SetPath(QString::fromStdString(path).toStdWString());
        writer->SetFlushPeriod(nbase::TimeDelta::FromMilliseconds(60000));
        writer->Append("last words\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::testing::FLAGS_gtest_death_test_style = style;
  unsetenv(kVariable);
  EXPECT_EQ(ReadAll(QString::fromStdString(path).toStdWString()), "last words\r\n");
}

}  // namespace
