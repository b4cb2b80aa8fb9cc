/*
 * Calls the SDK's tool exports and hands their texts back as std::string. The string getters
 * return directly and go through TakeText, which copies the SDK's buffer and then frees it.
 * GetAudioTextAsync instead packs the recording into JSON and sends the caller's callback along as
 * user data, which GetAudioTextCallbackWrapper uses later to deliver the code and the text.
 */
#include "nim/nim_tool.h"

#include "nim/nim_global.h"

namespace {

// Copies a text the SDK returned and gives its buffer back.
std::string TakeText(char* text) {
  if (!text) return std::string();
  std::string result(text);
  // The buffer goes back only after the copy above, because the text cannot be read once it is
  // freed.
  NimGlobal::FreeBuf(text);
  return result;
}

}  // namespace

std::string NimTool::GetUuid() { return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_uuid).fn()); }

std::string NimTool::GetCurModuleDir() {
  return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_cur_module_dir).fn());
}

std::string NimTool::GetLocalAppdataDir() {
  return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_local_appdata_dir).fn());
}

std::string NimTool::GetUserAppdataDir(const std::string& app_account) {
  return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_user_appdata_dir).fn(app_account.c_str()));
}

std::string NimTool::GetMd5(const std::string& input) {
  return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_md5).fn(input.c_str()));
}

std::string NimTool::GetFileMd5(const std::string& file_path) {
  return TakeText(NIM_CLIENT_EXPORT(nim_tool_get_file_md5).fn(file_path.c_str()));
}

bool NimTool::GetAudioTextAsync(const nim::AudioInfo& audio_info, const GetAudioTextCallback& cb,
                                const std::string& json_extension) {
  // These checks run before the SDK is touched, so a duration of 0 ends here while 1 passes.
  if (audio_info.mime_type_.empty() || audio_info.samplerate_.empty() || audio_info.url_.empty() ||
      audio_info.duration_ == 0)
    return false;
  Json::Value request;
  request["mime"] = audio_info.mime_type_;
  request["samp"] = audio_info.samplerate_;
  request["url"] = audio_info.url_;
  // Cast to jsoncpp's own 64-bit type, so a large duration is not cut short.
  request["dur"] = static_cast<Json::UInt64>(audio_info.duration_);
  const std::string text = nim::JsonToCompactString(request);
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto get = NIM_CLIENT_EXPORT(nim_tool_get_audio_text_async);
    get.fn(text.c_str(), json_extension.c_str(), &NimTool::GetAudioTextCallbackWrapper, holder);
    return get.found;
  });
}

void NimTool::GetAudioTextCallbackWrapper(int rescode, const char* text, const char*,
                                          const void* user_data) {
  nim::Deliver<GetAudioTextCallback>(user_data, true, rescode, nim::PCharToString(text));
}
