// The main window with doubles of the IM and signalling logins: page switching by
// MainFormId, history buttons, network loss and return, kick-out and logout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "account/account_balance_info_form_ex.h"
#include "account/account_outer_page_form_ex.h"
#include "agora/agora_device_manager.h"
#include "api/deployment.h"
#include "homepage/case_main_form.h"
#include "app/app_tool.h"
#include "app/exit_cleanup_flags.h"
#include "app/form_history.h"
#include "app/main_left_bar_form_ex.h"
#include "app/main_top_bar_form_ex.h"
#include "app/main_window.h"
#include "manual/ui/chess_manual_entrance.h"
#include "app/popup_main_form.h"
#include "app/shell_services.h"
#include "app/short_cut_manager.h"
#include "common/global_setting.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/classroom_window.h"
#include "tests/channel/fake_channels.h"
#include "app/startup.h"
#include "im/ui/message_main_form.h"
#include "common/app_data_folder.h"
#include "common/meta_types.h"
#include "base/base_thread_manager.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "class_course/class_course_detail_frame.h"
#include "class_course/class_course_management_entrance_form.h"
#include "login/login_user_info.h"
#include "nim/nim_http.h"
#include "log_upload/log_report.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "setting/main_setting_form_ex.h"
#include "support/drawn_picture.h"
#include "support/service_suite.h"
#include "support/test_env.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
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

// The main window over the doubles; Base is the suite it runs in.
template <typename Base>
class MainWindowFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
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
    MainWindow::ResetLoggingOutForTesting();
    window = ShowMainWindow();
    ASSERT_EQ(GetMainWindow(), window);
  }
  void TearDown() override {
    delete window;
    // The window made the RTC engine; its thread must not outlive the test.
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    MainWindow::ResetLoggingOutForTesting();
    MainWindow::SetPromptForTesting(nullptr, nullptr);
    SetRestartStarterForTesting(nullptr);
    SetShellServices(nullptr);
    Base::TearDown();
  }
  MainWindow* window = nullptr;
  ServicesDouble* s = nullptr;
  int kickOutPrompts = 0, exitPrompts = 0;
  std::function<void(int)> kickOutDone, exitDone;
  std::vector<QStringList> restarts;
};

using MainWindowTest = MainWindowFixture<::testing::Test>;

TEST_F(MainWindowTest, EveryFormIdShowsItsPage) {
  EXPECT_EQ(window->CurrentStackIndex(), kFormCases);
  const char* classes[] = {"CaseMainForm", "AddressListEntranceFormEx", "MessageMainForm",
                           "ClassCourseManagementEntranceForm", "ChessManualEntrance",
                           "AccountOuterPageFormEx", "MainSettingFormEx", "MainHomepageFormEx",
                           "AllEvaluationFormEx", "AllSuccessCaseFormEx"};
  for (int id = kFormSuccessCases; id >= 0; --id) {
    window->SlotSwitchForm(id, -1, QVariant());
    EXPECT_EQ(window->CurrentStackIndex(), id);
    ASSERT_NE(window->page(id), nullptr);
    EXPECT_STREQ(window->page(id)->metaObject()->className(), classes[id]) << "form " << id;
  }
  window->SlotSwitchForm(kMainFormCount, -1, QVariant());
  EXPECT_EQ(window->CurrentStackIndex(), kFormCases) << "an unknown id changes nothing";
}

// The microphone test of the settings page runs only while the page shows.
TEST_F(MainWindowTest, TheDeviceCheckRunsOnlyWhileTheSettingsPageShows) {
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());
  window->SlotSwitchForm(kFormSettings, -1, QVariant());
  EXPECT_TRUE(agora_rtc_sim::RecordingTestRunning());
  window->SlotSwitchForm(kFormCases, -1, QVariant());
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());
  window->SlotTrayMenuSet();
  EXPECT_TRUE(agora_rtc_sim::RecordingTestRunning()) << "the tray's settings entry too";
  window->SlotTrayMenuPersonInfo();
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());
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

