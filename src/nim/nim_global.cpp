/*
 * Forwards the SDK's global functions and routes its log lines to one registered callback;
 * NimDocTrans returns its address buffers through FreeBuf.
 */
#include "nim/nim_global.h"

#include "nim/nim_sdk_instance.h"

namespace {
// Tag of the registration slot.
struct SdkLogSlot;
}

void NimGlobal::FreeBuf(void* data) { NIM_CLIENT_EXPORT(nim_global_free_buf).fn(data); }

void NimGlobal::FreeStrBuf(char* data) { NIM_CLIENT_EXPORT(nim_global_free_str_buf).fn(data); }

void NimGlobal::SetProxy(int type, const std::string& host, int port, const std::string& user,
                         const std::string& password) {
  NIM_CLIENT_EXPORT(nim_global_set_proxy)
      .fn(type, host.c_str(), port, user.c_str(), password.c_str());
}

void NimGlobal::RegSdkLogCb(const SdkLogCallback& callback, const std::string& json_extension) {
  const void* holder = nim::Slot<SdkLogCallback, SdkLogSlot>().Replace(callback, false);
  NIM_CLIENT_EXPORT(nim_global_reg_sdk_log_cb)
      .fn(json_extension.c_str(), &NimGlobal::SdkLogCallbackWrapper, holder);
}

void NimGlobal::SdkLogCallbackWrapper(int level, const char* log, const void* user_data) {
  // Unlike the other notices, the log line is not posted: the function runs right here on the
  // SDK's thread, so it must cope with that thread and holds it up until it returns.
  if (!nim::HasFunction<SdkLogCallback>(user_data)) return;
  (*nim::HolderOf<SdkLogCallback>(user_data))(level, nim::PCharToString(log));
}
