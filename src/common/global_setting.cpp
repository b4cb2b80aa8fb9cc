#include "common/global_setting.h"

#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "common/app_data_folder.h"
#include "common/log.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <mutex>

namespace {

std::recursive_mutex& SettingLock() {
  static std::recursive_mutex lock;
  return lock;
}

const std::wstring& SettingFilePath() {
  static const std::wstring path = [] {
    const std::wstring folder = GetAppDataFolder();
    // No data folder: no path, so nothing is read from or written to the current folder.
    return folder.empty() ? folder : folder + L"_global_setting_.dat";
  }();
  return path;
}

// The file's format is the styled writer's exact text, and comments read from the file
// are kept; the newer builder classes write different bytes, so the deprecated
// reader and writer stay.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool ParseSettingText(const std::string& text, Json::Value& root) {
  Json::Reader reader;
  try {
    return reader.parse(text, root, true);
  } catch (const std::exception&) {
    // Nesting beyond the reader's limit.
    return false;
  }
}

std::string StyledText(const Json::Value& root) {
  Json::StyledWriter writer;
  return writer.write(root);
}
#pragma GCC diagnostic pop

}  // namespace

Json::Value& GetGlobalSetting() {
  static Json::Value* store = [] {
    std::lock_guard<std::recursive_mutex> guard(SettingLock());
    auto* value = new Json::Value();  // lives to the end of the process
    LoadGlobalSetting(*value);
    return value;
  }();
  return *store;
}

void LoadGlobalSetting(Json::Value& root) {
  std::lock_guard<std::recursive_mutex> guard(SettingLock());
  std::string content;
  if (!ReadFileToString(SettingFilePath(), &content)) {
    LOG_WAR(L"read global setting file failed.");
    return;
  }
  std::string text;
  Base64Decode(content, &text);  // malformed Base64 leaves the text empty
  const bool parsed = ParseSettingText(text, root);
  // Only an object can hold the settings; other JSON counts as a parse failure.
  const bool usable = root.isObject() || root.isNull();
  if (!usable) root = Json::Value();
  if (!parsed || !usable) LOG_WAR(L"parse global setting file error.");
}

int SaveGlobalSetting(const Json::Value& root) {
  std::lock_guard<std::recursive_mutex> guard(SettingLock());
  std::string encoded;
  Base64Encode(StyledText(root), &encoded);
  // Replaced whole through a temporary, so a crash never leaves half a file.
  return WriteStringToFile(SettingFilePath(), encoded);
}

std::string GetGlobalSettingValue(Json::Value& root, const std::string& key) {
  std::lock_guard<std::recursive_mutex> guard(SettingLock());
  if (!root.isObject() && !root.isNull()) return std::string();
  const Json::Value& value = root[key];
  if (value.isArray() || value.isObject()) return std::string();
  return value.asString();
}

int SetGlobalSettingValue(Json::Value& root, const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_mutex> guard(SettingLock());
  if (!root.isObject()) root = Json::Value(Json::objectValue);
  root[key] = Json::Value(value);
  return SaveGlobalSetting(root);
}

bool IsGlobalSettingTrue(const std::string& key) {
  return GetGlobalSettingValue(GetGlobalSetting(), key) == "true";
}

bool IsGlobalSettingNotFalse(const std::string& key) {
  return GetGlobalSettingValue(GetGlobalSetting(), key) != "false";
}

int GetGlobalSettingInt(const std::string& key) {
  int number = 0;
  StringToInt(GetGlobalSettingValue(GetGlobalSetting(), key), &number);
  return number;
}
