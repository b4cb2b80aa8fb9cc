/*
 * Saves device choices through both engines' setters, then builds each engine's check with the
 * factory and compares what it reads back.
 */
#include "setting/engine_device_detect.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each engine's check reads back its own saved choices, never the other engine's.
TEST(EngineDeviceDetectTest, SavedChoicesAreTheEnginesOwn) {
  // All six values differ and both engines are saved before either is read, so a getter that used
  // the other engine's key, or another device's, would fail its comparison.
  SetAgoraMicrophonePath("agora-mic");
  SetAgoraSpeakerPath("agora-spk");
  SetAgoraCameraPath("agora-cam");
  SetNimMicrophonePath("nim-mic");
  SetNimSpeakerPath("nim-spk");
  SetNimCameraPath("nim-cam");
  struct Case {
    int engine;
    const char *microphone, *speaker, *camera;
  };
  for (const Case& c : {Case{kDeviceEngineAgora, "agora-mic", "agora-spk", "agora-cam"},
                        Case{kDeviceEngineNim, "nim-mic", "nim-spk", "nim-cam"}}) {
    std::unique_ptr<BaseDeviceDetect> detect(CreateDeviceDetect(c.engine, kCheckInSettings));
    ASSERT_NE(detect, nullptr);
    EXPECT_EQ(detect->GetSavedMicrophone(), c.microphone) << c.engine;
    EXPECT_EQ(detect->GetSavedSpeaker(), c.speaker) << c.engine;
    EXPECT_EQ(detect->GetSavedCamera(), c.camera) << c.engine;
  }
}

}  // namespace
