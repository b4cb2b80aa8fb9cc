#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "common/case_records.h"

class CustomHeadFormEx;
class HoverLabel;
class QLabel;
class QPushButton;
class RoundProcessBar;

// One tutoring demand on the demand page: the poster, the student's age, subject and
// region, the price range, the remark (shortened, whole in a tooltip), the countdown
// ring, how many teachers took it, and the grab button. It sends its own pick request
// and shows the result; the page ticks it once a second.
class CaseItem : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  enum GrabState { kOpen = 0, kPicked = 1, kFull = 2, kEnded = 3 };

  explicit CaseItem(QWidget* parent = nullptr);

  void SetCaseInfo(const StudentCaseInfo& info);
  void SetGrabState(int state);

  int64_t demandId() const { return demandId_; }
  int64_t remainSeconds() const { return remainSeconds_; }
  QPushButton* grabButton() const { return grab_; }
  QLabel* countLabel() const { return count_; }
  QLabel* priceLabel() const { return price_; }
  QLabel* nameLabel() const { return name_; }
  HoverLabel* remarkLabel() const { return remarkLabel_; }
  QLabel* newCorner() const { return newCorner_; }
  RoundProcessBar* ring() const { return ring_; }

 signals:
  // The teacher asked to take this demand; the page sends the request and reports back
  // through SlotPickCaseEnd on the tile showing the demand then.
  void SignalPickRequested(qint64 demandId);

 public slots:
  void SlotShowToolTip();
  void SlotHideToolTip();
  void SlotPickCase();
  void SlotPickCaseEnd(int code, std::wstring message);
  void SlotUpdateTime();

 protected:
  void enterEvent(QEvent* event) override;

 private:
  void SetButton(const QString& text, bool enabled);

  QWidget* card_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  HoverLabel* remarkLabel_ = nullptr;
  QLabel* newCorner_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* age_ = nullptr;
  QLabel* subject_ = nullptr;
  QLabel* region_ = nullptr;
  QLabel* price_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* grab_ = nullptr;
  RoundProcessBar* ring_ = nullptr;
  int64_t demandId_ = 0;
  std::wstring remark_;
  int64_t remainSeconds_ = -1;
};
