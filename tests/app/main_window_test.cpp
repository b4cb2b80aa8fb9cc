// The main window with doubles of the IM and signalling logins: page switching by
// MainFormId, history buttons, network loss and return, kick-out and logout.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "agora/agora_device_manager.h"
#include "api/deployment.h"
#include "app/app_tool.h"
#include "app/form_history.h"
#include "app/main_left_bar_form_ex.h"
#include "app/main_top_bar_form_ex.h"
#include "app/main_window.h"
#include "app/placeholder_page.h"
#include "app/shell_services.h"
#include "app/startup.h"
#include "common/app_data_folder.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "support/test_env.h"
#include "ui/resource_init.h"

namespace {

// The IM and signalling logins as the shell sees them; the test fires their events.
struct ServicesDouble : ShellServices {
  CodeObserver agoraLogout, nimLink, nimRelogin;
  bool lessonOpen = false, classroomOpen = false;
  int nimLogouts = 0, agoraLogouts = 0, teacherLogouts = 0;

  void SetAgoraLogoutCallback(CodeObserver cb) override { agoraLogout = std::move(cb); }
  void SetNimLinkStatusCallback(CodeObserver cb) override { nimLink = std::move(cb); }
  void SetNimReloginCallback(CodeObserver cb) override { nimRelogin = std::move(cb); }
  void NimLogout() override { ++nimLogouts; }
  void AgoraLogout() override { ++agoraLogouts; }
  void PostTeacherLogout() override { ++teacherLogouts; }
  bool IsClassOnlineWindowOpen() override { return lessonOpen; }
  bool IsClassRoomWindowOpen() override { return classroomOpen; }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitUiResources();
    InitAppResources();
    auto services = std::make_unique<ServicesDouble>();
    s = services.get();
    SetShellServices(std::move(services));
    MainWindow::SetPromptForTesting(
        [this](const QString&, std::function<void(int)> done) {
          ++kickOutPrompts;
          kickOutDone = done;
        },
        [this](const QString&, std::function<void(int)> done) {
          ++exitPrompts;
          exitDone = done;
        });
    SetRestartStarterForTesting([this](const QStringList& args) {
      restarts.push_back(args);
      return true;
    });
    FormHistory::GetInstance().ResetForTesting();
    window = ShowMainWindow();
    ASSERT_EQ(GetMainWindow(), window);
  }
  void TearDown() override {
    delete window;
    // The window made the RTC engine; its thread must not outlive the test.
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    MainWindow::SetPromptForTesting(nullptr, nullptr);
    SetRestartStarterForTesting(nullptr);
    SetShellServices(nullptr);
  }
  QString Title(int id) {
    auto* page = qobject_cast<PlaceholderPage*>(window->page(id));
    return page ? page->title() : QString();
  }

  MainWindow* window = nullptr;
  ServicesDouble* s = nullptr;
  int kickOutPrompts = 0, exitPrompts = 0;
  std::function<void(int)> kickOutDone, exitDone;
  std::vector<QStringList> restarts;
};

TEST_F(MainWindowTest, EveryFormIdShowsItsPageAndTitles) {
  EXPECT_EQ(window->CurrentStackIndex(), kFormCases);
  const char* titles[] = {"抢单", "通讯录", "我的消息", "班课管理", "棋谱管理",
                          "个人中心", "设置", "个人主页", "全部评价", "成功案例"};
  for (int id = kFormSuccessCases; id >= 0; --id) {
    window->SlotSwitchForm(id, -1, QVariant());
    EXPECT_EQ(window->CurrentStackIndex(), id);
    EXPECT_EQ(Title(id), QString::fromUtf8(titles[id]));
  }
  window->SlotSwitchForm(kMainFormCount, -1, QVariant());
  EXPECT_EQ(window->CurrentStackIndex(), kFormCases) << "an unknown id changes nothing";
}

TEST_F(MainWindowTest, TheRtcEngineLogsToTheFileBesideTheImLogs) {
  const std::string appId = "0123456789abcdef0123456789abcdef";
  SetKeyConfig(deployment::kKeyAgoraAppId, appId);
  const std::wstring logPath = GetAppNimFolder() + L"AgoraSDK.log";
  const QString logFile = QString::fromStdWString(logPath);
  struct Case {
    const char* name;
    const char* before;  // null: no file
    const char* after;
  } cases[] = {{"missing file is created empty", nullptr, ""},
               {"earlier log is kept", "earlier lines\n", "earlier lines\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete window;
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    QFile::remove(logFile);
    if (c.before) {
      QFile file(logFile);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.before);
    }
    agora_rtc_sim::ClearCalls();

    window = ShowMainWindow();
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(c.after));
    EXPECT_EQ(agora_rtc_sim::AppId(), appId);
    bool told = false;
    for (const agora_rtc_sim::Call& call : agora_rtc_sim::Calls())
      if (call.op == "setString" && call.args.size() == 2 && call.args[0] == "rtc.log_file")
        told = call.args[1] == UTF16ToUTF8(logPath);
    EXPECT_TRUE(told);
  }
}

TEST_F(MainWindowTest, LeftBarAndHistoryButtonsWalkThePages) {
  MainTopBarFormEx* top = window->topBar();
  EXPECT_FALSE(top->backButton()->isEnabled());
  EXPECT_FALSE(top->forwardButton()->isEnabled());

  window->leftBar()->button(kFormStudents)->click();
  EXPECT_EQ(window->CurrentStackIndex(), kFormStudents);
  EXPECT_TRUE(top->backButton()->isEnabled());
  EXPECT_FALSE(top->forwardButton()->isEnabled());

  top->backButton()->click();
  EXPECT_EQ(window->CurrentStackIndex(), kFormCases);
  EXPECT_EQ(window->leftBar()->checkedButton(), window->leftBar()->button(kFormCases));
  EXPECT_FALSE(top->backButton()->isEnabled());
  EXPECT_TRUE(top->forwardButton()->isEnabled());

  top->forwardButton()->click();
  EXPECT_EQ(window->CurrentStackIndex(), kFormStudents);

  // The homepage keeps the left bar's mark where it was.
  window->SlotSwitchForm(kFormHomepage, 0, QVariant(0));
  window->SetLeftBarCurrent(kFormHomepage);
  EXPECT_EQ(window->leftBar()->checkedButton(), window->leftBar()->button(kFormStudents));
}

