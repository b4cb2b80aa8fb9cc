#pragma once

// The voice messages of the chat: records and plays them through the SDK's voice
// library, remembers which voice plays and which recording runs (so that a command or
// result of another session is told apart), and hands the recording results to
// observers on task thread 3.
//
// Commands run on the caller's thread and return the library's answer; PlayAudio and
// StartCapture answer false, changing nothing, while the library is not loaded. The
// ids are kept under a lock that is never held while the library or an observer runs.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "nim/manager/observer_table.h"

namespace nim_comp {

// (capture session id, result code)
using AudioCaptureResultCb = std::function<void(const std::string& session_id, int code)>;
// (code, session id, resource id, file path, extra text, extra number, duration)
using AudioStopCaptureCb = std::function<void(
    int code, const std::string& session_id, const std::string& resource_id,
    const std::string& file_path, const std::string& file_ext, int32_t file_size,
    int duration)>;
// (code, the device list as the library reports it)
using AudioEnumCaptureDeviceCb = std::function<void(int code, const std::wstring& devices)>;

class AudioManager : public nbase::SupportWeakCallback {
 public:
  using UnregisterCallback = std::function<void()>;

  static AudioManager* GetInstance();
  ~AudioManager() override;

  // Loads and starts the voice library with the folder for its files, then installs
  // the six result callbacks (which do nothing when it did not load).
  bool InitAudio(const std::wstring& folder);

  bool PlayAudio(const std::string& file_path, const std::string& session_id,
                 const std::string& msg_id, int audio_format);
  bool StopPlayAudio();
  // Only for the session that plays; false otherwise.
  bool StopPlayAudioBySession(const std::string& session_id);
  // False while a recording runs, even of the same session, for a resource id that is
  // empty or holds "/" or "..", and when the library refuses (the ids stay empty then).
  bool StartCapture(const std::string& session_id, const std::string& resource_id,
                    int audio_format, int max_seconds, int unused, int capture_device);
  // Only for the session that records; its ids are emptied before the library is asked.
  bool StopCapture(const std::string& session_id);
  bool CancelCapture(const std::string& session_id, const std::string& file_path);
  bool EnumCaptureDevice();

  bool IsCapturing();
  bool IsPlaying();
  std::string GetPlaySessionId();
  std::string GetPlayMsgId();
  std::string GetCaptureSessionId();
  std::string GetCaptureResId();
  void ClearPlayIds();
  // Empties the play ids only when they are these two; true when it did.
  bool ClearPlayIdsOf(const std::string& session_id, const std::string& msg_id);
  void ClearCaptureIds();

  // The observer must not be empty. The closure removes it; it does nothing once the
  // manager is gone.
  UnregisterCallback RegStartCaptureCb(const AudioCaptureResultCb& cb);
  UnregisterCallback RegStopCaptureCb(const AudioStopCaptureCb& cb);
  UnregisterCallback RegCancelCaptureCb(const AudioCaptureResultCb& cb);
  UnregisterCallback RegEnumCaptureDeviceCb(const AudioEnumCaptureDeviceCb& cb);

  // The library's results, on task thread 3.
  void OnStartCapture(int code);
  void OnStopCapture(int code, const std::string& session_id, const std::string& resource_id,
                     const std::string& file_path, const std::string& file_ext,
                     int32_t file_size, int duration);
  void OnCancelCapture(int code);
  void OnEnumCaptureDevice(int code, const std::wstring& devices);

 private:
  AudioManager() = default;

  // Empties the capture ids only when they are of this session; true when it did.
  bool ClearCaptureIdsOf(const std::string& session_id);
  template <typename Fn>
  UnregisterCallback Register(ObserverTable<Fn>& table, const Fn& cb);

  std::mutex mutex_;  // guards the four ids
  std::string play_session_id_;
  std::string play_msg_id_;
  std::string capture_session_id_;
  std::string capture_res_id_;
  ObserverTable<AudioCaptureResultCb> start_capture_observers_;
  ObserverTable<AudioStopCaptureCb> stop_capture_observers_;
  ObserverTable<AudioCaptureResultCb> cancel_capture_observers_;
  ObserverTable<AudioEnumCaptureDeviceCb> enum_device_observers_;
};

}  // namespace nim_comp
