#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/member_info.h"

class CustomHeadFormEx;
class QCheckBox;
class QLabel;
class QPushButton;

// One account by head and nick name: plain (mode 0), with a check box (1, a candidate
// to pick) or with a delete button (2, a picked member). It reports clicks only.
class MemberItemForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  MemberItemForm(std::string account_id, QWidget* parent = nullptr);
  ~MemberItemForm() override;

  void SetMode(int mode);
  int mode() const { return mode_; }
  std::string GetAccountId() const { return account_id_; }
  // A row for the same account whose destruction clears this row's check box.
  MemberItemForm* CreatePickedCopy();
  void SetOnDestroy(std::function<void()> callback) { on_destroy_ = std::move(callback); }

  QCheckBox* check_box() const { return cb_checked_; }
  QPushButton* delete_button() const { return btn_delete_; }
  QLabel* name_label() const { return lb_name_; }

 signals:
  void SignalDeleteItem(MemberItemForm* row);
  void SignalSetSelected(bool selected, MemberItemForm* row);

 private slots:
  void SlotDelete();
  void SlotStateChanged(int state);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetBackground(const QColor& colour);

  CustomHeadFormEx* head_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QPushButton* btn_delete_ = nullptr;
  QCheckBox* cb_checked_ = nullptr;
  std::string account_id_;
  int mode_ = 0;
  MemberInfo member_;
  std::function<void()> on_destroy_;
};
