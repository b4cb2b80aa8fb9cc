/*
 * Shows the notes of a new version, downloads its package, unpacks it and starts the installer.
 * SlotUpdate clears old packages and starts the fetch; the result travels through
 * OnDownloadFinished, SlotDownLoadSuccess and SlotUnCompressSuccess, with an empty path standing
 * for failure at every stage. Success starts the installer and asks the application to quit, while
 * failure shows a toast and later enables the update button again. Closures that outlive a call
 * are bound weakly to the window, so they do nothing once it is gone. The forceUpgrade flag
 * decides whether leaving the window may unlock the login.
 */
#include "login/update_form_ex.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/thread_manager.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "common/app_data_folder.h"
#include "common/unzip_to_folder.h"
#include "ui/close_on_escape.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {

// A function-local static is built on first use, so SetHooks works even during the start-up of
// other static objects. All update windows share this one set.
UpdateFormEx::Hooks& CurrentHooks() {
  static UpdateFormEx::Hooks hooks;
  return hooks;
}

QLabel* Label(const QString& style, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(style);
  return label;
}

QPushButton* Button(const QString& style, const QString& text, QSize size, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(style);
  button->setFixedSize(size);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

void UpdateFormEx::SetHooks(Hooks hooks) { CurrentHooks() = std::move(hooks); }

UpdateFormEx::UpdateFormEx(const UpdateInfo& info, QWidget* parent)
    : BaseWindow(parent), info_(info) {}

UpdateFormEx::~UpdateFormEx() = default;

// UTF-8 with a trailing slash, so file names can be appended directly. Empty when the application
// data folder is unknown.
std::string UpdateFormEx::UpdatesFolder() {
  const std::wstring base = GetAppDataFolder();
  return base.empty() ? std::string() : UTF16ToUTF8(base) + "updates/";
}

// Replaces every byte that is not a digit with a dot and keeps the length: "v1.2-3" becomes
// ".1.2.3". A character of three UTF-8 bytes becomes three dots.
std::string UpdateFormEx::CleanVersion(std::string version) {
  for (char& c : version)
    if (c < '0' || c > '9') c = '.';
  return version;
}

void UpdateFormEx::OnInitWindow() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // InitUi creates the buttons and labels that ConnectSignals and the texts below use, so it has
  // to come first.
  InitUi();
  ConnectSignals();
  SetPlainText(lb_comment, QString::fromStdString(info_.comment));
  // Cleaned before it is shown, because both version labels below read info_.version.
  info_.version = CleanVersion(info_.version);
  std::string notes;
  for (const auto& line : info_.updateLog) notes += line + "\n";
  SetPlainText(lb_log, QString::fromStdString(notes));
  SetPlainText(lb_update_num, QString::fromStdString(info_.version));
  SetPlainText(lb_for_windows_update_num, "for Windows " + QString::fromStdString(info_.version));
}

