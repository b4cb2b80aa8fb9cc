#pragma once

#include <QDateTime>

#include <vector>

#include "class_course/create/class_course_page_util.h"
#include "class_course/create/step_page_base_form.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One lesson's row: "第三讲", the name with its counter, the lesson's time.
class UnitLessonNameSettingFormEx : public QWidget {
  Q_OBJECT

 public:
  UnitLessonNameSettingFormEx();

  void SetIndex(int index);
  void SetMaxNameLength(int length);
  void SetName(const QString& name);
  QString GetName() const;
  void SetLessonTime(const QDateTime& begin, const QDateTime& end);

 signals:
  void SignalNameTextChanged(const QString& text);

 private slots:
  void SlotNameTextChanged(const QString& text);

 private:
  QHBoxLayout* horizontalLayout_name = nullptr;
  QLabel* label_index = nullptr;
  QLineEdit* lineEdit_name = nullptr;
  QLabel* label_name_char_count = nullptr;
  QLabel* label_time_detail = nullptr;
};

// Step 2 of the creation wizard: a name for every lesson of the draft, next to the time
// the time setting step gave it. Valid when every shown name is filled.
class LessonNameSettingFormEx : public StepPageBaseForm {
  Q_OBJECT

 public:
  explicit LessonNameSettingFormEx(QWidget* parent);

  bool NeedsSeparator() override;
  bool CommitToDraft() override;
  void LoadDraft(const ClassCourseCreationCache& draft) override;
  void KeepLocalDraft() override;
  bool Validate(bool showErrors) override;
  void SyncLocalDraft(ClassCourseCreationCache& localDraft) override;

  bool WriteLessonNames(ClassCourseCreationCache& draft);
  int RowCount() const { return static_cast<int>(rows_.size()); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private slots:
  void SlotLessonNameTextChanged(const QString& text);

 private:
  void AddLessonRow(int index);

  class_course_ui::ScrollingPage parts_;
  QScrollArea* scrollArea_lesson = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* layout_lesson = nullptr;
  std::vector<UnitLessonNameSettingFormEx*> rows_;
};

StepPageBaseForm* NewLessonNameSettingForm(QWidget* parent);
