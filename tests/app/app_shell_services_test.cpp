// The services the start-up installs: the sign-in's IM login and the main window's IM
// and signalling events reach the real login managers, and each Set... replaces the
// observer set before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agora/ag_login_manager.h"
#include "app/app_shell_services.h"
#include "lesson/class_online_window.h"
#include "login/service_logins.h"
#include "nim/manager/login_manager.h"

namespace {

using nim_comp::LoginManager;

class AppShellServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallServiceLogins();
    LoginManager::GetInstance()->SetLoginStatus(0);
  }
  void TearDown() override {
    SetShellServices(nullptr);
    NetEaseLogin::SetHooks(NimLoginHooks());
    LoginManager::GetInstance()->SetLoginStatus(0);
  }
};

TEST_F(AppShellServicesTest, EachSetReplacesTheObserverOfItsKind) {
  ShellServices& services = GetShellServices();
  std::vector<std::string> heard;
  auto record = [&heard](const char* who) {
    return [&heard, who](int code) { heard.push_back(who + std::string(" ") + std::to_string(code)); };
  };
  services.SetNimLinkStatusCallback(record("old link"));
  services.SetNimLinkStatusCallback(record("link"));
  services.SetNimReloginCallback(record("old relogin"));
  services.SetNimReloginCallback(record("relogin"));
  services.SetAgoraLogoutCallback(record("old agora"));
  services.SetAgoraLogoutCallback(record("agora"));

  LoginManager::GetInstance()->NotifyLinkStatus(1);
  LoginManager::GetInstance()->NotifyLoginResult(200);
  AGLoginManager::GetInstance()->NotifyLogout(103);
  EXPECT_EQ(heard, (std::vector<std::string>{"link 1", "relogin 200", "agora 103"}));

  // An empty observer only removes the one set before.
  heard.clear();
  services.SetNimLinkStatusCallback(nullptr);
  LoginManager::GetInstance()->NotifyLinkStatus(2);
  EXPECT_TRUE(heard.empty());
}

TEST_F(AppShellServicesTest, NimLogoutWithoutALoginEndsTheLinkAtOnce) {
  std::vector<int> link;
  GetShellServices().SetNimLinkStatusCallback([&link](int code) { link.push_back(code); });
  GetShellServices().NimLogout();
  EXPECT_EQ(link, std::vector<int>{0});
  EXPECT_EQ(LoginManager::GetInstance()->GetLoginStatus(), 4);
}

TEST_F(AppShellServicesTest, TheSignInReachesTheImLoginManager) {
  NetEaseLogin* login = NetEaseLogin::GetInstance();
  // The observer stays with the login singleton after the test: it owns what it writes.
  auto messages = std::make_shared<std::vector<std::wstring>>();
  login->SetLogoutCallback([messages](int, std::wstring message) { messages->push_back(message); });
  LoginManager::GetInstance()->NotifyLinkStatus(2);
  EXPECT_EQ(*messages, std::vector<std::wstring>{NetEaseLogin::LinkStatusMessage(2)});

  // No SDK is loaded here: the login starts (status 1) with what the sign-in handed over.
  login->Login("key-9", "Teacher9", "token-9", nullptr);
  LoginManager* manager = LoginManager::GetInstance();
  EXPECT_EQ(manager->GetLoginStatus(), 1);
  EXPECT_TRUE(login->GetLoginStatus());
  EXPECT_EQ(manager->GetAccount(), "teacher9");
  EXPECT_EQ(manager->GetPassword(), "token-9");
  EXPECT_EQ(manager->GetAppKey(), "key-9");
}

TEST_F(AppShellServicesTest, ALessonWindowIsOpenWhileItIsRegistered) {
  ShellServices& services = GetShellServices();
  EXPECT_FALSE(services.IsClassOnlineWindowOpen());
  auto* lesson = new ClassOnlineWindow(1047, One2OneCallInfo());
  EXPECT_FALSE(services.IsClassOnlineWindowOpen());
  ASSERT_TRUE(lesson->RegisterWindow());
  EXPECT_TRUE(services.IsClassOnlineWindowOpen());
  delete lesson;
  EXPECT_FALSE(services.IsClassOnlineWindowOpen());
}

}  // namespace
