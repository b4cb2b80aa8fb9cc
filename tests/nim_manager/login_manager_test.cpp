// The IM login manager against the stand-in: login outcomes, automatic relogin, giving a
// login up, logout, link states and kick-out, and on which thread observers hear them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "nim/manager/login_manager.h"
#include "nim/manager/nim_init_manager.h"
#include "nim_login_fixture.h"

namespace {

using nim_comp::LoginManager;
using nimlogin::CallsOf;
using nimlogin::NimManagerTest;
using nimlogin::Results;
using nimlogin::Sim;
using nimtest::UiHelperGate;

class LoginManagerTest : public NimManagerTest {
 protected:
  void SetUp() override {
    NimManagerTest::SetUp();
    nim_comp::NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
    manager_ = LoginManager::GetInstance();
    manager_->SetLoginStatus(0);
    manager_->SetLoggedInFlag(true);
    manager_->SetAppKey("app-key");
    ResetResults();
    unregister_.push_back(
        manager_->RegLoginResultObserver([this](int code) { results_->Add(code); }));
    unregister_.push_back(
        manager_->RegLinkStatusObserver([this](int code) { links_->Add(code); }));
    Sim::TakeCalls();
    MarkLog();
  }
  void TearDown() override {
    Settle();
    for (auto& unregister : unregister_) unregister();
    nim_comp::NimInitManager::GetInstance()->Cleanup();
    NimManagerTest::TearDown();
  }

  // Only between notifications: nothing may be on its way to the observers.
  void ResetResults() {
    results_ = std::make_unique<Results<int>>();
    links_ = std::make_unique<Results<int>>();
  }

  // Logs in as "teacher1" and waits until the manager has the result; the results and
  // the call log start empty afterwards.
  void LogIn() {
    manager_->DoLogin("teacher1", "token");
    ASSERT_TRUE(results_->WaitFor(1));
    Settle();
    ASSERT_EQ(manager_->GetLoginStatus(), 3);
    ResetResults();
    Sim::TakeCalls();
  }

  LoginManager* manager_ = nullptr;
  std::unique_ptr<Results<int>> results_;
  std::unique_ptr<Results<int>> links_;
  std::vector<LoginManager::UnregisterCallback> unregister_;
};

std::string DataHome() { return qEnvironmentVariable("XDG_DATA_HOME").toStdString(); }

TEST_F(LoginManagerTest, SuccessIsReportedOnceAtTheLastStepOnThreadThree) {
  manager_->DoLogin("Teacher1", "token");
  ASSERT_TRUE(results_->WaitFor(1));
  Settle();
  EXPECT_EQ(results_->values(), std::vector<int>{200});
  EXPECT_TRUE(results_->AllOnUiHelper());
  EXPECT_EQ(links_->size(), 0u);
  EXPECT_EQ(manager_->GetLoginStatus(), 3);
  EXPECT_EQ(manager_->GetAccount(), "teacher1");

  const std::vector<Json::Value> logins = CallsOf(Sim::TakeCalls(), "nim_client_login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0][0].asString(), "app-key");
  EXPECT_EQ(logins[0][1].asString(), "teacher1");
  EXPECT_EQ(logins[0][2].asString(), "token");
  EXPECT_EQ(logins[0][3].asString(), "");

  // The begin lines in order, every report of the SDK, one end line.
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log[0], "App Version 0");
  EXPECT_EQ(log[1], "Account teacher1");
  EXPECT_EQ(log[2].rfind("UI ThreadId ", 0), 0u) << log[2];
  EXPECT_EQ(log[3], "-----login begin-----");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 4, log.begin() + 8),
            (std::vector<std::string>{"OnLoginCallback: 1 - 200", "OnLoginCallback: 2 - 200",
                                      "OnLoginCallback: 3 - 200", "-----login end 200-----"}));

  // The account's folder and its image and audio folders.
  const QString folder = QString::fromStdString(DataHome()) + "/Kalmorvend_tea/teacher1/";
  EXPECT_TRUE(QFileInfo(folder + "image").isDir()) << folder.toStdString();
  EXPECT_TRUE(QFileInfo(folder + "audio").isDir());
}

