#pragma once

// The IM service's configuration: the signed-in teacher's IM account id, the application
// folder name, the API paths the service calls and the two callbacks into the rest of the
// program. The start-up fills it on the UI thread once the teacher has signed in, before
// any IM window exists; afterwards it is only read. Before that every string and path is
// empty and the callbacks do nothing.

#include "common/member_info.h"

#include <cstdint>
#include <functional>
#include <string>

struct ImApiPaths {
  std::string clientsListPath;     // profiles of IM accounts
  std::string myStudentAccidPath;  // the teacher's roster
  std::string coursePlanItemPath;  // the class course of a team; the item id is appended
  std::string chatStartPath;       // telling the service a chat begins
};

struct ImUiCallbacks {
  std::function<void(const MemberInfo&)> callMember;
  std::function<void(int64_t)> openClassCourse;
};

class ImGlobalConfig {
 public:
  static ImGlobalConfig* GetInstance();

  // A second call (a new sign-in) takes the new account.
  void Init(std::string accId, std::string appName);
  // Starts voice messages for the account, with its IM folder; after Init.
  void InitAudio();
  std::string GetAccId() const { return accId_; }
  std::string GetAppName() const { return appName_; }

  void SetApiPaths(const ImApiPaths& paths) { apiPaths_ = paths; }
  ImApiPaths GetApiPaths() const { return apiPaths_; }
  void SetCallbacks(const ImUiCallbacks& callbacks) { callbacks_ = callbacks; }

  void CallMember(const MemberInfo& member) const;
  void OpenClassCourse(int64_t itemId) const;

 private:
  ImGlobalConfig() = default;

  std::string accId_;
  std::string appName_;
  ImApiPaths apiPaths_;
  ImUiCallbacks callbacks_;
};

// The teacher's per-session folders: <local data>/<app>/im_files/<own account><session>/
// then "audio/", "file/" or "image/". Each is created when missing (a failure is not
// reported; the path is returned all the same). A session id comes from the SDK and may
// hold anything: characters that would leave the folder ("/", "\", NUL, a leading "."),
// are written as "_", so that no id reaches outside "im_files".
std::wstring GetUserAudioDir(const std::string& sessionId);
std::wstring GetUserFileDir(const std::string& sessionId);
std::wstring GetUserImageDir(const std::string& sessionId);
// <local data>/<app>/im_files/<account>/, created when missing.
std::wstring GetUserImRootDir(const std::string& accId);
// Sets `stem` to the session's image folder + a new UUID + "temp" and returns
// `stem` + ".png"; no file is written.
std::wstring MakeCapturedImagePath(const std::string& sessionId, std::wstring& stem);
