#include "nim/nim_audio.h"

#include <memory>
#include <mutex>

#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_audio_sdk.h"

namespace {

struct AudioModule {
  std::mutex mutex;
  std::unique_ptr<nim::SDKInstance> library;  // null while unloaded
};

AudioModule& Audio() {
  static auto* module = new AudioModule;
  return *module;
}

template <typename Fn>
Fn AudioFunction(nim::SDKInstance& library, const char* name) {
  return reinterpret_cast<Fn>(library.GetFunction(name));
}

}  // namespace

bool NimAudio::InitModule(const std::wstring& user_data_parent_path) {
  AudioModule& a = Audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  if (!a.library) {
    auto library = std::make_unique<nim::SDKInstance>();
    if (!library->OpenSdkLibrary("", "nim_audio.dll")) return false;
    a.library = std::move(library);
  }
  auto init = AudioFunction<decltype(&nim_audio_init_module)>(*a.library, "nim_audio_init_module");
  return init && init(nim::UTF16ToUTF8(user_data_parent_path).c_str());
}

void NimAudio::UninitModule() {
  AudioModule& a = Audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  if (!a.library) return;
  auto uninit =
      AudioFunction<decltype(&nim_audio_uninit_module)>(*a.library, "nim_audio_uninit_module");
  if (uninit) uninit();
  a.library->CloseSdkLibrary();
  a.library.reset();
}