void UpdateFormEx::InitUi() {
  setWindowTitle(QStringLiteral("版本更新"));
  auto* large_layout = new QVBoxLayout(this);
  large_layout->setSpacing(0);
  // The 5-pixel margin leaves room for the card's shadow. The 650-pixel window less 5 on each side
  // gives 640, the fixed width of the title bar, so these numbers must change together.
  large_layout->setContentsMargins(5, 5, 5, 5);
  setFixedSize(650, 520);

  auto* outside_widget = new QWidget(this);
  outside_widget->setObjectName(QStringLiteral("outside_widget"));
  QPalette palette = outside_widget->palette();
  palette.setColor(QPalette::Window, Qt::white);
  outside_widget->setPalette(palette);
  outside_widget->setAutoFillBackground(true);
  SetDropShadowEffect(0, 0, 12, QColor(0, 0, 0, 61), outside_widget);
  large_layout->addWidget(outside_widget);
  MakeTranslucentCardWindow(this, outside_widget, 0);
  auto* main_layout = new QVBoxLayout(outside_widget);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);

  auto* title = new QWidget(outside_widget);
  title->setObjectName(QStringLiteral("wid_title"));
  title->setFixedSize(640, 40);
  auto* top_layout = new QHBoxLayout(title);
  top_layout->setContentsMargins(20, 0, 15, 0);
  auto* lb_title = Label(QStringLiteral("lb_logo_white"), QString(), title);
  lb_title->setFixedSize(60, 20);
  top_layout->addWidget(lb_title);
  top_layout->addWidget(Label(QStringLiteral("lb_text_3"), QStringLiteral("新版本"), title));
  lb_update_num = Label(QStringLiteral("lb_text_3"), QString(), title);
  top_layout->addWidget(lb_update_num);
  top_layout->addStretch();
  btn_min = Button(QStringLiteral("btn_min_type_300"), QString(), QSize(18, 18), title);
  btn_close = Button(QStringLiteral("btn_close_type_1"), QString(), QSize(18, 18), title);
  top_layout->addWidget(btn_min);
  top_layout->addWidget(btn_close);
  main_layout->addWidget(title);

  auto* logo_row = new QHBoxLayout;
  logo_row->setContentsMargins(0, 50, 0, 0);
  logo_row->addStretch();
  auto* lb_vellorimant = Label(QStringLiteral("lb_logo_black"), QString(), outside_widget);
  lb_vellorimant->setFixedSize(97, 31);
  logo_row->addWidget(lb_vellorimant);
  lb_for_windows_update_num = Label(QStringLiteral("lb_text_43"), QString(), outside_widget);
  logo_row->addWidget(lb_for_windows_update_num);
  logo_row->addStretch();
  main_layout->addLayout(logo_row);

  auto* notes_row = new QHBoxLayout;
  notes_row->setContentsMargins(0, 23, 0, 0);
  auto* item_layout = new QVBoxLayout;
  item_layout->setSpacing(10);
  item_layout->setContentsMargins(40, 0, 40, 0);
  lb_comment = Label(QStringLiteral("lb_text_35"), QString(), outside_widget);
  lb_log = Label(QStringLiteral("lb_text_35"), QString(), outside_widget);
  lb_log->setWordWrap(true);
  lb_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  item_layout->addWidget(lb_comment);
  item_layout->addWidget(lb_log);
  item_layout->addStretch();
  notes_row->addLayout(item_layout);
  // The stretch of 1 gives the notes all the spare height, which keeps the progress bar and the
  // buttons at the bottom.
  main_layout->addLayout(notes_row, 1);

  auto* lb_spilit = Label(QStringLiteral("lb_seprator_4"), QString(), outside_widget);
  lb_spilit->setFixedHeight(1);
  main_layout->addWidget(lb_spilit);
  progressBar = new QProgressBar(outside_widget);
  progressBar->setObjectName(QStringLiteral("bar_update"));
  progressBar->setTextVisible(false);
  progressBar->setFixedHeight(10);
  progressBar->setRange(0, 100);
  // Hidden until SlotSetProgress receives the first percentage.
  progressBar->hide();
  main_layout->addWidget(progressBar);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(30);
  buttons->setContentsMargins(0, 15, 40, 15);
  buttons->addStretch();
  btn_cancel_update = Button(QStringLiteral("btn_cancel"), QStringLiteral("取消"), QSize(120, 27), outside_widget);
  btn_update = Button(QStringLiteral("btn_ok"), QStringLiteral("更新"), QSize(120, 27), outside_widget);
  btn_install = Button(QStringLiteral("btn_ok"), QStringLiteral("安装"), QSize(120, 27), outside_widget);
  // Of the three buttons only the update button is visible at first.
  btn_cancel_update->hide();
  btn_install->hide();
  buttons->addWidget(btn_cancel_update);
  buttons->addWidget(btn_update);
  buttons->addWidget(btn_install);
  main_layout->addLayout(buttons);
}