TEST_F(MainWindowTest, NetworkLossShowsTheOutagePageUntilTheImIsBack) {
  window->SlotSwitchForm(kFormManuals, -1, QVariant());
  s->nimLink(1);
  EXPECT_TRUE(window->networkOutage());
  const size_t recorded = FormHistory::GetInstance().back().size();

  window->SlotSwitchForm(kFormAccount, -1, QVariant());
  EXPECT_EQ(window->CurrentStackIndex(), kFormNetOutage);
  EXPECT_EQ(FormHistory::GetInstance().back().size(), recorded) << "not recorded";
  window->SlotSwitchForm(kFormMessages, -1, QVariant());
  EXPECT_EQ(window->CurrentStackIndex(), kFormMessages) << "chats stay reachable";
  window->SlotSwitchForm(kFormAccount, -1, QVariant());

  s->nimRelogin(408);
  EXPECT_EQ(window->CurrentStackIndex(), kFormNetOutage);
  s->nimRelogin(200);
  EXPECT_FALSE(window->networkOutage());
  EXPECT_EQ(window->CurrentStackIndex(), kFormAccount) << "the page last asked for";
}

TEST_F(MainWindowTest, KickOutIsShownOnceWhicheverServiceReportsIt) {
  s->agoraLogout(103);
  s->agoraLogout(103);
  s->nimLink(2);
  EXPECT_EQ(kickOutPrompts, 1);
  EXPECT_TRUE(window->kickedOut());
}

TEST_F(MainWindowTest, ImKickOutAloneStillTellsTheTeacher) {
  s->nimLink(2);
  s->agoraLogout(103);
  EXPECT_EQ(kickOutPrompts, 1);
}

TEST_F(MainWindowTest, AgoraLogoutDuringALessonRelogsInstead) {
  QSignalSpy relogin(window, &MainWindow::SignalAgoraReLogIn);
  s->lessonOpen = true;
  s->agoraLogout(103);
  s->classroomOpen = true;
  s->lessonOpen = false;
  s->agoraLogout(103);
  s->classroomOpen = false;
  s->agoraLogout(101);
  EXPECT_EQ(relogin.count(), 3);
  EXPECT_EQ(kickOutPrompts, 0);

  s->lessonOpen = true;
  s->nimLink(2);
  EXPECT_FALSE(window->kickedOut());
}

TEST_F(MainWindowTest, KickOutLogsOutRelaunchesAndIgnoresASecondExit) {
  s->agoraLogout(103);
  ASSERT_TRUE(kickOutDone);
  kickOutDone(0);
  EXPECT_TRUE(MainWindow::IsLoggingOut());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(s->nimLogouts, 1);
  EXPECT_EQ(s->agoraLogouts, 1);
  EXPECT_EQ(s->teacherLogouts, 1);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], QCoreApplication::arguments());

  window->ConfirmExit();
  ASSERT_TRUE(exitDone);
  exitDone(0);
  EXPECT_EQ(s->nimLogouts, 1) << "logged out once";
}

TEST_F(MainWindowTest, CancellingTheExitQuestionStaysSignedIn) {
  window->SlotOnCloseWindow();
  ASSERT_EQ(exitPrompts, 1);
  exitDone(1);
  EXPECT_FALSE(MainWindow::IsLoggingOut());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(s->nimLogouts + s->agoraLogouts + s->teacherLogouts, 0);
  exitDone(0);
  EXPECT_TRUE(MainWindow::IsLoggingOut());
  // The logout report goes first; the sign-out and the service logouts follow its reply
  // (delivered on this thread), never the bare request.
  EXPECT_EQ(s->nimLogouts + s->agoraLogouts + s->teacherLogouts, 0);
  ASSERT_TRUE(testenv::SpinUntil([this] { return s->teacherLogouts == 1; },
                                 std::chrono::seconds(30)));
  EXPECT_EQ(s->nimLogouts, 1);
  EXPECT_EQ(s->agoraLogouts, 1);
  EXPECT_TRUE(restarts.empty()) << "a plain exit does not relaunch";
}

TEST_F(MainWindowTest, CacheSizeText) {
  const std::wstring folder = GetAppFilesFolder();
  CreateDirectoryRecursive(folder);
  EXPECT_EQ(window->GetCacheSizeText(), "0.00 KB");
  WriteStringToFile(folder + L"a.bin", std::string(1048575, 'x'));
  EXPECT_EQ(window->GetCacheSizeText(), "1024.00 KB");
  WriteStringToFile(folder + L"b.bin", "y");
  EXPECT_EQ(window->GetCacheSizeText(), "1.00 MB");
}

TEST_F(MainWindowTest, ShadowFormHostsOneWidgetAtATime) {
  auto* first = new QWidget;
  first->resize(200, 100);
  window->ShowShadowForm(first);
  QPointer<QWidget> firstAlive(first);
  EXPECT_EQ(first->pos(), QPoint(400, 290));
  window->ShowShadowForm(first);
  EXPECT_TRUE(firstAlive) << "the hosted widget is kept";
  window->ShowShadowForm(new QWidget);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(firstAlive);
}

}  // namespace
