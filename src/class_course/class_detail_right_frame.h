#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "class_course/create/class_course_records.h"

class QFrame;
class QLabel;
class QPushButton;

// The right column of a course's detail: income (with the income and student popups),
// share code, fee rules, and cancelling or deleting the course. The blocks follow the
// detail kind and the loaded status; every change of layout reports the frame's height.
class ClassDetailRightFrameFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit ClassDetailRightFrameFormEx(QWidget* parent);
  void SetDetailInfo(const ClassCourseDetailInfo& detail);
  void SetDetailKind(int kind);
  uint32_t CourseId() const { return courseId_; }
  QString IncomeText() const;
  bool HasShareCode() const;

 signals:
  void SignalHeightChanged(int height);
  void SignalCancelCourse(int code, std::wstring message);
  void SignalDeleteCourse(int code, std::wstring message);

 private slots:
  void SlotStuListClicked();
  void SlotInComingDetailClicked();
  void SlotClickCourseCancel();
  void SlotClickCourseDelete();
  void SlotCancelCourse(int code, std::wstring message);
  void SlotDeleteCourse(int code, std::wstring message);
  void SlotGotShareInfo(unsigned int id);

 private:
  // Block heights: income, share, fee rules, cancel, delete; -1 keeps the income
  // button's visibility, 0/1 hides/shows it.
  void SetLayout(int top, int qr, int clarify, int cancel, int remove, int incomeButton);
  void ClearShareCode();

  uint32_t courseId_ = 0;
  // The detail kind whose block layout is shown (0 in progress, 3 and 4 not started,
  // 5 ended, 6 cancelled).
  int layoutKind_ = 0;
  QFrame* fr_top = nullptr;
  QLabel* lb_incoming = nullptr;
  QPushButton* btn_incoming_detail = nullptr;
  QPushButton* btn_stu_list = nullptr;
  QFrame* fr_qr_code = nullptr;
  QLabel* lb_qr_code = nullptr;
  QFrame* fr_clarify = nullptr;
  QFrame* fr_cancel = nullptr;
  QFrame* fr_delete = nullptr;
};
