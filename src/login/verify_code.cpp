/*
 * Requests an SMS code with the captcha result attached as headers. SendVerifyCode refills the
 * shared header map from the result text, then sends a copy of it along with the mobile number, so
 * each send replaces the headers of the one before.
 */
#include "login/verify_code.h"

#include "api/api_caller.h"
#include "common/json_util.h"
#include "login/login_api.h"

VerifyCode* VerifyCode::GetInstance() {
  static VerifyCode instance;
  return &instance;
}

void VerifyCode::ParseGeetestParam(const std::string& result) {
  headers_.clear();
  Json::Value root;
  json_util::ParseJson(result, root);
  auto text = [&root](const char* key) {
    const Json::Value& v = json_util::Member(root, key);
    // A value of another JSON type also becomes "": a number 5 is not converted to "5".
    return v.isString() ? v.asString() : std::string();
  };
  headers_["gt-challenge"] = text("geetest_challenge");
  headers_["gt-validate"] = text("geetest_validate");
  headers_["gt-seccode"] = text("geetest_seccode");
  headers_["gt-id"] = text("gt-id");
}

void VerifyCode::SendVerifyCode(const std::string& result, const std::string& path,
                                const std::string& mobile, const std::string& type,
                                Callback callback) {
  ParseGeetestParam(result);
  ApiParams params{{"mobile", mobile}};
  ApiParams captcha = headers_;
  ApiCaller caller;
  // The reply handler keeps its own copies of callback and type, so a later send cannot change
  // what this one reports.
  caller.AsyncPostWithCaptcha(captcha, path, params,
                              [callback, type](ApiResult reply) {
                                if (callback) callback(reply.GetCode(), ResultMessage(reply), type);
                              },
                              false);
}
