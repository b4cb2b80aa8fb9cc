// The account login sequence and the login requests against the service double: the
// whole chain, and every step answering wrongly, each of which must end the sequence
// with one clear result.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <json/writer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "api/api_settings.h"
#include "api/https_client.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "common/meta_types.h"
#include "homepage/dictionary_manager.h"
#include "login/login_api.h"
#include "login/login_user_info.h"
#include "login/saved_login_file.h"
#include "login/vlmt_login.h"
#include "login_service_suite.h"
#include "support/test_env.h"

namespace {

using namespace logintest;

struct Outcome {
  bool ok = false;
  std::wstring message;
  int code = 0;
};

// A result handed from a completion thread to the test's thread.
template <typename T>
class Handoff {
 public:
  void Set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(value);
    set_ = true;
  }
  // Runs this thread's event loop until the result is there; the result.
  T Wait() {
    EXPECT_TRUE(testenv::SpinUntil([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      return set_;
    }));
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool set_ = false;
};

// Waits until the sign-in has nothing left to do: no request in flight, no completion
// still running, and no queued call or signal waiting on this thread (a slot run here
// may start the next request, hence the rounds).
void Settle() {
  CHttpClient& client = CHttpClient::GetInstance();
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(client.WaitUntilIdle(std::chrono::seconds(30)));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    if (client.WaitUntilIdle(std::chrono::milliseconds(0))) return;
  }
  FAIL() << "the sign-in never settled";
}

class VlmtLoginTest : public LoginServiceSuite {
 protected:
  // Runs one sequence to its end; fails the test unless exactly one result comes.
  // `meanwhile`, when given, is called while the sequence runs until it returns true.
  Outcome RunLogin(const std::string& mobile, const std::string& password,
                   const std::function<bool()>& meanwhile = nullptr) {
    VlmtLogin login;
    int count = 0;
    Outcome out;
    // The object as context: a result emitted on another thread is queued to this one,
    // so only this thread touches `count` and `out`.
    QObject::connect(&login, &VlmtLogin::SignalLoginSuccess, &login,
                     [&](bool ok, std::wstring message, int code) {
                       ++count;
                       out = Outcome{ok, message, code};
                     });
    login.Login(mobile, password);
    bool done = !meanwhile;
    EXPECT_TRUE(testenv::SpinUntil(
        [&] {
          if (!done) done = meanwhile();
          return count > 0;
        },
        std::chrono::seconds(20)));
    // A second result would be a fault too: let everything still under way finish.
    Settle();
    EXPECT_EQ(count, 1);
    return out;
  }
};

TEST_F(VlmtLoginTest, WholeChainFillsTheRecordInOrder) {
  const Outcome out = RunLogin(demo_["mobile"].asString(), demo_["password"].asString());
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.code, 10010);

  LoginUserInfo* user = LoginUserInfo::GetInstance();
  EXPECT_EQ(user->userId, 4294967297LL);  // above 32 bits, kept whole
  EXPECT_EQ(user->GetAuth(), demo_["auth"].asString());
  EXPECT_EQ(user->GetLoginToken(), demo_["token"].asString());
  EXPECT_EQ(user->GetNickName(), "王老师");
  EXPECT_TRUE(user->approvedForDemands);
  EXPECT_EQ(user->subjectId, 1047);
  EXPECT_EQ(user->GetAccId(), "kmvtea4294967297s");
  EXPECT_EQ(user->GetNimToken(), "demo-nim-token-5c1e");
  EXPECT_EQ(user->GetAgoraAccount(), "tea_4294967297");
  EXPECT_EQ(user->GetAgoraSignalKey(), "demo-signal-key-9b7d");
  EXPECT_EQ(user->agoraFatalErrorCodes, std::list<int32_t>{110});
  EXPECT_TRUE(user->forceNeteaseLogin);
  EXPECT_EQ(GetApiHeaderValues().token, demo_["token"].asString());
  EXPECT_EQ(GetApiHeaderValues().auth, demo_["auth"].asString());

  // The order of the chain, and the five content types.
  const Json::Value all = Service().Requests();
  std::vector<std::string> paths;
  std::vector<std::string> types;
  for (const auto& r : all) {
    const std::string p = r["path"].asString();
    if (p == kContent) {
      types.push_back(r["fields"]["type"].asString());
      if (!paths.empty() && paths.back() == kContent) continue;
    }
    paths.push_back(p);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{kLogin, kContent, kFinished, kDetail, kConfig, kToken}));
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"1", "42", "43", "54", "7"}));
  EXPECT_EQ(Service().Requests(kFinished)[0]["fields"]["teacherId"].asString(), "4294967297");

  // A second sign-in in the same process goes from the login to the profile check.
  ASSERT_TRUE(Service().Reset());
  EXPECT_TRUE(RunLogin(demo_["mobile"].asString(), demo_["password"].asString()).ok);
  EXPECT_EQ(Count(kContent), 0);
  EXPECT_EQ(Count(kFinished), 1);
}