TEST_F(MainWindowTest, TheAccountPageOpensOnItsMainPageFromTheLeftBar) {
  auto* account = qobject_cast<AccountOuterPageFormEx*>(window->page(kFormAccount));
  ASSERT_NE(account, nullptr);
  QTest::mouseClick(window->leftBar()->button(kFormAccount), Qt::LeftButton);
  EXPECT_EQ(window->CurrentStackIndex(), kFormAccount);
  QTest::mouseClick(account->mainPage()->balanceInfo()->detailButton(), Qt::LeftButton);
  EXPECT_EQ(account->currentIndex(), 1) << "the balance details";
  QTest::mouseClick(window->leftBar()->button(kFormAccount), Qt::LeftButton);
  EXPECT_EQ(account->currentIndex(), 0) << "the account page opens on its main page again";
}

// From a course's detail, the left bar's class-course button leads back to the lists.
TEST_F(MainWindowTest, TheClassCoursesButtonLeadsBackToTheListsFromADetail) {
  auto* courses =
      qobject_cast<ClassCourseManagementEntranceForm*>(window->page(kFormClassCourses));
  ASSERT_NE(courses, nullptr);
  QToolButton* button = window->leftBar()->button(kFormClassCourses);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(window->CurrentStackIndex(), kFormClassCourses);
  ASSERT_TRUE(courses->Frame()->isVisible());
  // A course link in a group chat opens the course's detail.
  window->SlotSwitchForm(kFormClassCourses, 1, QVariant(qlonglong(880001)));
  ASSERT_TRUE(courses->Detail()->isVisible());
  ASSERT_EQ(courses->CurrentPage(), 1);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(window->CurrentStackIndex(), kFormClassCourses);
  EXPECT_EQ(courses->CurrentPage(), 0);
  EXPECT_TRUE(courses->Frame()->isVisible()) << "the course lists";
  EXPECT_FALSE(courses->Detail()->isVisible());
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
  EXPECT_EQ(restarts[0], QCoreApplication::arguments().mid(1));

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
  // The folder is the process's: start from it empty and leave it so.
  ClearFolder(folder);
  EXPECT_EQ(window->GetCacheSizeText(), "0.00 KB");
  WriteStringToFile(folder + L"a.bin", std::string(1048575, 'x'));
  EXPECT_EQ(window->GetCacheSizeText(), "1024.00 KB");
  WriteStringToFile(folder + L"b.bin", "y");
  EXPECT_EQ(window->GetCacheSizeText(), "1.00 MB");
  ClearFolder(folder);
}

