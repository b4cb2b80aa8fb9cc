#pragma once

#include <QObject>
#include <string>

#include "base/weak_callback.h"

// The account login: signs the teacher in with mobile number and password, then fetches
// one after the other the content items (while the cache is empty), the profile-complete
// check, the profile, the common configuration (a failure there is ignored) and the IM
// and signalling tokens. Every started sequence ends with exactly one
// SignalLoginSuccess(ok, message, code): (true, last message, 10010) when signed in,
// (false, "请完善个人信息", 10011) for an incomplete profile, (false, message, 10012)
// for any other failure. Replies after the object is gone are dropped.
class VlmtLogin : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kLoginOk = 10010;
  static constexpr int kLoginInfoIncomplete = 10011;
  static constexpr int kLoginFailed = 10012;

  VlmtLogin();

  void Login(const std::string& mobile, const std::string& password);

 signals:
  void SignalCheckCompleteInfo();
  void SignalAddBasicInfo();
  void SignalGetClientConfig();
  void SignalGetToken();
  void SignalLoginSuccess(bool success, std::wstring message, int code);

 private slots:
  void SlotCheckCompleteInfo();
  void SlotAddBasicInfo();
  void SlotGetClinetConfig();
  void SlotGetToken();

 private:
  void Fail(const std::wstring& message) { emit SignalLoginSuccess(false, message, kLoginFailed); }
};
