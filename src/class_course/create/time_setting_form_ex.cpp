/*
 * Turns weekdays, classes per day, a start date and class times into dated lessons, and reads them
 * back from a draft. The date boxes form a chain run by change signals: the year fills the months,
 * the month and the ticked weekdays fill the days, and the day sets the end date and weekday
 * label. ApplyConfig has to come before LoadDraft, because it supplies today's date and the year
 * list. The schedule helpers do the date arithmetic and the time checks. IsValid is the light
 * check during editing, Validate the full one that shows errors.
 */
#include "class_course/create/time_setting_form_ex.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "base/string_util.h"
#include "base/weekday_text.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_page_util.h"
#include "class_course/create/class_course_style_sheets.h"
#include "class_course/create/combo_box_ex.h"

using namespace class_course_ui;
namespace sched = class_course_schedule;

namespace {

const char kLabelStyle[] = "QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#222222;}";
// Default start hour by row index, one for each of the eight classes a day the page can offer;
// AddClassRow checks the index against the same 8.
const int kDefaultHours[] = {9, 10, 11, 14, 15, 16, 19, 20};

QStringList Range(int from, int to) {
  QStringList texts;
  for (int i = from; i <= to; ++i) texts << QString::number(i);
  return texts;
}

// Two digits each, so SetStartMinute and SetEndMinute have to format alike for their text to match
// an entry: 0 is looked for as 00.
QStringList Minutes() {
  QStringList texts;
  for (int m : {0, 15, 30, 45}) texts << QString::fromStdString(StringPrintf("%02d", m));
  return texts;
}

QString ShortDayName(int weekday) {
  return QString::fromStdWString(ChineseWeekdayName(weekday, true));
}

ComboBoxEx* NewCombo(const char* name, QWidget* parent) {
  auto* combo = new ComboBoxEx(parent);
  combo->setObjectName(QString::fromLatin1(name));
  return combo;
}

}  // namespace

// ---- one class row ----

TimePerClassFormEx::TimePerClassFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TimePerClassForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const QString style = QString::fromLatin1(kLabelStyle);
  combo_start_hour = NewCombo("combo_start_hour", this);
  combo_start_minute = NewCombo("combo_start_minute", this);
  combo_end_hour = NewCombo("combo_end_hour", this);
  combo_end_minute = NewCombo("combo_end_minute", this);
  row->addWidget(MakeInputBox("frame_start_hour", 70, 30, combo_start_hour, this));
  row->addWidget(MakeLabel(QString::fromUtf8("点"), "", style, this));
  row->addWidget(MakeInputBox("frame_start_minute", 70, 30, combo_start_minute, this));
  row->addWidget(MakeLabel(QString::fromUtf8("分"), "", style, this));
  auto* dash = new QFrame(this);
  dash->setFixedSize(20, 2);
  dash->setStyleSheet(QStringLiteral("background-color:#ECECEC;"));
  row->addWidget(dash);
  row->addWidget(MakeInputBox("frame_end_hour", 70, 30, combo_end_hour, this));
  row->addWidget(MakeLabel(QString::fromUtf8("点"), "", style, this));
  row->addWidget(MakeInputBox("frame_end_minute", 70, 30, combo_end_minute, this));
  row->addWidget(MakeLabel(QString::fromUtf8("分"), "", style, this));
  row->addStretch(1);
  for (ComboBoxEx* combo : findChildren<ComboBoxEx*>()) combo->Init();
  adjustSize();
}

int TimePerClassFormEx::GetStartHour() const { return ToInt(combo_start_hour->currentText()); }
int TimePerClassFormEx::GetStartMinute() const { return ToInt(combo_start_minute->currentText()); }
int TimePerClassFormEx::GetEndHour() const { return ToInt(combo_end_hour->currentText()); }
int TimePerClassFormEx::GetEndMinute() const { return ToInt(combo_end_minute->currentText()); }
void TimePerClassFormEx::SetStartHour(int h) { combo_start_hour->SelectText(QString::number(h)); }
void TimePerClassFormEx::SetEndHour(int h) { combo_end_hour->SelectText(QString::number(h)); }
void TimePerClassFormEx::SetStartMinute(int m) {
  combo_start_minute->SelectText(QString::fromStdString(StringPrintf("%02d", m)));
}
void TimePerClassFormEx::SetEndMinute(int m) {
  combo_end_minute->SelectText(QString::fromStdString(StringPrintf("%02d", m)));
}