TEST_F(MainWindowTest, TheCacheEntryMarksTheExitToClearTheCache) {
  struct Case {
    const char* name;
    bool chosen;
    int answer;
    bool cleared;
  } cases[] = {{"chosen, exit confirmed", true, kMsgBoxOk, true},
               {"chosen, exit cancelled", true, 1, false},
               {"not chosen", false, kMsgBoxOk, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExitCleanupFlags::GetInstance().Set(0, false);
    ExitCleanupFlags::GetInstance().Set(1, false);
    delete window;
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    window = ShowMainWindow();
    if (c.chosen) window->SlotTrayMenuCache();
    window->ConfirmExit();
    ASSERT_TRUE(exitDone);
    exitDone(c.answer);
    EXPECT_EQ(ExitCleanupFlags::GetInstance().Get(0), c.cleared);
    EXPECT_EQ(ExitCleanupFlags::GetInstance().Get(1), c.cleared);
  }
  ExitCleanupFlags::GetInstance().Set(0, false);
  ExitCleanupFlags::GetInstance().Set(1, false);
}

TEST_F(MainWindowTest, UnreadBadgeGrowsWithTheCount) {
  MainLeftBarFormEx* bar = window->leftBar();
  // The badge's font comes from the application style sheet.
  QFile qss(kDefaultStyleSheet);
  ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
  window->setStyleSheet(QString::fromUtf8(qss.readAll()));
  struct Case {
    int count;
    bool shown;
    const char* text;
    const char* name;
    int width;
  } cases[] = {{9, true, "9", "lb_red_circle", 14},     {10, true, "10", "lb_red_ellipse", 18},
               {99, true, "99", "lb_red_ellipse", 18},   {100, true, "99+", "lb_fat_red_ellipse", 24},
               {5000, true, "99+", "lb_fat_red_ellipse", 24}, {0, false, "", nullptr, 0},
               {1, true, "1", "lb_red_circle", 14},      {-3, false, "", nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    bar->SetUnreadCount(c.count);
    QLabel* badge = bar->badge();
    EXPECT_EQ(badge->isVisibleTo(bar), c.shown);
    EXPECT_EQ(badge->text(), QString(c.text));
    if (!c.name) continue;
    EXPECT_EQ(badge->objectName(), c.name);
    EXPECT_EQ(badge->size(), QSize(c.width, 14));
    // The whole text fits in the badge.
    EXPECT_LE(badge->fontMetrics().horizontalAdvance(badge->text()), badge->width());
  }
}

// The badge sits over the message button's icon and keeps clear of the button's text, at
// every shape and whether the button is marked or not (the mark's left border moves the
// icon and the text along): a pixel at least between the badge and the first character.
// The text lies where the style lays out a tool button's text beside its icon: after the
// style sheet's left padding (24 px) and, when marked, its border (3 px), the icon in a
// column 4 px wider than the icon, then the text, centred in the height.
TEST_F(MainWindowTest, TheUnreadBadgeKeepsClearOfTheMessageButtonsTextOnTheScreensDensity) {
  MainLeftBarFormEx* bar = window->leftBar();
  QFile qss(kDefaultStyleSheet);
  ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
  window->setStyleSheet(QString::fromUtf8(qss.readAll()));
  QToolButton* message = bar->button(kFormMessages);
  for (bool marked : {false, true}) {
    bar->SetCurrentButton(marked ? kFormMessages : kFormCases);
    ASSERT_EQ(message->isChecked(), marked);
    for (int count : {3, 42, 120}) {
      SCOPED_TRACE(std::to_string(count) + (marked ? ", marked" : ""));
      bar->SetUnreadCount(count);
      QCoreApplication::processEvents();
      const QRect badge = bar->badge()->geometry();
      const int left = message->x() + 24 + (marked ? 3 : 0);
      const QRect icon(left + 2, message->y() + (message->height() - 20) / 2, 20, 20);
      const QFontMetrics metrics = message->fontMetrics();
      const QRect text(left + 20 + 4, message->y() + (message->height() - metrics.height()) / 2,
                       metrics.horizontalAdvance(message->text()), metrics.height());
      EXPECT_TRUE(badge.intersects(icon)) << "the badge is not over the icon";
      EXPECT_LT(badge.right() + 1, text.left()) << "the badge touches the text: badge right "
                                                << badge.right() << ", text from " << text.left();
      EXPECT_TRUE(message->geometry().contains(badge)) << "the badge leaves the button";
      if (count == 42)
        drawn_picture::Shot(window, QString("left_bar_badge%1").arg(marked ? "_marked" : ""));
    }
  }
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


// The signed-in teacher as the login left the record: name, portrait served by the
// double, user id.
class MainWindowTeacherTest : public MainWindowFixture<testenv::ServiceDoubleSuite> {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleSuite::SetUpTestSuite();
    PointClientAtService();
    // The head image hands the fetched file to the UI thread in queued signals.
    static const bool registered = (RegisterMetaTypes(), RegisterUiMetaTypes(), true);
    (void)registered;
    BaseThreadManager::GetInstance().StartThreads();
  }
  static void TearDownTestSuite() {
    // A portrait download may still be under way (a test that does not wait for it):
    // abort it and join its thread, as the orderly exit does, so no TLS handshake runs
    // while the process exits.
    UnloadNimHttpTools();
    BaseThreadManager::GetInstance().StopThreads();
    ServiceDoubleSuite::TearDownTestSuite();
  }
  void SetUp() override {
    // No picture downloaded yet, also when the binary repeats its tests: the portrait
    // is fetched from this run's double.
    const QString heads = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
    QDir(heads).removeRecursively();
    QDir().mkpath(heads);
    LoginUserInfo* info = LoginUserInfo::GetInstance();
    info->SetNickName("王老师");
    info->SetPortraitUrl(Service().FileUrl("portrait.png"));
    info->userId = 4294967297;
    MainWindowFixture::SetUp();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    LoginUserInfo* info = LoginUserInfo::GetInstance();
    info->SetNickName("");
    info->SetPortraitUrl("");
    info->userId = 0;
  }
};

TEST_F(MainWindowTeacherTest, TopBarAndPopupShowTheSignedInTeacher) {
  auto* name = window->topBar()->findChild<QPushButton*>("btn_text_3");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("王老师"));
  EXPECT_TRUE(name->isVisible());
  EXPECT_GT(name->width(), name->fontMetrics().horizontalAdvance(QStringLiteral("王老")));
  PopupMainForm* popup = window->topBar()->popup();
  EXPECT_EQ(popup->nameLabel()->text(), QStringLiteral("王老师"));

  // Both heads show the downloaded portrait in place of the default picture.
  auto* topHead = window->topBar()->findChild<CustomHeadFormEx*>("top_head");
  auto* popupHead = popup->findChild<CustomHeadFormEx*>();
  ASSERT_NE(topHead, nullptr);
  ASSERT_NE(popupHead, nullptr);
  // The download opens its own TLS connection: a loaded machine (or a sanitizer build)
  // can take well over the usual ten seconds.
  for (CustomHeadFormEx* head : {topHead, popupHead}) {
    ASSERT_TRUE(testenv::SpinUntil(
        [&] { return head->head_path() != std::wstring(CustomHeadFormEx::kDefaultTeacherHead); },
        std::chrono::seconds(60)));
    const QFileInfo file(QString::fromStdWString(head->head_path()));
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.fileName(), QString("portrait.png"));
  }
  EXPECT_GE(Service().Requests("/files/portrait.png").size(), 1u);
}

