/*
 * Builds a scrolling list with one row per lesson and copies names between those rows and a
 * draft's plan list, matched by position. LoadDraft fits the number of rows to the draft's lesson
 * count, then fills in names and times. CommitToDraft and KeepLocalDraft both go through
 * WriteLessonNames, one for the manager's draft, the other for the page's local copy. Each edit
 * runs from the row's editor through its counter to a signal that makes the page report its
 * validity.
 */
#include "class_course/create/lesson_name_setting_form_ex.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_page_util.h"
#include "class_course/create/class_course_schedule.h"
#include "class_course/create/class_course_style_sheets.h"

using namespace class_course_ui;

// ---- row ----

UnitLessonNameSettingFormEx::UnitLessonNameSettingFormEx() {
  setObjectName(QStringLiteral("UnitLessonNameSettingForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  horizontalLayout_name = new QHBoxLayout();
  horizontalLayout_name->setSpacing(14);
  horizontalLayout_name->setContentsMargins(11, 0, 0, 0);
  label_index = MakeLabel(QString::fromUtf8("第一讲"), "label_index",
                          QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#222222;}"),
                          this);
  label_index->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  horizontalLayout_name->addWidget(label_index);
  lineEdit_name = new QLineEdit(this);
  lineEdit_name->setObjectName(QStringLiteral("lineEdit_name"));
  lineEdit_name->setPlaceholderText(QString::fromUtf8("请输入名称"));
  lineEdit_name->setMaxLength(10);
  lineEdit_name->setStyleSheet(QStringLiteral(
      "QLineEdit{background-color:#F7F7F7;border:none;font-family:'Microsoft YaHei';"
      "font-size:12px;color:#666666;}"));
  QFrame* box = MakeInputBox("frame_name_editor", 300, 30, lineEdit_name, this);
  box->layout()->setContentsMargins(7, 3, 3, 1);
  box->layout()->setSpacing(1);
  label_name_char_count = MakeLabel(QStringLiteral("0/10"), "label_name_char_count",
                                    QStringLiteral("QLabel{font-size:8px;color:#AAAAAA;}"), box);
  label_name_char_count->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  box->layout()->addWidget(label_name_char_count);
  horizontalLayout_name->addWidget(box);
  horizontalLayout_name->addStretch(1);
  column->addLayout(horizontalLayout_name);
  auto* time = new QHBoxLayout();
  time->setSpacing(14);
  time->setContentsMargins(70, 4, 0, 0);
  const QString grey = QStringLiteral("QLabel{font-family:'Microsoft YaHei';font-size:12px;color:#AAAAAA;}");
  QLabel* timeLabel = MakeLabel(QString::fromUtf8("上课时间:"), "label_time", grey, this);
  timeLabel->setFixedHeight(20);
  time->addWidget(timeLabel);
  label_time_detail = MakeLabel(QString(), "label_time_detail", grey, this);
  label_time_detail->setFixedHeight(20);
  time->addWidget(label_time_detail);
  time->addStretch(1);
  column->addLayout(time);
  connect(lineEdit_name, &QLineEdit::textChanged, this,
          &UnitLessonNameSettingFormEx::SlotNameTextChanged);
  // A new editor emits no textChanged, so the counter is filled by hand here.
  SlotNameTextChanged(lineEdit_name->text());
}

// index counts from 0, the label from 1. A label of three characters, such as 第一讲, keeps the left
// margin of 11; one of four or more, such as 第十一讲, gives that margin up to the text.
void UnitLessonNameSettingFormEx::SetIndex(int index) {
  const QString text = QString::fromUtf8("第%1讲").arg(ToChineseNumeral(index + 1));
  label_index->setText(text);
  if (text.size() >= 4) {
    QMargins m = horizontalLayout_name->contentsMargins();
    m.setLeft(0);
    horizontalLayout_name->setContentsMargins(m);
  }
}

void UnitLessonNameSettingFormEx::SetMaxNameLength(int length) {
  lineEdit_name->setMaxLength(length);
  // A new limit that leaves the text as it was brings no textChanged, so the counter is refreshed
  // here: 0/10 becomes 0/20 for a limit of 20.
  SlotNameTextChanged(lineEdit_name->text());
}

void UnitLessonNameSettingFormEx::SetName(const QString& name) {
  // The editor cuts to its limit; never leave half a surrogate pair behind.
  lineEdit_name->setText(class_course_schedule::CutUtf16(name, lineEdit_name->maxLength()));
}

QString UnitLessonNameSettingFormEx::GetName() const { return lineEdit_name->text(); }

void UnitLessonNameSettingFormEx::SetLessonTime(const QDateTime& begin, const QDateTime& end) {
  label_time_detail->setText(FormatLessonTimeRange(begin, end));
}

void UnitLessonNameSettingFormEx::SlotNameTextChanged(const QString& text) {
  // Both numbers count UTF-16 units, so a character stored as a surrogate pair adds 2.
  label_name_char_count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(lineEdit_name->maxLength()));
  emit SignalNameTextChanged(text);
}

// ---- page ----

StepPageBaseForm* NewLessonNameSettingForm(QWidget* parent) {
  return new LessonNameSettingFormEx(parent);
}

LessonNameSettingFormEx::LessonNameSettingFormEx(QWidget* parent) : StepPageBaseForm(parent) {
  setObjectName(QStringLiteral("LessonNameSettingForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  parts_ = BuildScrollingPage(this, QString::fromUtf8("设置班课单讲名称"), "scrollArea_lesson",
                              "scrollArea_lesson_widget", 400);
  scrollArea_lesson = parts_.scrollArea;
  content_ = parts_.content;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  layout_lesson = new QVBoxLayout();
  layout_lesson->setSpacing(24);
  layout_lesson->setContentsMargins(0, 0, 0, 12);
  layout_lesson->addWidget(MakeSpacer("frame_top_space", 3, content_));
  column->addLayout(layout_lesson);
  column->addStretch(1);
}

void LessonNameSettingFormEx::AddLessonRow(int index) {
  auto* row = new UnitLessonNameSettingFormEx();
  row->SetIndex(index);
  const int max = ClassCourseCreationManager::GetInstance()->GetCreationConfig().lessonTitleMax;
  // A configured limit below 2, zero and negative included, becomes 1. With 0 the editor would
  // take no text and Validate could not pass.
  row->SetMaxNameLength(max >= 2 ? max : 1);
  connect(row, &UnitLessonNameSettingFormEx::SignalNameTextChanged, this,
          &LessonNameSettingFormEx::SlotLessonNameTextChanged);
  // The row was made without a parent; joining this layout makes it a child of content_, which
  // then owns it.
  layout_lesson->addWidget(row);
  rows_.push_back(row);
}

void LessonNameSettingFormEx::LoadDraft(const ClassCourseCreationCache& draft) {
  // SetName can fire a change signal for each row, so reports are held back until all rows are
  // filled and one goes out at the end.
  reportValidity = false;
  // Bounded: a draft never holds more lessons than the time setting step can place.
  const int n = std::clamp(static_cast<int>(draft.countTotal), 0, 1000);
  const int r = RowCount();
  if (n != r) {
    // Rows come and go at the end, so the numbers of the others stay right: from 3 to 5 adds
    // indexes 3 and 4, from 5 to 2 drops 4, 3 and 2.
    for (int i = r; i < n; ++i) AddLessonRow(i);
    while (RowCount() > n) {
      // deleteLater keeps the row alive until control is back in the event loop, so it is hidden
      // at once and its pointer dropped from rows_.
      rows_.back()->hide();
      rows_.back()->deleteLater();
      rows_.pop_back();
    }
    scrollArea_lesson->setFixedWidth(n > 100 ? 420 : n > 20 ? 400 : n > 10 ? 390 : 380);
    emit SignalContentChanged(this);
  }
  // The lesson count and the plan list can differ in length; only positions present in both are
  // filled.
  const size_t k = std::min(rows_.size(), draft.coursePlanItemList.size());
  for (size_t i = 0; i < k; ++i) {
    const CoursePlanItem& item = draft.coursePlanItemList[i];
    rows_[i]->SetName(QString::fromStdWString(item.title));
    rows_[i]->SetLessonTime(LocalTimeOfSeconds(item.gmtBegin), LocalTimeOfSeconds(item.gmtEnd));
  }
  reportValidity = true;
  ReportValidity();
}

// Changes the titles alone, so the times in the given draft stay as they are. The result is true
// even when no title differs; CommitToDraft takes its answer from UpdateCreationDraft instead.
bool LessonNameSettingFormEx::WriteLessonNames(ClassCourseCreationCache& draft) {
  const size_t k = std::min(rows_.size(), draft.coursePlanItemList.size());
  for (size_t i = 0; i < k; ++i) draft.coursePlanItemList[i].title = rows_[i]->GetName().toStdWString();
  return true;
}

bool LessonNameSettingFormEx::CommitToDraft() {
  ClassCourseCreationManager* manager = ClassCourseCreationManager::GetInstance();
  ClassCourseCreationCache draft = manager->GetCreationCache();
  WriteLessonNames(draft);
  return manager->UpdateCreationDraft(draft, kCreationStepLessonName);
}

void LessonNameSettingFormEx::KeepLocalDraft() {
  ClassCourseCreationCache draft = ClassCourseCreationManager::GetInstance()->GetCreationCache();
  WriteLessonNames(draft);
  SetLocalDraft(draft);
}

// After a change of the lesson count the kept names no longer match the lessons, so the saved
// draft takes over whole and names typed but not committed are dropped.
void LessonNameSettingFormEx::SyncLocalDraft(ClassCourseCreationCache& localDraft) {
  const ClassCourseCreationCache saved = ClassCourseCreationManager::GetInstance()->GetCreationCache();
  if (saved.countTotal != localDraft.countTotal) localDraft = saved;
}

bool LessonNameSettingFormEx::Validate(bool) {
  // isVisibleTo looks at the row relative to the page, so the check also works while the page
  // itself is off screen. With no rows the page counts as valid.
  for (const UnitLessonNameSettingFormEx* row : rows_)
    if (row->isVisibleTo(this) && row->GetName().isEmpty()) return false;
  return true;
}

bool LessonNameSettingFormEx::NeedsSeparator() { return RowCount() > 6; }

void LessonNameSettingFormEx::SlotLessonNameTextChanged(const QString&) { ReportValidity(); }

bool LessonNameSettingFormEx::eventFilter(QObject* object, QEvent* event) {
  ApplyScrollFade(parts_, object, event);
  return StepPageBaseForm::eventFilter(object, event);
}
