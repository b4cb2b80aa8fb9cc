// The two service-login wrappers: their code-to-text tables, and the IM login over a
// fake IM layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/service_logins.h"

namespace {

// Compares the code-to-text tables of both login wrappers, then drives the NetEaseLogin singleton
// over a FakeNim whose hooks record what the login hands down. An answer travels back when the
// test calls Result, which replays a code to the observers the login registered. The hooks are
// shared by the whole process, so the IM test installs them before each stage and clears them at
// its end.
TEST(ServiceLoginsTest, MessagesForCodes) {
  EXPECT_EQ(LoginAgora::LoginMessage(0), L"");
  EXPECT_EQ(LoginAgora::LoginMessage(201), L"您的网络出现问题，请检查网络");
  EXPECT_EQ(LoginAgora::LoginMessage(207), L"您已在其他地方登录");
  // A code with no text of its own falls back to a generic line that carries the number, here 205;
  // the other tables do the same for 104, 500 and 7.
  EXPECT_EQ(LoginAgora::LoginMessage(205), L"登录错误码：205");
  EXPECT_EQ(LoginAgora::LogoutMessage(0), L"登出成功");
  EXPECT_EQ(LoginAgora::LogoutMessage(103), L"您已在其他地方登录");
  EXPECT_EQ(LoginAgora::LogoutMessage(201), L"网络问题");
  EXPECT_EQ(LoginAgora::LogoutMessage(104), L"登出码104");
  EXPECT_EQ(NetEaseLogin::LoginMessage(200), L"");
  EXPECT_EQ(NetEaseLogin::LoginMessage(302), L"用户名或密码错误，请重新输入");
  EXPECT_EQ(NetEaseLogin::LoginMessage(408), L"连接超时");
  EXPECT_EQ(NetEaseLogin::LoginMessage(415), L"网络出现问题，请确认网络连接");
  EXPECT_EQ(NetEaseLogin::LoginMessage(500), L"登录失败，错误码500");
  // Compared with the link-status table, not with a literal: 417 must give the same text as link
  // status 2, whatever that text is.
  EXPECT_EQ(NetEaseLogin::LoginMessage(417), NetEaseLogin::LinkStatusMessage(2));
  EXPECT_EQ(NetEaseLogin::LinkStatusMessage(0), L"登出成功");
  EXPECT_EQ(NetEaseLogin::LinkStatusMessage(7), L"错误码：7");
}

// The hooks capture this, so a FakeNim must stay in place and outlive their use.
struct FakeNim {
  int status = 0;
  std::string account, password, appKey;
  std::vector<std::function<void(int)>> loginObservers;
  std::vector<std::pair<std::string, std::string>> logins;
  NimLoginHooks Hooks() {
    NimLoginHooks h;
    h.getLoginStatus = [this] { return status; };
    h.setLoginStatus = [this](int s) { status = s; };
    h.setAccount = [this](const std::string& a) { account = a; };
    h.setPassword = [this](const std::string& p) { password = p; };
    h.setAppKey = [this](const std::string& k) { appKey = k; };
    h.regLoginResultObserver = [this](std::function<void(int)> f) { loginObservers.push_back(f); };
    h.regLinkStatusObserver = [](std::function<void(int)>) {};
    h.doLogin = [this](const std::string& a, const std::string& t) { logins.emplace_back(a, t); };
    return h;
  }
  // Leaves status alone; it changes only through the setLoginStatus hook or when a test writes it.
  void Result(int code) {
    for (auto& f : loginObservers) f(code);
  }
};

TEST(ServiceLoginsTest, ImLoginOverTheImLayer) {
  NetEaseLogin* nim = NetEaseLogin::GetInstance();
  std::vector<std::pair<int, std::wstring>> results;
  auto done = [&](int code, std::wstring message) { results.emplace_back(code, message); };

  // With empty hooks Login reports -1 before it returns, so the result can be read on the next
  // line.
  NetEaseLogin::SetHooks({});
  nim->Login("", "acc", "tok", done);
  EXPECT_EQ(results, (std::vector<std::pair<int, std::wstring>>{{-1, L"登录失败，错误码-1"}}));
  results.clear();

  FakeNim fake;
  NetEaseLogin::SetHooks(fake.Hooks());
  nim->Login("", "acc", "tok", done);
  EXPECT_EQ(fake.appKey.size(), 32u);  // the compiled-in key
  EXPECT_EQ(fake.password, "tok");
  EXPECT_FALSE(nim->GetLoginStatus());
  fake.Result(200);
  EXPECT_TRUE(nim->GetLoginStatus());
  EXPECT_EQ(results, (std::vector<std::pair<int, std::wstring>>{{200, L""}}));

  // Logged in already: no early call, only the new result.
  results.clear();
  // Dropping the first login's observer means 302 can arrive only through one that the second
  // Login registers itself.
  fake.loginObservers.clear();
  nim->Login("k", "acc", "tok", done);
  EXPECT_EQ(fake.appKey, "k");
  EXPECT_TRUE(results.empty());
  fake.Result(302);
  EXPECT_EQ(results, (std::vector<std::pair<int, std::wstring>>{{302, L"用户名或密码错误，请重新输入"}}));
  fake.status = 3;
  EXPECT_FALSE(nim->GetLoginStatus());
  // The hooks point into fake, which is destroyed when this test returns.
  NetEaseLogin::SetHooks({});
}

}  // namespace