sched::ClassTime TimePerClassFormEx::Time() const {
  return {QTime(GetStartHour(), GetStartMinute()), QTime(GetEndHour(), GetEndMinute())};
}

// ---- the page ----

StepPageBaseForm* NewTimeSettingForm(QWidget* parent) { return new TimeSettingFormEx(parent); }

TimeSettingFormEx::TimeSettingFormEx(QWidget* parent) : StepPageBaseForm(parent) {
  setObjectName(QStringLiteral("TimeSettingForm"));
  const QString style = QString::fromLatin1(kLabelStyle);
  parts_ = BuildScrollingPage(this, QString::fromUtf8("班课时间设置"), "scrollArea_content",
                              "scrollArea_content_widget", 630);
  content_ = parts_.content;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 20);
  column->setSpacing(0);

  column->addWidget(MakeSpacer("frame_space_weekday", 30, content_));
  auto* heading = new QHBoxLayout();
  heading->addWidget(MakeLabel(QString::fromUtf8("每周上课时间"), "label_weekday", style, content_));
  heading->addStretch(1);
  column->addLayout(heading);
  column->addSpacing(14);
  auto* weekdays = new QHBoxLayout();
  weekdays->setSpacing(22);
  const char* const kNames[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  // Box d stands for weekday d + 1, Monday 1 to Sunday 7, as QDate::dayOfWeek counts.
  // GetSelectedWeekdays and LoadDraft rely on this order.
  for (int d = 0; d < 7; ++d) {
    auto* box = new QCheckBox(QString::fromUtf8(kNames[d]), content_);
    box->setObjectName(QStringLiteral("checkBox_weekday_%1").arg(d + 1));
    weekdayBoxes_.push_back(box);
    weekdays->addWidget(box);
  }
  weekdays->addStretch(1);
  column->addLayout(weekdays);
  label_err_weekday = MakeErrorLabel(QString::fromUtf8("*未选择上课日↑"), "label_err_weekday", content_);
  column->addWidget(label_err_weekday);
  column->addWidget(MakeSpacer("frame_space_classes", 32, content_));

  auto* perDay = new QHBoxLayout();
  perDay->setSpacing(12);
  perDay->addWidget(MakeLabel(QString::fromUtf8("每天课程数"), "label_classes_per_day", style, content_));
  combo_classes_per_day = NewCombo("combo_classes_per_day", content_);
  perDay->addWidget(MakeInputBox("frame_classes_per_day", 70, 30, combo_classes_per_day, content_));
  perDay->addWidget(MakeLabel(QString::fromUtf8("节"), "", style, content_));
  label_err_classes_per_day =
      MakeErrorLabel(QString::fromUtf8("*不可为空"), "label_err_classes_per_day", content_);
  perDay->addWidget(label_err_classes_per_day);
  perDay->addStretch(1);
  column->addLayout(perDay);
  column->addWidget(MakeSpacer("frame_space_start", 30, content_));

  auto* startHeading = new QHBoxLayout();
  startHeading->addWidget(MakeLabel(QString::fromUtf8("班课开始时间"), "label", style, content_));
  startHeading->addStretch(1);
  column->addLayout(startHeading);
  column->addSpacing(14);
  auto* start = new QHBoxLayout();
  start->setSpacing(8);
  combo_year = NewCombo("combo_year", content_);
  combo_month = NewCombo("combo_month", content_);
  combo_day = NewCombo("combo_day", content_);
  start->addWidget(MakeInputBox("frame_year", 70, 30, combo_year, content_));
  start->addWidget(MakeLabel(QString::fromUtf8("年"), "", style, content_));
  start->addWidget(MakeInputBox("frame_month", 70, 30, combo_month, content_));
  start->addWidget(MakeLabel(QString::fromUtf8("月"), "", style, content_));
  start->addWidget(MakeInputBox("frame_day", 70, 30, combo_day, content_));
  start->addWidget(MakeLabel(QString::fromUtf8("日"), "", style, content_));
  label_start_weekday = MakeLabel(QString::fromUtf8("(周一)"), "label_start_weekday", style, content_);
  start->addWidget(label_start_weekday);
  label_err_start_date = MakeErrorLabel(QString::fromUtf8("*不可为空"), "label_err_start_date", content_);
  start->addWidget(label_err_start_date);
  start->addStretch(1);
  column->addLayout(start);
  column->addSpacing(8);
  label_end_time = MakeLabel(QString::fromUtf8("(班课结束时间：0000-00-00)"), "label_end_time",
                             QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:12px;color:#FF8000;}"),
                             content_);
  column->addWidget(label_end_time);
  column->addWidget(MakeSpacer("frame_space_rows", 30, content_));

  auto* rowsHeading = new QHBoxLayout();
  rowsHeading->addWidget(MakeLabel(QString::fromUtf8("每天上课时间"), "label_6", style, content_));
  label_err_time = MakeErrorLabel(QString::fromUtf8("*时间设置有误↓"), "label_err_time", content_);
  rowsHeading->addWidget(label_err_time);
  rowsHeading->addStretch(1);
  column->addLayout(rowsHeading);
  column->addSpacing(14);
  layout_time_per_class = new QVBoxLayout();
  layout_time_per_class->setSpacing(20);
  column->addLayout(layout_time_per_class);
  column->addStretch(1);

  Init();
  InitConnections();
}

