/*
 * Checks the system description helpers in two ways. The parsing and formatting functions get
 * fixed inputs and must return exact text or numbers, while the functions that read the running
 * machine are held only to a pattern, a lower bound or a value that Qt also reports. The live
 * description needs a QGuiApplication with a primary screen before the tests run.
 */
#include "base/system_info.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <regex>

namespace {

TEST(SystemInfoTest, VersionNumberAndName) {
  struct Case {
    const char* release;
    int number;
    const char* name;
  } cases[] = {
      {"6.1.0-13-amd64", 601, "Linux_6.1"},
      {"5.10.0", 510, "Linux_5.10"},
      {"6.3", 603, "Linux_6.3"},
      {"10.0.1", 1000, "Linux_10.0"},
      {"garbage", 0, "[0]"},
  };
  // The number is major * 100 + minor, so "6.1.0-13-amd64" gives 601 and "10.0.1" gives 1000. Text
  // without a version gives 0, whose name is "[0]".
  for (const Case& c : cases) {
    EXPECT_EQ(OsVersionNumberFromRelease(c.release), c.number) << c.release;
    EXPECT_EQ(OsNameForVersion(c.number), c.name) << c.release;
  }
  EXPECT_GT(GetOsVersionNumber(), 0);
  EXPECT_EQ(GetOsName().rfind("Linux_", 0), 0u);
  EXPECT_EQ(GetOsVersionNumber(), GetOsVersionNumber());
}

TEST(SystemInfoTest, DescriptionFormat) {
  EXPECT_EQ(FormatSystemDescription(1920, 1080, "Linux_6.1", 64, 16ULL * 1024 * 1024),
            "resolution: 1920x1080, OS: Linux_6.1, systemBit: 64Bit, memory: 16GB");
  // Rounded to the nearest whole gibibyte.
  EXPECT_EQ(FormatSystemDescription(1, 2, "x", 32, 8ULL * 1024 * 1024 - 300 * 1024),
            "resolution: 1x2, OS: x, systemBit: 32Bit, memory: 8GB");
  // 3.4 GiB rounds down to 3, while the case above, 300 MiB short of 8 GiB, rounds up.
  EXPECT_EQ(FormatSystemDescription(1, 2, "x", 32, uint64_t(3.4 * 1024 * 1024)),
            "resolution: 1x2, OS: x, systemBit: 32Bit, memory: 3GB");

  const std::string live = GetSystemDescription();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const std::string prefix = "resolution: " + std::to_string(screen.width()) + "x" +
                             std::to_string(screen.height()) + ", OS: Linux_";
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(live.rfind(prefix, 0), 0u) << live;
  EXPECT_TRUE(std::regex_match(live, std::regex(".*, systemBit: (32|64)Bit, memory: [0-9]+GB")))
      << live;
  EXPECT_GT(GetTotalPhysicalMemoryKb(), 0u);
  EXPECT_TRUE(GetSystemBits() == 64 || GetSystemBits() == 32);
  EXPECT_EQ(ReadRegistryString(L"SOFTWARE\\Kalmorvend_tea", L"app_source"), L"");
}

TEST(SystemInfoTest, CpuText) {
  EXPECT_EQ(FormatCpuInfoText(2400, "GenuineIntel", "Intel(R) Core(TM) i5"),
            "cpu_frequence: 2400 MHZ cpu_producer_id:GenuineIntel cpu_type: Intel(R) Core(TM) i5");
  const auto start = std::chrono::steady_clock::now();
  const std::string text = GetCpuDescription();
  // A lower bound on purpose: the call must block its thread for 50 ms or more.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(std::regex_match(text, std::regex("cpu_frequence: [0-9]+ MHZ cpu_producer_id:.* "
                                                "cpu_type: .*")))
      << text;
}

}  // namespace
