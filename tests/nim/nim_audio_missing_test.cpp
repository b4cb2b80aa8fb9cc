// The voice module without its library: this binary has no path to libnim_audio.so.
#include <gtest/gtest.h>

#include "nim/nim_audio.h"

namespace {
void NotCalled(int) { ADD_FAILURE() << "no library, no callback"; }
}  // namespace

TEST(NimAudioWithoutLibrary, EveryOperationAnswersFalseAndCallsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimAudio::InitModule(L"/data"));
  // The registrations that follow a failed start do nothing.
  NimAudio::RegStartPlayCb(nullptr);
  NimAudio::RegStopPlayCb(nullptr);
  NimAudio::RegStartCaptureCb(&NotCalled);
  NimAudio::RegStopCaptureCb(nullptr);
  NimAudio::RegCancelAudioCb(&NotCalled);
  NimAudio::RegEnumCaptureDeviceCb(nullptr);
  EXPECT_FALSE(NimAudio::PlayAudio(L"/data/a.aac", "s", "m", 0));
  EXPECT_FALSE(NimAudio::StopPlayAudio());
  EXPECT_FALSE(NimAudio::StartCapture("s", "r", 0, 180, 0));
  EXPECT_FALSE(NimAudio::StopCapture());
  EXPECT_FALSE(NimAudio::CancelAudio(L"/data/a.aac"));
  EXPECT_FALSE(NimAudio::EnumCaptureDevice());
  NimAudio::UninitModule();
  NimAudio::UninitModule();
  EXPECT_FALSE(NimAudio::InitModule(L"/data"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // a missing library is silent
}
