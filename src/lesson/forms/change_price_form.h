#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "ui/base_window.h"

class QLineEdit;
class QLabel;

// Receives the accepted price text ("%.1f").
using ChangePriceResultCallback = std::function<void(QString)>;

// The price request of the one-to-one course API: (student id, price text in UTF-8,
// reply (code, message), which may come on any thread). The course API lives above this
// folder, so start-up installs it; without one the dialog says the service is missing.
using ChangePriceRequest = std::function<void(int64_t student_id, const std::string& price,
                                              std::function<void(int, std::wstring)> reply)>;
void SetChangePriceRequest(ChangePriceRequest request);

// The price-per-minute dialog of a one-to-one lesson, one at a time ("ChangePriceForm").
// It takes 0 to 29.9 with one decimal, or 30, sends each OK as one request and, once the
// service accepts, hands the sent text to the result callback and closes a second later.
// A refusal shows the service's message and leaves the input. Replies and the delayed
// close reach it through weak callbacks and queued signals: none arrives once it is gone.
class ChangePriceForm : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  ChangePriceForm(int64_t student_id, double current_price, ChangePriceResultCallback callback,
                  QWidget* parent = nullptr);

  std::wstring GetWindowClassName() const override { return L"ChangePriceForm"; }
  std::wstring GetWindowId() const override { return L"ChangePriceForm"; }
  void OnInitWindow() override;

  QLineEdit* price_edit() const { return line_new_price_; }
  int64_t student_id() const { return student_id_; }

 signals:
  void SignalChangeError(std::wstring message);
  void SignalChangeSuc();
  void SignalOnDelayClose();

 public slots:
  void SlotClickChangePrice();
  void SlotChangeError(std::wstring message);
  void SlotChangeSucc();
  void SlotOnDelayClose();

 private:
  const int64_t student_id_;
  const double current_price_;
  QString new_price_;
  ChangePriceResultCallback callback_;
  QLineEdit* line_new_price_ = nullptr;
  QLabel* lb_origin_price_ = nullptr;
};

// Raises the open dialog (dropping these arguments) or opens a new one.
ChangePriceForm* ShowChangePriceForm(int64_t student_id, double current_price,
                                     ChangePriceResultCallback callback, QWidget* parent);
