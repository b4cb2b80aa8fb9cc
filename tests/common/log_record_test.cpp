/*
 * Checks the lines that log records leave in the general log and in the lesson log: the stamp,
 * source name, level or type, filled-in message and CR LF end. A record writes its line when it is
 * destroyed, so tests that build one by hand let it go out of scope before they read the file. The
 * fixture points both process-wide writers at new files and detaches them afterwards. The helpers
 * split the file into lines, cut off the header and turn the stamp back into a time to compare.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <iterator>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/time.h"
#include "common/log.h"
#include "support/test_env.h"
#include "log_test_util.h"

namespace {

using logtest::Exists;
using logtest::Native;
using logtest::ReadAll;
using logtest::WriteAll;


// Lines of a log file without their CR LF ends; fails the test on a bare line feed.
std::vector<std::string> ReadLines(const std::wstring& path) {
  const std::string all = ReadAll(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find("\r\n", start);
    // Text after the last CR LF is reported as a failure and left out of the result, so the
    // caller's line count will be off as well.
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated line: " << all.substr(start);
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The message part of a line: what follows the first "] ".
std::string MessageOf(const std::string& line) {
  // The first match is the end of the header, so a "] " inside the message stays part of it.
  const size_t pos = line.find("] ");
  return pos == std::string::npos ? std::string() : line.substr(pos + 2);
}

// Points the general and lesson logs at fresh files and restores them afterwards.
class LogRecordTest : public ::testing::Test {
 protected:
  // Both writers belong to the whole process. The level is set too, so that a test does not depend
  // on what ran before it.
  void SetUp() override {
    dir_ = testenv::MakeTempDir(QStringLiteral("log")).toStdWString();
    common_path_ = dir_ + L"log.txt";
    lesson_path_ = dir_ + L"lesson.log";
    LogCommon::Instance()->GetWriter()->SetPath(common_path_);
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    LogClassOnline::Instance()->GetWriter()->SetPath(lesson_path_);
  }
  void TearDown() override {
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    LogClassOnline::Instance()->GetWriter()->SetPath(L"");
  }

  std::wstring dir_;
  std::wstring common_path_;
  std::wstring lesson_path_;
};

// The arguments are owned strings because they are streamed later, in a loop over the finished
// table.
struct PlaceholderCase {
  const wchar_t* format;
  std::vector<std::wstring> args;
  const char* message;
};

// An argument fills the placeholder whose number is next, or goes to the end of the text if there
// is none. The number moves on only when a placeholder was filled: in "a {0} b {2}" A fills {0},
// then B and C both find no {1} and are appended. Filling does not go back: in "{1} {0}" the
// second argument goes to the end although {1} stands at the front. An appended argument can bring
// a placeholder along, as "x{0}y" does for B.
TEST_F(LogRecordTest, PlaceholdersFillInStreamingOrder) {
  const std::vector<PlaceholderCase> cases = {
      {L"a {0} b {1} c", {L"A", L"B"}, "a A b B c"},
      {L"plain", {L"A", L"B"}, "plainAB"},
      {L"", {L"A", L"B"}, "AB"},
      {L"", {L"x{0}y", L"B"}, "xBy"},
      {L"{1} {0}", {L"A", L"B"}, "{1} AB"},
      {L"a {0} b {2}", {L"A", L"B", L"C"}, "a A b {2}BC"},
      {L"{0} and {0}", {L"A"}, "A and {0}"},
      {L"{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}|{10}|{11}",
       {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i", L"j", L"K", L"L"},
       "abcdefghij|K|L"},
      {L"no args {0}", {}, "no args {0}"},
  };
  for (const PlaceholderCase& c : cases) {
    // Lives for one turn of the loop, so each case leaves exactly one line, in the order of the
    // table.
    LogRecord record(__FILE__, __LINE__);
    record.SetLevelAndFormat(LV_MSG, c.format);
    for (const std::wstring& arg : c.args) record << arg;
  }
  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(MessageOf(lines[i]), cases[i].message) << "case " << i;
}

TEST_F(LogRecordTest, ArgumentKindsConvertToText) {
  const std::string bad_utf8("\xE4\xB8", 2);  // cut-off character
  // The smallest int64_t is written as a subtraction because 9223372036854775808 does not fit the
  // type before the sign is applied. The cut-off character gives empty text, seen as the "||" in
  // the expected line, and the arguments after it are not affected.
  LOG_MSG(L"{0}|{1}|{2}|{3}|{4}|{5}|{6}")
      << int64_t{-9223372036854775807 - 1} << std::string("\xE4\xB8\xAD") << "c-str"
      << bad_utf8 << 42 << static_cast<unsigned short>(7) << L"wide";
  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "-9223372036854775808|\xE4\xB8\xAD|c-str||42|7|wide");
}

// Outside text of any size leaves a bounded excerpt in both logs, whichever way it is
// streamed; text within the bound stays whole.
TEST_F(LogRecordTest, EveryArgumentIsABoundedExcerpt) {
  // The bound counts bytes for narrow text and wchar_t units for wide text, and the suffix says
  // "bytes" or "chars" to match. The number in it is the full size before the cut, 1 << 20 =
  // 1048576.
  const size_t max = kLogArgumentMaxUnits;
  const std::string huge(1 << 20, 'n');
  const std::string han = "\xE4\xB8\xAD";  // three bytes
  // A multi-byte character straddles the bound: the cut backs off before it.
  const std::string straddling = std::string(max - 1, 'a') + han + "tail";
  struct Case {
    const char* what;
    std::function<void(LogRecord&)> stream;
    std::string message;
  } cases[] = {
      {"narrow string", [&](LogRecord& r) { r << huge; },
       std::string(max, 'n') + "... (1048576 bytes)"},
      {"C string", [&](LogRecord& r) { r << huge.c_str(); },
       std::string(max, 'n') + "... (1048576 bytes)"},
      {"wide string", [&](LogRecord& r) { r << std::wstring(1 << 20, L'w'); },
       std::string(max, 'w') + "... (1048576 chars)"},
      {"cut between characters", [&](LogRecord& r) { r << straddling; },
       std::string(max - 1, 'a') + "... (" + std::to_string(straddling.size()) + " bytes)"},
      {"at the bound, whole", [&](LogRecord& r) { r << std::string(max, 'b') << "|"; },
       std::string(max, 'b') + "|"},
      {"each argument on its own", [&](LogRecord& r) { r << huge << huge; },
       std::string(max, 'n') + "... (1048576 bytes)" + std::string(max, 'n') +
           "... (1048576 bytes)"},
  };
  for (auto& c : cases) {
    LogRecord record(__FILE__, __LINE__);
    // With an empty format the arguments are simply appended, so the message is the excerpts and
    // nothing else.
    record.SetLevelAndFormat(LV_MSG, L"");
    c.stream(record);
  }
  // The bound applies to the argument, not to the line: " joined" after the placeholder is still
  // there.
  CLOG_O2O(L"peer {0} joined") << huge;
  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(MessageOf(lines[i]), cases[i].message) << cases[i].what;
  const std::vector<std::string> lesson = ReadLines(lesson_path_);
  ASSERT_EQ(lesson.size(), 1u);
  EXPECT_EQ(MessageOf(lesson[0]), "peer " + std::string(max, 'n') + "... (1048576 bytes) joined");
}

// The wall clock's second as the log stamps it. Not std::time(): on Linux it reads the
// coarse clock, which runs up to a tick behind the precise one, so just after a second
// begins it still names the last one while a line logged before it names the new one.
std::time_t WallSecond() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// The local time a line's "[yyyy-mm-dd hh:mm:ss" stands for; -1 when it has none.
std::time_t StampOf(const std::string& line) {
  static const std::regex stamp(R"(^\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) )");
  std::smatch m;
  // Since -1 lies before any second taken by a test, a line without a stamp fails the lower bound
  // check.
  if (!std::regex_search(line, m, stamp)) return -1;
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = std::stoi(m[4]);
  t.tm_min = std::stoi(m[5]);
  t.tm_sec = std::stoi(m[6]);
  // Leaves it to mktime to find out whether daylight saving time applies; a fixed 0 would shift
  // summer stamps by an hour.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(LogRecordTest, LineHasTimeFileLineLevelAndCrLf) {
  const std::time_t before = WallSecond();
  // Must stay directly above the logging line, as it works out that line's number from its own.
  const int line = __LINE__ + 1;
  LOG_WAR(L"Widget::Show 你好 {0}") << L"世界";
  const std::time_t after = WallSecond();

  const std::string all = ReadAll(common_path_);
  const std::regex shape(
      R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} log_record_test\.cpp:(\d+) LV_WAR\] )"
      "Widget::Show \xE4\xBD\xA0\xE5\xA5\xBD \xE4\xB8\x96\xE7\x95\x8C\r\n$");
  std::smatch m;
  // regex_match has to cover the whole file, so a second line or anything before the stamp fails
  // too. The expected bytes are the UTF-8 form of the wide text that was logged.
  ASSERT_TRUE(std::regex_match(all, m, shape)) << all;
  EXPECT_EQ(std::stoi(m[1]), line);
  const std::time_t written = StampOf(all);
  // The stamp has whole seconds, so the second may change during the call; any value between the
  // two readings is right.
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
}

// The program's logs keep lines for the flusher, which writes them up to a period later:
// a line still carries the second it was logged in, not the one it reached the file in.
TEST_F(LogRecordTest, KeptLineCarriesTheTimeItWasLogged) {
  // Two clocks are at work: the flush period runs on the tick clock, which stands still until the
  // test moves it, while the stamp comes from the wall clock, which runs on.
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  LogWriter* writer = LogCommon::Instance()->GetWriter();
  writer->SetFlushPeriod(nbase::TimeDelta::FromMilliseconds(1000));
  const std::time_t before = WallSecond();
  LOG_MSG(L"kept");
  const std::time_t after = WallSecond();
  EXPECT_EQ(ReadAll(common_path_), "") << "written before its period";

  // The wall clock moves on past the logging's second, then the period runs out.
  EXPECT_TRUE(testenv::SpinUntil([&] { return WallSecond() > after; }));
  clock.Advance(nbase::TimeDelta::FromMilliseconds(1000));
  const bool flushed = testenv::SpinUntil([&] { return !ReadAll(common_path_).empty(); });
  // Undone before the assertion, which would leave the test early. The clock is a local object, so
  // it must not stay registered, and other tests read their file right after logging and need the
  // period at zero.
  writer->SetFlushPeriod(nbase::TimeDelta());
  nbase::TimeTicks::SetClockForTesting(nullptr);
  ASSERT_TRUE(flushed) << "the flusher never wrote the kept line";

  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "kept");
  const std::time_t written = StampOf(lines[0]);
  EXPECT_GE(written, before) << lines[0];
  // A stamp taken when the line was flushed would be later than this.
  EXPECT_LE(written, after) << lines[0];
}

TEST_F(LogRecordTest, LineFeedsInsideMessagesBecomeCrLf) {
  LOG_MSG(L"one\ntwo");
  // The last CR LF is the line's own end; the one in the middle was a single line feed in the
  // message.
  EXPECT_EQ(MessageOf(ReadAll(common_path_)), "one\r\ntwo\r\n");
}

TEST_F(LogRecordTest, SourceNameIsTheTextAfterTheLastSeparator) {
  struct Case {
    const char* file;
    const char* shown;
  };
  // Both kinds of slash count as separators. A path that ends in one has no text after it and is
  // shown whole.
  const Case cases[] = {
      {"View\\class_online_window_cb.cpp", " class_online_window_cb.cpp:7 "},
      {"src/common/a.cpp", " a.cpp:7 "},
      {"plain.cpp", " plain.cpp:7 "},
      {"Controller\\", " Controller\\:7 "},
  };
  // The temporary record is destroyed at the end of each statement, which writes the line.
  for (const Case& c : cases) LogRecord(c.file, 7).SetLevelAndFormat(LV_MSG, L"x");
  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // "[yyyy-mm-dd hh:mm:ss" is 20 characters.
    EXPECT_EQ(lines[i].substr(20, std::string(cases[i].shown).size()), cases[i].shown);
  }
}

TEST_F(LogRecordTest, MinimumLevelDropsLowerAndSilencedLevels) {
  LogCommon::Instance()->GetWriter()->SetMinLevel(1);
  // With the minimum at 1, level 0 and the five negative levels leave no line. Level 7 has no name
  // of its own but is above the minimum, so it is written as LV_NONE.
  for (int level : {0, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 7})
    LOG(level, L"level {0}") << level;
  LogCommon::Instance()->GetWriter()->SetMinLevel(0);
  LOG_DBG(L"debug again");

  std::vector<std::string> tails;
  for (const std::string& line : ReadLines(common_path_)) {
    // Keeps the text from the level name on, as the stamp and the line number before it vary.
    const size_t pos = line.find(" LV_");
    tails.push_back(pos == std::string::npos ? line : line.substr(pos + 1));
  }
  const std::vector<std::string> expected = {
      "LV_INF] level 1", "LV_MSG] level 2",  "LV_WAR] level 3",     "LV_ERR] level 4",
      "LV_FTL] level 5", "LV_NONE] level 7", "LV_DBG] debug again"};
  EXPECT_EQ(tails, expected);
}

TEST_F(LogRecordTest, LessonLogWritesEveryTypeWithItsName) {
  LogClassOnline::Instance()->GetWriter()->SetMinLevel(1);  // ignored by the lesson log
  // A record that was never given a type is still written, as CLT_NONE, and so is one with the
  // unknown type 9.
  ClassOnlineLogRecord(__FILE__, 1) << L"never typed";
  CLOG_O2O(L"o2o {0}") << 1;
  CLOG_CALL(L"call");
  CLOG_BANKE(L"banke");
  CLOG_O2M(L"o2m");
  CLASS_LOG(9, L"nine");
  LogClassOnline::Instance()->GetWriter()->SetMinLevel(0);

  std::vector<std::string> tails;
  for (const std::string& line : ReadLines(lesson_path_)) {
    const size_t pos = line.find(" CLT_");
    tails.push_back(pos == std::string::npos ? line : line.substr(pos + 1));
  }
  const std::vector<std::string> expected = {"CLT_NONE] never typed", "CLT_O2O] o2o 1",
                                             "CLT_CALL] call",        "CLT_BANKE] banke",
                                             "CLT_O2M] o2m",          "CLT_NONE] nine"};
  EXPECT_EQ(tails, expected);
  // The two logs are separate: lesson lines must not show up in the general one.
  EXPECT_TRUE(ReadAll(common_path_).empty());
}

TEST_F(LogRecordTest, LinesWithoutAFileAreLostAndNoBannerIsWritten) {
  // Lines logged while there is no path are dropped, not kept until a path is set.
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  LOG_ERR(L"lost");
  LogCommon::Instance()->GetWriter()->SetPath(common_path_);
  LOG_ERR(L"kept");
  const std::vector<std::string> lines = ReadLines(common_path_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "kept");
  EXPECT_EQ(ReadAll(common_path_).find("===="), std::string::npos);
}

// The negative levels have names of their own, ending in _N, although the log does not write them.
// Values just outside the tables, 6 and -6 for levels, 0 and 5 for types, give the NONE name.
TEST(LogLevelNames, TablesAndUnknownValues) {
  EXPECT_EQ(LogLevelName(0), L"LV_DBG");
  EXPECT_EQ(LogLevelName(-5), L"LV_INF_N");
  EXPECT_EQ(LogLevelName(-1), L"LV_FTL_N");
  EXPECT_EQ(LogLevelName(6), L"LV_NONE");
  EXPECT_EQ(LogLevelName(-6), L"LV_NONE");
  EXPECT_EQ(ClassOnlineLogTypeName(1), L"CLT_BANKE");
  EXPECT_EQ(ClassOnlineLogTypeName(4), L"CLT_CALL");
  EXPECT_EQ(ClassOnlineLogTypeName(0), L"CLT_NONE");
  EXPECT_EQ(ClassOnlineLogTypeName(5), L"CLT_NONE");
}

}  // namespace
