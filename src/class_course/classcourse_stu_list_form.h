#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "class_course/create/class_course_records.h"

class CustomHeadFormEx;
class QLabel;
class QListWidget;

// One signed-up student: number, head, name, province, sign-up time.
class ClasscourseStuItemFormEx : public QWidget {
 public:
  explicit ClasscourseStuItemFormEx(QWidget* parent);
  void SetData(int position, const ClassCourseIntentStudentInfo& info);

 private:
  QLabel* lb_number = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* lb_name = nullptr;
  QLabel* lb_province = nullptr;
  QLabel* lb_time = nullptr;
};

// The students of a class course ("学员列表") with "进入群聊", which opens the course's group
// chat. It asks for them at construction and refills on every arrival for its course.
class ClasscourseStuListFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ClasscourseStuListFormEx(uint32_t courseId, QWidget* parent);
  void FillStudentList(const ClassCourseStuList& list);
  QListWidget* List() const { return list_; }
  int RowCount() const;
  QString CountText() const;

 private slots:
  void SlotOnClose();
  void SlotGotStuList(unsigned int id);
  void SlotClickEnterChat();

 private:
  uint32_t courseId_ = 0;
  std::string teamId_;
  QLabel* lb_count = nullptr;
  QListWidget* list_ = nullptr;
};
