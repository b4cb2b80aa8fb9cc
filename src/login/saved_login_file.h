#pragma once

#include <string>

#include <json/value.h>

// The remembered account of the login page: "login_.dat" in the application data
// folder, Base64 of the styled JSON object {"account", "pwd"} on one line. The file
// holds a password, so it is written owner-only (0600) and through a temporary file
// that replaces it whole. Nothing here reports a failure: a missing, oversized or
// malformed file reads as no remembered account; a failed write leaves the old file.
class SavedLoginFile {
 public:
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  // Creates the folder when missing and reads the file.
  void Load();
  void GetLogin(std::string& account, std::string& pwd) const;
  // Replaces the file with exactly these two members.
  void Save(const std::string& account, const std::string& pwd);

  static std::wstring FilePath();
  // The file's bytes for one account (Base64 of the styled JSON text).
  static std::string Encode(const std::string& account, const std::string& pwd);

 private:
  Json::Value value_;
};