TEST_F(LoginManagerTest, FirstLoginFailuresReachTheObserversAndResetTheStatus) {
  for (int code : {302, 408, 415, 417, 500}) {
    SCOPED_TRACE(code);
    ResetResults();
    Sim::FailNext("nim_client_login", code);
    manager_->DoLogin("teacher1", "token");
    ASSERT_TRUE(results_->WaitFor(1));
    Settle();
    EXPECT_EQ(results_->values(), std::vector<int>{code});
    EXPECT_TRUE(results_->AllOnUiHelper());
    EXPECT_EQ(manager_->GetLoginStatus(), 0);
    EXPECT_TRUE(Logged("-----login end " + std::to_string(code) + "-----"));
  }
}

TEST_F(LoginManagerTest, AutomaticRelogin) {
  struct Case {
    const char* report;
    int status_after;
    bool flag_before;
    bool flag_after;
    std::vector<int> told;
  };
  const Case cases[] = {
      {R"({"err_code":200,"login_step":3,"relogin":true})", 3, false, true, {200}},
      {R"({"err_code":408,"login_step":1})", 0, true, false, {408}},
      {R"({"err_code":415,"login_step":2})", 0, true, false, {415}},
      // Other failures only reset the status.
      {R"({"err_code":417,"login_step":1})", 0, true, true, {}},
      {R"({"err_code":302})", 0, false, false, {}},
      // A success of an earlier step changes nothing.
      {R"({"err_code":200,"login_step":2})", 1, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ResetResults();
    manager_->SetLoginStatus(1);
    manager_->SetLoggedInFlag(c.flag_before);
    ASSERT_TRUE(Sim::Inject("nim_client_reg_auto_relogin_cb", 0, 0, c.report));
    ASSERT_TRUE(c.told.empty() || results_->WaitFor(c.told.size()));
    Settle();
    EXPECT_EQ(results_->values(), c.told);
    EXPECT_TRUE(results_->AllOnUiHelper());
    EXPECT_EQ(manager_->GetLoginStatus(), c.status_after);
    EXPECT_EQ(manager_->GetLoggedInFlag(), c.flag_after);
    EXPECT_EQ(links_->size(), 0u);
  }
  EXPECT_TRUE(Logged("OnReLoginCallback: 3 - 200"));
  EXPECT_TRUE(Logged("-----relogin end 408-----"));
  EXPECT_TRUE(Logged("-----relogin end 200-----"));
}

// A success is undone by a logout of type 1, whose completion ends the link; a failure
// ends the link at once and leaves the status at 2. Login observers hear neither.
TEST_F(LoginManagerTest, ResultOfAGivenUpLoginOnlyEndsTheLink) {
  struct Case {
    int sdk_failure;  // 0: the login succeeds
    int status_after;
    std::vector<int> logout_types;
  };
  for (const Case& c : {Case{0, 4, {1}}, Case{408, 2, {}}}) {
    SCOPED_TRACE(c.sdk_failure);
    ResetResults();
    manager_->SetLoginStatus(0);
    if (c.sdk_failure) Sim::FailNext("nim_client_login", c.sdk_failure);
    {
      UiHelperGate gate;  // the results wait until the login is given up
      manager_->DoLogin("teacher1", "token");
      manager_->SetLoginStatus(2);
    }
    ASSERT_TRUE(links_->WaitFor(1));
    Settle();
    EXPECT_EQ(links_->values(), std::vector<int>{0});
    EXPECT_TRUE(links_->AllOnUiHelper());
    EXPECT_EQ(results_->size(), 0u);
    EXPECT_EQ(manager_->GetLoginStatus(), c.status_after);
    std::vector<int> types;
    for (const Json::Value& args : CallsOf(Sim::TakeCalls(), "nim_client_logout"))
      types.push_back(args[0].asInt());
    EXPECT_EQ(types, c.logout_types);
    EXPECT_TRUE(Logged("-----login cancel end-----"));
  }
  EXPECT_TRUE(Logged("DoLogout: 0 1"));
  EXPECT_TRUE(Logged("-----logout end-----"));
}

TEST_F(LoginManagerTest, LogoutWithoutSdkTellsTheCallerThreadAtOnce) {
  struct Case {
    bool log_in_first;
    bool skip;
    int type;
  };
  for (const Case& c : {Case{false, false, 6}, Case{true, true, 6}}) {
    SCOPED_TRACE(c.log_in_first);
    if (c.log_in_first) LogIn();
    ResetResults();
    manager_->DoLogout(c.skip, c.type);
    // Heard before DoLogout returned, on this thread.
    EXPECT_EQ(links_->values(), std::vector<int>{0});
    EXPECT_FALSE(links_->AllOnUiHelper());
    EXPECT_EQ(manager_->GetLoginStatus(), 4);
    Settle();
    EXPECT_TRUE(CallsOf(Sim::TakeCalls(), "nim_client_logout").empty());
    EXPECT_EQ(links_->size(), 1u);
    manager_->SetLoginStatus(0);
  }
  EXPECT_TRUE(Logged("DoLogout: 0 6"));
  EXPECT_TRUE(Logged("DoLogout: 1 6"));
}

TEST_F(LoginManagerTest, SdkLogoutReportsLinkZeroWhateverItsCodeAndOnlyOnce) {
  LogIn();
  Sim::FailNext("nim_client_logout", 500);
  manager_->DoLogout(false, 6);
  EXPECT_EQ(manager_->GetLoginStatus(), 4);
  manager_->DoLogout(false, 6);  // already logging out: only its log line
  ASSERT_TRUE(links_->WaitFor(1));
  Settle();
  EXPECT_EQ(links_->values(), std::vector<int>{0});
  EXPECT_TRUE(links_->AllOnUiHelper());
  EXPECT_EQ(manager_->GetLoginStatus(), 4);
  const std::vector<Json::Value> logouts = CallsOf(Sim::TakeCalls(), "nim_client_logout");
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(logouts[0][0].asInt(), 6);
  EXPECT_TRUE(Logged("OnLogoutCallback: 500"));
  int lines = 0;
  for (const std::string& m : Log()) lines += m == "DoLogout: 0 6";
  EXPECT_EQ(lines, 2);
}

TEST_F(LoginManagerTest, LinkEventsReachTheLinkObserversOnThreadThreeAndKeepTheStatus) {
  struct Case {
    const char* registration;
    const char* text;
    std::vector<int> told;
    const char* logged;  // "" when nothing is logged
  };
  const Case cases[] = {
      {"nim_client_reg_kickout_cb", R"({"client_type":1,"reason_code":3})", {2},
       "OnKickoutCallback: 1 - 3"},
      {"nim_client_reg_disconnect_cb", "", {1}, "OnDisconnectCallback"},
      {"nim_client_reg_multispot_login_notify_cb",
       R"({"multi_spot_notiy_type":1,"other_clients_pres":[{"client_type":4},{}]})", {},
       "OnMultispotLoginCallback: 1 - 2"},
      {"nim_client_reg_kickout_other_client_cb", R"({"err_code":200,"device_ids":["d1"]})", {},
       ""},
  };
  LogIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registration);
    ResetResults();
    const size_t lines_before = Log().size();
    ASSERT_TRUE(Sim::Inject(c.registration, 0, 0, c.text));
    ASSERT_TRUE(c.told.empty() || links_->WaitFor(c.told.size()));
    Settle();
    EXPECT_EQ(links_->values(), c.told);
    EXPECT_TRUE(links_->AllOnUiHelper());
    EXPECT_EQ(results_->size(), 0u);
    EXPECT_EQ(manager_->GetLoginStatus(), 3);
    const std::vector<std::string> log = Log();
    const std::vector<std::string> added(log.begin() + static_cast<long>(lines_before), log.end());
    if (*c.logged)
      EXPECT_EQ(added, std::vector<std::string>{c.logged});
    else
      EXPECT_TRUE(added.empty());
  }
}