void UpdateFormEx::ConnectSignals() {
  connect(btn_update, &QPushButton::clicked, this, &UpdateFormEx::SlotUpdate);
  connect(btn_min, &QPushButton::clicked, this, &UpdateFormEx::SlotMin);
  connect(btn_close, &QPushButton::clicked, this, &UpdateFormEx::SlotClose);
  CloseOnEscape(this, btn_close);
  // The window is both sender and receiver: Qt's automatic connection queues the slot when the
  // signal is emitted on another thread, so the widgets are touched only on the window's own
  // thread. Background closures should therefore emit these signals and not call the slots.
  connect(this, &UpdateFormEx::SignalSetProgress, this, &UpdateFormEx::SlotSetProgress);
  connect(this, &UpdateFormEx::SignalDownLoadSuccess, this, &UpdateFormEx::SlotDownLoadSuccess);
  connect(this, &UpdateFormEx::SignalOpenLoginForm, this, &UpdateFormEx::SlotOpenLoginForm);
  connect(btn_cancel_update, &QPushButton::clicked, this, &UpdateFormEx::SlotCancelUpdate);
  connect(this, &UpdateFormEx::SignalRecover, this, &UpdateFormEx::SlotRecover);
}

// A QWidget subclass does not draw its style sheet background by itself; painting PE_Widget
// through the style does that.
void UpdateFormEx::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void UpdateFormEx::SlotUpdate() {
  // Prevents a second download while one is running. The button stays disabled until SlotRecover,
  // which runs only after a failure.
  btn_update->setEnabled(false);
  // Has to come before the download, which writes into the same folder and would lose its new
  // package to this step.
  CleanOldPackages();
  StartDownload();
}

void UpdateFormEx::CleanOldPackages() {
  const QString folder = QString::fromStdString(UpdatesFolder());
  const QDir dir(folder);
  for (const char* pattern : {"*.zip", "*.exe"})
    for (const QString& name : dir.entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot)) {
      // A pattern can also match a folder, which needs a recursive removal. A link to a folder
      // goes to QFile::remove instead, so the contents of its target are not deleted.
      QFileInfo entry(folder + name);
      if (entry.isDir() && !entry.isSymLink())
        QDir(entry.filePath()).removeRecursively();
      else
        QFile::remove(entry.filePath());
    }
}

void UpdateFormEx::StartDownload() {
  const std::string folder = UpdatesFolder();
  // The fetcher writes into the folder but does not make it.
  if (!folder.empty()) QDir().mkpath(QString::fromStdString(folder));
  // Held in a member so that the fetcher outlives this call; a retry destroys the previous one
  // here.
  fetcher_ = std::make_unique<FileFetcher>();
  auto progress = ToWeakCallback([this](double, double, double total, double now) {
    // Nothing to divide by yet: leave the bar as it is.
    if (total <= 0) return;
    // 30 of 120 bytes gives 25. The cast drops the fraction, so 2 of 3 gives 66, and 100 appears
    // only when everything has arrived.
    emit SignalSetProgress(static_cast<int>(now / total * 100));
  });
  auto done = ToWeakCallback([this](std::string path) { OnDownloadFinished(path); });
  // A negative result means the fetch did not start, so the failure is reported here as an empty
  // path and takes the same route as a failed download.
  if (fetcher_->FetchFile(info_.patchUrl, folder, done, true, progress, "", "") < 0)
    OnDownloadFinished("");
}

// Runs the task on the helper thread after one second. If it cannot be posted there, it is queued
// on the window's own event loop without the delay, so the task is not lost. Callers pass weakly
// bound tasks, since the window may close in the meantime.
void UpdateFormEx::PostDelayed(std::function<void()> task) {
  if (!nbase::ThreadManager::PostDelayedTask(kThreadUiHelper, task,
                                             nbase::TimeDelta::FromSeconds(1)))
    QMetaObject::invokeMethod(this, [task] { task(); }, Qt::QueuedConnection);
}

void UpdateFormEx::OnDownloadFinished(const std::string& path) {
  // The task only emits a signal, which leaves the unpacking to the slot.
  PostDelayed(ToWeakCallback([this, path] { emit SignalDownLoadSuccess(UTF8ToUTF16(path)); }));
}

