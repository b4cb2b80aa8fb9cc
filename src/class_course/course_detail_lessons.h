#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "class_course/create/class_course_records.h"

class FlowLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// The course description page of the detail's left frame.
class CourseClarifyFormEx : public QWidget {
 public:
  explicit CourseClarifyFormEx(QWidget* parent);
  void SetDescription(const std::wstring& text);
  QString Description() const;

 private:
  QLabel* lb_desc = nullptr;
};

// One lesson of the lesson list: "第N讲", title, time and its state; a lesson that is over
// opens its evaluations.
class CourseListItemFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit CourseListItemFormEx(QWidget* parent);
  void SetData(int position, const ClassCourseItemInfo& lesson);
  uint32_t LessonId() const { return lessonId_; }
  QPushButton* StatusButton() const { return btn_status; }

 private slots:
  void SlotCheckEvaluate();

 private:
  uint32_t lessonId_ = 0;
  QLabel* lb_number = nullptr;
  QLabel* lb_title = nullptr;
  QLabel* lb_time = nullptr;
  QPushButton* btn_status = nullptr;
};

// The lesson list page of the detail's left frame: a header and one row per lesson.
class CourseListFormEx : public QWidget {
 public:
  explicit CourseListFormEx(QWidget* parent);
  // Replaces the rows with one per lesson, in order, and scrolls back to the top.
  void SetLessons(const std::vector<ClassCourseItemInfo>& lessons);
  // The rows of the last SetLessons, in order.
  QList<CourseListItemFormEx*> Rows() const { return rows_; }
  QScrollArea* ScrollArea() const { return scroll_; }

 private:
  QScrollArea* scroll_ = nullptr;
  FlowLayout* flow_ = nullptr;
  QList<CourseListItemFormEx*> rows_;
};
