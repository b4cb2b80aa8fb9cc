#pragma once

#include <QWidget>

#include <cstdint>

#include "class_course/create/class_course_records.h"

class CourseClarifyFormEx;
class CourseListFormEx;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;

// The left half of a course's detail: the course block (title, ages, period, price,
// buyers), the next-lesson bar with the classroom buttons, and the tabs of the lesson
// list and the description. The detail page decides whether the bar is there; the loaded
// status and next lesson's phase decide its buttons.
class ClassDetailLeftFrameFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClassDetailLeftFrameFormEx(QWidget* parent);
  void SetDetailInfo(const ClassCourseDetailInfo& detail);
  // In-progress shape: the bar, with the lesson-under-way look or the next-lesson look.
  void ShowNextLessonBar(bool underway);
  // Not-started shape: no bar.
  void HideNextLessonBar();

  int64_t CourseId() const { return courseId_; }
  CourseListFormEx* LessonList() const { return lessons_; }
  CourseClarifyFormEx* Description() const { return clarify_; }

 private slots:
  void SlotAllClassClicked();
  void SlotClassClarifyClicked();
  void SlotGetRewardClicked();
  void SlotEnterClassroomClicked();

 private:
  void ShowNextLessonPending();
  void ShowLessonUnderway();
  bool BarOnScreen() const;

  QStackedLayout* stack_ = nullptr;
  CourseListFormEx* lessons_ = nullptr;
  CourseClarifyFormEx* clarify_ = nullptr;
  int64_t courseId_ = 0;

  QFrame* fr_main = nullptr;
  QLabel* lb_class_name = nullptr;
  QLabel* lb_age = nullptr;
  QLabel* lb_time = nullptr;
  QLabel* lb_price = nullptr;
  QLabel* lb_num = nullptr;
  QFrame* fr_insertable = nullptr;
  QLabel* lb_status = nullptr;
  QLabel* lb_status_txt = nullptr;
  QLabel* lb_course_name = nullptr;
  QLabel* lb_course_time = nullptr;
  QPushButton* btn_continue_teach = nullptr;
  QPushButton* btn_get_reward = nullptr;
  QPushButton* btn_get_in_class = nullptr;
  QPushButton* btn_all_class = nullptr;
  QLabel* lb_decorate = nullptr;
  QPushButton* btn_class_clarify = nullptr;
  QLabel* lb_decorate_2 = nullptr;
  QWidget* fr_tab_wid = nullptr;
};
