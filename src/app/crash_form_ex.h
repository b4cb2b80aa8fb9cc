#pragma once
#include <QString>
#include <string>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class QCheckBox;
class QLabel;
class QTimer;

// Shown first after a crash relaunch: apologises, shows the error code, delivers the
// dump at once (uploaded, then reported with its URL and the crashed session's user id;
// see crash_reports.h) and, once it is uploaded, uploads the general log. A dump that
// could not be delivered waits for the next sign-in. Confirming with "重启程序" ticked opens the start window;
// either way the dialog hides and is destroyed 10 s later. Dismissed without restart,
// the program then quits.
class CrashFormEx : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  CrashFormEx(const QString& errCode, const std::wstring& dumpPath, const std::wstring& userId);
  std::wstring GetWindowClassName() const override { return L"CrashFormEx"; }
  std::wstring GetWindowId() const override { return L"CrashFormEx"; }
  void OnInitWindow() override;
  QLabel* errorCodeLabel() const { return errorCode_; }
  QCheckBox* restartBox() const { return restart_; }
  int reportsSent() const { return reports_; }
  enum class Delivery { kRunning, kDelivered, kWaiting };
  Delivery delivery() const { return delivery_; }

  // What the restart box opens; start-up installs it.
  static void SetRestartWindowOpener(std::function<void()> opener);

 signals:
  void SignalDealUploadDmp(std::string url);
  void SignalDeliveryEnded(bool delivered);

 public slots:
  void SlotMin();
  void SlotClose();
  void SlotConfirm();
  void SlotTimeOver();
  void SlotDealUploadDmp(std::string url);
  void SlotDeliveryEnded(bool delivered);

 private:
  void StartDumpUpload();
  int64_t UserIdNumber() const;  // 0 when the text is not a number
  void Dismiss();

  QString errCode_;
  std::wstring dumpPath_;
  std::wstring userId_;
  QLabel* errorCode_ = nullptr;
  QCheckBox* restart_ = nullptr;
  QTimer* closeTimer_ = nullptr;
  bool restarting_ = false;
  int reports_ = 0;
  Delivery delivery_ = Delivery::kRunning;
};

void ShowCrashForm(const QString& errCode, const std::wstring& dumpPath,
                   const std::wstring& userId);
