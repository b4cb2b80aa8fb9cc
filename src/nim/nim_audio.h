#pragma once

// The voice module: the SDK's voice library, which the module loads by itself, records
// and plays voice messages. The callbacks are plain C functions handed to the library
// unchanged; it calls them on its own thread.
// While the library is not loaded, or when an export is missing, an operation calls
// nothing, prints nothing and answers false.

#include <string>

#include "sdk/nim/nim_audio_sdk.h"

class NimAudio {
 public:
  // Loads the voice library (the program's folder first) and starts it with the
  // folder for its files; false when the library does not load or the start fails.
  static bool InitModule(const std::wstring& user_data_parent_path);
  // Stops and unloads the library; nothing when it is not loaded.
  static void UninitModule();
  // True between a load by InitModule and UninitModule.
  static bool IsModuleLoaded();

  static void RegStartPlayCb(nim_rescode_id_cb cb);
  static void RegStopPlayCb(nim_rescode_id_cb cb);
  static void RegStartCaptureCb(nim_rescode_cb cb);
  static void RegStopCaptureCb(nim_stop_capture_cb cb);
  static void RegCancelAudioCb(nim_rescode_cb cb);
  static void RegEnumCaptureDeviceCb(nim_enum_capture_device_cb cb);

  // The library's own answers; false when it is not loaded or lacks the export.
  static bool PlayAudio(const std::wstring& file_path, const char* session_id,
                        const char* message_id, int audio_format);
  static bool StopPlayAudio();
  static bool StartCapture(const char* session_id, const char* resource_id, int audio_format,
                           int max_seconds, int capture_device);
  static bool StopCapture();
  static bool CancelAudio(const std::wstring& file_path);
  static bool EnumCaptureDevice();
};
