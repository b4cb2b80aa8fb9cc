/*
 * Holds the account, paths and callbacks the IM code reads through one shared instance, and
 * derives the folders for IM files from them. The folder functions build on each other: the local
 * data folder, then the application name, then the account or session, created on the way. They
 * read the instance at call time, so Init has to come first.
 */
#include "im/im_global_config.h"

#include "base/file_util.h"
#include "base/utf_util.h"
#include "nim/manager/audio_manager.h"

#include <QUuid>

ImGlobalConfig* ImGlobalConfig::GetInstance() {
  static ImGlobalConfig instance;
  return &instance;
}

void ImGlobalConfig::Init(std::string accId, std::string appName) {
  accId_ = std::move(accId);
  appName_ = std::move(appName);
}

// Also creates the account's root folder, whose path takes the application name from this instance
// as well as the account id.
void ImGlobalConfig::InitAudio() {
  nim_comp::AudioManager::GetInstance()->InitAudio(GetUserImRootDir(accId_));
}

void ImGlobalConfig::CallMember(const MemberInfo& member) const {
  if (callbacks_.callMember) callbacks_.callMember(MemberInfo(member));
}

void ImGlobalConfig::OpenClassCourse(int64_t itemId) const {
  if (callbacks_.openClassCourse) callbacks_.openClassCourse(itemId);
}

namespace {

// One path component from outside text: never a separator, NUL, "." or "..".
std::string SafeComponent(const std::string& text) {
  // For example "../a\b" becomes ".._a_b" in the loop and "_._a_b" after the check of the first
  // character. Replacing single bytes cannot damage UTF-8, whose multi-byte characters contain no
  // ASCII bytes.
  std::string out = text;
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (!out.empty() && out[0] == '.') out[0] = '_';
  return out;
}

// "" when the per-user data folder is unknown, so that nothing is made relative to "/".
std::wstring ImFilesFolder() {
  const std::wstring local = GetLocalAppDataFolder();
  if (local.empty()) return local;
  return local + UTF8ToUTF16(SafeComponent(ImGlobalConfig::GetInstance()->GetAppName())) +
         L"/im_files/";
}

// An empty root is handed back before `rest` is added, since `rest` alone would be created
// relative to the working directory.
std::wstring Ensure(const std::wstring& root, const std::wstring& rest) {
  if (root.empty()) return root;
  CreateDirectoryRecursive(root + rest);
  return root + rest;
}

std::wstring SessionSubfolder(const std::string& sessionId, const wchar_t* leaf) {
  // Account and session are joined before cleaning, so "t1" and "s9" share the single folder
  // "t1s9".
  const std::string owner = ImGlobalConfig::GetInstance()->GetAccId() + sessionId;
  return Ensure(ImFilesFolder(), UTF8ToUTF16(SafeComponent(owner)) + L"/" + leaf + L"/");
}

}  // namespace

std::wstring GetUserAudioDir(const std::string& sessionId) {
  return SessionSubfolder(sessionId, L"audio");
}

std::wstring GetUserFileDir(const std::string& sessionId) {
  return SessionSubfolder(sessionId, L"file");
}

std::wstring GetUserImageDir(const std::string& sessionId) {
  return SessionSubfolder(sessionId, L"image");
}

std::wstring GetUserImRootDir(const std::string& accId) {
  return Ensure(ImFilesFolder(), UTF8ToUTF16(SafeComponent(accId)) + L"/");
}

std::wstring MakeCapturedImagePath(const std::string& sessionId, std::wstring& stem) {
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  stem = GetUserImageDir(sessionId) + uuid.toStdWString() + L"temp";
  return stem + L".png";
}
