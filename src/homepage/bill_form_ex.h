#pragma once

#include "ui/base_window.h"

class QLabel;
class QPushButton;

// What a finished one-to-one lesson earned the teacher: one window at a time, showing the
// income (without its sign).
class BillFormEx : public BaseWindow {
  Q_OBJECT

 public:
  BillFormEx(double income, double serviceFee, double grossIncome, QWidget* parent = nullptr);
  explicit BillFormEx(QWidget* parent = nullptr);

  std::wstring GetWindowClassName() const override { return L"BillFormEx"; }
  std::wstring GetWindowId() const override { return L"BillFormEx"; }
  void OnInitWindow() override;

  static BillFormEx* GetOpenWindow();
  // Opens a window for the amounts, or raises the open one (the amounts are dropped).
  static void ShowBill(double income, double serviceFee, double grossIncome);

  void SetIncome(double income, double serviceFee, double grossIncome);
  QLabel* amountLabel() const { return amount_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* closeButton() const { return close_; }

 public slots:
  void SlotClose();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double income_ = 0;
  double serviceFee_ = 0;
  double grossIncome_ = 0;
  QWidget* card_ = nullptr;
  QLabel* amount_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
};
