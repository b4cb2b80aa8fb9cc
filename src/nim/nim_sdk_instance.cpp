/*
 * Loads the SDK's shared library with dlopen, finds its exports by name with dlsym, and holds the
 * string and JSON helpers the wrappers use around a call. One process-wide SDKInstance sits behind
 * Client(): OpenClientInstance creates and loads it, ClientFunction asks it for addresses, and
 * CloseClientInstance unloads and destroys it. Two locks are taken in a fixed order, the client's
 * mutex first and the instance's own second, and both are released before a caller uses an
 * address.
 */
#include "nim/nim_sdk_instance.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>

#include <json/writer.h>

#include "common/json_util.h"
#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "sdk/common/own_library.h"

namespace nim {

namespace {

bool IsUtf8(const std::string& text) {
  // The conversion gives an empty result for ill-formed input, so empty text, which is
  // well-formed, has to be accepted separately.
  return text.empty() || !::UTF8ToUTF16(text).empty();
}

void* Load(const std::string& path) {
  if (path.empty() || !IsUtf8(path)) return nullptr;
  // RTLD_NOW resolves the library's undefined symbols during the load, so a missing dependency
  // fails here and not in the middle of a later call. RTLD_LOCAL keeps its symbols out of the
  // lookups of other libraries; exports are reached through dlsym.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

SDKInstance::SDKInstance() = default;

// Does not unload the library; CloseClientInstance calls CloseSdkLibrary before it destroys the
// instance.
SDKInstance::~SDKInstance() {
  std::lock_guard<std::mutex> lock(mutex_);
  cache_.clear();
}

std::string SDKInstance::PlatformLibraryName(const std::string& windows_name) {
  const std::string suffix = ".dll";
  // For "nim.dll" the comparison starts at 7 - 4 = 3 and matches, leaving "nim" to become
  // "libnim.so". A bare ".dll" is kept because no name would remain, and so is "nim.DLL", as the
  // match is case-sensitive.
  if (windows_name.size() <= suffix.size() ||
      windows_name.compare(windows_name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return windows_name;
  return "lib" + windows_name.substr(0, windows_name.size() - suffix.size()) + ".so";
}

bool SDKInstance::OpenSdkLibrary(const char* install_dir, const char* file_name) {
  const std::string folder = PCharToString(install_dir);
  const std::string name = PlatformLibraryName(PCharToString(file_name));
  void* handle = nullptr;
  if (folder.empty()) {
    // The candidates are tried in the order given, and the first that loads wins.
    for (const std::string& candidate : kmv_sdk::OwnLibraryCandidates(name)) {
      handle = Load(candidate);
      if (handle) break;
    }
  } else {
    handle = Load(folder + name);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Addresses of a library loaded before do not belong to this one.
  if (handle) cache_.clear();
  if (handle_ && handle != handle_) dlclose(handle_);
  handle_ = handle;
  return handle_ != nullptr;
}

void* SDKInstance::GetFunction(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cache_.find(name);
  // Tests for the entry, not for its value: a null stored for a name the library lacks is a hit
  // too, so dlsym is not asked again.
  if (it != cache_.end()) return it->second;
  void* address = handle_ ? dlsym(handle_, name.c_str()) : nullptr;
  // Only a loaded library's answer is kept: before a load nothing is known yet.
  if (handle_) cache_[name] = address;
  return address;
}

// Addresses handed out earlier dangle once the library is unmapped, so no export may be running or
// be called through a kept pointer when this runs.
void SDKInstance::CloseSdkLibrary() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  cache_.clear();
}

bool SDKInstance::IsLoaded() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

// ---- helpers ----

std::string PCharToString(const char* text) { return text ? std::string(text) : std::string(); }

// The leading :: selects the global function; without it the call would resolve to this one and
// recurse without end.
std::wstring UTF8ToUTF16(const std::string& utf8) { return ::UTF8ToUTF16(utf8); }

std::wstring UTF8ToUTF16Buffer(const char* utf8, size_t length) {
  return utf8 ? ::UTF8BytesToUTF16(utf8, length) : std::wstring();
}

std::string UTF16ToUTF8(const std::wstring& wide) { return ::UTF16ToUTF8(wide); }

std::string UTF16ToUTF8Buffer(const wchar_t* wide, size_t length) {
  return wide ? ::UTF16BytesToUTF8(wide, length) : std::string();
}

std::string JsonToCompactString(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

Json::Value StringToJsonValue(const std::string& text) {
  Json::Value value;
  json_util::ParseJson(text, value);
  return value;
}

bool ParseJsonString(const std::string& text, Json::Value& value) {
  return json_util::ParseJson(text, value);
}

bool ParseJsonObject(const std::string& text, Json::Value& value) {
  // On false, value may still hold something: "[1]" parses, so the array is left there.
  return json_util::ParseJson(text, value) && value.isObject();
}

bool ParseJsonArray(const std::string& text, Json::Value& value) {
  return json_util::ParseJson(text, value) && value.isArray();
}

bool JsonArrayToStrList(const Json::Value& value, std::list<std::string>& out) {
  if (!value.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) out.push_back(JsonString(value[i]));
  return true;
}

bool StrListToJsonString(const std::list<std::string>& list, std::string& out) {
  Json::Value array;  // null while empty, so an empty list writes "null"
  for (const std::string& s : list) array.append(s);
  out = JsonToCompactString(array);
  return true;
}

int32_t JsonInt(const Json::Value& value) { return json_util::ToInt(value); }

uint32_t JsonUInt(const Json::Value& value) {
  // Read through 64 bits so that the upper half of the unsigned range survives: 4294967295 is
  // kept, while 4294967296 and -1 give 0.
  const int64_t v = json_util::ToInt64(value);
  return v < 0 || v > int64_t(UINT32_MAX) ? 0 : static_cast<uint32_t>(v);
}

int64_t JsonInt64(const Json::Value& value) { return json_util::ToInt64(value); }

uint64_t JsonUInt64(const Json::Value& value) {
  if (value.isUInt64()) return value.asUInt64();  // above the signed range too
  const int64_t v = json_util::ToInt64(value);
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

bool JsonBool(const Json::Value& value) { return json_util::ToBool(value); }

double JsonDouble(const Json::Value& value) { return json_util::ToDouble(value); }

bool IsEmptyJson(const Json::Value& value) {
  // Scalars do not count as empty, not even 0, false or an empty string.
  return value.isNull() || ((value.isObject() || value.isArray()) && value.empty());
}

std::string JsonString(const Json::Value& value) { return json_util::ToString(value); }

const Json::Value& JsonMember(const Json::Value& value, const char* key) {
  return json_util::Member(value, key);
}

bool JsonHas(const Json::Value& value, const char* key) {
  return json_util::HasMember(value, key);
}

bool ParseOtherClientsPres(const Json::Value& value, std::list<OtherClientPres>& out) {
  if (!value.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    // An element that is not an object still adds a record, since JsonMember yields null values
    // for its fields.
    const Json::Value& item = value[i];
    OtherClientPres pres;
    pres.app_account_ = JsonString(JsonMember(item, "app_account"));
    // Read as unsigned and then stored as signed, so -1 in the JSON gives 0, while 4294967295 ends
    // up as -1.
    pres.client_type_ = static_cast<int32_t>(JsonUInt(JsonMember(item, "client_type")));
    pres.client_os_ = JsonString(JsonMember(item, "client_os"));
    pres.mac_address_ = JsonString(JsonMember(item, "mac"));
    pres.device_id_ = JsonString(JsonMember(item, "device_id"));
    pres.login_time_ = JsonInt64(JsonMember(item, "login_time"));
    out.push_back(pres);
  }
  return true;
}

// ---- the client instance ----

namespace {

struct ClientInstance {
  std::mutex mutex;
  std::unique_ptr<SDKInstance> instance;
};

ClientInstance& Client() {
  static auto* client = new ClientInstance;  // SDK threads may outlive static destructors
  return *client;
}

}  // namespace

bool OpenClientInstance(const std::string& install_dir) {
  ClientInstance& c = Client();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The instance stays after a failed load and is reused by the next attempt, so HasClientInstance
  // tells that one was created, not that its library is loaded.
  if (!c.instance) c.instance = std::make_unique<SDKInstance>();
  return c.instance->OpenSdkLibrary(install_dir.c_str(), "nim.dll");
}

void CloseClientInstance() {
  ClientInstance& c = Client();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.instance) return;
  // Unload first: after reset() nothing would hold the handle any more.
  c.instance->CloseSdkLibrary();
  c.instance.reset();
}

bool HasClientInstance() {
  ClientInstance& c = Client();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.instance != nullptr;
}

void* ClientFunction(const char* name) {
  ClientInstance& c = Client();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.instance ? c.instance->GetFunction(name) : nullptr;
}

void ReportMissingExport(const char* name) {
  printf("function [ %s ] not found \n", name);
  // Flushed at once, since stdout may be buffered and the line would be lost if the process then
  // ended abnormally.
  fflush(stdout);
}

// Returns nothing, so Deliver cannot tell whether the task will run; it frees a one-shot holder
// either way.
void PostToUiHelper(const std::function<void()>& task) { PostTask(kThreadUiHelper, task); }

}  // namespace nim