void TimeSettingFormEx::Init() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  for (QCheckBox* box : weekdayBoxes_) {
    box->setStyleSheet(ClassCourseStyleSheet(kStyleCheckBox));
    box->setFixedHeight(18);
    box->setChecked(false);
  }
  label_err_weekday->hide();
  label_err_classes_per_day->hide();
  label_err_start_date->hide();
  label_err_time->hide();
  for (ComboBoxEx* combo : findChildren<ComboBoxEx*>()) combo->Init();
}

void TimeSettingFormEx::InitConnections() {
  for (QCheckBox* box : weekdayBoxes_)
    connect(box, &QCheckBox::stateChanged, this, &TimeSettingFormEx::SlotWeekdayStateChanged);
  connect(combo_classes_per_day, &QComboBox::currentTextChanged, this,
          &TimeSettingFormEx::SlotClassesPerDayChanged);
  connect(combo_year, &QComboBox::currentTextChanged, this, &TimeSettingFormEx::SlotYearChanged);
  connect(combo_month, &QComboBox::currentTextChanged, this, &TimeSettingFormEx::SlotMonthChanged);
  connect(combo_day, &QComboBox::currentTextChanged, this, &TimeSettingFormEx::SlotDayChanged);
}

// The date comes from the config's time, not the computer's clock. A negative today_ gives an
// invalid date, and the month and day lists then start at 1.
QDate TimeSettingFormEx::Today() const {
  return today_ < 0 ? QDate() : LocalTimeOfSeconds(today_).date();
}

// A new row starts as a half-hour class: index 3 gives 14:00 to 14:30. An index from 8 on has no
// default hour and keeps what SetItems leaves selected.
void TimeSettingFormEx::AddClassRow(int index) {
  auto* row = new TimePerClassFormEx(content_);
  layout_time_per_class->addWidget(row);
  row->StartHourCombo()->SetItems(Range(6, 23));
  row->EndHourCombo()->SetItems(Range(6, 23));
  row->StartMinuteCombo()->SetItems(Minutes());
  row->EndMinuteCombo()->SetItems(Minutes());
  if (index >= 0 && index < 8) {
    row->SetStartHour(kDefaultHours[index]);
    row->SetEndHour(kDefaultHours[index]);
  }
  row->SetStartMinute(0);
  row->SetEndMinute(30);
  allRows_.push_back(row);
}

// Keeps activeRows_ equal to the first n entries of allRows_. Surplus rows are hidden, not
// deleted, so going from 3 classes to 1 and back to 3 brings the second and third rows back with
// the times they had. A negative n counts as 0, and no signal goes out when the number stays the
// same.
void TimeSettingFormEx::SetClassRowCount(int n) {
  n = std::max(0, n);
  if (n == ActiveRowCount()) return;
  while (ActiveRowCount() < n) {
    const size_t i = activeRows_.size();
    if (i >= allRows_.size()) AddClassRow(static_cast<int>(i));
    allRows_[i]->show();
    activeRows_.push_back(allRows_[i]);
  }
  while (ActiveRowCount() > n) {
    activeRows_.back()->hide();
    activeRows_.pop_back();
  }
  emit SignalContentChanged(this);
}

std::vector<int> TimeSettingFormEx::GetSelectedWeekdays() const {
  std::vector<int> days;
  for (size_t i = 0; i < weekdayBoxes_.size(); ++i)
    if (weekdayBoxes_[i]->isChecked()) days.push_back(static_cast<int>(i) + 1);
  return days;
}

