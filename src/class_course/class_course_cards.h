#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "class_course/create/class_course_records.h"
#include "class_course/qr_code_form_ex.h"

class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;


// A class course in a list: filled from its list record (again with another course's
// record as the list scrolls), raised with a shadow under the mouse, opening the
// course's detail on a left press ([kind, id] to the class-course page's sub page 1).
// The cards' looks come from one sheet that the list sets on their parent.
class ClassCourseBaseItemForm : public QWidget {
  Q_OBJECT

 public:
  explicit ClassCourseBaseItemForm(QWidget* parent);
  virtual void SetBriefInfo(const ClassCourseBriefInfo& info);
  uint32_t CourseId() const { return courseId_; }

 protected:
  // The detail kind the card opens (the detail page's state word and frames).
  virtual int DetailKind() const = 0;
  virtual void SetHovered(bool hovered);
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Builds the visible card "fr_main" with a margin for the shadow.
  QFrame* MakeMainFrame(int width, int height);

  QFrame* fr_main = nullptr;
  // The shadow under the mouse: made with the frame, switched on and off, never deleted
  // before the card.
  QGraphicsDropShadowEffect* shadow_ = nullptr;
  uint32_t courseId_ = 0;
};

// The style sheet of the cards, set once on the widget that holds them.
QString ClassCourseCardStyleSheet();

// "%0月%1日-%2月%3日" of a course's start and end.
QString CoursePeriodText(uint64_t start, uint64_t end);

// A course in progress: a wide row of three columns (course, next lesson, money).
class CourseManageInProgressItemFormEx : public ClassCourseBaseItemForm {
  Q_OBJECT

 public:
  explicit CourseManageInProgressItemFormEx(QWidget* parent);
  void SetBriefInfo(const ClassCourseBriefInfo& info) override;

 protected:
  int DetailKind() const override;
  void SetHovered(bool hovered) override;

 private:
  int phase_ = -1;
  QWidget* columns_[3] = {};
  QLabel* lb_class_name = nullptr;
  QLabel* lb_age = nullptr;
  QLabel* lb_class_time = nullptr;
  QLabel* lb_status = nullptr;
  QLabel* lb_txt_status = nullptr;
  QLabel* lb_course_name = nullptr;
  QLabel* lb_course_time = nullptr;
  QLabel* lb_price = nullptr;
  QLabel* lb_num = nullptr;
};

// A course not started: a tile with price and free places, and an invite button that
// shows the course's share code in a popup of its own.
class ClassCardFormEx : public ClassCourseBaseItemForm {
  Q_OBJECT

 public:
  explicit ClassCardFormEx(QWidget* parent);
  ~ClassCardFormEx() override;
  void SetBriefInfo(const ClassCourseBriefInfo& info) override;
  QRCodeFormEx* SharePopup() const { return popup_; }
  QPushButton* InviteButton() const { return btn_invite; }

 public slots:
  void SlotInvite();
  void SlotGotClassCourseShareInfo(unsigned int id);

 protected:
  int DetailKind() const override { return 3; }

 private:
  // Top-level, without parent: the card deletes it unless the program's exit, which
  // deletes every parentless window, got there first.
  QPointer<QRCodeFormEx> popup_;
  QPushButton* btn_invite = nullptr;
  QLabel* lb_class_name = nullptr;
  QLabel* lb_age = nullptr;
  QLabel* lb_class_time = nullptr;
  QLabel* lb_money = nullptr;
  QLabel* lb_num = nullptr;
};

// An ended or cancelled course.
class ClassCardEndFormEx : public ClassCourseBaseItemForm {
  Q_OBJECT

 public:
  explicit ClassCardEndFormEx(QWidget* parent);
  void SetBriefInfo(const ClassCourseBriefInfo& info) override;

 protected:
  int DetailKind() const override { return status_ == 7 ? 6 : 5; }

 private:
  int status_ = -1;
  QLabel* lb_class_name = nullptr;
  QLabel* lb_age = nullptr;
  QLabel* lb_class_time = nullptr;
  QLabel* lb_status = nullptr;
  QLabel* lb_money = nullptr;
};
