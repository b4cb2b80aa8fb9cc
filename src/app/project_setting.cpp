/*
 * Loading turns one set of an XML file into a name/value map, then pushes the known names into the
 * process-wide API settings, hosts and keys. A name missing from the set keeps its earlier value,
 * so the defaults must be filled in before Load and the consumers must read their values after it.
 * The flag functions keep their state as text in the global settings. The data cache holds nothing
 * but a folder in memory: each SetValue reads the JSON file, changes one key and replaces the
 * whole file.
 */
#include "app/project_setting.h"

#include <QDomDocument>
#include <QFile>

#include <json/json.h>

#include "api/api_settings.h"
#include "common/json_util.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "common/global_setting.h"
#include "common/log.h"

ProjectSettingReader& ProjectSettingReader::GetInstance() {
  static ProjectSettingReader reader;
  return reader;
}

namespace {

// The file is a developer's handful of hosts and keys; anything larger is not one.
constexpr qint64 kMaxSettingFileBytes = 256 * 1024;
constexpr int kMaxSettingEntries = 256;
constexpr int kMaxSettingValueChars = 2048;

}  // namespace

// A missing file or a missing "Using" element ends the load silently, while an oversized or
// malformed one is logged; in all four cases nothing is applied.
void ProjectSettingReader::Load(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return;
  if (file.size() > kMaxSettingFileBytes) {
    LOG(4, L"{0}: {1} bytes, more than a settings file holds; not read") << path << file.size();
    return;
  }
  QDomDocument doc;
  QString parseError;
  int errorLine = 0;
  if (!doc.setContent(file.read(kMaxSettingFileBytes), false, &parseError, &errorLine)) {
    LOG(4, L"load xml fail: {0} line {1}: {2}") << path << errorLine << parseError.toStdString();
    return;
  }
  const QDomElement root = doc.documentElement();
  const QDomElement using_ = root.firstChildElement("Using");
  if (using_.isNull()) return;
  // The text must equal a tag name exactly, case and surrounding spaces included. Only the first
  // matching child of the root is read, because the loop breaks after it.
  const QString setName = using_.text();
  for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
    if (!node.isElement() || node.toElement().tagName() != setName) continue;
    // Every node of the set counts; a comment or text reads as the entry "" = "".
    int count = 0;
    for (QDomNode entry = node.firstChild(); !entry.isNull(); entry = entry.nextSibling()) {
      // Refused entries use up the allowance too: with the limit at 256, the 257th child node ends
      // the loop, and what was stored before it is still applied.
      if (++count > kMaxSettingEntries) {
        LOG(4, L"{0}: more than {1} entries; the rest is ignored") << path << kMaxSettingEntries;
        break;
      }
      const QDomElement e = entry.toElement();
      const QString name = e.attribute("Name");
      const QString value = e.attribute("Value");
      if (name.size() > kMaxSettingValueChars || value.size() > kMaxSettingValueChars) {
        LOG(4, L"{0}: entry {1} of {2} characters refused") << path << name.toStdString()
                                                             << value.size();
        continue;
      }
      // When a name occurs twice the later entry wins. The map is not cleared first, so a second
      // Load would add to the entries of the first.
      entries_[name.toStdString()] = value.toStdString();
    }
    break;
  }

  auto apply = [this](const char* key, const std::function<void(const std::string&)>& set) {
    auto it = entries_.find(key);
    if (it != entries_.end()) set(it->second);
  };
  apply("API_HOST", [](const std::string& v) { SetApiBaseUrl(v); });
  apply("API_PORT", [](const std::string& v) {
    int port = 0;
    StringToInt(v, &port);  // leading digits count, as the parser leaves them
    SetApiPort(port);
  });
  // Each lambda runs before apply returns, and the captured pointer refers to a string literal, so
  // it cannot dangle.
  for (const char* key : {"API_PPT_HOST", "API_SERVER_HOST", "WEB_HOST", "API_GEETEST_HOST"})
    apply(key, [key](const std::string& v) { SetConfiguredHost(key, v); });
  for (const char* key : {"NIM_APPKEY", "AGORA_APP_ID", "BURIALPOINT_SECRET_KEY",
                          "APOLLO_API_CONFIG"})
    apply(key, [key](const std::string& v) { SetKeyConfig(key, v); });
  apply("SOCKET_HOST", [](const std::string& v) { SetApiSocketHost(v); });
  apply("URL_HEAD", [](const std::string& v) { SetApiUrlHead(v); });
}

bool IsReadingSettingOn() {
  return IsGlobalSettingTrue("reading_setting");
}

void SetCefInitialized(bool initialized) {
  const char* value = initialized ? "true" : "false";
  // Every change saves the settings file; an unchanged value need not.
  if (GetGlobalSettingValue(GetGlobalSetting(), "cef_initlized") != value)
    SetGlobalSettingValue(GetGlobalSetting(), "cef_initlized", value);
}

bool IsCefInitialized() {
  return IsGlobalSettingTrue("cef_initlized");
}

CefDataCache& CefDataCache::GetInstance() {
  static CefDataCache cache;
  return cache;
}

CefDataCache::CefDataCache() : folder_(GetLocalAppDataFolder()) {}

void CefDataCache::SetFolder(const std::wstring& folder) { folder_ = folder; }

// The separator is added only when needed: "data" and "data/" both give "data/_db_cef_data.dat",
// and an empty folder gives the bare name, relative to the working folder.
std::wstring CefDataCache::FilePath() const {
  std::wstring path = folder_;
  if (!path.empty() && !PathEndsWithSeparator(path)) path += L"/";
  return path + L"_db_cef_data.dat";
}

void CefDataCache::SetValue(const std::string& key, const std::string& value) {
  const std::wstring path = FilePath();
  std::string text;
  ReadFileToString(path, &text);
  Json::Value root(Json::objectValue);
  // A file that does not parse, or whose top level is, say, an array, is replaced by an empty
  // object, since only an object can take a string key. Otherwise the other keys survive the
  // rewrite.
  if (!json_util::ParseJson(text, root) || !root.isObject())
    root = Json::Value(Json::objectValue);
  root[key] = value;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "   ";
  writer["emitUTF8"] = true;
  // The token is a credential: owner-only, and never half written.
  const std::string bytes = Json::writeString(writer, root) + "\n";
  FileReplacer replacer;
  // Commit runs only after a successful open and a complete write. A failure is not reported to
  // the caller.
  if (replacer.Open(path, true) && replacer.Write(bytes.data(), bytes.size())) replacer.Commit();
}
