/*
 * Sends the sign-in requests and turns their replies into stored state and a call of the caller's
 * closure. Each request goes through Get or Post with a lambda that holds a copy of the closure
 * and takes the reply apart. Code 0 is the success on which the login replies write to
 * LoginUserInfo, so the closure can already read the new values there. RequestTeacherDetail
 * depends on the user id that RequestLogin stores, which makes a successful login its
 * precondition.
 */
#include "login/login_api.h"

#include <mutex>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/endpoint_table.h"
#include "common/json_util.h"
#include "base/config_map.h"
#include "base/utf_util.h"
#include "login/login_user_info.h"

const char LoginDomainCode[] = "1";
const char LoginUserTypeCode[] = "1";

namespace {

// Written here, not in the endpoint table: the common configuration is read only here.
const std::string PATH_GET_CONFIG_BY_TYPE = PREFIX_MEMBER + "/getConfigByType";

// Guards g_webTokenStore, which the application sets on its own thread while login replies read it
// on completion threads.
std::mutex g_storeMutex;
std::function<void(const std::string&)> g_webTokenStore;

// The ApiCaller lives only for this call, while the reply comes later; what the reply needs must
// therefore be captured by the handler.
void Get(const std::string& path, ApiParams params, const ApiResultCallback& handler) {
  ApiCaller caller;
  caller.AsyncGet(path, params, handler, false);
}

void Post(const std::string& path, ApiParams params, const ApiResultCallback& handler) {
  ApiCaller caller;
  caller.AsyncPost(path, params, handler, false);
}

// The elements of a JSON array text, or false when the text is not one.
bool ParseArray(const std::string& text, Json::Value& root) {
  // Valid JSON of another kind is refused too: "[1,2]" passes, "{}" does not.
  return json_util::ParseJson(text, root) && root.isArray();
}

}  // namespace

std::wstring ResultMessage(const ApiResult& result) { return UTF8ToUTF16(result.GetMsg()); }

// A login reply that has already copied the previous store may still call it after this returns.
void SetLoginWebTokenStore(std::function<void(const std::string& token)> store) {
  std::lock_guard<std::mutex> lock(g_storeMutex);
  g_webTokenStore = std::move(store);
}

void RequestLogin(const std::string& mobile, const std::string& password, LoginDone done) {
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  // Stored before the request is sent, so the mobile and password stay in LoginUserInfo even when
  // the login is refused.
  user->SetMobile(mobile);
  user->SetPassword(password);
  Post(PATH_TEACHER_LOGIN,
       {{"mobile", mobile}, {"password", password}, {"domainCode", LoginDomainCode}},
       [done](ApiResult result) {
         const int code = result.GetCode();
         if (code == 0) {
           LoginUserInfo* user = LoginUserInfo::GetInstance();
           const std::string auth = result.GetDataString("auth");
           const std::string token = result.GetDataString("token");
           user->SetAuth(auth);
           user->SetLoginToken(token);
           // The same auth value goes out as header value and as cookie. These copies in the API
           // layer have to match LoginUserInfo, so both are set together here and emptied together
           // in LoginFormEx::SlotSetErrorInfo.
           SetAuthValue(auth);
           SetCookieValue(auth);
           SetLoginToken(token);
           std::function<void(const std::string&)> store;
           {
             // Copied under the lock and called outside it: a store that itself called
             // SetLoginWebTokenStore would otherwise lock the same mutex twice, and a slow one
             // would hold up other threads.
             std::lock_guard<std::mutex> lock(g_storeMutex);
             store = g_webTokenStore;
           }
           if (store) store(token);
           // Set before the closure runs, so the closure may start RequestTeacherDetail at once.
           user->userId = result.GetDataInt64("userId");
         }
         if (done) done(code, ResultMessage(result));
       });
}

// Fetches the credentials of both service logins in one reply: the NIM token and accId for
// NetEase, the account and signal key for Agora. On a failure the earlier values stay.
void RequestExtLoginToken(LoginDone done) {
  Post(PATH_IM_EXT_LOGIN_TOKEN, {}, [done](ApiResult result) {
    const int code = result.GetCode();
    if (code == 0) {
      LoginUserInfo* user = LoginUserInfo::GetInstance();
      user->SetNimToken(result.GetDataString("token"));
      user->SetAgoraAccount(result.GetDataString("agoraUser2"));
      user->SetAccId(result.GetDataString("accId"));
      user->SetAgoraSignalKey(result.GetDataString("agoraUser2SignalKey"));
    }
    if (done) done(code, ResultMessage(result));
  });
}

void RequestCommonConfig(LoginDone done) {
  Get(PATH_GET_CONFIG_BY_TYPE, {{"type", "common"}}, [done](ApiResult result) {
    const int code = result.GetCode();
    if (code == 0) {
      LoginUserInfo* user = LoginUserInfo::GetInstance();
      // Both fields are texts that hold a JSON array of their own, hence the second parse below.
      // The raw texts are stored even if they do not parse.
      const std::string codesText = result.GetDataString("pcAgoraFataErrorCodes");
      const std::string forceText = result.GetDataString("forceLoginThirdSys");
      user->SetAgoraFatalErrorCodesText(codesText);
      user->SetForceLoginThirdSysText(forceText);
      Json::Value root;
      // The list is replaced as a whole: "[3,5]" leaves exactly 3 and 5, "[]" empties it, and a
      // text that is no array keeps the previous codes.
      if (ParseArray(codesText, root)) {
        std::list<int32_t> codes;
        for (const auto& v : root) codes.push_back(json_util::ToInt(v));
        user->SetAgoraFatalErrorCodes(std::move(codes));
      }
      // The flags are only ever raised: a later reply that no longer lists a service
      // leaves its flag as it was.
      if (ParseArray(forceText, root)) {
        for (const auto& v : root) {
          // With ["agora"] only the Agora flag is raised; a name that matches neither service is
          // ignored.
          const std::string name = json_util::ToString(v);
          if (name == "agora")
            user->SetForceAgoraLogin(true);
          else if (name == "netease")
            user->SetForceNeteaseLogin(true);
        }
      }
    }
    if (done) done(code, ResultMessage(result));
  });
}

