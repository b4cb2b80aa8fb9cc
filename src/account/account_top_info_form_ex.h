#pragma once

#include <QWidget>

#include <string>

#include "base/weak_callback.h"

class CustomHeadFormEx;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The place line of the teacher header: the country with "籍" (added once), then ": "
// and the region when both are known; a lone region says nothing, except "北海道",
// which stands for Japan.
std::wstring FormatTeacherPlace(std::wstring country, const std::wstring& region);

// The first panel of the account page: the signed-in teacher's head image, name,
// gender, place, account, minutes taught and number of students, read from
// LoginUserInfo after each profile reply; a warning strip while the teacher's
// information has not passed the service's review (decided once, at construction).
class AccountTopInfoFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit AccountTopInfoFormEx(QWidget* parent = nullptr);

  // Asks for the teacher's profile; the outcome arrives in SlotTeaDetail.
  void RequestTeacherDetail();

  QLabel* nameLabel() const { return lb_name_; }
  QLabel* placeLabel() const { return lb_place_; }
  QLabel* telLabel() const { return lb_tel_; }
  QLabel* timeLabel() const { return lb_time_; }
  QLabel* studentsLabel() const { return lb_teas_; }
  QLabel* sexLabel() const { return lb_sex_; }
  QFrame* warningStrip() const { return fr_unconfirm_; }
  QPushButton* editButton() const { return btn_edit_; }
  CustomHeadFormEx* head() const { return head_; }

 signals:
  void SignalTeaDetail(int code, std::wstring message);

 public slots:
  void SlotTeaDetail(int code, std::wstring message);
  void SlotEdit();

 private:
  QFrame* fr_unconfirm_ = nullptr;
  QFrame* fr_main_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QLabel* lb_sex_ = nullptr;
  QLabel* lb_place_ = nullptr;
  QPushButton* btn_edit_ = nullptr;
  QLabel* lb_tel_ = nullptr;
  QLabel* lb_time_ = nullptr;
  QLabel* lb_teas_ = nullptr;
  QLabel* lb_qm_str_ = nullptr;
  QLabel* lb_qm_ = nullptr;
};
