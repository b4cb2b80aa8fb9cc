/*
 * Forwards voice recording and playback to exports of nim_audio.dll that are looked up by name at
 * each call. InitModule loads the library into one shared, mutex-guarded AudioModule, and
 * UninitModule stops and unloads it. The operations in between resolve their export under the lock
 * and call it after the lock is released. InitModule has to come before the registrations, because
 * a callback registered while nothing is loaded is dropped and not remembered.
 */
#include "nim/nim_audio.h"

#include <memory>
#include <mutex>

#include "nim/nim_sdk_instance.h"

namespace {

struct AudioModule {
  std::mutex mutex;
  std::unique_ptr<nim::SDKInstance> library;  // null while unloaded
};

AudioModule& Audio() {
  // Allocated once and never deleted, so the mutex and the pointer remain usable while static
  // objects are being destroyed.
  static auto* module = new AudioModule;
  return *module;
}

template <typename Fn>
Fn AudioFunction(nim::SDKInstance& library, const char* name) {
  return reinterpret_cast<Fn>(library.GetFunction(name));
}

// The export `name` of the loaded library, null while none is loaded or when it is
// missing. The call itself is made without the lock: the library's callbacks may
// reach back into this module.
template <typename Fn>
Fn Resolve(const char* name) {
  AudioModule& a = Audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.library ? AudioFunction<Fn>(*a.library, name) : nullptr;
}

// The declared function gives both the pointer type and, through #fn, the name to look up, so the
// two cannot drift apart.
#define NIM_AUDIO_EXPORT(fn) Resolve<decltype(&::fn)>(#fn)

// Calls the export with the arguments; false when there is none to call.
template <typename Fn, typename... Args>
bool CallBool(Fn fn, Args... args) {
  return fn && fn(args...);
}

template <typename Fn, typename Cb>
void Register(Fn fn, Cb cb) {
  if (fn) fn(cb);
}

}  // namespace

bool NimAudio::InitModule(const std::wstring& user_data_parent_path) {
  AudioModule& a = Audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  // A repeated call keeps the loaded library but runs its init export again. If that export fails,
  // the library stays loaded and IsModuleLoaded answers true.
  if (!a.library) {
    auto library = std::make_unique<nim::SDKInstance>();
    // On failure the local instance is destroyed and the module stays unloaded, so a later call
    // starts afresh.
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
  // The export must be fetched and run before the library is closed, as its address is valid only
  // while the library is loaded.
  auto uninit =
      AudioFunction<decltype(&nim_audio_uninit_module)>(*a.library, "nim_audio_uninit_module");
  if (uninit) uninit();
  a.library->CloseSdkLibrary();
  a.library.reset();
}

bool NimAudio::IsModuleLoaded() {
  AudioModule& a = Audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.library != nullptr;
}

void NimAudio::RegStartPlayCb(nim_rescode_id_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_start_play_cb), cb);
}
void NimAudio::RegStopPlayCb(nim_rescode_id_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_stop_play_cb), cb);
}
void NimAudio::RegStartCaptureCb(nim_rescode_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_start_capture_cb), cb);
}
void NimAudio::RegStopCaptureCb(nim_stop_capture_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_stop_capture_cb), cb);
}
void NimAudio::RegCancelAudioCb(nim_rescode_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_cancel_audio_cb), cb);
}
void NimAudio::RegEnumCaptureDeviceCb(nim_enum_capture_device_cb cb) {
  Register(NIM_AUDIO_EXPORT(nim_audio_reg_enum_capture_device_cb), cb);
}

bool NimAudio::PlayAudio(const std::wstring& file_path, const char* session_id,
                         const char* message_id, int audio_format) {
  // The temporary UTF-8 string lives until the whole call expression ends, so the pointer stays
  // valid during the export's run but not after it.
  return CallBool(NIM_AUDIO_EXPORT(nim_audio_play_audio), nim::UTF16ToUTF8(file_path).c_str(),
                  session_id, message_id, audio_format);
}

bool NimAudio::StopPlayAudio() { return CallBool(NIM_AUDIO_EXPORT(nim_audio_stop_play_audio)); }

bool NimAudio::StartCapture(const char* session_id, const char* resource_id, int audio_format,
                            int max_seconds, int capture_device) {
  return CallBool(NIM_AUDIO_EXPORT(nim_audio_start_capture), session_id, resource_id,
                  audio_format, max_seconds, capture_device);
}

bool NimAudio::StopCapture() { return CallBool(NIM_AUDIO_EXPORT(nim_audio_stop_capture)); }

bool NimAudio::CancelAudio(const std::wstring& file_path) {
  return CallBool(NIM_AUDIO_EXPORT(nim_audio_cancel_audio), nim::UTF16ToUTF8(file_path).c_str());
}

bool NimAudio::EnumCaptureDevice() {
  return CallBool(NIM_AUDIO_EXPORT(nim_audio_enum_capture_device));
}