void RequestGetFinished(int64_t teacherId,
                        std::function<void(bool finished, int code, std::wstring message)> done) {
  Get(PATH_TEACHER_GET_FINISHED, {{"teacherId", std::to_string(teacherId)}},
      [done](ApiResult result) {
        const int code = result.GetCode();
        // The reply's data is itself the boolean. A failed request also gives false, so a caller
        // has to look at the code to tell "not finished" from "not known".
        const bool finished = code == 0 && json_util::ToBool(result.GetData());
        if (done) done(finished, code, ResultMessage(result));
      });
}

void RequestTeacherDetail(LoginDone done) {
  // Read when the request is made, so a user id that changes before the reply does not affect
  // which teacher is asked for.
  const int64_t teacherId = LoginUserInfo::GetInstance()->userId;
  Get(PATH_TEACHER_DETAIL, {{"teacherId", std::to_string(teacherId)}}, [done](ApiResult result) {
    const int code = result.GetCode();
    if (code == 0) {
      LoginUserInfo* user = LoginUserInfo::GetInstance();
      user->SetPortraitUrl(result.GetDataString("portraitUrl"));
      user->SetNickName(result.GetDataString("nickName"));
      user->verifyStatus = result.GetDataInt("verifyStatus");
      user->SetInviteCode(result.GetDataString("inviteCode"));
      user->SetCurrentStatus(result.GetDataInt("currentStatus"));
      user->SetSubjectId(result.GetDataInt("subjectId"));
      const int flag = result.GetDataInt("booleanFlag");
      const int verify = result.GetDataInt("verifyStatus");
      user->SetBooleanFlagIs4(flag == 4);
      user->SetVerifyStatusIs1(verify == 1);
      // Approval needs both values: flag 4 with verify status 1 gives true, flag 4 with status 2
      // gives false.
      user->SetApprovedForDemands(flag == 4 && verify == 1);
    }
    if (done) done(code, ResultMessage(result));
  });
}

void RequestCaptchaConfig(std::function<void(bool enabled, int code, std::wstring message)> done) {
  // A configured address wins; the built-in one serves when the key has no value.
  std::string base = GetKeyConfig(deployment::kKeyApolloApiConfig);
  if (base.empty()) base = deployment::kApolloApiConfig;
  Get(base + "/TECH.share-kmv-cs", {}, [done](ApiResult result) {
    const int code = result.GetCode();
    // Only the JSON string "true" switches the captcha on. A boolean true, a missing value or a
    // failed request all count as off.
    const bool enabled = code == 0 && result.GetDataValue("captcha.enabled").isString() &&
                         result.GetDataString("captcha.enabled") == "true";
    if (done) done(enabled, code, ResultMessage(result));
  });
}

void RequestSendVerifyCode(
    const std::string& mobile,
    std::function<void(int code, std::wstring message, std::string data)> done) {
  // The type is fixed to "reset", so this request serves the password reset only. The data text
  // stays empty unless the reply is a success.
  Post(PATH_SEND_VERIFY_CODE, {{"mobile", mobile}, {"type", "reset"}}, [done](ApiResult result) {
    std::string data;
    if (result.IsSuccess()) data = json_util::ToString(result.GetData());
    if (done) done(result.GetCode(), ResultMessage(result), data);
  });
}

// Stores nothing in LoginUserInfo: the new password takes effect there only when RequestLogin is
// called with it.
void RequestResetPassword(const std::string& mobile, const std::string& password,
                          const std::string& vcode, LoginDone done) {
  Post(PATH_RESET_PASSWORD,
       {{"mobile", mobile},
        {"password", password},
        {"vcode", vcode},
        {"domainCode", LoginDomainCode},
        {"userTypeCode", LoginUserTypeCode}},
       [done](ApiResult result) {
         if (done) done(result.GetCode(), ResultMessage(result));
       });
}

UpdateInfo ParseUpdateInfo(const ApiResult& result) {
  UpdateInfo info;
  // A failed reply yields a default UpdateInfo, which callers must tell from a real answer by the
  // code.
  if (!result.IsSuccess()) return info;
  const Json::Value& data = result.GetData();
  // Fields of another JSON type than expected read as absent.
  auto text = [&data](const char* key) {
    const Json::Value& v = json_util::Member(data, key);
    return v.isString() ? v.asString() : std::string();
  };
  auto flag = [&data](const char* key) {
    const Json::Value& v = json_util::Member(data, key);
    // Numbers are accepted beside booleans, but a string such as "true" reads as false.
    return (v.isBool() || v.isNumeric()) && json_util::ToBool(v);
  };
  info.version = text("version");
  info.patchUrl = text("patchUrl");
  info.comment = text("comment");
  info.popUp = flag("popUp");
  // Entries that are not strings are skipped; the others keep their order.
  const Json::Value& log = json_util::Member(data, "updateLog");
  if (log.isArray())
    for (const auto& line : log)
      if (line.isString()) info.updateLog.push_back(line.asString());
  info.forceUpgrade = flag("forceUpgrade");
  return info;
}

void RequestAppVersion(std::function<void(int code, UpdateInfo info)> done) {
  Get(PATH_APP_VERSION, {}, [done](ApiResult result) {
    const UpdateInfo info = ParseUpdateInfo(result);
    if (done) done(result.GetCode(), info);
  });
}
