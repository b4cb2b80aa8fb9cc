#include "call/call_api.h"

#include <gtest/gtest.h>

namespace {

struct DigitsCase {
  const char* channel;
  bool read;
  int32_t invite_method;
  int32_t data_service;
  int32_t audio_service;
};

// The services of a prepared call come from the first three characters of "channel";
// anything else than three leading digits keeps the defaults rather than a misread.
TEST(CallChannelDigitsTest, FirstThreeDigitsOrTheDefaults) {
  const DigitsCase cases[] = {
      {"011", true, 0, 1, 1},   {"2113", true, 2, 1, 1}, {"100", true, 1, 0, 0},
      {"999999", true, 9, 9, 9}, {"11", false, 1, 1, 1}, {"", false, 1, 1, 1},
      {"1x1", false, 1, 1, 1},  {" 01", false, 1, 1, 1}, {"-11", false, 1, 1, 1},
      {"\xef\xbc\x90" "11", false, 1, 1, 1},  // a full-width zero is no digit
  };
  for (const DigitsCase& c : cases) {
    One2OneCallInfo info;
    EXPECT_EQ(CallApi::ReadChannelDigits(c.channel, info), c.read) << c.channel;
    EXPECT_EQ(info.invite_method, c.invite_method) << c.channel;
    EXPECT_EQ(info.data_service, c.data_service) << c.channel;
    EXPECT_EQ(info.audio_service, c.audio_service) << c.channel;
  }
}

}  // namespace
