#pragma once

#include <QHash>
#include <QWidget>

#include <cstdint>

#include "base/weak_callback.h"
#include "class_course/create/class_course_records.h"

class CustomHeadFormEx;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTextEdit;

// An evaluation's category by its score: 1 good (above 3), 2 middle (above 1 up to 3),
// 3 bad (1 or less); 0 stands for all where a filter takes one.
using AppraisalCategory = int;
AppraisalCategory AppraisalCategoryOfScore(float score);

// One evaluation: head, name, stars and score, time, comment.
class ClasscourseEvaItemFormEx : public QWidget {
 public:
  explicit ClasscourseEvaItemFormEx(QWidget* parent);
  void SetData(const ClassCourseAppraiseItemInfo& info);

 private:
  CustomHeadFormEx* head_ = nullptr;
  QLabel* lb_name = nullptr;
  QProgressBar* bar_stars = nullptr;
  QLabel* lb_score = nullptr;
  QLabel* lb_time = nullptr;
  QTextEdit* ted_comment = nullptr;
};

// The evaluations of one lesson ("课程评价"), filtered by category without rebuilding rows.
// It asks for them at construction and refills on every arrival for its lesson.
class ClasscourseEvalFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ClasscourseEvalFormEx(uint32_t lessonId, QWidget* parent);
  void FillAppraisals(const ClassCourseAppraiseList& list);
  void ShowCategory(AppraisalCategory category);
  QListWidget* List() const { return list_; }
  int RowCount() const;
  int VisibleRowCount() const;

 private slots:
  void SlotChangeButtonStyle(QAbstractButton* button);
  void SlotShowAllEvaluation();
  void SlotShowGoodEvaluation();
  void SlotShowMidEvaluation();
  void SlotShowBadEvaluation();
  void SlotOnClose();
  void SlotGotAppraiseList(unsigned int id);

 private:
  uint32_t lessonId_ = 0;
  QButtonGroup* group_ = nullptr;
  QAbstractButton* selected_ = nullptr;
  QHash<QListWidgetItem*, AppraisalCategory> categories_;
  QLabel* lb_count = nullptr;
  QPushButton* buttons_[4] = {};  // all, good, middle, bad
  QListWidget* list_ = nullptr;
};
