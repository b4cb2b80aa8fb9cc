#pragma once

// The frame of the program's layer over the IM SDK: the loader and export cache, the
// string and JSON helpers, and what every module's operations share (export lookup
// with a typed do-nothing stand-in for a missing export, callback holders, the
// registration slots and the hand-over to task thread 3).
//
// An operation resolves its export by C name through the client instance, the one
// loaded libnim.so; before NimClient::Init and after NimClient::Cleanup every export
// counts as missing. A missing export prints "function [ name ] not found" and the
// operation reports failure (false, 0, ""); its callback never runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "sdk/nim/nim_sdk.h"

namespace nim {

// Result codes of the SDK; the others pass through as numbers.
enum NIMResCode : int32_t { kNIMResSuccess = 200 };
// Codes whose values belong to the SDK; the layer passes them through.
enum NIMSessionType : int32_t {};
enum NIMDeviceType : int32_t {};
enum NIMVideoChatSessionType : int32_t {};
enum NIMDataSyncType : int32_t {};
enum NIMDataSyncStatus : int32_t {};

// One loaded SDK library and the addresses of its exports. Thread-safe.
class SDKInstance {
 public:
  SDKInstance();
  virtual ~SDKInstance();
  SDKInstance(const SDKInstance&) = delete;
  SDKInstance& operator=(const SDKInstance&) = delete;

  // Loads install_dir + the platform's name for file_name ("nim.dll" is "libnim.so"):
  // the folder is joined as given, so it is "" or ends with "/". With "" the program's
  // folder is searched first, then the loader's library path. A path that is not
  // UTF-8 loads nothing. True when the library is loaded.
  bool OpenSdkLibrary(const char* install_dir, const char* file_name);
  // The export's address, null when the library does not export the name; each name
  // is looked up in the library once.
  void* GetFunction(const std::string& name);
  // Unloads the library; the cached addresses go with it.
  void CloseSdkLibrary();
  bool IsLoaded();

  // "nim.dll" -> "libnim.so"; a name without ".dll" is kept.
  static std::string PlatformLibraryName(const std::string& windows_name);