// date is left alone when a box is empty, but is overwritten with an invalid date when the three
// numbers form no real day, such as day 31 in a 30-day month. Use it only after a true result.
bool TimeSettingFormEx::ReadStartDate(QDate& date) const {
  if (combo_year->currentText().isEmpty() || combo_month->currentText().isEmpty() ||
      combo_day->currentText().isEmpty())
    return false;
  date = QDate(ToInt(combo_year->currentText()), ToInt(combo_month->currentText()),
               ToInt(combo_day->currentText()));
  return date.isValid();
}

// Offers the days of the chosen month that fall on a ticked weekday and, in the current month, are
// not before today. If the 1st is a Monday, today is the 15th and Monday and Wednesday are ticked,
// a 31-day month gives 15, 17, 22, 24, 29 and 31.
void TimeSettingFormEx::UpdateDayList() {
  const QString chosen = combo_day->currentText();
  const std::vector<int> weekdays = GetSelectedWeekdays();
  if (weekdays.empty()) {
    combo_day->SetItems({});
    label_end_time->setText(QString::fromUtf8("(请先勾选每周上课时间↑)"));
    return;
  }
  const int year = ToInt(combo_year->currentText());
  const int month = ToInt(combo_month->currentText());
  QStringList days;
  const QDate first(year, month, 1);
  if (first.isValid()) {
    const QDate today = Today();
    const int from = today.isValid() && today.year() == year && today.month() == month ? today.day() : 1;
    for (int d = from; d <= first.daysInMonth(); ++d) {
      if (std::find(weekdays.begin(), weekdays.end(), QDate(year, month, d).dayOfWeek()) != weekdays.end())
        days << QString::number(d);
    }
  }
  combo_day->SetItems(days);
  if (days.isEmpty()) {
    QString hint = QString::fromUtf8("(%1月份已不会再有").arg(month) + ShortDayName(weekdays.front());
    for (size_t i = 1; i < weekdays.size(); ++i) hint += ShortDayName(weekdays[i]).right(1);
    label_end_time->setText(hint + QStringLiteral(")"));
  } else if (!chosen.isEmpty()) {
    // The same day can sit at another position in the new list, so it is selected again by its
    // text.
    combo_day->SelectText(chosen);
  }
}

// Works with the lesson count of the saved draft. While an input is missing it returns early and
// leaves endDate_ and the label alone, so a hint from UpdateDayList stays on screen when
// SlotWeekdayStateChanged runs both.
void TimeSettingFormEx::UpdateEndDate() {
  const int n = ClassCourseCreationManager::GetInstance()->GetCreationCache().countTotal;
  const int perDay = ToInt(combo_classes_per_day->currentText());
  QDate start;
  if (n < 1 || perDay < 1 || !ReadStartDate(start)) return;
  const QDate end = sched::EndDate(start, GetSelectedWeekdays(), perDay, n);
  if (!end.isValid()) return;
  endDate_ = end;
  ShowEndDate();
}

// Undoes what Validate does for a missing start date: the end date label returns and the error
// goes. The numbers are not padded, so month 5 shows as 5.
void TimeSettingFormEx::ShowEndDate() {
  label_end_time->show();
  label_err_start_date->hide();
  if (!endDate_.isValid()) return;
  label_end_time->setText(QString::fromUtf8("(班课结束时间：%1-%2-%3 %4)")
                              .arg(endDate_.year())
                              .arg(endDate_.month())
                              .arg(endDate_.day())
                              .arg(ShortDayName(endDate_.dayOfWeek())));
}

void TimeSettingFormEx::UpdateStartWeekday() {
  QDate start;
  if (ReadStartDate(start)) {
    label_start_weekday->setText(QStringLiteral("(%1)").arg(ShortDayName(start.dayOfWeek())));
    label_start_weekday->show();
  } else {
    label_start_weekday->hide();
  }
}

void TimeSettingFormEx::SlotWeekdayStateChanged(int) {
  // The day list comes first, because the end date is worked out from the day it leaves selected.
  UpdateDayList();
  UpdateEndDate();
  label_err_weekday->hide();
  ReportValidity();
}

void TimeSettingFormEx::SlotClassesPerDayChanged(const QString& text) {
  SetClassRowCount(ToInt(text));
  UpdateEndDate();
  ReportValidity();
}

// Months already past are not offered: with today in October, this year gives 10 to 12 and next
// year 1 to 12. A change of the month's text then runs SlotMonthChanged, which refills the days.
void TimeSettingFormEx::SlotYearChanged(const QString& text) {
  const QDate today = Today();
  const int year = ToInt(text);
  if (text.isEmpty())
    combo_month->SetItems({});
  else
    combo_month->SetItems(Range(today.isValid() && year <= today.year() ? today.month() : 1, 12));
  ReportValidity();
}

