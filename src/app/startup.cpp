#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>

#include <clocale>
#include <csignal>

#include <openssl/crypto.h>

#include "agora/ag_login_manager.h"
#include "agora/agora_device_manager.h"
#include "api/api_meta_types.h"
#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/endpoint_table.h"
#include "api/https_client.h"
#include "app/lesson_hooks.h"
#include "api/file_fetcher.h"
#include "api/qiniu_upload.h"
#include "app/app_shell_services.h"
#include "app/app_tool.h"
#include "app/command_store_setup.h"
#include "app/crash_form_ex.h"
#include "app/crash_handler.h"
#include "app/crash_reports.h"
#include "homepage/dictionary_manager.h"
#include "app/form_manager.h"
#include "app/im_custom_message.h"
#include "app/main_window.h"
#include "app/project_setting.h"
#include "app/report_records.h"
#include "app/signalling_loop_thread.h"
#include "base/base_thread_manager.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "call/call_manager.h"
#include "channel/call_session.h"
#include "channel/channel_meta_types.h"
#include "channel/class_manager.h"
#include "command/chess_cmd_info_vector.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "command/lesson_command_store.h"
#include "common/app_data_folder.h"
#include "common/global_setting.h"
#include "common/log.h"
#include "common/meta_types.h"
#include "common/style_sheet.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "log_upload/log_upload_info.h"
#include "login/large_login_form_ex.h"
#include "login/login_api.h"
#include "login/login_user_info.h"
#include "login/update_form_ex.h"
#include "log_upload/log_facade.h"
#include "im/im_meta_types.h"
#include "manual/chess_manual_controller.h"
#include "manual/manual_lesson_commands.h"
#include "manual/manual_shell_hooks.h"
#include "manual/ui/leading_in_form.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_meta_types.h"
#include "records/one2one_course_api.h"
#include "records/ui/board_record_hooks_install.h"
#include "records/ui/one2one_lesson_resource.h"
#include "sdk/webview/cef_manager.h"
#include "setting/agora_device_detect.h"
#include "ui/after_first_paint.h"
#include "ui/base_widget.h"
#include "ui/custom_head_form_ex.h"
#include "ui/high_dpi.h"
#include "ui/program_locale.h"
#include "ui/loading_page.h"
#include "ui/resource_init.h"

namespace {

constexpr size_t kEarlyLogBytes = 64 * 1024;

std::function<void(const char*)>& StepObserver() {
  static std::function<void(const char*)> observer;
  return observer;
}

void Step(const char* name) {
  if (StepObserver()) StepObserver()(name);
}

void ShowStartWindow() { ShowLoginWindow(LargeLoginFormEx::kWindowName); }

// The IM file transfers' HTTP tools start (with libcurl and the TLS library's set-up)
// once the first window is on the screen: nothing in its first picture needs them.
void LoadHttpToolsAfterFirstPaint() {
  auto load = [] { nim_comp::NimInitManager::GetInstance()->LoadHttpTools(); };
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) {
      RunAfterFirstPaint(window, load);
      return;
    }
  }
  load();
}

// A crash from now on is relaunched as this teacher's, with the session the relaunched
// process needs to deliver its dump; dumps still waiting from earlier crashes go now.
void OnSignedIn() {
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  SetCrashUserIdentity(user->GetAccId(), user->userId);
  const ApiHeaderValues credentials = GetApiHeaderValues();
  crash_reports::CrashSession session;
  session.userId = user->userId;
  session.account = user->GetAccId();
  session.token = credentials.token;
  session.auth = credentials.auth;
  session.cookie = credentials.cookie;
  crash_reports::SaveSession(session);
  crash_reports::DeliverWaiting();
}

// What the login flow needs of the shell: the main window after a sign-in, the orderly
// exit, the log reports, and the web pages' copy of the login token.
void InstallLoginHooks() {
  LargeLoginFormEx::SetHooks({[]() -> QWidget* {
                                OnSignedIn();
                                return ShowMainWindow();
                              },
                              QuitApplication,
                              ReportLogUploadInfo});
  UpdateFormEx::SetHooks(
      {[](const QString& program) { return QProcess::startDetached(program, {}); },
       QuitApplication});
  SetLoginWebTokenStore(
      [](const std::string& token) { CefDataCache::GetInstance().SetValue("token", token); });
}

