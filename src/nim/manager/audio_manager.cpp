/*
 * Keeps two pairs of ids, session and message for the voice that plays, session and resource for
 * the recording that runs, and forwards commands to NimAudio around them. A start command stores
 * its pair before the library is called, and a stop command empties it first. The library's
 * answers come back through AudioCallback, which empties play ids directly and posts recording
 * results to the On... methods here. Those tell the observer tables and empty the capture ids
 * where the result calls for it. InitAudio has to run before results can arrive.
 */
#include "nim/manager/audio_manager.h"

#include "nim/manager/callback/audio_callback.h"
#include "nim/nim_audio.h"
#include "nim/nim_sdk_instance.h"

namespace nim_comp {

namespace {

// The two dots are looked for anywhere, so "a..b" is refused as well as "../a", while "a.b"
// passes.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

}  // namespace

// The manager is built on the first call, and C++ guarantees that threads calling at once get the
// same finished object.
AudioManager* AudioManager::GetInstance() {
  static AudioManager manager;
  return &manager;
}

AudioManager::~AudioManager() {
  // Queued results and held unregister closures must find the manager gone.
  ReleaseWeakFlag();
}

// The answer is that of InitModule alone; the callbacks are registered whatever it was, and their
// registration is not checked.
bool AudioManager::InitAudio(const std::wstring& folder) {
  const bool started = NimAudio::InitModule(folder);
  NimAudio::RegStartPlayCb(&AudioCallback::OnPlayAudioCallback);
  NimAudio::RegStopPlayCb(&AudioCallback::OnStopAudioCallback);
  NimAudio::RegStartCaptureCb(&AudioCallback::OnStartCaptureCallback);
  NimAudio::RegStopCaptureCb(&AudioCallback::OnStopCaptureCallback);
  NimAudio::RegCancelAudioCb(&AudioCallback::OnCancelCaptureCallback);
  NimAudio::RegEnumCaptureDeviceCb(&AudioCallback::OnEnumCaptureDeviceCallback);
  return started;
}

bool AudioManager::PlayAudio(const std::string& file_path, const std::string& session_id,
                             const std::string& msg_id, int audio_format) {
  // Without a library nothing would ever clear the ids again.
  if (!NimAudio::IsModuleLoaded()) return false;
  {
    // Both ids change under one lock, so ClearPlayIdsOf can't see a session paired with the
    // message of another voice. They are set before the library is called because a failure may be
    // reported before PlayAudio returns, and its handler must find the ids to empty them.
    std::lock_guard<std::mutex> lock(mutex_);
    play_session_id_ = session_id;
    play_msg_id_ = msg_id;
  }
  return NimAudio::PlayAudio(nim::UTF8ToUTF16(file_path), session_id.c_str(), msg_id.c_str(),
                             audio_format);
}

// The ids go first, so IsPlaying answers false from here on, whatever the library returns.
bool AudioManager::StopPlayAudio() {
  ClearPlayIds();
  return NimAudio::StopPlayAudio();
}

bool AudioManager::StopPlayAudioBySession(const std::string& session_id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Comparing and emptying happen under the same lock. Were it released in between, another
    // thread could start a voice whose ids would then be wiped.
    if (session_id != play_session_id_) return false;
    play_session_id_.clear();
    play_msg_id_.clear();
  }
  return NimAudio::StopPlayAudio();
}

bool AudioManager::StartCapture(const std::string& session_id, const std::string& resource_id,
                                int audio_format, int max_seconds, int /*unused*/,
                                int capture_device) {
  if (!NimAudio::IsModuleLoaded()) return false;
  // The resource id names the recorded file inside the voice folder.
  if (!IsPlainFileName(resource_id)) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty capture session id means that the recorder is idle. Testing it and storing the new
    // ids under one lock lets only one of two simultaneous callers go on to the library.
    if (!capture_session_id_.empty()) return false;
    capture_session_id_ = session_id;
    capture_res_id_ = resource_id;
  }
  if (NimAudio::StartCapture(session_id.c_str(), resource_id.c_str(), audio_format,
                             max_seconds, capture_device))
    return true;
  // Refused: no result will come to empty the ids, so the recorder would stay busy.
  ClearCaptureIdsOf(session_id);
  return false;
}

// Compares the session only, as the stop and cancel commands carry no resource id. The answer
// tells them whether the recording was theirs to end.
bool AudioManager::ClearCaptureIdsOf(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (session_id != capture_session_id_) return false;
  capture_session_id_.clear();
  capture_res_id_.clear();
  return true;
}

