/*
 * Runs the sign-in as a chain of requests in which each reply starts the next step through a
 * signal or a direct slot call. The steps share their state through LoginUserInfo: the user id
 * checked in Login is the one the profile-complete check asks about. A non-zero code ends the
 * chain in Fail, except in the configuration step.
 */
#include "login/vlmt_login.h"

#include <vector>

#include "login/content_item_loader.h"
#include "login/login_api.h"
#include "login/login_user_info.h"

namespace {
const wchar_t kIncompleteReply[] = L"登录失败，服务器返回的数据不完整";
}  // namespace

VlmtLogin::VlmtLogin() {
  connect(this, &VlmtLogin::SignalCheckCompleteInfo, this, &VlmtLogin::SlotCheckCompleteInfo);
  connect(this, &VlmtLogin::SignalGetToken, this, &VlmtLogin::SlotGetToken);
  connect(this, &VlmtLogin::SignalAddBasicInfo, this, &VlmtLogin::SlotAddBasicInfo);
  connect(this, &VlmtLogin::SignalGetClientConfig, this, &VlmtLogin::SlotGetClinetConfig);
}

void VlmtLogin::Login(const std::string& mobile, const std::string& password) {
  RequestTeacherLogin(mobile, password, ToWeakCallback([this](int code, std::wstring message) {
    if (code != 0) {
      Fail(message);
      return;
    }
    // A success without the session's credentials cannot sign anyone in.
    LoginUserInfo* user = LoginUserInfo::GetInstance();
    // One missing value is enough to stop: with both strings filled but userId 0, the login still
    // fails.
    if (user->GetAuth().empty() || user->GetLoginToken().empty() || user->userId == 0) {
      Fail(kIncompleteReply);
      return;
    }
    const ContentItemLoader& items = GetContentItemLoader();
    // The load is skipped when either loader function is not set, or when the cache already holds
    // items.
    if (!items.is_empty || !items.request_types || !items.is_empty()) {
      SlotCheckCompleteInfo();
      return;
    }
    const std::vector<int> types{1, 7, 42, 43, 54};
    auto loaded = ToWeakCallback([this](int code, std::wstring message) {
      if (code != 0)
        Fail(message);
      else
        emit SignalCheckCompleteInfo();
    });
    // Another load still running would never answer this one: go on without the items
    // rather than leave the login without a result.
    if (!items.request_types(types, loaded)) emit SignalCheckCompleteInfo();
  }));
}

void VlmtLogin::SlotCheckCompleteInfo() {
  RequestInfoFinished(LoginUserInfo::GetInstance()->userId,
                      ToWeakCallback([this](bool finished, int code, std::wstring) {
                        // The code is tested before the flag, so a failed request reports 10012
                        // and not an incomplete profile. The reply's own message is dropped for a
                        // fixed text.
                        if (code != 0)
                          Fail(L"登录失败");
                        else if (!finished)
                          emit SignalLoginSuccess(false, L"请完善个人信息", kLoginInfoIncomplete);
                        else
                          emit SignalAddBasicInfo();
                      }));
}

void VlmtLogin::SlotAddBasicInfo() {
  RequestTeacherDetail(ToWeakCallback([this](int code, std::wstring message) {
    if (code != 0)
      Fail(message);
    else
      emit SignalGetClientConfig();
  }));
}

void VlmtLogin::SlotGetClinetConfig() {
  // Neither argument is read, so the token request follows a failed configuration reply as well.
  RequestCommonConfig(ToWeakCallback([this](int, std::wstring) { emit SignalGetToken(); }));
}

void VlmtLogin::SlotGetToken() {
  RequestExtLoginToken(ToWeakCallback([this](int code, std::wstring message) {
    LoginUserInfo* user = LoginUserInfo::GetInstance();
    // A zero code alone does not sign in: all four values must be present in LoginUserInfo, and
    // one empty value gives 10012.
    if (code != 0)
      Fail(message);
    else if (user->GetNimToken().empty() || user->GetAccId().empty() ||
             user->GetAgoraAccount().empty() || user->GetAgoraSignalKey().empty())
      Fail(kIncompleteReply);
    else
      emit SignalLoginSuccess(true, message, kLoginOk);
  }));
}
