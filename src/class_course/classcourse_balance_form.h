#pragma once

#include <QWidget>

#include <cstdint>

#include "base/weak_callback.h"
#include "class_course/class_course_detail_manager.h"

class QLabel;
class QListWidget;

// One lesson's income: "第N讲 title", the money, "已入账", the lesson time.
class ClasscourseBalanceItemFormEx : public QWidget {
 public:
  explicit ClasscourseBalanceItemFormEx(QWidget* parent);
  void SetData(int position, const ClassCourseBillItemInfo& item);

 private:
  QLabel* lb_lesson = nullptr;
  QLabel* lb_money = nullptr;
  QLabel* lb_time = nullptr;
};

// The income of a class course ("收入明细"): the total and one row per lesson. It asks for
// them at construction and refills on every arrival for its course.
class ClasscourseBalanceFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ClasscourseBalanceFormEx(uint32_t courseId, QWidget* parent);
  void FillIncomeDetail(const ClassCourseIncomeDetailInfo& info);
  QString TotalText() const;
  QListWidget* List() const { return list_; }
  int RowCount() const;

 private slots:
  void SlotOnClose();
  void SlotGotIncomeDetail(unsigned int id);

 private:
  uint32_t courseId_ = 0;
  QLabel* lb_total = nullptr;
  QListWidget* list_ = nullptr;
};