 private:
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::map<std::string, void*> cache_;
};

// ---- string and JSON helpers ----

std::string PCharToString(const char* text);  // null gives ""
// Lenient conversions; ill-formed input gives "".
std::wstring UTF8ToUTF16(const std::string& utf8);
std::wstring UTF8ToUTF16Buffer(const char* utf8, size_t length);
std::string UTF16ToUTF8(const std::wstring& wide);
std::string UTF16ToUTF8Buffer(const wchar_t* wide, size_t length);
// Compact JSON text: no spaces or line breaks, keys sorted, non-ASCII as UTF-8.
std::string JsonToCompactString(const Json::Value& value);
// The parsed value, null when the text is not JSON.
Json::Value StringToJsonValue(const std::string& text);
bool ParseJsonString(const std::string& text, Json::Value& value);
// True when the text parses as a JSON object (an array), which is then in value.
bool ParseJsonObject(const std::string& text, Json::Value& value);
bool ParseJsonArray(const std::string& text, Json::Value& value);
// False (list unchanged) when value is not an array; else appends each element's text.
bool JsonArrayToStrList(const Json::Value& value, std::list<std::string>& out);
// The compact array of the strings; an empty list gives "null". Always true.
bool StrListToJsonString(const std::list<std::string>& list, std::string& out);

// Null, an empty object and an empty array count as empty.
bool IsEmptyJson(const Json::Value& value);

// Lenient reads of the SDK's JSON: a number, a numeric string (read as atoi does), a
// bool or null; anything else, or a value out of the target's range, gives 0.
int32_t JsonInt(const Json::Value& value);
uint32_t JsonUInt(const Json::Value& value);
int64_t JsonInt64(const Json::Value& value);
uint64_t JsonUInt64(const Json::Value& value);
bool JsonBool(const Json::Value& value);
double JsonDouble(const Json::Value& value);
std::string JsonString(const Json::Value& value);
// The member of an object, a null value for anything else.
const Json::Value& JsonMember(const Json::Value& value, const char* key);
bool JsonHas(const Json::Value& value, const char* key);

// Another client logged in with the same account.
struct OtherClientPres {
  std::string app_account_;
  int32_t client_type_ = 0;
  std::string client_os_;
  std::string mac_address_;
  std::string device_id_;
  int64_t login_time_ = 0;
};
// False when value is not an array; else one record per element is appended.
bool ParseOtherClientsPres(const Json::Value& value, std::list<OtherClientPres>& out);

// ---- the wrapper frame ----

// The client instance (libnim.so): created or reused and loaded by NimClient::Init,
// destroyed by NimClient::Cleanup.
bool OpenClientInstance(const std::string& install_dir);
void CloseClientInstance();
bool HasClientInstance();
// The export's address through the client instance; null when missing.
void* ClientFunction(const char* name);

void ReportMissingExport(const char* name);

// Stands in for a missing export with the export's own type: ignores its arguments
// and returns the type's zero (false, 0, null).
template <typename Fn>
struct DoNothing;
template <typename R, typename... A>
struct DoNothing<R (*)(A...)> {
  static R Call(A...) { return R(); }
};

template <typename Fn>
struct Export {
  Fn fn;
  bool found;
};

template <typename Fn>
Export<Fn> ResolveClientExport(const char* name) {
  void* address = ClientFunction(name);
  if (!address) {
    ReportMissingExport(name);
    return Export<Fn>{&DoNothing<Fn>::Call, false};
  }
  return Export<Fn>{reinterpret_cast<Fn>(address), true};
}

// The export `fn` of libnim.so with the type the SDK declares for it.
#define NIM_CLIENT_EXPORT(fn) ::nim::ResolveClientExport<decltype(&::fn)>(#fn)

// Hands a result to task thread 3 ("UiHelper Task Thread"); dropped when it does not run.
void PostToUiHelper(const std::function<void()>& task);

// A callback holder: a heap copy of the caller's function, handed to the SDK as user
// data; null for an empty function.
template <typename F>
const void* NewHolder(const F& f) {
  return f ? new F(f) : nullptr;
}
template <typename F>
F* HolderOf(const void* user_data) {
  return static_cast<F*>(const_cast<void*>(user_data));
}
template <typename F>
void FreeHolder(const void* user_data) {
  delete HolderOf<F>(user_data);
}
// True when the holder exists and holds a function.
template <typename F>
bool HasFunction(const void* user_data) {
  const F* f = HolderOf<F>(user_data);
  return f && *f;
}

// The holder of one registration. A replaced holder is kept alive for the rest of the
// process, since the SDK may be delivering to it at that moment.
template <typename F>
class RegistrationSlot {
 public:
  // Installs a holder for f (always one when keep_empty, else none for an empty f)
  // and returns it for the SDK.
  const void* Replace(const F& f, bool keep_empty) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) retired_.push_back(std::move(current_));
    if (f || keep_empty) current_ = std::make_unique<F>(f);
    return current_.get();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) retired_.push_back(std::move(current_));
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<F> current_;
  std::vector<std::unique_ptr<F>> retired_;
};

// Runs call(holder) with a one-shot holder of cb; call returns whether the export was
// found, and the holder goes again when it was not (no answer will free it).
template <typename F, typename Call>
bool CallOneShot(const F& cb, const Call& call) {
  const void* holder = NewHolder(cb);
  const bool found = call(holder);
  if (!found) FreeHolder<F>(holder);
  return found;
}

// The usual end of a callback wrapper: with a holder that holds a function, posts a
// copy of it with the values to task thread 3; a one-shot holder is freed afterwards
// in any case.
template <typename F, typename... V>
void Deliver(const void* user_data, bool one_shot, V... values) {
  if (!user_data) return;
  if (HasFunction<F>(user_data)) {
    F callback = *HolderOf<F>(user_data);
    PostToUiHelper([callback, values...] { callback(values...); });
  }
  if (one_shot) FreeHolder<F>(user_data);
}

// A process-wide slot that outlives every static destructor (SDK threads may still
// call back while the process ends). Tag is a type of the registering file's own, so
// that two registrations never share a slot.
template <typename F, typename Tag>
RegistrationSlot<F>& Slot() {
  static auto* slot = new RegistrationSlot<F>;
  return *slot;
}


}  // namespace nim
