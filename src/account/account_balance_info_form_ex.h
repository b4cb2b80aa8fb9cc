#pragma once

#include <QWidget>

#include <string>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class QLabel;
class QPushButton;

// Two decimals, no group separators, rounded to the fen, "-" only for a value that stays
// negative: 1234.5 reads 1234.50, -0.001 reads 0.00.
QString FormatYuan(double yuan);

// The balance box "我的账户": the balance and the total income from LoginUserInfo, shown
// when the balance reply arrives; the three withdrawal buttons open the get-cash notice,
// "账单明细" asks for the balance details.
class AccountBalanceInfoFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit AccountBalanceInfoFormEx(QWidget* parent = nullptr);

  // Asks for the balance; the outcome arrives in SlotBillDetail.
  void RequestBalance();

  QLabel* balanceLabel() const { return lb_jine_; }
  QLabel* totalLabel() const { return lb_total_; }
  QPushButton* withdrawButton() const { return btn_tixian_; }
  QPushButton* passwordButton() const { return btn_pwd_; }
  QPushButton* bindButton() const { return btn_bind_; }
  QPushButton* detailButton() const { return btn_mingxi_; }

 signals:
  // The outcome of the balance request.
  void SignalBillDetail(int code, std::wstring message);
  void SignalShowBalanceDetail();

 public slots:
  void SlotBillDetail(int code, std::wstring message);
  void SlotOpenGetCashForm();

 protected:
  // The teacher went to another page: the notice it opened goes with it.
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* lb_jine_ = nullptr;
  QLabel* lb_total_ = nullptr;
  QPushButton* btn_tixian_ = nullptr;
  QPushButton* btn_pwd_ = nullptr;
  QPushButton* btn_bind_ = nullptr;
  QPushButton* btn_mingxi_ = nullptr;
};

// The notice that withdrawals are made in the mobile app, with the app's QR code. One
// at a time; closing it deletes it.
class GetCashUnavailableFormEx : public BaseWindow {
  Q_OBJECT
 public:
  static constexpr wchar_t kClassName[] = L"GetCashUnavailableFormEx";

  explicit GetCashUnavailableFormEx(QWidget* parent = nullptr);

  std::wstring GetWindowClassName() const override { return kClassName; }
  std::wstring GetWindowId() const override { return kClassName; }
  void OnInitWindow() override;

  QPushButton* closeButton() const { return btn_close_; }
  QLabel* qrLabel() const { return lb_qr_; }
  QLabel* tipLabel() const { return lb_tip_; }

 public slots:
  void SlotClose();

 private:
  QPushButton* btn_close_ = nullptr;
  QLabel* lb_qr_ = nullptr;
  QLabel* lb_tip_ = nullptr;
};

// Raises the open notice, or opens one.
GetCashUnavailableFormEx* ShowGetCashUnavailableWindow(const std::wstring& windowId);
