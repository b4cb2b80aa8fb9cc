#pragma once
#include <QSystemTrayIcon>
#include <QVariant>
#include <atomic>
#include <functional>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class LoadingPage;
class MainLeftBarFormEx;
class MainShadowFormEx;
class MainTopBarFormEx;
class QMenu;
class QStackedLayout;

// The main pages, index of the page stack.
enum MainFormId {
  kFormCases = 0,
  kFormStudents = 1,
  kFormMessages = 2,
  kFormClassCourses = 3,
  kFormManuals = 4,
  kFormAccount = 5,
  kFormSettings = 6,
  kFormHomepage = 7,
  kFormEvaluations = 8,
  kFormSuccessCases = 9,
  kFormNetOutage = 10,
  kMainFormCount = 11,
};

// The teacher's home window after sign-in: top bar, left bar, the eleven pages, the
// loading page, mask and shadow overlay, tray icon, and the answers to the IM and
// signalling services (kick-out, lost link, relogin, logout). One per process, found
// through GetMainWindow(). Service callbacks arrive on task thread 3: they only touch
// the two flags and emit signals, which reach the slots queued on the UI thread.
class MainWindow : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  std::wstring GetWindowClassName() const override { return L"MainWindow"; }
  std::wstring GetWindowId() const override { return L"MainWindow"; }
  void OnInitWindow() override;
  void CreateTrayMenu() override;
  void SetTrayMenu() override;

  void SwitchForm(int formId, int subId, bool record, const QVariant& data);
  void ShowLoading(bool show);
  void ShowShadowForm(QWidget* widget);
  void HideShadowForm();
  void SetMaskVisible(bool visible);
  void SetLeftBarCurrent(int formId);
  void ConfirmExit();
  void OnExitConfirmed(int result);
  void LogoutAndQuit();
  QString GetCacheSizeText() const;

  // Service handlers (task thread 3).
  void OnAgoraLogout(int code);
  void OnNimLinkStatus(int code);
  void OnNimRelogin(int code);

  int CurrentStackIndex() const;
  QWidget* page(int formId) const { return pages_[formId]; }
  MainLeftBarFormEx* leftBar() const { return leftBar_; }
  MainTopBarFormEx* topBar() const { return topBar_; }
  MainShadowFormEx* shadowForm() const { return shadowForm_; }
  QWidget* mask() const { return mask_; }
  bool kickedOut() const { return kickedOut_; }
  bool networkOutage() const { return networkOutage_; }
  static bool IsLoggingOut();

  // How the kick-out notice is shown; `done` runs when the teacher has read it.
  using Prompt = std::function<void(const QString& text, std::function<void(int)> done)>;
  static void SetPromptForTesting(Prompt kickOut, Prompt confirmExit);
  // The sign-out happens once per process (the process ends after it); a test that
  // signs out and then makes another window starts it afresh with this.
  static void ResetLoggingOutForTesting();

 signals:
  void SignalAgoraReLogIn();
  void SignalKickOut();
  void SignalSwitchForm(int formId, int subId, QVariant data);
  void SignalDelayClose();
  void SignalLogoutReported();

 public slots:
  void SlotSwitchForm(int formId, int subId, QVariant data);
  void SlotDelayClose();
  void SlotLogoutReported();
  void SlotOnCloseWindow();
  void SlotOnMinWindow();
  void SlotAgoraReLogIn();
  void SlotKickOut();
  void SlotTrayMenuPersonInfo();
  void SlotTrayMenuWallet();
  void SlotTrayMenuSet();
  void SlotTrayMenuFeedback();
  void SlotTrayMenunote() {}
  void SlotTrayMenuCache();
  void SlotTrayMenuExit();
  void SlotTrayIconActived(QSystemTrayIcon::ActivationReason reason);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreatePages();
  void StartImService();
  // The chat page, wired to the developers' commands it acts on.
  QWidget* NewChatPage(QWidget* parent);
  void RegisterLogoutCallbacks();
  void RegisterAgoraLogoutCallback();
  void AgoraReloginTick();
  void ReportLoginEvent();
  void ReportLogoutEvent();
  void SetUpLogsAndReports();

  MainTopBarFormEx* topBar_ = nullptr;
  MainLeftBarFormEx* leftBar_ = nullptr;
  QWidget* middle_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* pages_[kMainFormCount] = {};
  LoadingPage* loading_ = nullptr;
  nbase::WeakCallbackFlag reloginLoopFlag_{this};
  int currentFormId_ = -1;
  std::atomic<bool> kickedOut_{false};
  std::atomic<bool> networkOutage_{false};
  bool clearCacheChosen_ = false;
  QWidget* mask_ = nullptr;
  MainShadowFormEx* shadowForm_ = nullptr;
  bool closing_ = false;
  bool signedOut_ = false;
  QMenu* trayMenu_ = nullptr;
};

// The registered main window, or null.
MainWindow* GetMainWindow();
// Opens the main window, or raises the open one.
MainWindow* ShowMainWindow();
