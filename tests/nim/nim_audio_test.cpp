// NimAudio: loading, starting and unloading the stand-in voice library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nim/nim_audio.h"
#include "sdk/nim/nim_audio_sim.h"

namespace {

// The calls the loaded library saw since the last look; "" when it is not loaded.
std::string TakeAudioCalls(void* handle) {
  auto take = reinterpret_cast<decltype(&nim_audio_sim_take_calls)>(
      dlsym(handle, "nim_audio_sim_take_calls"));
  if (!take) return "";
  char* text = take();
  std::string out = text ? text : "";
  free(text);
  return out;
}

TEST(NimAudioLoading, StartsWithTheFolderAndStopsOnce) {
  NimAudio::UninitModule();  // before any start: nothing to do
  EXPECT_EQ(dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD), nullptr);

  ASSERT_TRUE(NimAudio::InitModule(L"/data/\u8001\u5e08"));
  void* handle = dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD);  // kept past the unload
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(TakeAudioCalls(handle), "nim_audio_init_module(/data/老师)\n");

  EXPECT_FALSE(NimAudio::InitModule(L""));  // the library's own refusal comes back
  EXPECT_EQ(TakeAudioCalls(handle), "nim_audio_init_module()\n");

  NimAudio::UninitModule();
  NimAudio::UninitModule();
  EXPECT_EQ(TakeAudioCalls(handle), "nim_audio_uninit_module()\n");
  dlclose(handle);
  EXPECT_EQ(dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD), nullptr);  // unloaded

  ASSERT_TRUE(NimAudio::InitModule(L"/again"));  // loads anew after an unload
  NimAudio::UninitModule();
}

}  // namespace
