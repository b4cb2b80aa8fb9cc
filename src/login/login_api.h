#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/update_info.h"

class ApiResult;

// The service requests of sign-in, credential refresh, password reset and the version
// check. Each sends one signed request and returns at once; the closure runs once on an
// HTTP completion thread with the envelope's code and "msg" (a request without a usable
// reply gets the API client's own code and message). The login replies store what they
// carry in LoginUserInfo (and the API header values) before the closure runs, also when
// the closure is empty. Callers that may die first bind their closure weakly.

using LoginDone = std::function<void(int code, std::wstring message)>;

// Sent as "domainCode" and "userTypeCode".
extern const char LoginDomainCode[];
extern const char LoginUserTypeCode[];

// Where a successful login puts its token for the embedded web pages (the web data
// cache's key "token"). The application installs it at start-up; unset, the token only
// goes to LoginUserInfo and the API headers.
void SetLoginWebTokenStore(std::function<void(const std::string& token)> store);

void RequestLogin(const std::string& mobile, const std::string& password, LoginDone done);
inline void RequestTeacherLogin(const std::string& mobile, const std::string& password,
                                LoginDone done) {
  RequestLogin(mobile, password, std::move(done));
}
void RequestExtLoginToken(LoginDone done);
void RequestCommonConfig(LoginDone done);
void RequestGetFinished(int64_t teacherId,
                        std::function<void(bool finished, int code, std::wstring message)> done);
inline void RequestInfoFinished(
    int64_t teacherId, std::function<void(bool finished, int code, std::wstring message)> done) {
  RequestGetFinished(teacherId, std::move(done));
}
void RequestTeacherDetail(LoginDone done);
void RequestCaptchaConfig(std::function<void(bool enabled, int code, std::wstring message)> done);
void RequestSendVerifyCode(const std::string& mobile,
                           std::function<void(int code, std::wstring message, std::string data)> done);
void RequestResetPassword(const std::string& mobile, const std::string& password,
                          const std::string& vcode, LoginDone done);

// The version check: info is filled from "data" only when the envelope is a success.
void RequestAppVersion(std::function<void(int code, UpdateInfo info)> done);
UpdateInfo ParseUpdateInfo(const ApiResult& result);

// The envelope's "msg" as wide text ("" for text that is not UTF-8).
std::wstring ResultMessage(const ApiResult& result);
