#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "common/case_records.h"
#include "homepage/demand_takes.h"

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
  // The page's state of the demand's take: the button and the number of takers.
  void ShowTake(const DemandTakes::View& take);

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
  // The teacher asked to take this demand; the page sends the request and shows its
  // answer on every tile that shows the demand then (ShowTake).
  void SignalPickRequested(qint64 demandId);

 public slots:
  void SlotShowToolTip();
  void SlotHideToolTip();
  void SlotPickCase();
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
  // The list offered no pick any more ("已满单"): that wins over the teacher's own take.
  bool full_ = false;
};