TEST_F(VlmtLoginTest, RefusedLoginsStopAfterTheFirstRequest) {
  struct Case {
    const char* name;
    std::string mobile;
    std::string password;
    std::wstring message;
  } cases[] = {
      {"wrong password", demo_["mobile"].asString(), "wrong-password", L"账号或密码错误"},
      {"unknown number", "13900000000", "whatever1", L"该手机号尚未注册"},
      {"server error", demo_["serverErrorMobile"].asString(), "whatever1", L"服务器内部错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Service().Reset());
    const Outcome out = RunLogin(c.mobile, c.password);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 10012);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(Service().Requests().size(), 1u);
    EXPECT_EQ(LoginUserInfo::GetInstance()->GetMobile(), c.mobile);  // the attempt is kept
  }
}

// Each step answering wrongly: a server error, a body that is not JSON, a reply without
// its fields and no reply in time. Every one ends in one failure with a Chinese message;
// only a failing configuration request is passed over.
TEST_F(VlmtLoginTest, EveryStepAnsweringWronglyEndsWithOneClearResult) {
  constexpr int kReplyLimitMs = 30000;
  CHttpClient::GetInstance().SetTimeouts(20000, kReplyLimitMs);
  const std::string faults[] = {"server_error", "not_json", "missing_field", "timeout"};
  const std::string steps[] = {kLogin, kContent, kFinished, kDetail, kConfig, kToken};
  for (const auto& step : steps) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(step + " " + fault);
      ASSERT_TRUE(Service().Reset());
      DictionaryManager::Instance().ClearForTesting();
      // The time-out case: the double holds the step's reply until released, and once it
      // holds it the client's limit is passed on the tick clock, so the wait runs out at
      // that step, however slowly the steps before it ran.
      const bool timeout = fault == "timeout";
      const int held = step == kContent ? 5 : 1;  // the content types are asked at once
      SetFault(step, timeout ? "hold" : fault);
      nbase::ManualTickClock clock(1000);
      if (timeout) nbase::TimeTicks::SetClockForTesting(&clock);
      const Outcome out = RunLogin(
          demo_["mobile"].asString(), demo_["password"].asString(), [&]() -> bool {
            if (!timeout || HeldRequests() < held) return false;
            clock.Advance(nbase::TimeDelta::FromMilliseconds(kReplyLimitMs));
            return true;
          });
      nbase::TimeTicks::SetClockForTesting(nullptr);
      if (timeout) {
        EXPECT_GE(HeldRequests(), 1) << "the sign-in ended before it reached the held step";
        // The double records a held request only when it answers: release and wait for
        // it, so that it does not land among the next case's requests.
        ReleaseHeld();
        EXPECT_TRUE(testenv::SpinUntil([&] { return Count(step) >= held; }));
      }
      if (step == kConfig) {
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(out.code, 10010);
        EXPECT_EQ(Count(kToken), 1);
        continue;
      }
      if ((step == kContent || step == kDetail) && fault == "missing_field") {
        // Content items and the profile carry no field the sign-in needs: an empty
        // object is a usable answer (the profile then shows empty).
        EXPECT_TRUE(out.ok);
        continue;
      }
      EXPECT_FALSE(out.ok);
      if (step == kFinished && fault == "missing_field") {
        EXPECT_EQ(out.code, 10011);
        EXPECT_EQ(out.message, L"请完善个人信息");
      } else {
        EXPECT_EQ(out.code, 10012);
      }
      if (step == kFinished && fault != "missing_field") {
        EXPECT_EQ(out.message, L"登录失败");
      }
      ASSERT_FALSE(out.message.empty());
      const std::string text = UTF16ToUTF8(out.message);
      EXPECT_GE(static_cast<unsigned char>(text[0]), 0xE0u) << text;  // Chinese, not a code
    }
  }
}

// The token reply must carry all four credentials; lacking any one (the signalling key
// included), the sign-in fails rather than going on with a login that cannot work.
TEST_F(VlmtLoginTest, TokenReplyLackingAnyCredentialFails) {
  for (const char* key : {"token", "agoraUser2", "accId", "agoraUser2SignalKey"}) {
    for (const bool present_but_empty : {false, true}) {
      SCOPED_TRACE(std::string(key) + (present_but_empty ? " empty" : " missing"));
      ASSERT_TRUE(Service().Reset());
      Json::Value reply;
      reply["code"] = 0;
      reply["msg"] = "";
      reply["data"]["token"] = "demo-nim-token-5c1e";
      reply["data"]["agoraUser2"] = "tea_4294967297";
      reply["data"]["accId"] = "kmvtea4294967297s";
      reply["data"]["agoraUser2SignalKey"] = "demo-signal-key-9b7d";
      if (present_but_empty)
        reply["data"][key] = "";
      else
        reply["data"].removeMember(key);
      Json::StreamWriterBuilder writer;
      writer["indentation"] = "";
      SetFault(kToken, "body", Json::writeString(writer, reply));
      const Outcome out = RunLogin(demo_["mobile"].asString(), demo_["password"].asString());
      EXPECT_FALSE(out.ok);
      EXPECT_EQ(out.code, 10012);
      EXPECT_EQ(out.message, L"登录失败，服务器返回的数据不完整");
      EXPECT_EQ(Count(kToken), 1);
    }
  }
}

