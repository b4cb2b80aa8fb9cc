// The voice module without its library: this binary has no path to libnim_audio.so.
#include <gtest/gtest.h>

#include "nim/nim_audio.h"

TEST(NimAudioWithoutLibrary, InitFailsAndUninitDoesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimAudio::InitModule(L"/data"));
  NimAudio::UninitModule();
  NimAudio::UninitModule();
  EXPECT_FALSE(NimAudio::InitModule(L"/data"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // a missing library is silent
}
