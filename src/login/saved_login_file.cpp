/*
 * Keeps the remembered account in memory as a JSON object and mirrors it to disk as Base64 text.
 * Load fills the object and GetLogin reads from it, so Load comes first; Save replaces both the
 * object and the file.
 */
#include "login/saved_login_file.h"

#include <memory>
#include <sstream>

#include <json/writer.h>

#include "base/encoding_util.h"
#include "base/file_util.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"

namespace {

const wchar_t kFileName[] = L"login_.dat";

}  // namespace

std::wstring SavedLoginFile::FilePath() {
  const std::wstring folder = GetAppDataFolder();
  // The name is appended without a separator, so the folder text must already end in one.
  return folder.empty() ? std::wstring() : folder + kFileName;
}

void SavedLoginFile::Load() {
  // Cleared first, so every early return below leaves no account from a previous load.
  value_ = Json::Value();
  const std::wstring folder = GetAppDataFolder();
  if (folder.empty()) return;
  CreateDirectoryPath(folder);
  std::string content;
  // The limit applies to the encoded text: 65536 Base64 characters hold at most 49152 bytes of
  // JSON.
  if (!ReadFileToString(folder + kFileName, &content) || content.size() > kMaxFileBytes) return;
  std::string text;
  if (!Base64Decode(content, &text)) return;
  Json::Value root;
  // Anything but an object (or members of the wrong type, below) reads as empty.
  if (json_util::ParseJson(text, root) && root.isObject()) value_ = root;
}

void SavedLoginFile::GetLogin(std::string& account, std::string& pwd) const {
  auto text = [this](const char* key) {
    const Json::Value& v = json_util::Member(value_, key);
    return v.isString() ? v.asString() : std::string();
  };
  account = text("account");
  pwd = text("pwd");
}

std::string SavedLoginFile::Encode(const std::string& account, const std::string& pwd) {
  Json::Value value(Json::objectValue);
  value["account"] = account;
  value["pwd"] = pwd;
  std::string encoded;
  Base64Encode(json_util::StyledUtf8(value), &encoded);
  return encoded;
}

void SavedLoginFile::Save(const std::string& account, const std::string& pwd) {
  // The memory copy changes even when the write below fails, so GetLogin then differs from the
  // file.
  value_ = Json::Value(Json::objectValue);
  value_["account"] = account;
  value_["pwd"] = pwd;
  const std::wstring path = FilePath();
  if (path.empty()) return;
  const std::string bytes = Encode(account, pwd);
  FileReplacer replacer;
  if (!replacer.Open(path, true)) return;
  // Commit runs only after a complete write, so a failed one never replaces the old file.
  if (replacer.Write(bytes.data(), bytes.size())) replacer.Commit();
}