// A login the SDK layer cannot start would leave the sign-in waiting for good: it ends
// as a failed first login, on task thread 3, with the status back at 0.
TEST_F(LoginManagerTest, LoginTheSdkLayerRefusesFailsOnThreadThree) {
  manager_->DoLogin("teacher2", "");
  ASSERT_TRUE(results_->WaitFor(1));
  Settle();
  EXPECT_EQ(results_->values(), std::vector<int>{LoginManager::kLoginNotStarted});
  EXPECT_TRUE(results_->AllOnUiHelper());
  EXPECT_EQ(manager_->GetLoginStatus(), 0);
  EXPECT_TRUE(CallsOf(Sim::TakeCalls(), "nim_client_login").empty());
  EXPECT_TRUE(Logged("-----login begin-----"));
  EXPECT_TRUE(Logged("-----login end -1-----"));
  EXPECT_TRUE(
      QFileInfo(QString::fromStdString(DataHome()) + "/Kalmorvend_tea/teacher2/audio").isDir());

  // Without an account no folder is made (a relative path would land in the working
  // folder) and nothing is asked of the SDK.
  ResetResults();
  manager_->DoLogin("", "token");
  ASSERT_TRUE(results_->WaitFor(1));
  Settle();
  EXPECT_EQ(results_->values(), std::vector<int>{LoginManager::kLoginNotStarted});
  EXPECT_FALSE(QFileInfo("audio").exists());
  EXPECT_TRUE(CallsOf(Sim::TakeCalls(), "nim_client_login").empty());
}

