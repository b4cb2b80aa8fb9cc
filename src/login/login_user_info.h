#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "common/peer_info.h"

// The one process-wide record of the teacher who is signed in: ids, the credentials of
// the API, the IM service and the signalling service, the profile, a few switches of
// the service's configuration and the two service login states. The login requests
// fill it on the HTTP completion thread before anything that reads a field is started,
// so the plain members need no lock; the texts sit behind one anyway, so a reader never
// copies a text that a late reply is rewriting.
class LoginUserInfo : public PeerBaseInfo {
 public:
  static LoginUserInfo* GetInstance();

  std::string GetAccId() const { return Get(accId); }
  std::string GetPortraitUrl() const { return Get(portraitUrl); }
  std::string GetNickName() const { return Get(name); }
  std::string GetAgoraAccount() const { return Get(agoraAccount); }
  std::string GetAgoraSignalKey() const { return Get(agoraSignalKey); }
  std::string GetAuth() const { return Get(auth); }
  std::string GetLoginToken() const { return Get(loginToken); }
  std::string GetNimToken() const { return Get(nimToken); }
  std::string GetMobile() const { return Get(mobile); }
  std::string GetProvince() const { return Get(province); }
  std::wstring GetCountry() const;
  std::string GetAgoraFatalErrorCodesText() const { return Get(agoraFatalErrorCodesText); }
  std::string GetForceLoginThirdSysText() const { return Get(forceLoginThirdSysText); }

  void SetMobile(std::string v) { Set(mobile, std::move(v)); }
  void SetPassword(std::string v) { Set(password, std::move(v)); }
  void SetAuth(std::string v) { Set(auth, std::move(v)); }
  void SetAgoraAccount(std::string v) { Set(agoraAccount, std::move(v)); }
  void SetAgoraSignalKey(std::string v) { Set(agoraSignalKey, std::move(v)); }
  void SetNimToken(std::string v) { Set(nimToken, std::move(v)); }
  void SetLoginToken(std::string v) { Set(loginToken, std::move(v)); }
  void SetInviteCode(std::string v) { Set(inviteCode, std::move(v)); }
  void SetAccId(std::string v) { Set(accId, std::move(v)); }
  void SetPortraitUrl(std::string v) { Set(portraitUrl, std::move(v)); }
  void SetNickName(std::string v) { Set(name, std::move(v)); }
  void SetAgoraFatalErrorCodesText(std::string v) { Set(agoraFatalErrorCodesText, std::move(v)); }
  void SetForceLoginThirdSysText(std::string v) { Set(forceLoginThirdSysText, std::move(v)); }
  void SetAgoraFatalErrorCodes(std::list<int32_t> v) { agoraFatalErrorCodes = std::move(v); }
  void SetCurrentStatus(int32_t v) { currentStatus = v; }
  void SetSubjectId(int32_t v) { subjectId = v; }
  void SetForceAgoraLogin(bool v) { forceAgoraLogin = v; }
  void SetForceNeteaseLogin(bool v) { forceNeteaseLogin = v; }
  void SetBooleanFlagIs4(bool v) { booleanFlagIs4 = v; }
  void SetVerifyStatusIs1(bool v) { verifyStatusIs1 = v; }
  void SetApprovedForDemands(bool v) { approvedForDemands = v; }
  // Whether the teacher may take tutoring demands: set by the sign-in from the profile.
  bool CanTakeDemands() const { return approvedForDemands; }

  // PeerBaseInfo gives accId, portraitUrl, name (the nick name), province,
  // currentStatus, and id, which is the teacher's userId.
  int64_t& userId = id;
  uint32_t agoraUid = 0;
  std::string mobile;
  std::string password;
  std::string auth;
  std::string agoraAccount;
  std::string agoraSignalKey;
  std::string nimToken;
  std::list<int32_t> agoraFatalErrorCodes;
  std::string agoraFatalErrorCodesText;
  std::string forceLoginThirdSysText;
  bool forceAgoraLogin = false;
  bool forceNeteaseLogin = false;
  bool agoraLoggedIn = false;
  bool nimLoggedIn = false;
  int32_t verifyStatus = 0;
  std::string inviteCode;
  double balance = 0;
  double totalGain = 0;
  std::wstring country;
  int32_t gender = 0;
  int32_t teachMinutes = 0;
  int32_t stuNumber = 0;
  double coursePrice = 0;
  std::wstring chessType;
  std::wstring rank;
  double score = 0;
  std::wstring introduce;
  std::list<std::wstring> tagList;
  std::list<std::wstring> verifyInfo;
  std::string loginToken;
  bool booleanFlagIs4 = false;
  bool verifyStatusIs1 = false;
  bool approvedForDemands = false;
  int32_t subjectId = 0;
  int32_t teachAge = 0;

 private:
  LoginUserInfo() = default;
  std::string Get(const std::string& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  void Set(std::string& field, std::string value) {
    std::lock_guard<std::mutex> lock(mutex_);
    field = std::move(value);
  }
  mutable std::mutex mutex_;
};