void FillConfiguration() {
  InitApiSettings();
  SetHostConfig(deployment::kHostKeyApiPpt, deployment::kApiPptHost);
  SetHostConfig(deployment::kHostKeyApiServer, deployment::kApiServerHost);
  SetHostConfig(deployment::kHostKeyWeb, deployment::kWebHost);
  SetHostConfig(deployment::kHostKeyGeetest, deployment::kGeetestHost);
  SetKeyConfig(deployment::kKeyNimAppKey, deployment::kNimAppKey);
  SetKeyConfig(deployment::kKeyAgoraAppId, deployment::kAgoraAppId);
  SetKeyConfig(deployment::kKeyBurialPointSecret, deployment::kBurialPointSecretKey);
  SetKeyConfig(deployment::kKeyApolloApiConfig, deployment::kApolloApiConfig);
}

}  // namespace

void InitAppResources() {
  static bool done = false;
  if (done) return;
  done = true;
  Q_INIT_RESOURCE(kmv_app_res);
}

static void InstallManualLibrary() {
  ManualShellHooks hooks;
  hooks.main_window = []() -> QWidget* { return GetMainWindow(); };
  hooks.show_shadow_form = [](QWidget* widget) {
    if (MainWindow* window = GetMainWindow()) window->ShowShadowForm(widget);
  };
  hooks.hide_shadow_form = [] {
    if (MainWindow* window = GetMainWindow()) window->HideShadowForm();
  };
  hooks.show_loading = [](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  };
  SetManualShellHooks(hooks);
  InstallManualImportDialog();
  ChessManualController::GetInstance();
}

void SetStartupStepObserver(std::function<void(const char*)> observer) {
  StepObserver() = std::move(observer);
}

void ShowFirstWindow() {
  const QStringList arguments = QCoreApplication::arguments();
  const std::wstring dumpPath = GetArgValue(L"AppCrash", arguments);
  if (dumpPath.empty()) {
    // A session file left by a run that ended without its exit serves no one now.
    crash_reports::ForgetSession();
    ShowStartWindow();
    return;
  }
  const std::wstring userId = GetArgValue(L"UserId", arguments);
  // The crashed session, kept for this moment: the dump's upload and report need it.
  int64_t id = 0;
  if (WStringToInt64(userId, &id)) crash_reports::AdoptSession(id);
  ShowCrashForm(QString::fromStdWString(GetArgValue(L"ErrCode", arguments)), dumpPath, userId);
}


