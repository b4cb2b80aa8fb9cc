#pragma once
#include <QWidget>
#include <string>

#include "base/weak_callback.h"

class CustomHeadFormEx;
class QFrame;
class QLabel;
class QPushButton;

// The user popup under the teacher's head in the top bar: head, name, signature, and
// the rows "个人主页" and "退出登录". Closes as soon as it loses the focus.
class PopupMainForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit PopupMainForm(QWidget* parent = nullptr);
  void UpdateUserInfo(const QString& nickName, const std::string& portraitUrl);
  QLabel* nameLabel() const { return name_; }

 public slots:
  void SlotOnLogOut();
  void SlotTurnToPersonalCenterForm();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPushButton* AddMenuRow(const QString& icon, const QString& text);

  QFrame* frame_ = nullptr;
  QLabel* arrow_ = nullptr;
  QLabel* name_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  bool decorationPending_ = false;
};
