#pragma once

// The SDK's tools: UUIDs, the SDK's folders, MD5 digests and speech-to-text.

#include <cstdint>
#include <functional>
#include <string>

#include "nim/nim_sdk_instance.h"

namespace nim {

// A voice recording to transcribe.
struct AudioInfo {
  std::string mime_type_;  // "mime"
  std::string samplerate_;  // "samp"
  std::string url_;
  uint64_t duration_ = 0;  // "dur"
};

}  // namespace nim

class NimTool {
 public:
  // (code, text).
  using GetAudioTextCallback = std::function<void(int, const std::string&)>;

  // Each gives "" when the export is missing or returns no text. The folders end
  // with "/".
  static std::string GetUuid();
  static std::string GetCurModuleDir();
  static std::string GetLocalAppdataDir();
  static std::string GetUserAppdataDir(const std::string& app_account);
  static std::string GetMd5(const std::string& input);
  static std::string GetFileMd5(const std::string& file_path);
  // False, with no call, when mime, sample rate or URL is empty, the duration is 0 or
  // the export is missing.
  static bool GetAudioTextAsync(const nim::AudioInfo& audio_info, const GetAudioTextCallback& cb,
                                const std::string& json_extension = "");

  static void GetAudioTextCallbackWrapper(int rescode, const char* text,
                                          const char* json_extension, const void* user_data);
};