// Each subsystem adds its step in its place when it lands: the embedded browser
// (after the data cache), the call manager (with the call session), the chat-room
// manager (after the first window).
int RunApplication(int argc, char** argv) {
  // A write to a pipe whose reader is gone (a closed standard error, a dropped socket)
  // must fail with EPIPE in the writer, never end the whole program.
  signal(SIGPIPE, SIG_IGN);
  // The TLS library keeps its state to the process's very end instead of freeing it in
  // an exit handler: a transfer the exit could not stop in time (a storage upload still
  // loading its trust store) would otherwise run on in freed memory while the process
  // ends. The first call into the library, so it holds for every later one.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // What start-up logs before the log folder exists (a broken res/setting.xml, a refused
  // host) is written there once the folder is set.
  LogCommon::Instance()->GetWriter()->HoldLinesUntilPath(kEarlyLogBytes);

  Step("high_dpi");
  ui::SetHighDpiAttributes();
  ui::UseProgramLocale();

  // No shared GL context for web views: made here it would load the GL driver at every
  // start, and the web engine, opened only with the first page, draws without it.
  Step("application");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  // printf-style number formats and parsing never follow the user's locale.
  setlocale(LC_NUMERIC, "C");

  Step("meta_types");
  RegisterMetaTypes();
  RegisterApiMetaTypes();
  RegisterUiMetaTypes();
  RegisterCommandMetaTypes();
  RegisterChannelMetaTypes();
  RegisterNimMetaTypes();
  RegisterImMetaTypes();
  RegisterManualReaderMetaTypes();
  InitUiResources();
  InitAppResources();
  LoadingPageAdapter::SetMainLoadingHandler([](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  });

  Step("board_hooks");
  // The Go board's rule object reaches the lesson's automatic-capture switch.
  GoAutoTakeHelper::InstallBoardHooks();
  // The board command log replays boards through the Go rules and the chess model.
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  // The boards' record buttons read the log and open the record windows.
  InstallBoardRecordWindows();
  InstallLessonHooks();
  // The sign-in fills the content-item cache, which lives above it.
  InstallContentItemLoader();

  Step("working_folder");
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  Step("configuration");
  FillConfiguration();

  Step("settings");
  GetGlobalSetting();
  if (IsReadingSettingOn()) ProjectSettingReader::GetInstance().Load();

  Step("web_storage");
  const std::wstring appFolder = GetAppDataFolder();
  const std::wstring localStorage = appFolder + L"CefLocalStorage/";
  if (PathExists(localStorage, true)) DeleteDirectoryPath(localStorage.c_str());
  CefDataCache::GetInstance().SetFolder(appFolder);
  // Without a display that can show web pages, their owners take their other path.
  SetCefInitialized(CefManager::Initialize(QString::fromStdWString(appFolder), true));

  Step("cmd_version");
  // Each change saves the settings file (synced): skip the save when nothing changes.
  if (GetGlobalSettingValue(GetGlobalSetting(), "cmd_version") != "14")
    SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", "14");

  Step("translator");
  QTranslator translator;
  translator.load("translations/qt_zh.qm");
  app.installTranslator(&translator);
  // Qt's own texts (the file dialogs' labels and buttons, the inputs' menus) in the
  // interface's language, from the system's Qt translations.
  QTranslator qtTranslator;
  const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  if (!qtTranslator.load(QStringLiteral("qtbase_zh_CN"), qtFolder))
    LOG_WAR(L"no Qt translation qtbase_zh_CN.qm in {0}") << qtFolder.toStdWString();
  app.installTranslator(&qtTranslator);

  Step("task_threads");
  BaseThreadManager::GetInstance().StartThreads();

  Step("nim_sdk");
  nim_comp::NimInitManager::GetInstance()->NimInit(GetKeyConfig(deployment::kKeyNimAppKey),
                                                   deployment::kAppName);
  InstallServiceLogins();

  // After the settings: res/setting.xml may replace the application id.
  Step("agora_signalling");
  AGLoginManager::GetInstance()->SetAppId(GetKeyConfig(deployment::kKeyAgoraAppId));
  SignallingLoopThread::GetInstance().Start();

  Step("agora_devices");
  AgoraDeviceManager::GetInstance()->SetAppId(GetKeyConfig(deployment::kKeyAgoraAppId));
  // A device check on the settings page leaves the device set to a lesson that opened.
  AgoraDeviceDetect::SetLessonOpenQuery([] {
    ShellServices& services = GetShellServices();
    return services.IsClassOnlineWindowOpen() || services.IsClassRoomWindowOpen();
  });

  Step("crash_handlers");
  InstallCrashHandlers();

  // The call session, then the lesson's session hub, made on the UI thread (the hub's
  // signals are queued from there) with its observers registered before any lesson.
  Step("call_session");
  CallSession::GetInstance();
  ClassManager::GetInstance();
  // The call manager with the call session: its observers are registered once, before
  // any call can arrive. Whether a classroom is open is the shell services' answer.
  Step("call_manager");
  {
    CallManagerHooks callHooks;
    callHooks.isClassRoomWindowOpen = [] { return GetShellServices().IsClassRoomWindowOpen(); };
    // The end-of-call notice goes to the student's chat as the lesson's end notice does.
    callHooks.sendCustomMessage = SendImCustomMessage;
    CallManager::GetInstance()->SetHooks(std::move(callHooks));
    CallManager::GetInstance()->RegisterCallbacks();
  }

  // The manual library's controller lives on the UI thread, where its reply slots must
  // run: made here, before an upload thread could be its first user.
  Step("manual_library");
  InstallManualLibrary();
  // The lesson command store, after the hub whose channel messages it receives.
  Step("command_store");
  InstallCommandStoreServices();

  Step("style_sheet");
  LoadStyleSheet(kDefaultStyleSheet);

  Step("log_folder");
  LogFacade::Instance().SetUploadUrls(PATH_LOG_UPLOAD, PATH_QINIU_UPLOAD_TOKEN);
  LogFacade::Instance().SetLogDir(GetAppNimFolder());

  Step("first_window");
  InstallLoginHooks();
  CrashFormEx::SetRestartWindowOpener(ShowStartWindow);
  ShowFirstWindow();
  LoadHttpToolsAfterFirstPaint();

  Step("form_manager");
  app.installEventFilter(FormManager::GetInstance());

  Step("exec");
  app.exec();

  // A quit that bypassed the orderly exit still ends the engines and joins every thread
  // before the function-local singletons die (each stop is harmless the second time).
  AgoraDeviceManager::GetInstance()->ReleaseEngine();
  SignallingLoopThread::GetInstance().Stop();
  CHttpClient::GetInstance().Stop();
  BaseThreadManager::GetInstance().Stop();
  CefManager::CefShutDown();
  app.removeEventFilter(FormManager::GetInstance());
  // Windows go before the application object, each with what it owns: only windows
  // without a parent are deleted here (ask anew each time). A window with a parent, a
  // choice list's popup say, goes with its owner; deleted first, its owner's slots would
  // still run on it.
  for (;;) {
    QWidget* root = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!window->parentWidget()) {
        root = window;
        break;
      }
    if (!root) break;
    delete root;
  }
  return 0;
}
