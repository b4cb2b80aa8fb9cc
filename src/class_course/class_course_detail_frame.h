#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

class ClassDetailLeftFrameFormEx;
class ClassDetailRightFrameFormEx;
class LoadingPageAdapter;
class QFrame;
class QLabel;

// The detail page of one class course: breadcrumb, state badge, and the left and right
// frames filled from the course's detail. The opener tells the course's state (the
// detail kind, 0 to 6) before the detail arrives; the detail then corrects the frames.
class ClassCourseDetailMainFrameFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClassCourseDetailMainFrameFormEx(QWidget* parent);
  ~ClassCourseDetailMainFrameFormEx() override;

  void SetDetailKind(int kind);
  // Makes the id the page's course (emptying the frames when it changes); with reload,
  // loads its detail at once.
  void SetCourseId(uint32_t id, bool reload);
  // Loads the course's detail unless a load is under way.
  void ReloadDetail();

  uint32_t CourseId() const { return courseId_; }
  int DetailKind() const { return kind_; }
  // The course whose detail the frames show, 0 while they are emptied.
  uint32_t CourseIdShown() const { return shown_; }
  bool Loading() const;
  ClassDetailLeftFrameFormEx* LeftFrame() const { return left_; }
  ClassDetailRightFrameFormEx* RightFrame() const { return right_; }
  QString StateWord() const;

 private slots:
  void SlotGotDetailInfo(unsigned int id);
  void SlotGotDetailInfoFailed(unsigned int id, std::wstring message);

 private:
  void EmptyFrames();
  // The breadcrumb's state word, the badge and the halves' looks of a kind 0 to 6.
  void ShowKind(int kind);

  ClassDetailLeftFrameFormEx* left_ = nullptr;
  ClassDetailRightFrameFormEx* right_ = nullptr;
  int kind_ = 0;
  // A kind was given for the course that SetCourseId names next.
  bool kindGiven_ = false;
  // The course was opened without a kind: its loaded detail tells the state shown.
  bool kindFromDetail_ = false;
  LoadingPageAdapter* loading_ = nullptr;
  uint32_t courseId_ = 0;
  uint32_t shown_ = 0;

  QFrame* fr_main = nullptr;
  QFrame* fr_right = nullptr;
  QLabel* lb_second = nullptr;
  QLabel* lb_status = nullptr;
};
