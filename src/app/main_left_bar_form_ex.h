#pragma once
#include <QVariant>
#include <QWidget>

#include "base/weak_callback.h"

class QAbstractButton;
class QLabel;
class QToolButton;

// The seven navigation buttons on the left of the main window, with the unread-message
// badge on "我的消息", which follows the IM service's total of unread messages. A click asks for the page with (page id, -1, no data).
class MainLeftBarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainLeftBarFormEx(QWidget* parent = nullptr);
  // Ids 0 to 6 mark their button; any other id keeps the marked one.
  void SetCurrentButton(int mainId);
  void SetUnreadCount(int count);
  // 0: one-digit circle, 1: two-digit ellipse, any other: the "99+" ellipse.
  void SetBadgeShape(int shape);
  QToolButton* button(int mainId) const { return buttons_[mainId]; }
  QAbstractButton* checkedButton() const { return checked_; }
  QLabel* badge() const { return badge_; }

 signals:
  void SignalSwitchForm(int mainId, int subId, QVariant data);

 private slots:
  void SlotOnBtnClicked();

 private:
  void ObserveUnreadCount();

  QToolButton* buttons_[7] = {};
  QAbstractButton* checked_ = nullptr;
  int unread_ = 0;
  QLabel* badge_ = nullptr;
};