// The && keeps the library from being asked when another session records. After a match the ids
// are already empty, so a new StartCapture is accepted before the result of this recording
// arrives; OnStopCapture allows for that.
bool AudioManager::StopCapture(const std::string& session_id) {
  return ClearCaptureIdsOf(session_id) && NimAudio::StopCapture();
}

bool AudioManager::CancelCapture(const std::string& session_id, const std::string& file_path) {
  return ClearCaptureIdsOf(session_id) && NimAudio::CancelAudio(nim::UTF8ToUTF16(file_path));
}

// Touches no ids; the device list comes later through OnEnumCaptureDevice.
bool AudioManager::EnumCaptureDevice() { return NimAudio::EnumCaptureDevice(); }

// A snapshot that may be outdated once it is returned. StartCapture makes its own check under the
// lock, so callers need not ask here first.
bool AudioManager::IsCapturing() { return !GetCaptureSessionId().empty(); }

bool AudioManager::IsPlaying() { return !GetPlaySessionId().empty(); }

// Returns a copy made under the lock, as do the other getters; a reference would let the caller
// read the string while another thread changes it.
std::string AudioManager::GetPlaySessionId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return play_session_id_;
}

std::string AudioManager::GetPlayMsgId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return play_msg_id_;
}

std::string AudioManager::GetCaptureSessionId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return capture_session_id_;
}

std::string AudioManager::GetCaptureResId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return capture_res_id_;
}

void AudioManager::ClearPlayIds() {
  std::lock_guard<std::mutex> lock(mutex_);
  play_session_id_.clear();
  play_msg_id_.clear();
}

// Both ids must match. While message "m2" of session "s1" plays, a late result for "m1" of "s1"
// changes nothing and answers false.
bool AudioManager::ClearPlayIdsOf(const std::string& session_id, const std::string& msg_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (session_id != play_session_id_ || msg_id != play_msg_id_) return false;
  play_session_id_.clear();
  play_msg_id_.clear();
  return true;
}

void AudioManager::ClearCaptureIds() {
  std::lock_guard<std::mutex> lock(mutex_);
  capture_session_id_.clear();
  capture_res_id_.clear();
}

// The closure from the table refers to a member of this object, so it is wrapped to be tied to the
// manager's weak flag, which the destructor releases.
template <typename Fn>
AudioManager::UnregisterCallback AudioManager::Register(ObserverTable<Fn>& table, const Fn& cb) {
  return ToWeakCallback(table.Add(cb));
}

AudioManager::UnregisterCallback AudioManager::RegStartCaptureCb(const AudioCaptureResultCb& cb) {
  return Register(start_capture_observers_, cb);
}

AudioManager::UnregisterCallback AudioManager::RegStopCaptureCb(const AudioStopCaptureCb& cb) {
  return Register(stop_capture_observers_, cb);
}

AudioManager::UnregisterCallback AudioManager::RegCancelCaptureCb(const AudioCaptureResultCb& cb) {
  return Register(cancel_capture_observers_, cb);
}

AudioManager::UnregisterCallback AudioManager::RegEnumCaptureDeviceCb(
    const AudioEnumCaptureDeviceCb& cb) {
  return Register(enum_device_observers_, cb);
}

// On success the ids stay, since the recording now runs. On failure they are emptied only after
// the observers were told, because the session id they receive is read from them.
void AudioManager::OnStartCapture(int code) {
  start_capture_observers_.Notify(GetCaptureSessionId(), code);
  if (code != nim::kNIMResSuccess) ClearCaptureIds();
}

void AudioManager::OnStopCapture(int code, const std::string& session_id,
                                 const std::string& resource_id, const std::string& file_path,
                                 const std::string& file_ext, int32_t file_size, int duration) {
  // A result without both ids can't be matched to a recording; it is dropped before the ids or the
  // observers are touched.
  if (session_id.empty() || resource_id.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The resource id tells two recordings of one session apart. If "r1" of "s1" was stopped and
    // "r2" of "s1" started before the result of "r1" came, the session matches but the resource
    // does not, and "r2" keeps its ids.
    if (session_id == capture_session_id_ && resource_id == capture_res_id_) {
      capture_session_id_.clear();
      capture_res_id_.clear();
    }
  }
  // A result of another recording still reaches the observers.
  stop_capture_observers_.Notify(code, session_id, resource_id, file_path, file_ext, file_size,
                                 duration);
}

// The library passes no session here, so the stored one is read for the observers before the ids
// are emptied.
void AudioManager::OnCancelCapture(int code) {
  cancel_capture_observers_.Notify(GetCaptureSessionId(), code);
  ClearCaptureIds();
}

void AudioManager::OnEnumCaptureDevice(int code, const std::wstring& devices) {
  enum_device_observers_.Notify(code, devices);
}

}  // namespace nim_comp