// The IM library failed to load: the sign-in hears the failure instead of waiting.
TEST_F(LoginManagerTest, LoginWithoutTheLibraryFails) {
  nim_comp::NimInitManager::GetInstance()->Cleanup();
  ASSERT_EQ(nim::ClientFunction("nim_client_login"), nullptr);
  manager_->DoLogin("teacher1", "token");
  ASSERT_TRUE(results_->WaitFor(1));
  nimtest::WaitForUiHelper();
  EXPECT_EQ(results_->values(), std::vector<int>{LoginManager::kLoginNotStarted});
  EXPECT_EQ(manager_->GetLoginStatus(), 0);

  // A sign-in given up meanwhile only ends the link, as for any failed result.
  ResetResults();
  {
    UiHelperGate gate;  // the result waits until the login is given up
    manager_->DoLogin("teacher1", "token");
    manager_->SetLoginStatus(2);
  }
  ASSERT_TRUE(links_->WaitFor(1));
  nimtest::WaitForUiHelper();
  EXPECT_EQ(links_->values(), std::vector<int>{0});
  EXPECT_EQ(results_->size(), 0u);
  EXPECT_EQ(manager_->GetLoginStatus(), 2);
  // The library back for the fixture's end.
  nim_comp::NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
}

// A logout the SDK cannot make would never complete: the link ends at once.
TEST(LoginManagerWithoutSdk, LogoutEndsTheLinkAtOnce) {
  ASSERT_EQ(nim::ClientFunction("nim_client_logout"), nullptr);
  LoginManager* manager = LoginManager::GetInstance();
  manager->SetLoginStatus(1);
  std::vector<int> heard;
  auto unregister = manager->RegLinkStatusObserver([&heard](int code) { heard.push_back(code); });
  manager->DoLogout(false, 6);
  unregister();
  EXPECT_EQ(heard, std::vector<int>{0});
  EXPECT_EQ(manager->GetLoginStatus(), 4);
  manager->SetLoginStatus(0);
}

TEST(LoginManagerAccount, StoredLoweredAndComparedByAsciiCase) {
  LoginManager* manager = LoginManager::GetInstance();
  manager->SetAccount("TeAcher_1");
  EXPECT_EQ(manager->GetAccount(), "teacher_1");
  struct Case {
    const char* account;
    bool self;
  };
  const Case cases[] = {{"TEACHER_1", true}, {"teacher_1", true}, {"teacher_2", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(manager->IsSelf(c.account), c.self) << c.account;
  // Only ASCII letters are lowered.
  manager->SetAccount("\xc3\x89t\xc3\xa9");  // "Été"
  EXPECT_EQ(manager->GetAccount(), "\xc3\x89t\xc3\xa9");
  EXPECT_FALSE(manager->IsSelf("\xc3\xa9t\xc3\xa9"));  // "été"
  EXPECT_TRUE(manager->IsSelf("\xc3\x89T\xc3\xa9"));
}

TEST(LoginManagerObservers, UnregisteringTwiceRemovesOnlyThatObserver) {
  LoginManager* manager = LoginManager::GetInstance();
  std::vector<std::string> heard;
  auto first = manager->RegLinkStatusObserver([&](int code) {
    heard.push_back("first " + std::to_string(code));
  });
  auto second = manager->RegLinkStatusObserver([&](int code) {
    heard.push_back("second " + std::to_string(code));
  });
  first();
  first();
  manager->NotifyLinkStatus(1);
  EXPECT_EQ(heard, std::vector<std::string>{"second 1"});
  second();
  manager->NotifyLinkStatus(2);
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
