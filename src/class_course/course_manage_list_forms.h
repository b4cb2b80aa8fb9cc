#pragma once

#include <QMargins>
#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "class_course/class_course_page_manager.h"

class ClassCourseBaseItemForm;
class CommonBlankPage;
class QFrame;
class QScrollArea;

// Called with true while a list is scrolled away from its top (the management frame
// puts a shadow under its tab bar).
extern std::function<void(bool)> CourseListScrollCallback;

// A scrolling list of class-course cards of one state, loaded page by page through the
// page manager: Refresh starts again from page 0 (one request while one is pending);
// reaching the bottom pulls the next page; nothing to show shows the blank page.
// The list keeps the courses and builds cards only for the rows in sight (and one row
// either side), handing a card the next course as it scrolls out of sight: a page costs
// the same at the thousandth page as at the first, and a long history holds a screenful
// of cards.
class CourseManageBaseForm : public QWidget {
  Q_OBJECT

 public:
  CourseManageBaseForm(ClassCourseState state, QWidget* parent);
  ~CourseManageBaseForm() override;

  virtual void Refresh();
  virtual void PullNextPage();
  virtual void AddItems(const std::vector<ClassCourseBriefInfo>& items);
  // The courses listed, whether or not a card shows them now.
  int CardCount() const { return static_cast<int>(courses_.size()); }
  bool RefreshPending() const { return refreshPending_; }
  bool BlankShown() const;
  // The cards showing courses now, in the list's order.
  std::vector<ClassCourseBaseItemForm*> ShownCards() const;
  // Scrolls the course at `index` into sight and returns its card; null when the list
  // has no such course.
  ClassCourseBaseItemForm* ShowCard(int index);
  QScrollArea* ScrollArea() const { return scrollArea_; }

 protected slots:
  void SlotPagePulled(bool ok, int state, unsigned int page);
  void SlotScroll(int value);

 protected:
  // Builds the scroll area, the card grid's geometry and the blank page.
  void Build(QSize cardSize, int hSpacing, int vSpacing, const QMargins& margins);
  // A new card in `contents` with its fixed size; the list binds, places and reuses it.
  virtual ClassCourseBaseItemForm* CreateItemForm(QWidget* contents) = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  ClassCourseState state_;
  QScrollArea* scrollArea_ = nullptr;
  QFrame* blankFrame_ = nullptr;
  CommonBlankPage* blankPage_ = nullptr;
  QFrame* listFrame_ = nullptr;

 private:
  // Forgets every course; the cards wait hidden for the next ones.
  void ClearCards();
  // Sizes the contents for every course, then places the cards in sight.
  void Relayout();
  void PlaceCards();
  int Columns() const;
  QRect CardRect(int index) const;

  bool refreshPending_ = false;
  QWidget* contents_ = nullptr;
  QSize cardSize_;
  int hSpacing_ = 0;
  int vSpacing_ = 0;
  QMargins margins_;
  std::vector<ClassCourseBriefInfo> courses_;
  // Cards in use by course index, and cards waiting for a course (hidden).
  std::map<int, ClassCourseBaseItemForm*> shown_;
  std::vector<ClassCourseBaseItemForm*> spare_;
};

class CourseManageInProgressFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit CourseManageInProgressFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm(QWidget* contents) override;
};

class ClassCourseUnStartedFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit ClassCourseUnStartedFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm(QWidget* contents) override;
};

class CourseManageAlreadyEndFormEx : public CourseManageBaseForm {
  Q_OBJECT
 public:
  explicit CourseManageAlreadyEndFormEx(QWidget* parent);
 protected:
  ClassCourseBaseItemForm* CreateItemForm(QWidget* contents) override;
};
