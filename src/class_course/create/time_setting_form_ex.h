#pragma once

#include <QDate>

#include <vector>

#include "class_course/create/class_course_page_util.h"
#include "class_course/create/class_course_schedule.h"
#include "class_course/create/step_page_base_form.h"

class ComboBoxEx;
class QCheckBox;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One class of a day: start hour and minute, end hour and minute.
class TimePerClassFormEx : public QWidget {
  Q_OBJECT

 public:
  // Made inside the page: a choice list made in a window of its own lays its popup out
  // for that window.
  explicit TimePerClassFormEx(QWidget* parent);

  int GetStartHour() const;
  int GetStartMinute() const;
  int GetEndHour() const;
  int GetEndMinute() const;
  void SetStartHour(int hour);
  void SetStartMinute(int minute);
  void SetEndHour(int hour);
  void SetEndMinute(int minute);
  ComboBoxEx* StartHourCombo() const { return combo_start_hour; }
  ComboBoxEx* StartMinuteCombo() const { return combo_start_minute; }
  ComboBoxEx* EndHourCombo() const { return combo_end_hour; }
  ComboBoxEx* EndMinuteCombo() const { return combo_end_minute; }
  class_course_schedule::ClassTime Time() const;

 private:
  ComboBoxEx* combo_start_hour = nullptr;
  ComboBoxEx* combo_start_minute = nullptr;
  ComboBoxEx* combo_end_hour = nullptr;
  ComboBoxEx* combo_end_minute = nullptr;
};

// Step 1 of the creation wizard: the weekdays, the classes of a day with their times
// and the start date; from them and the draft's number of lessons, the date and time of
// every lesson (class_course_schedule). All choices are lists. Rows of classes are made
// once per position and then only shown and hidden, keeping their times.
class TimeSettingFormEx : public StepPageBaseForm {
  Q_OBJECT

 public:
  explicit TimeSettingFormEx(QWidget* parent);

  bool NeedsSeparator() override;
  void ApplyConfig(const ClassCourseCreationConfig& config) override;
  bool CommitToDraft() override;
  void LoadDraft(const ClassCourseCreationCache& draft) override;
  void KeepLocalDraft() override;
  bool Validate(bool showErrors) override;
  bool IsValid() override;
  void SyncLocalDraft(ClassCourseCreationCache& localDraft) override;

  std::vector<int> GetSelectedWeekdays() const;
  bool ReadStartDate(QDate& date) const;
  int ActiveRowCount() const { return static_cast<int>(activeRows_.size()); }
  QDate EndDateShown() const { return endDate_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private slots:
  void SlotWeekdayStateChanged(int state);
  void SlotClassesPerDayChanged(const QString& text);
  void SlotYearChanged(const QString& text);
  void SlotMonthChanged(const QString& text);
  void SlotDayChanged(const QString& text);

 private:
  void Init();
  void InitConnections();
  void AddClassRow(int index);
  void SetClassRowCount(int n);
  void UpdateDayList();
  void UpdateEndDate();
  void ShowEndDate();
  void UpdateStartWeekday();
  bool WriteSchedule(ClassCourseCreationCache& draft);
  QDate Today() const;

  class_course_ui::ScrollingPage parts_;
  QWidget* content_ = nullptr;
  std::vector<QCheckBox*> weekdayBoxes_;
  QLabel* label_err_weekday = nullptr;
  ComboBoxEx* combo_classes_per_day = nullptr;
  QLabel* label_err_classes_per_day = nullptr;
  ComboBoxEx* combo_year = nullptr;
  ComboBoxEx* combo_month = nullptr;
  ComboBoxEx* combo_day = nullptr;
  QLabel* label_start_weekday = nullptr;
  QLabel* label_err_start_date = nullptr;
  QLabel* label_end_time = nullptr;
  QLabel* label_err_time = nullptr;
  QVBoxLayout* layout_time_per_class = nullptr;
  std::vector<TimePerClassFormEx*> allRows_;
  std::vector<TimePerClassFormEx*> activeRows_;
  QDate endDate_;
  int64_t today_ = -1;  // curTime of the config in force; -1 before one
};

StepPageBaseForm* NewTimeSettingForm(QWidget* parent);
