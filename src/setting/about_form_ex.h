#pragma once

#include <QWidget>

#include <string>

#include "base/weak_callback.h"

class QLabel;
class QPushButton;

// The about section of the settings page: program version, the service's hotline and
// hours (from the contact-telephone request), the service agreement link, the feedback
// button and the mobile app's QR code.
class AboutFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit AboutFormEx(QWidget* parent = nullptr);
  ~AboutFormEx() override;

  // Sends the contact-telephone request; its reply fills the hotline and hours.
  void RequestServiceTel();

  QLabel* tel_label() const { return lb_tel_; }
  QLabel* service_time_label() const { return lb_servtime_; }
  QLabel* version_label() const { return lb_version_; }
  QPushButton* protocol_button() const { return btn_protocol_; }
  QPushButton* feedback_button() const { return btn_feedback_; }

  // "http(s)://" + URL head + the web host after its first label +
  // "/accessory/service-agreement/student/"; a loopback or numeric web host is kept whole.
  static QString AgreementUrl();

 signals:
  void SignalDealResult(int code, std::wstring msg, std::string tel, std::string time);

 public slots:
  void SlotCallProtocol();
  void SlotCallFeedback();
  void SlotDealResult(int code, std::wstring msg, std::string tel, std::string time);

 private:
  void BuildForm();

  QLabel* lb_title_version_ = nullptr;
  QLabel* lb_version_ = nullptr;
  QLabel* lb_rexian_ = nullptr;
  QLabel* lb_tel_ = nullptr;
  QLabel* lb_time_ = nullptr;
  QLabel* lb_servtime_ = nullptr;
  QLabel* lb_text_left_ = nullptr;
  QPushButton* btn_protocol_ = nullptr;
  QLabel* lb_text_right_ = nullptr;
  QPushButton* btn_feedback_ = nullptr;
  QLabel* lb_image_qr_ = nullptr;
  QLabel* lb_title_download_ = nullptr;
};