void UpdateFormEx::SlotSetProgress(int percent) {
  progressBar->show();
  // A value outside 0 to 100 is ignored, not clamped: 105 leaves the bar where it was.
  if (percent >= 0 && percent <= 100) progressBar->setValue(percent);
}

void UpdateFormEx::SlotDownLoadSuccess(std::wstring path) {
  const std::string folder = UpdatesFolder();
  std::wstring installer;
  // With no package or no folder, unpacking is skipped and the empty installer path is handled as
  // a failure by the next step.
  if (!path.empty() && !folder.empty())
    installer = UnzipToFolder(UTF16ToUTF8(path), folder, L"kmv-pc");
  SlotUnCompressSuccess(installer);
}

// Receives failures as well as successes: an empty path, or one where no file exists, goes to the
// toast below.
void UpdateFormEx::SlotUnCompressSuccess(std::wstring path) {
  const QString program = QString::fromStdWString(path);
  if (!path.empty() && QFileInfo::exists(program)) {
    const Hooks& hooks = CurrentHooks();
    // An installed hook replaces the default start. The default is detached, so the installer
    // keeps running after this application quits.
    if (hooks.startInstaller)
      hooks.startInstaller(program);
    else
      QProcess::startDetached(program, {});
    if (hooks.quitApplication) hooks.quitApplication(3);
    return;
  }
  ShowToast(L"更新失败", 3);
  // The button comes back about a second after the toast, through SignalRecover, so the teacher
  // can try again.
  PostDelayed(ToWeakCallback([this] { emit SignalRecover(); }));
}

void UpdateFormEx::SlotRecover() { btn_update->setEnabled(true); }

// A forced upgrade leaves the login locked even though this window closes; otherwise the login
// window is unlocked first, if it exists. UnlockLogin is called by name, so it has to remain a
// slot or an invokable method there, and renaming it would not fail at compile time.
void UpdateFormEx::UnlockLoginAndClose() {
  BaseWindow* login = WindowRegistry::GetInstance()->GetWindow(L"LoginWindow", L"LoginWindow");
  if (!info_.forceUpgrade && login) QMetaObject::invokeMethod(login, "UnlockLogin");
  close();
}

// An optional update closes at once. A forced one asks first, and a confirmed answer closes the
// login window too, so the old version cannot be used to sign in.
void UpdateFormEx::SlotClose() {
  if (!info_.forceUpgrade) {
    close();
    return;
  }
  auto answer = ToWeakCallback([this](MsgBoxRet ret) {
    if (ret != kMsgBoxOk) return;
    // Looked up when the answer arrives, because the login window may have gone while the question
    // was open.
    if (BaseWindow* login = WindowRegistry::GetInstance()->GetWindow(L"LoginWindow", L"LoginWindow"))
      login->close();
    close();
  });
  ShowMsgBoxWithCallback(L"请更新到最新版本确保正常使用，您确认要取消更新吗？", answer, L"提示",
                         L"确认", L"取消", 0, false);
}

void UpdateFormEx::SlotCancelUpdate() {
  // The download is not paused by the question, and any answer but OK leaves everything as it is.
  auto answer = ToWeakCallback([this](MsgBoxRet ret) {
    if (ret == kMsgBoxOk) UnlockLoginAndClose();
  });
  ShowMsgBoxWithCallback(L"当前正在更新，确定要取消下载吗？", answer, L"提示", L"确定", L"取消", 0,
                         false);
}

void UpdateFormEx::SlotOpenLoginForm() { UnlockLoginAndClose(); }

void UpdateFormEx::SlotMin() { showMinimized(); }

void ShowUpdateWindow(const UpdateInfo& info, QWidget* parent) {
  // One update window at a time: an open one is shown again with its own details, and the new info
  // is not used.
  if (BaseWindow* open = WindowRegistry::GetInstance()->GetWindow(L"UpdateFormEx", L"UpdateFormEx")) {
    open->show();
    return;
  }
  auto* window = new UpdateFormEx(info, parent);
  // The constructor only stores the info, so the window has to be initialised before it is shown.
  window->InitWindow();
  window->show();
}
