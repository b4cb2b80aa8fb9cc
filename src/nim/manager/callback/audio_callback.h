#pragma once

// The voice library's results: the C callbacks it calls on its own thread, each of
// which logs the result and hands it to task thread 3, and the playback handlers that
// run there.

#include <cstdint>
#include <string>

class AudioCallback {
 public:
  static void OnPlayAudioCallback(int code, const char* file_path, const char* session_id,
                                  const char* msg_id);
  static void OnStopAudioCallback(int code, const char* file_path, const char* session_id,
                                  const char* msg_id);
  static void OnStartCaptureCallback(int code);
  static void OnStopCaptureCallback(int code, const char* session_id, const char* resource_id,
                                    const char* file_path, const char* file_ext,
                                    int32_t file_size, int duration);
  static void OnCancelCaptureCallback(int code);
  // The list is copied here: the library keeps it only while the callback runs.
  static void OnEnumCaptureDeviceCallback(int code, const char* devices);

  // On task thread 3. A failed start and an end each end only the voice they name, when
  // it is still the one playing.
  static void OnPlayAudioTask(int code, std::string session_id, std::string msg_id);
  static void OnStopAudioTask(int code, const std::string& session_id, const std::string& msg_id);
};
