#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "common/update_info.h"
#include "ui/base_window.h"

class FileFetcher;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The window that offers a release: on "更新" it downloads the package into the updates
// folder, unpacks it (the zip helper refuses hostile archives), starts the entry whose
// name holds "kmv-pc" and ends the program. A failure shows "更新失败" and offers the
// update again a second later. Closing a forced update asks first and then ends the
// program through the login window.
class UpdateFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // How the installer is started and how the program ends; the application installs the
  // exit (QuitApplication with the reason); tests replace both.
  struct Hooks {
    std::function<bool(const QString& program)> startInstaller;
    std::function<void(int reason)> quitApplication;
  };
  static void SetHooks(Hooks hooks);

  UpdateFormEx(const UpdateInfo& info, QWidget* parent);
  ~UpdateFormEx() override;

  std::wstring GetWindowClassName() const override { return L"UpdateFormEx"; }
  std::wstring GetWindowId() const override { return L"UpdateFormEx"; }
  void OnInitWindow() override;

  // The updates folder, ending with "/".
  static std::string UpdatesFolder();
  // Every byte that is not an ASCII digit becomes ".".
  static std::string CleanVersion(std::string version);
  const UpdateInfo& Info() const { return info_; }

 signals:
  void SignalSetProgress(int percent);
  void SignalDownLoadSuccess(std::wstring path);
  void SignalOpenLoginForm();
  void SignalClose();
  void SignalUnCompressSuccess(std::wstring path);
  void SignalRecover();

 public slots:
  void SlotSetProgress(int percent);
  void SlotDownLoadSuccess(std::wstring path);
  void SlotOpenLoginForm();
  void SlotCancelUpdate();
  void SlotUnCompressSuccess(std::wstring path);
  void SlotRecover();
  void SlotUpdate();
  void SlotClose();
  void SlotMin();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class UpdateFormExTest;
  void InitUi();
  void ConnectSignals();
  void CleanOldPackages();
  void StartDownload();
  void OnDownloadFinished(const std::string& path);
  // Runs on task thread 3 after a second; directly (queued) when that thread is absent.
  void PostDelayed(std::function<void()> task);
  void UnlockLoginAndClose();

  UpdateInfo info_;
  std::unique_ptr<FileFetcher> fetcher_;
  QLabel* lb_update_num = nullptr;
  QLabel* lb_for_windows_update_num = nullptr;
  QLabel* lb_comment = nullptr;
  QLabel* lb_log = nullptr;
  QProgressBar* progressBar = nullptr;
  QPushButton* btn_min = nullptr;
  QPushButton* btn_close = nullptr;
  QPushButton* btn_cancel_update = nullptr;
  QPushButton* btn_update = nullptr;
  QPushButton* btn_install = nullptr;
};

// Shows the open update window unchanged, or creates, initialises and shows one.
void ShowUpdateWindow(const UpdateInfo& info, QWidget* parent);
