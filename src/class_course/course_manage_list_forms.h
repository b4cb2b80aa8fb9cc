#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "class_course/class_course_page_manager.h"

class ClassCourseBaseItemForm;
class CommonBlankPage;
class FlowLayout;
class QFrame;
class QScrollArea;

// Called with true while a list is scrolled away from its top (the management frame
// puts a shadow under its tab bar).
extern std::function<void(bool)> CourseListScrollCallback;

// A scrolling list of class-course cards of one state, loaded page by page through the
// page manager: Refresh starts again from page 0 (one request while one is pending);
// reaching the bottom pulls the next page; nothing to show shows the blank page.
class CourseManageBaseForm : public QWidget {
  Q_OBJECT

 public:
  CourseManageBaseForm(ClassCourseState state, QWidget* parent);

  virtual void Refresh();
  virtual void PullNextPage();
  virtual void AddItems(const std::vector<ClassCourseBriefInfo>& items);
  int CardCount() const;
  bool RefreshPending() const { return refreshPending_; }
  bool BlankShown() const;

 protected slots:
  void SlotPagePulled(bool ok, int state, unsigned int page);
  void SlotScroll(int value);

 protected:
  // Builds the scroll area, the flow layout of the cards and the blank page.
  void Build(int hSpacing, int vSpacing, const QMargins& margins);
  virtual ClassCourseBaseItemForm* CreateItemForm() = 0;
  void paintEvent(QPaintEvent* event) override;

  ClassCourseState state_;
  FlowLayout* flow_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QFrame* blankFrame_ = nullptr;
  CommonBlankPage* blankPage_ = nullptr;
  QFrame* listFrame_ = nullptr;

 private:
  bool refreshPending_ = false;
};

class CourseManageInProgressFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit CourseManageInProgressFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm() override;
};

class ClassCourseUnStartedFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit ClassCourseUnStartedFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm() override;
};

class CourseManageAlreadyEndFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit CourseManageAlreadyEndFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm() override;
};
