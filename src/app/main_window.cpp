/*
 * Builds the main window, switches its pages and carries the program through sign-out and exit.
 * OnInitWindow makes the bars, pages, loading page, mask and overlay, and hands weak callbacks to
 * the IM and signalling services. Page changes pass through SwitchForm, which also applies the
 * network outage state. Service handlers set atomic flags and emit signals, whose slots do the
 * window work. Confirmed exits and kick-outs meet in LogoutAndQuit; SlotDelayClose then
 * unregisters the window and quits.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cstdio>

#include "account/account_outer_page_form_ex.h"
#include "agora/ag_engine.h"
#include "api/deployment.h"
#include "app/app_tool.h"
#include "app/exit_cleanup_flags.h"
#include "app/form_history.h"
#include "app/homepage_pages.h"
#include "app/main_left_bar_form_ex.h"
#include "app/main_shadow_form_ex.h"
#include "app/main_top_bar_form_ex.h"
#include "app/my_student_page.h"
#include "homepage/appraise_manager.h"
#include "homepage/case_main_form.h"
#include "setting/feedback_form_ex.h"
#include "setting/main_setting_form_ex.h"
#include "app/report_records.h"
#include "app/shell_services.h"
#include "app/short_cut_manager.h"
#include "base/base_thread_manager.h"
#include "base/common_util.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "im/im_controller_linker.h"
#include "im/session_controller.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/sending_form.h"
#include "classroom/classroom_window.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "manual/manual_shell_hooks.h"
#include "manual/ui/chess_manual_entrance.h"
#include "class_course/class_course_management_entrance_form.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "base/system_info.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "log_upload/log_facade.h"
#include "log_upload/log_report.h"
#include "login/login_user_info.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/window_registry.h"

namespace {

// Process-wide, not per window: once set, closeEvent lets the window close, relogin loops no
// longer start and a second LogoutAndQuit returns at once.
bool g_loggingOut = false;

// An empty prompt means the normal message box is used. The function-local static is built at the
// first call and shared by the whole process; ExitPrompt works the same way.
MainWindow::Prompt& KickOutPrompt() {
  static MainWindow::Prompt prompt;
  return prompt;
}

MainWindow::Prompt& ExitPrompt() {
  static MainWindow::Prompt prompt;
  return prompt;
}

// Free functions have no tr() of their own, so the context "MainWindow" is named here. Qt returns
// the key itself when no translation is found.
std::wstring Tr(const char* key) { return QCoreApplication::translate("MainWindow", key).toStdWString(); }


// The manual library reaches this window's overlay and loading page through these;
// each call finds the registered window afresh. Hooks installed elsewhere are kept.
void InstallManualShellHooks() {
  // Starts from the hooks already installed and replaces only the four below, so fields set by
  // others survive the final SetManualShellHooks.
  ManualShellHooks hooks = GetManualShellHooks();
  hooks.main_window = []() -> QWidget* { return GetMainWindow(); };
  hooks.show_shadow_form = [](QWidget* widget) {
    if (MainWindow* window = GetMainWindow()) window->ShowShadowForm(widget);
  };
  hooks.hide_shadow_form = []() {
    if (MainWindow* window = GetMainWindow()) window->HideShadowForm();
  };
  hooks.show_loading = [](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  };
  SetManualShellHooks(hooks);
}

// What the class-course page needs of this window (it stands below it).
ClassCourseShellHooks ClassCourseHooksOfMainWindow() {
  ClassCourseShellHooks hooks;
  hooks.main_window = []() -> QWidget* { return GetMainWindow(); };
  hooks.show_shadow_form = [](QWidget* widget) {
    if (MainWindow* window = GetMainWindow()) window->ShowShadowForm(widget);
  };
  hooks.switch_form = [](int formId, int subId, const QVariant& data) {
    if (MainWindow* window = GetMainWindow()) window->SlotSwitchForm(formId, subId, data);
  };
  hooks.show_loading = [](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  };
  return hooks;
}

// Without `done` the caller learns nothing of the reply, as for the login report and the kick-out
// path. LogoutAndQuit passes one because its next step waits for the reply.
void ReportServerEvent(const char* type, const char* content,
                       const ApiCompletion& done = nullptr) {
  LogUploadInfo info;
  info.type = type;
  info.content = content;
  info.source = "Server";
  SendLogReport(BuildReportFields(info), done);
}

// How long the sign-out waits for the logout report's reply at most.
constexpr int64_t kLogoutReportWaitMs = 1000;

}  // namespace

// The two names must equal GetWindowClassName() and GetWindowId(). The result is null before the
// window is registered and after UnregisterWindow, so callers have to check it.
MainWindow* GetMainWindow() {
  return dynamic_cast<MainWindow*>(
      WindowRegistry::GetInstance()->GetWindow(L"MainWindow", L"MainWindow"));
}

MainWindow* ShowMainWindow() { return ShowSingleWindow<MainWindow>(L"MainWindow"); }

bool MainWindow::IsLoggingOut() { return g_loggingOut; }

void MainWindow::ResetLoggingOutForTesting() { g_loggingOut = false; }

// Passing empty functions brings the message boxes back, since both callers test the prompt before
// using it.
void MainWindow::SetPromptForTesting(Prompt kickOut, Prompt confirmExit) {
  KickOutPrompt() = std::move(kickOut);
  ExitPrompt() = std::move(confirmExit);
}

MainWindow::MainWindow(QWidget* parent) : BaseWindow(parent) {
  setWindowFlags(Qt::FramelessWindowHint);
  setObjectName("MainWindow");
  // Only the frame of layouts is built here. OnInitWindow finds "top_layout" and "left_layout"
  // again by object name, so renaming them here means changing the findChild calls too.
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->setObjectName("top_layout");
  column->addLayout(top);
  auto* row = new QHBoxLayout;
  row->setObjectName("hlayout");
  row->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setObjectName("left_layout");
  row->addLayout(left);
  middle_ = new QFrame(this);
  middle_->setObjectName("fr_middle");
  row->addWidget(middle_, 1);
  column->addLayout(row, 1);
}

// Stops a relogin loop that may still be repeating on the helper thread when the window goes away.
MainWindow::~MainWindow() { reloginLoopFlag_.Invalidate(); }

void MainWindow::OnInitWindow() {
  kickedOut_ = false;
  setWindowTitle(QStringLiteral("青枰阁"));
  setFixedSize(1000, 680);

  // The layout has no parent yet; middle_ takes ownership in setLayout below, after CreatePages
  // has filled it.
  stack_ = new QStackedLayout;
  stack_->setContentsMargins(0, 0, 0, 0);
  // Created without a parent: adding the bar to a layout already installed on this window makes
  // the window its parent. The left bar is handled the same way.
  topBar_ = new MainTopBarFormEx(nullptr);
  topBar_->setFixedSize(1000, 56);
  findChild<QHBoxLayout*>("top_layout")->addWidget(topBar_);
  leftBar_ = new MainLeftBarFormEx(nullptr);
  leftBar_->setFixedWidth(192);
  findChild<QVBoxLayout*>("left_layout")->addWidget(leftBar_);

  CreatePages();

  loading_ = new LoadingPage(this);
  loading_->setFixedSize(800, 626);
  loading_->move(190, 56);
  loading_->setVisible(true);
  loading_->ShowLoading(false);

  middle_->setLayout(stack_);
  stack_->setCurrentIndex(0);
  // Page 0 is shown without SwitchForm, so it is refreshed by hand and currentFormId_ stays -1
  // until the first real switch. Nothing is pushed to the form history for it either.
  if (auto* first = qobject_cast<BaseWidget*>(pages_[0])) first->Refresh();
  // Every lesson still waiting for the teacher's evaluation comes before the teacher now.
  AppraiseManager::GetInstance()->CheckUncommentedLessons();

  // The login filled the teacher's record before this window was made.
  LoginUserInfo* teacher = LoginUserInfo::GetInstance();
  topBar_->UpdateUserInfo(QString::fromStdString(teacher->GetNickName()),
                          teacher->GetPortraitUrl());

  // The service keeps this callback beyond any single call; the weak wrapper turns it into a no-op
  // once the window is destroyed.
  GetShellServices().SetNimReloginCallback(
      ToWeakCallback([this](int code) { OnNimRelogin(code); }));
  RegisterLogoutCallbacks();

  mask_ = new QWidget(this);
  mask_->setObjectName("main_mask");
  mask_->resize(size());
  QPalette pal = mask_->palette();
  // An alpha of 153 out of 255 gives 60% black. A plain QWidget paints its palette's window colour
  // only with setAutoFillBackground(true), so without that call the mask would be invisible.
  pal.setColor(QPalette::Window, QColor(0, 0, 0, 153));
  mask_->setPalette(pal);
  mask_->setAutoFillBackground(true);
  mask_->hide();

  // The connections use the default type unless one is given: a signal emitted on another thread
  // is queued to the UI thread, one emitted on the UI thread calls its slot directly.
  connect(leftBar_, &MainLeftBarFormEx::SignalSwitchForm, this, &MainWindow::SlotSwitchForm);
  connect(topBar_, &MainTopBarFormEx::SignalCloseClicked, this, &MainWindow::SlotOnCloseWindow);
  connect(topBar_, &MainTopBarFormEx::SignalMinClicked, this, &MainWindow::SlotOnMinWindow);
  connect(this, &MainWindow::SignalKickOut, this, &MainWindow::SlotKickOut);
  connect(this, &MainWindow::SignalAgoraReLogIn, this, &MainWindow::SlotAgoraReLogIn);
  connect(this, &MainWindow::SignalSwitchForm, this, &MainWindow::SlotSwitchForm);
  connect(this, &MainWindow::SignalDelayClose, this, &MainWindow::SlotDelayClose);
  // Queued explicitly, so the sign-out runs from the event loop and not inside the callback that
  // emitted the signal, whichever thread that was. signedOut_ can therefore stay a plain bool.
  connect(this, &MainWindow::SignalLogoutReported, this, &MainWindow::SlotLogoutReported,
          Qt::QueuedConnection);

  shadowForm_ = new MainShadowFormEx(this);
  shadowForm_->setFixedSize(1000, 680);
  shadowForm_->hide();

  // Going through the history calls SwitchForm with record=false; recording here would push a new
  // entry for each step through the old ones. The left bar is set separately because SwitchForm
  // updates it only for some pages.
  FormHistory::GetInstance().SetSwitcher(
      ToWeakCallback([this](const FormHistoryEntry& entry) {
        SwitchForm(entry.mainId, entry.subId, false, entry.data);
        SetLeftBarCurrent(entry.mainId);
      }));

  ReportLoginEvent();
  SetUpLogsAndReports();
}

void MainWindow::CreatePages() {
  InstallManualShellHooks();
  // Each page must land at the stack index equal to its id, since SwitchForm uses the id as the
  // index. Ids 3, 7, 8 and 9 match no branch of their own and are offered to NewHomepagePage; an
  // id it declines with null becomes the class-course page. The outage page, id 10, is made after
  // the loop.
  for (int id = 0; id < kFormNetOutage; ++id) {
    // The IM service starts once the pages before the chat page exist, before that page.
    if (id == kFormMessages) StartImService();
    if (id == kFormManuals)
      pages_[id] = new ChessManualEntrance(middle_);
    else if (id == kFormCases)
      pages_[id] = new CaseMainForm(middle_);
    else if (id == kFormSettings)
      pages_[id] = new MainSettingFormEx(middle_);
    else if (id == kFormMessages)
      pages_[id] = NewChatPage(middle_);
    else if (id == kFormAccount)
      pages_[id] = new AccountOuterPageFormEx(middle_);
    else if (id == kFormStudents)
      pages_[id] = NewMyStudentPage(middle_);
    else if (QWidget* homepagePage = NewHomepagePage(id, middle_))
      pages_[id] = homepagePage;
    else
      pages_[id] = new ClassCourseManagementEntranceForm(middle_, ClassCourseHooksOfMainWindow());
    pages_[id]->setObjectName(QStringLiteral("page_%1").arg(id));
  }
  pages_[kFormNetOutage] = new NetOutageFormEx(middle_, Tr("NET_OUTAGE_LB_NOTE"));
  for (int id = 0; id < kMainFormCount; ++id) stack_->insertWidget(id, pages_[id]);
}

QWidget* MainWindow::NewChatPage(QWidget* parent) {
  auto* page = new MessageMainForm(parent);
  // The developers' command that points the next start at other hosts ends in the
  // composer, which keeps the choice in the settings.
  connect(ShortCutManager::GetInstance(), &ShortCutManager::SignalReadingSetting,
          page->composer(), &SendingForm::SlotReadingSetting);
  return page;
}

void MainWindow::StartImService() {
  ImControllerLinker* linker = ImControllerLinker::GetInstance();
  // The switcher is set before Init, so the linker already has a way to change pages when the
  // service starts.
  linker->SetPageSwitcher(ToWeakCallback(
      [this](int formId, int subId, const QVariant& data) { SlotSwitchForm(formId, subId, data); }));
  linker->Init();
  // The chat widgets reach the service through their hooks.
  InstallImServiceHooks();
  ImUiHooks& hooks = GetImUiHooks();
  // This hook exists before loading_ does, because the IM service starts inside CreatePages;
  // ShowLoading's null check covers that gap.
  hooks.showLoading = ToWeakCallback([this](bool show) { ShowLoading(show); });
  hooks.handleCommand = [](const std::string& text) {
    return ShortCutManager::GetInstance()->HandleCommand(text);
  };
}

void MainWindow::SetUpLogsAndReports() {
  // The RTC engine logs beside the program's own logs; an existing file is kept.
  const std::wstring agoraLog = GetAppNimFolder() + L"AgoraSDK.log";
  CreateDirectoryRecursive(GetAppNimFolder());
  if (FILE* f = OpenFileShared(agoraLog, "a+")) CloseFile(f);
  AGEngine::Instance(GetKeyConfig(deployment::kKeyAgoraAppId))->SetLogFile(agoraLog);

  LogFacade::Instance().CollectLogFiles(GetAppDataFolder() + L"class_online_log/");

  BurialPointSettings settings;
  settings.url = "/analysis/external/report/kmv";
  settings.method = 1;
  settings.commonParams["channel"] =
      UTF16ToUTF8(ReadRegistryString(L"SOFTWARE\\Kalmorvend_tea", L"app_source"));
  // The user id is copied into the settings once, so this has to run after the login has filled
  // LoginUserInfo.
  settings.commonParams["user_id"] = std::to_string(LoginUserInfo::GetInstance()->userId);
  settings.commonParams["user_type"] = "1";
  LogFacade::Instance().SetBurialPointSettings(settings);
}

// Shows a page and does its entry work. During an outage the chat page still opens, while other
// requests show the outage page and return before any refresh or history entry. Example: formId 4
// during an outage sets currentFormId_ to 4 but shows index 10; OnNimRelogin(200) later asks for
// page 4 again. Here subId serves only the history entry. An id outside 0 to 10 is ignored.
void MainWindow::SwitchForm(int formId, int subId, bool record, const QVariant& data) {
  if (formId < 0 || formId >= kMainFormCount) return;
  // The device tests run only while the settings page shows.
  auto* settings = qobject_cast<MainSettingFormEx*>(pages_[kFormSettings]);
  if (settings && formId != kFormSettings) settings->StopDeviceCheck();
  // Stored before the outage check, so the page the teacher asked for is remembered even when it
  // cannot be shown now.
  currentFormId_ = formId;
  if (networkOutage_ && formId != kFormMessages) {
    if (loading_) loading_->ShowLoading(false);
    stack_->setCurrentIndex(kFormNetOutage);
    return;
  }
  stack_->setCurrentIndex(formId);
  if (settings && formId == kFormSettings) settings->StartDeviceCheck();
  EnterHomepagePage(pages_[formId], formId, data);
  // The account page always opens on its main page, not on the balance details.
  if (auto* account = qobject_cast<AccountOuterPageFormEx*>(pages_[formId])) {
    account->ShowPage(0);
  } else if (formId <= kFormSuccessCases) {
    if (auto* page = qobject_cast<BaseWidget*>(pages_[formId])) page->Refresh();
  }
  // QVariant(0) counts as valid too, so a switch that passes it also marks the chat button; only a
  // default-constructed QVariant leaves the left bar alone.
  if (formId == kFormMessages && data.isValid()) SetLeftBarCurrent(kFormMessages);
  // A chat opened from elsewhere: the session is shown once the service knows it.
  if (formId == kFormMessages && data.userType() == qMetaTypeId<BaseSessionInfo>()) {
    const BaseSessionInfo session = data.value<BaseSessionInfo>();
    SessionController::GetInstance()->GetTeamSessionInfo(session.sessionId, session.type);
  }
  if (formId == kFormClassCourses) SetLeftBarCurrent(kFormClassCourses);
  if (record) FormHistory::GetInstance().Push(formId, subId, data);
}

void MainWindow::SlotSwitchForm(int formId, int subId, QVariant data) {
  SwitchForm(formId, subId, true, data);
}

// Gives -1 before OnInitWindow has created the stack.
int MainWindow::CurrentStackIndex() const { return stack_ ? stack_->currentIndex() : -1; }

void MainWindow::ShowLoading(bool show) {
  if (loading_) loading_->ShowLoading(show, 0, 0);
}

void MainWindow::ShowShadowForm(QWidget* widget) {
  shadowForm_->SetContentWidget(widget);
  shadowForm_->raise();
  shadowForm_->show();
}

void MainWindow::HideShadowForm() { shadowForm_->hide(); }

// Page hooks can call this before OnInitWindow has made the mask, hence the check. Raising it puts
// it above its sibling widgets, including pages and bars.
void MainWindow::SetMaskVisible(bool visible) {
  if (!mask_) return;
  mask_->setVisible(visible);
  if (visible) mask_->raise();
}

void MainWindow::SetLeftBarCurrent(int formId) { leftBar_->SetCurrentButton(formId); }

// Outside a sign-out a close request never closes the window: it hides it to the tray or asks
// whether to exit. During sign-out the window leaves the registry first, so GetMainWindow() no
// longer returns it.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (g_loggingOut) {
    UnregisterWindow();
    event->accept();
    return;
  }
  event->ignore();
  // Without a tray the hidden window could never be reached again: ask to exit instead.
  if (IsTrayAvailable() && tray_icon() && tray_icon()->isVisible())
    hide();
  else
    ConfirmExit();
}

// ---- Service events ---------------------------------------------------------------

void MainWindow::RegisterLogoutCallbacks() {
  kickedOut_ = false;
  RegisterAgoraLogoutCallback();
  GetShellServices().SetNimLinkStatusCallback(
      ToWeakCallback([this](int code) { OnNimLinkStatus(code); }));
}

void MainWindow::RegisterAgoraLogoutCallback() {
  GetShellServices().SetAgoraLogoutCallback(
      ToWeakCallback([this](int code) { OnAgoraLogout(code); }));
}

void MainWindow::OnAgoraLogout(int code) {
  ShellServices& services = GetShellServices();
  const bool lessonOpen = services.IsClassOnlineWindowOpen() || services.IsClassRoomWindowOpen();
  // A code 103 while a lesson or classroom window is open is not treated as a kick-out; like the
  // other codes it starts the relogin loop.
  if (code == 103 && !lessonOpen) {
    // Shown once, whichever service reported the kick-out first.
    if (!kickedOut_.exchange(true)) emit SignalKickOut();
    return;
  }
  emit SignalAgoraReLogIn();
}

void MainWindow::OnNimLinkStatus(int code) {
  switch (code) {
    case 2:
      // The IM kick-out alone is silent; the signalling one shows the notice. When the
      // signalling never reports it, the teacher would be left with a dead window, so
      // the notice is raised here too (still only once).
      if (!GetShellServices().IsClassOnlineWindowOpen() && !kickedOut_.exchange(true))
        emit SignalKickOut();
      break;
    case 1:
      // Only the flag changes here. The page in view stays until the next SwitchForm, which then
      // shows the outage page for any page but the chat.
      networkOutage_ = true;
      break;
    case 0:
      emit SignalDelayClose();
      break;
    default:
      break;
  }
}

void MainWindow::OnNimRelogin(int code) {
  if (code != 200) return;
  networkOutage_ = false;
  // Repeats the last requested page now that the flag is clear. If no switch has happened yet, the
  // id is -1 and SwitchForm ignores it, leaving page 0 in view.
  emit SignalSwitchForm(currentFormId_, -1, QVariant(0));
}

void MainWindow::SlotAgoraReLogIn() {
  if (g_loggingOut) return;
  // Drops a loop that is still running, so that several logouts in a row do not leave several
  // loops asking for a login.
  reloginLoopFlag_.Invalidate();
  auto tick = ToWeakCallback([this] { AgoraReloginTick(); });
  // The task is guarded twice: by the window's own weak callback and by reloginLoopFlag_, which
  // lets the loop be stopped while the window lives on.
  PostRepeatedTask(kThreadUiHelper,
                   reloginLoopFlag_.ToWeakCallback(std::function<void()>(tick)),
                   nbase::TimeDelta::FromSeconds(3));
}

// One step of the loop, every 3 seconds. ReloginAgora gets no completion callback; a later tick
// sees the result through IsAgoraLoggedIn(). On success the loop ends, the logout callback is
// registered again and open lessons check their channels.
void MainWindow::AgoraReloginTick() {
  ShellServices& services = GetShellServices();
  if (services.IsAgoraLoggedIn()) {
    reloginLoopFlag_.Invalidate();
    RegisterAgoraLogoutCallback();
    // Logged in again: an open lesson rejoins its data channel.
    if (ClassOnlineWindow* lesson = ClassOnlineManager::GetClassOnlineWindow())
      lesson->StartChannelCheckTask();
    if (auto* classroom = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow()))
      classroom->StartChannelCheckTask();
    return;
  }
  services.ReloginAgora(nullptr);
}

void MainWindow::SlotKickOut() {
  BurialPointEvent event;
  event.event_name = "ClientLogTeaKicked";
  event.event_properties = "{\"class_type\":\"0\"}";
  ReportBurialPointRecord(event);
  LOG(4, L"User has been kicked.");
  // The result is ignored: the notice has only an OK button, and any way of ending it leads to the
  // sign-out.
  auto done = ToWeakCallback([this](int) { LogoutAndQuit(); });
  const QString text = QString::fromStdWString(Tr("MAIN_WINDOW_MSG_BOX_1"));
  if (KickOutPrompt()) {
    KickOutPrompt()(text, done);
    return;
  }
  ShowMsgBoxWithCallback(text.toStdWString(), [done](MsgBoxRet r) { done(r); },
                         Tr("COMMON_HINT"), Tr("COMMON_OK"), L"", 0, true);
}

void MainWindow::ConfirmExit() {
  // The request may come from the tray while the window is hidden or minimized, so the window is
  // brought back before the question appears.
  showNormal();
  auto done = ToWeakCallback([this](int result) { OnExitConfirmed(result); });
  const QString text = QString::fromStdWString(Tr("MAIN_WINDOW_MSG_BOX_0"));
  if (ExitPrompt()) {
    ExitPrompt()(text, done);
    return;
  }
  ShowMsgBoxWithCallback(text.toStdWString(), [done](MsgBoxRet r) { done(r); },
                         Tr("COMMON_HINT"), Tr("COMMON_OK"), Tr("COMMON_CANCEL"), 0, true);
}

void MainWindow::OnExitConfirmed(int result) {
  if (result != kMsgBoxOk) return;
  // The tray's cache entry only records the choice. It becomes cleanup flags here, once the exit
  // is confirmed and before the sign-out starts; a cancelled exit keeps the choice for the next
  // one.
  if (clearCacheChosen_) {
    ExitCleanupFlags::GetInstance().Set(1, true);
    ExitCleanupFlags::GetInstance().Set(0, true);
  }
  LogoutAndQuit();
}

// Runs once per process, guarded by g_loggingOut. A normal exit sends its report and leaves the
// service logouts to SlotLogoutReported. After a kick-out there is no waiting: it reports, logs
// out and restarts the program. In both cases a close is scheduled 3 seconds on, which leaves the
// normal path about 2 seconds for the logouts even when the report uses its full 1000 ms.
void MainWindow::LogoutAndQuit() {
  if (g_loggingOut) return;
  SetMaskVisible(true);
  g_loggingOut = true;
  reloginLoopFlag_.Invalidate();
  hide();
  ShellServices& services = GetShellServices();
  if (!kickedOut_) {
    // The report must reach the service while the session stands: the sign-out and the
    // service logouts follow its reply, or kLogoutReportWaitMs, whichever comes first.
    auto reported = ToWeakCallback([this] { emit SignalLogoutReported(); });
    ReportServerEvent("Logout", "TeaLogout", [reported](ApiResult) { reported(); });
    PostDelayedTask(kThreadUiHelper, reported, nbase::TimeDelta::FromMilliseconds(kLogoutReportWaitMs));
  } else {
    ReportLogoutEvent();
    services.NimLogout();
    services.AgoraLogout();
    services.PostTeacherLogout();
    QStringList arguments = QCoreApplication::arguments();
    RestartApplication(arguments);
  }
  auto close = ToWeakCallback([this] { emit SignalDelayClose(); });
  PostDelayedTask(kThreadUiHelper, close, nbase::TimeDelta::FromSeconds(3));
}

// Both the reply and the timer emit the signal, so the second arrival must do nothing. With a
// reply after 200 ms the logouts run then and the timer at 1000 ms finds signedOut_ set; with a
// reply after 1500 ms the timer has already done them.
void MainWindow::SlotLogoutReported() {
  if (signedOut_) return;
  signedOut_ = true;
  ShellServices& services = GetShellServices();
  services.PostTeacherLogout();
  services.NimLogout();
  services.AgoraLogout();
}

void MainWindow::SlotDelayClose() {
  // Two sources can ask for the close: the 3-second timer and IM link status 0. The first one
  // wins, and quitting happens once.
  if (closing_) return;
  closing_ = true;
  UnregisterWindow();
  QuitApplication(3);
}

void MainWindow::ReportLoginEvent() { ReportServerEvent("Login", "TeaLogin"); }

void MainWindow::ReportLogoutEvent() { ReportServerEvent("Logout", "TeaLogout"); }

void MainWindow::SlotOnCloseWindow() { ConfirmExit(); }

void MainWindow::SlotOnMinWindow() { showMinimized(); }

// ---- Tray ---------------------------------------------------------------------------

void MainWindow::CreateTrayMenu() {
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("tray_menu");
  // Ties a menu entry to a slot by member pointer; `text` has to be UTF-8. The actions belong to
  // trayMenu_, which is itself a child of the window.
  auto add = [this](const char* text, const char* icon, void (MainWindow::*slot)()) {
    QAction* action = trayMenu_->addAction(QIcon(icon), QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, slot);
  };
  add("个人中心", ":/main/images/main/account_icon.svg", &MainWindow::SlotTrayMenuPersonInfo);
  add("系统设置", ":/main/images/main/setting_icon.svg", &MainWindow::SlotTrayMenuSet);
  add("意见反馈", ":/main/images/main/feedback_icon.svg", &MainWindow::SlotTrayMenuFeedback);
  trayMenu_->addSeparator();
  add("清除缓存", ":/main/images/main/cache_icon.svg", &MainWindow::SlotTrayMenuCache);
  add("退出", ":/main/images/main/quit.svg", &MainWindow::SlotTrayMenuExit);
  if (tray_icon()) {
    tray_icon()->setIcon(QIcon(":/res/images/icon/kmv_logo.svg"));
    tray_icon()->setToolTip(QStringLiteral("青枰阁"));
    connect(tray_icon(), &QSystemTrayIcon::activated, this, &MainWindow::SlotTrayIconActived);
  }
}

void MainWindow::SetTrayMenu() {
  // Call after CreateTrayMenu, which makes the menu. QSystemTrayIcon does not take ownership of
  // it.
  if (tray_icon()) tray_icon()->setContextMenu(trayMenu_);
}

void MainWindow::SlotTrayIconActived(QSystemTrayIcon::ActivationReason reason) {
  // Trigger is the plain click; the context menu and double click arrive with other reasons and
  // are left alone. A window already in view is not touched.
  if (reason != QSystemTrayIcon::Trigger) return;
  if (isHidden() || isMinimized()) {
    activateWindow();
    showNormal();
  }
}

void MainWindow::SlotTrayMenuPersonInfo() {
  show();
  raise();
  activateWindow();
  SetLeftBarCurrent(kFormAccount);
  // SwitchForm does not mark the account button in the left bar, so that is done separately; the
  // settings entry below does the same.
  SwitchForm(kFormAccount, -1, true, QVariant(0));
}

void MainWindow::SlotTrayMenuWallet() { SlotTrayMenuPersonInfo(); }

void MainWindow::SlotTrayMenuSet() {
  show();
  raise();
  activateWindow();
  SwitchForm(kFormSettings, -1, true, QVariant(0));
  SetLeftBarCurrent(kFormSettings);
}

void MainWindow::SlotTrayMenuFeedback() { ShowFeedbackForm(); }

void MainWindow::SlotTrayMenuExit() { ConfirmExit(); }

QString MainWindow::GetCacheSizeText() const {
  const int64_t size = GetFolderSize(GetAppFilesFolder());
  char text[64];
  if (size < 1048576)
    snprintf(text, sizeof(text), "%.2lf KB", size / 1024.0);
  else
    snprintf(text, sizeof(text), "%.2lf MB", size / 1048576.0);
  return QString::fromUtf8(text);
}

void MainWindow::SlotTrayMenuCache() {
  // The choice is made once and holds until the exit, so later clicks show no message. Nothing is
  // deleted at this point.
  if (clearCacheChosen_) return;
  clearCacheChosen_ = true;
  const std::wstring text = L"青枰阁的缓存大小为" + GetCacheSizeText().toStdWString() +
                            Tr("COMMON_PERIOD") +
                            L"本次退出会清除青枰阁的缓存，不会影响您的下次使用！";
  ShowMsgBoxWithCallback(text, [](MsgBoxRet) {}, Tr("COMMON_HINT"), Tr("COMMON_OK"), L"", 0,
                         false);
}