void TimeSettingFormEx::SlotMonthChanged(const QString&) {
  UpdateDayList();
  ReportValidity();
}

void TimeSettingFormEx::SlotDayChanged(const QString&) {
  UpdateEndDate();
  UpdateStartWeekday();
  ReportValidity();
}

void TimeSettingFormEx::ApplyConfig(const ClassCourseCreationConfig& config) {
  // Set before the year list, since filling that can run SlotYearChanged, which asks Today().
  today_ = config.curTime;
  combo_classes_per_day->SetItems(Range(1, 8));
  const QDate today = Today();
  combo_year->SetItems({QString::number(today.year()), QString::number(today.year() + 1)});
  endDate_ = today;
  ShowEndDate();
}

// The draft holds dated lessons, not the inputs, so the inputs are worked back from them: the
// weekdays are those the lessons begin on, the class times those of the lessons on the first date.
// Monday 9:00 and 10:00 plus Wednesday 9:00 and 10:00 give weekdays 1 and 3 and two classes a day.
void TimeSettingFormEx::LoadDraft(const ClassCourseCreationCache& draft) {
  // The selections below can fire slots that report validity; holding the reports back leaves one
  // at the end, about the finished page.
  reportValidity = false;
  std::vector<int> weekdays;
  std::vector<sched::ClassTime> times;
  QDate firstDay;
  for (const CoursePlanItem& item : draft.coursePlanItemList) {
    // A lesson with a time below 0 or above the largest unsigned 32-bit number adds neither a
    // weekday nor a class time.
    if (item.gmtBegin < 0 || item.gmtBegin > 0xFFFFFFFFLL || item.gmtEnd < 0 ||
        item.gmtEnd > 0xFFFFFFFFLL)
      continue;
    const QDateTime begin = LocalTimeOfSeconds(item.gmtBegin);
    const QDateTime end = LocalTimeOfSeconds(item.gmtEnd);
    const int weekday = begin.date().dayOfWeek();
    if (std::find(weekdays.begin(), weekdays.end(), weekday) == weekdays.end())
      weekdays.push_back(weekday);
    if (!firstDay.isValid()) firstDay = begin.date();
    if (begin.date() == firstDay) times.push_back({begin.time(), end.time()});
  }
  for (size_t i = 0; i < weekdayBoxes_.size(); ++i) {
    const bool checked =
        std::find(weekdays.begin(), weekdays.end(), static_cast<int>(i) + 1) != weekdays.end();
    // A changed tick runs SlotWeekdayStateChanged, which refills the day list, so the weekdays go
    // in before the start day is selected further down.
    weekdayBoxes_[i]->setChecked(checked);
  }
  // No more classes a day than there are lessons: 5 lessons give 1 to 5, 20 give 1 to 8, and 0
  // still gives 1.
  combo_classes_per_day->SetItems(Range(1, std::clamp(static_cast<int>(draft.countTotal), 1, 8)));
  if (!times.empty()) {
    const int c = std::min(static_cast<int>(times.size()), 8);
    // Set directly, because selecting a number the combo already shows sends no change signal, and
    // the rows are needed right below.
    SetClassRowCount(c);
    combo_classes_per_day->SelectText(QString::number(c));
    for (int k = 0; k < c && k < ActiveRowCount(); ++k) {
      activeRows_[k]->SetStartHour(times[k].start.hour());
      activeRows_[k]->SetStartMinute(times[k].start.minute());
      activeRows_[k]->SetEndHour(times[k].end.hour());
      activeRows_[k]->SetEndMinute(times[k].end.minute());
    }
  }
  // With a start of 0, a negative one or one past 32 bits, the date boxes keep what they show.
  if (draft.gmtBegin > 0 && draft.gmtBegin <= 0xFFFFFFFFLL) {
    const QDate begin = LocalTimeOfSeconds(draft.gmtBegin).date();
    // Year, then month, then day: each choice can refill the next list, so a value picked in
    // another order could be lost.
    combo_year->SelectText(QString::number(begin.year()));
    combo_month->SelectText(QString::number(begin.month()));
    combo_day->SelectText(QString::number(begin.day()));
  }
  UpdateStartWeekday();
  UpdateEndDate();
  reportValidity = true;
  ReportValidity();
}

