#pragma once

#include <vector>

#include "class_course/create/class_course_page_util.h"
#include "class_course/create/step_page_base_form.h"

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One lesson of the outline: ordinal, name, time.
class OutlinePerLessonFormEx : public QWidget {
  Q_OBJECT

 public:
  OutlinePerLessonFormEx();
  void SetIndexText(const QString& text);
  void SetNameText(const QString& text);
  void SetTimeText(const QString& text);

 private:
  QLabel* label_outline_index = nullptr;
  QLabel* label_outline_name = nullptr;
  QLabel* label_outline_time = nullptr;
};

// Step 3 of the creation wizard: the draft shown read-only before the course is made
// (name, ages, period, price, description, one outline row per lesson). No inputs,
// always valid, writes nothing.
class ClassCoursePreviewFormEx : public StepPageBaseForm {
  Q_OBJECT

 public:
  explicit ClassCoursePreviewFormEx(QWidget* parent);

  bool NeedsSeparator() override;
  void LoadDraft(const ClassCourseCreationCache& draft) override;
  void ResetOutlineRows(int count);
  int RowCount() const { return static_cast<int>(rows_.size()); }

  // "课程时间: ..." of a course from begin to end, seen on the day `today`.
  static QString PeriodText(int64_t today, int64_t begin, int64_t end);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  class_course_ui::ScrollingPage parts_;
  QScrollArea* scrollArea_content = nullptr;
  QWidget* content_ = nullptr;
  QLabel* label_name = nullptr;
  QLabel* label_age = nullptr;
  QLabel* label_time = nullptr;
  QLabel* label_price = nullptr;
  QLabel* label_desc_detail = nullptr;
  QVBoxLayout* verticalLayout_outline_table = nullptr;
  std::vector<OutlinePerLessonFormEx*> rows_;
};

StepPageBaseForm* NewClassCoursePreviewForm(QWidget* parent);
