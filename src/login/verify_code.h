#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/weak_callback.h"

// The SMS-code request guarded by the captcha: the page's result goes to the service as
// the headers "gt-challenge", "gt-validate", "gt-seccode" and "gt-id", with "mobile" as
// the only form field. The type is handed back to the callback, never sent.
class VerifyCode : public nbase::SupportWeakCallback {
 public:
  using Callback = std::function<void(int code, std::wstring message, std::string type)>;

  static VerifyCode* GetInstance();

  void SendVerifyCode(const std::string& result, const std::string& path,
                      const std::string& mobile, const std::string& type, Callback callback);
  // Fills the header map from the page's result text (a missing key gives "").
  void ParseGeetestParam(const std::string& result);
  const std::map<std::string, std::string>& Headers() const { return headers_; }

 private:
  std::map<std::string, std::string> headers_;
};
