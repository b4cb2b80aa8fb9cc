#pragma once

#include <QVariant>
#include <QWidget>

#include "base/weak_callback.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "ui/base_widget.h"

class ClassCourseDetailMainFrameFormEx;
class CourseManageBaseForm;
class CreationNavigationFromEx;
class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QStackedLayout;
class QToolButton;

// The management frame: three tabs of class-course lists (in progress, not started,
// ended) and the create button.
class CourseManageMainFrameEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit CourseManageMainFrameEx(QWidget* parent);
  void Refresh();
  void SelectTab(int index);
  void SetTopShadow(bool scrolled);
  int CurrentTab() const { return currentTab_; }
  CourseManageBaseForm* List(int tab) const { return lists_[tab]; }

 private slots:
  void SlotClickInProgress();
  void SlotClickAlreadyEnd();
  void SlotClickUnStarted();
  void SlotClickCreate();
  void SlotClickAbout();

 private:
  void ShowTab(int index);

  QFrame* fr_top = nullptr;
  QToolButton* tabs_[3] = {};
  QLabel* decorations_[3] = {};
  CourseManageBaseForm* lists_[3] = {};
  QStackedLayout* stack_ = nullptr;
  // The top bar's shadow while a list is scrolled; made at the first scroll.
  QGraphicsDropShadowEffect* topShadow_ = nullptr;
  int currentTab_ = 2;
};

// Page 3 of the main window: the management frame (sub page 0), the course detail
// (sub page 1) and the creation wizard (sub page 2).
class ClassCourseManagementEntranceForm : public BaseWidget {
  Q_OBJECT

 public:
  // The shell's hooks; the page adds itself in front of their page switch, so that a
  // switch to this page's sub pages reaches ShowPage.
  ClassCourseManagementEntranceForm(QWidget* parent, ClassCourseShellHooks hooks);

  void ShowPage(int index, const QVariant& data);
  void Refresh() override;
  int CurrentPage() const { return current_; }
  CourseManageMainFrameEx* Frame() const { return frame_; }
  ClassCourseDetailMainFrameFormEx* Detail() const { return detail_; }
  CreationNavigationFromEx* Wizard() const { return wizard_; }

 private:
  QStackedLayout* stack_ = nullptr;
  CourseManageMainFrameEx* frame_ = nullptr;
  ClassCourseDetailMainFrameFormEx* detail_ = nullptr;
  CreationNavigationFromEx* wizard_ = nullptr;
  int current_ = 0;
};
