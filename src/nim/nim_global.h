#pragma once

#include <functional>
#include <string>

// The SDK's global functions: releasing buffers it returned, the proxy and its log.
class NimGlobal {
 public:
  // (level, text) of one SDK log line, called on the SDK's thread.
  using SdkLogCallback = std::function<void(int, const std::string&)>;

  static void FreeBuf(void* data);
  static void FreeStrBuf(char* data);
  static void SetProxy(int type, const std::string& host, int port, const std::string& user,
                       const std::string& password);
  static void RegSdkLogCb(const SdkLogCallback& callback, const std::string& json_extension = "");

  static void SdkLogCallbackWrapper(int level, const char* log, const void* user_data);
};