TEST_F(MainWindowTeacherTest, AnalyticsCarryTheSignedInTeachersId) {
  const BurialPointSettings settings = GetBurialPointSettings();
  EXPECT_EQ(settings.commonParams.at("user_id"), "4294967297");
  EXPECT_EQ(settings.commonParams.at("user_type"), "1");
}

}  // namespace

// A data channel that notes when it is told its connection is lost.
class LossNotingChannel : public FakeDataChannel {
 public:
  LossNotingChannel(int32_t kind, std::shared_ptr<RecordingCalls> calls)
      : FakeDataChannel(kind, 0, calls), calls_(std::move(calls)) {}
  void MarkLost() override { calls_->Add("MarkLost"); }

 private:
  std::shared_ptr<RecordingCalls> calls_;
};

// The developer commands act on the classroom only while one is open: the made-up room
// opens for the two subjects only, and "own stop" marks the lesson's data channel lost.
// The developers' reading-setting command (developer builds type it into the composer)
// reaches the chat page's composer, which keeps it in the settings.
TEST_F(MainWindowTest, TheReadingSettingCommandIsKeptInTheSettings) {
  Json::Value& settings = GetGlobalSetting();
  const std::string before = GetGlobalSettingValue(settings, "reading_setting");
  emit ShortCutManager::GetInstance()->SignalReadingSetting(true);
  EXPECT_EQ(GetGlobalSettingValue(settings, "reading_setting"), "true");
  emit ShortCutManager::GetInstance()->SignalReadingSetting(false);
  EXPECT_EQ(GetGlobalSettingValue(settings, "reading_setting"), "false");
  SetGlobalSettingValue(settings, "reading_setting", before);
}

TEST_F(MainWindowTest, DeveloperCommandsActOnTheOpenClassroom) {
  auto calls = std::make_shared<RecordingCalls>();
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->SetMakersForTesting(
      [calls](int32_t kind, int32_t) { return std::make_shared<LossNotingChannel>(kind, calls); },
      nullptr);
  holder->CreateDataChannel(kDataChannelOwn, 0);
  ShortCutManager* commands = ShortCutManager::GetInstance();
  auto lossCount = [&calls] {
    int n = 0;
    for (const std::string& call : calls->Get()) n += call == "MarkLost";
    return n;
  };

  commands->HandleCommand("#mock_own_stop");
  commands->HandleCommand("#classroom:1046");
  EXPECT_EQ(FindClassRoomWindow(), nullptr);
  EXPECT_EQ(lossCount(), 0) << "no classroom open: nothing to stop";

  commands->HandleCommand("#classroom:1048");
  QWidget* classroom = FindClassRoomWindow();
  ASSERT_NE(classroom, nullptr);
  commands->HandleCommand("#mock_heart_stop");
  commands->HandleCommand("#mock_heart_start");
  commands->HandleCommand("#mock_own_stop");
  EXPECT_EQ(lossCount(), 1);

  ClassRoomWindow::s_classRoomClosing = true;
  classroom->close();
  EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 5000));
  ClassRoomWindow::s_classRoomClosing = false;
  holder->SetMakersForTesting(nullptr, nullptr);
  holder->CreateDataChannel(-1, 0);
}