TEST_F(VlmtLoginTest, IncompleteProfileStopsBeforeTheProfile) {
  SetFault(kFinished, "body", R"({"code":0,"msg":"","data":false})");
  const Outcome out = RunLogin(demo_["mobile"].asString(), demo_["password"].asString());
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.code, 10011);
  EXPECT_EQ(out.message, L"请完善个人信息");
  EXPECT_EQ(Count(kDetail) + Count(kConfig) + Count(kToken), 0);
}

TEST_F(VlmtLoginTest, ReplyAfterTheObjectIsGoneIsDropped) {
  CHttpClient::GetInstance().SetTimeouts(2000, 5000);
  SetFault(kLogin, "timeout", "", 300);
  auto login = std::make_unique<VlmtLogin>();
  std::atomic<bool> called{false};
  QObject::connect(login.get(), &VlmtLogin::SignalLoginSuccess, [&] { called = true; });
  login->Login(demo_["mobile"].asString(), demo_["password"].asString());
  login.reset();
  // The reply comes (the client times out first), its completion runs, and anything it
  // could have queued here has been delivered.
  Settle();
  EXPECT_TRUE(testenv::SpinUntil([&] { return Count(kLogin) == 1; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(Count(kContent) + Count(kFinished), 0);
}

TEST_F(VlmtLoginTest, CommonConfigKeepsListsAndFlagsForBadTexts) {
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  ASSERT_TRUE(RunLogin(demo_["mobile"].asString(), demo_["password"].asString()).ok);
  struct Case {
    const char* body;
    std::list<int32_t> codes;
  } cases[] = {
      {R"({"code":0,"data":{"pcAgoraFataErrorCodes":"[110,111]","forceLoginThirdSys":"[\"Agora\",\"agora \"]"}})",
       {110, 111}},
      {R"({"code":0,"data":{"pcAgoraFataErrorCodes":"not json","forceLoginThirdSys":"{}"}})", {110, 111}},
      {R"({"code":0,"data":{"pcAgoraFataErrorCodes":"[]","forceLoginThirdSys":"[]"}})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SetFault(kConfig, "body", c.body);
    Handoff<int> code;
    RequestCommonConfig([&](int rc, std::wstring) { code.Set(rc); });
    EXPECT_EQ(code.Wait(), 0);
    EXPECT_EQ(user->agoraFatalErrorCodes, c.codes);
    EXPECT_FALSE(user->forceAgoraLogin);
    EXPECT_TRUE(user->forceNeteaseLogin);  // never lowered
  }
}

TEST_F(VlmtLoginTest, CaptchaSwitchIsOnlyTheExactText) {
  struct Case {
    const char* body;
    bool enabled;
  } cases[] = {
      {R"({"captcha.enabled":"true"})", true},   {R"({"captcha.enabled":"false"})", false},
      {R"({"captcha.enabled":"TRUE"})", false},  {R"({"captcha.enabled":"true "})", false},
      {R"({"captcha.enabled":true})", false},    {R"({})", false},
  };
  const std::string path = "/config/kmv-config-public/online/TECH.share-kmv-cs";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SetFault(path, "body", c.body);
    Handoff<std::pair<bool, int>> result;
    RequestCaptchaConfig([&](bool on, int rc, std::wstring) { result.Set({on, rc}); });
    EXPECT_EQ(result.Wait().first, c.enabled);
  }
}

TEST_F(VlmtLoginTest, PasswordResetChangesTheLoginPassword) {
  const std::string mobile = demo_["mobile"].asString();
  struct Sent {
    int code = -99;
    std::wstring message;
  };
  auto reset = [&](const std::string& m, const std::string& vcode) {
    Handoff<Sent> sent;
    RequestResetPassword(m, "newpass88", vcode,
                         [&](int code, std::wstring message) { sent.Set(Sent{code, message}); });
    return sent.Wait();
  };
  Handoff<std::pair<int, std::string>> send;
  RequestSendVerifyCode(mobile, [&](int code, std::wstring, std::string d) { send.Set({code, d}); });
  const std::pair<int, std::string> sendResult = send.Wait();
  EXPECT_EQ(sendResult.first, 0);
  EXPECT_EQ(sendResult.second, "sent");
  const Json::Value sent = Service().Requests("/member/external/common-member/send-verify-code");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["fields"]["type"].asString(), "reset");

  EXPECT_EQ(reset("13900000000", "1234").message, L"该手机号尚未注册");
  EXPECT_EQ(reset(mobile, "0000").message, L"验证码错误");
  EXPECT_EQ(reset(mobile, "1234").code, 0);
  EXPECT_EQ(RunLogin(mobile, demo_["password"].asString()).code, 10012);
  EXPECT_TRUE(RunLogin(mobile, "newpass88").ok);
}

}  // namespace
