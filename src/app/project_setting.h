#pragma once
#include <map>
#include <string>

#include "base/weak_callback.h"

// The developer file "res/setting.xml": named sets of Name/Value entries; the first
// "Using" child of the root names the set whose entries replace the compiled-in API
// settings, hosts and keys. Read once at start-up, only when IsReadingSettingOn().
class ProjectSettingReader {
 public:
  static ProjectSettingReader& GetInstance();
  // Reads `path` (relative to the working folder) and applies the chosen set.
  void Load(const std::string& path = "res/setting.xml");
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

// "reading_setting" is exactly "true".
bool IsReadingSettingOn();
void SetCefInitialized(bool initialized);
bool IsCefInitialized();

// A small styled-JSON file "_db_cef_data.dat" of strings for the embedded pages; the
// login keeps its token there.
class CefDataCache : public nbase::SupportWeakCallback {
 public:
  static CefDataCache& GetInstance();
  CefDataCache();
  void SetFolder(const std::wstring& folder);
  void SetValue(const std::string& key, const std::string& value);
  std::wstring FilePath() const;

 private:
  std::wstring folder_;
};