// Needs at least one class row and a real start date; otherwise it returns false with the draft
// untouched. The lessons are written by the schedule helper of the same name, which also gets the
// title limit from the config.
bool TimeSettingFormEx::WriteSchedule(ClassCourseCreationCache& draft) {
  QDate start;
  if (activeRows_.empty() || !ReadStartDate(start)) return false;
  std::vector<sched::ClassTime> classes;
  for (const TimePerClassFormEx* row : activeRows_) classes.push_back(row->Time());
  const int titleMax = ClassCourseCreationManager::GetInstance()->GetCreationConfig().lessonTitleMax;
  return sched::WriteSchedule(draft, start, GetSelectedWeekdays(), classes, titleMax);
}

bool TimeSettingFormEx::CommitToDraft() {
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  ClassCourseCreationCache draft = manager->GetCreationCache();
  if (!WriteSchedule(draft)) return false;
  return manager->UpdateCreationDraft(draft, kCreationStepTimeSetting);
}

void TimeSettingFormEx::KeepLocalDraft() {
  ClassCourseCreationCache draft = ClassCourseCreationManager::GetInstance()->GetCreationCache();
  // With incomplete inputs nothing new is kept, and an earlier local draft stays in place.
  if (WriteSchedule(draft)) SetLocalDraft(draft);
}

void TimeSettingFormEx::SyncLocalDraft(ClassCourseCreationCache& localDraft) {
  const ClassCourseCreationCache saved = ClassCourseCreationManager::GetInstance()->GetCreationCache();
  // A kept schedule is laid out for its own number of lessons. If that number has since gone from
  // 10 to 12 in the saved draft, the kept plan no longer fits and the saved one replaces it whole.
  if (saved.countTotal != localDraft.countTotal) localDraft = saved;
}

// Goes through weekdays, classes per day, start date, lesson count and class times in that order
// and stops at the first failure, since the later checks need the earlier inputs. The error labels
// are updated whatever the argument is.
bool TimeSettingFormEx::Validate(bool) {
  label_err_weekday->setVisible(GetSelectedWeekdays().empty());
  // isVisibleTo gives the state just set even while the page is off screen, where isVisible would
  // be false.
  if (label_err_weekday->isVisibleTo(this)) return false;
  label_err_classes_per_day->setVisible(combo_classes_per_day->currentText().isEmpty());
  if (label_err_classes_per_day->isVisibleTo(this)) return false;
  const int64_t now = ClassCourseCreationManager::GetInstance()->GetServerTime();
  label_err_start_date->hide();
  label_end_time->show();
  QDate start;
  if (!ReadStartDate(start)) {
    label_err_start_date->show();
    label_end_time->hide();
    return false;
  }
  label_err_time->hide();
  const int lessons = ClassCourseCreationManager::GetInstance()->GetCreationCache().countTotal;
  if (lessons < 1) {
    // Nothing to place: the lesson count of the first step is wrong.
    label_err_time->setText(QString::fromUtf8("*课程节数为0，请返回上一步设置"));
    label_err_time->show();
    return false;
  }
  std::vector<sched::ClassTime> classes;
  for (const TimePerClassFormEx* row : activeRows_) classes.push_back(row->Time());
  // row counts from 1 and 0 means no problem, so trouble in the second class reads 第2节课. The
  // lesson days are checked only once the class times themselves pass.
  sched::ClassTimeProblem problem = sched::CheckClassTimes(start, classes, now);
  if (problem.row == 0) {
    problem = sched::CheckLessonDays(start, GetSelectedWeekdays(), classes, lessons);
  }
  if (problem.row > 0) {
    label_err_time->setText(QString::fromUtf8("*第%1节课时间设置有误: ").arg(problem.row) + problem.reason);
    label_err_time->show();
    return false;
  }
  return true;
}

// Overridden because Validate changes the error labels, which should not happen at each edit that
// reports validity. This asks only whether the inputs are filled in, so it can be true while
// Validate still fails, for example with a lesson count of 0.
bool TimeSettingFormEx::IsValid() {
  return !GetSelectedWeekdays().empty() && !combo_classes_per_day->currentText().isEmpty() &&
         !combo_year->currentText().isEmpty() && !combo_month->currentText().isEmpty() &&
         !combo_day->currentText().isEmpty();
}

bool TimeSettingFormEx::NeedsSeparator() { return ActiveRowCount() >= 6; }

bool TimeSettingFormEx::eventFilter(QObject* object, QEvent* event) {
  ApplyScrollFade(parts_, object, event);
  return StepPageBaseForm::eventFilter(object, event);
}
