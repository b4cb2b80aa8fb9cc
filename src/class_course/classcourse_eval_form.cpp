/*
 * Builds the popup that lists a lesson's evaluations and filters them by score. The constructor
 * lays out the title, the filter buttons and the list, connects to ClassCourseDetailManager and
 * then requests the data; the arrival signal leads to FillAppraisals, which makes one row per
 * evaluation and notes its category in categories_. A click on a filter button runs two separate
 * slots: one restyles the buttons, the other hides or shows the existing rows through
 * ShowCategory. categories_ is keyed by the list's own items, so the two have to be cleared and
 * filled together.
 */
#include "class_course/classcourse_eval_form.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/weekday_text.h"
#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_detail_style.h"
#include "class_course/create/class_course_formatting.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"

namespace {
const wchar_t kHeadMask[] = L":/res/images/image_head/head_mask_circle.svg";
// The order is that of the category numbers 0 to 3, so one index picks the text, the button and
// the count in FillAppraisals. Moving an entry here means moving it in buttons_ and in the slots
// too.
const char* const kFilterTexts[] = {"全部(%1)", "好评(%1)", "中评(%1)", "差评(%1)"};
}  // namespace

// Each bound belongs to the lower category: 1.0 gives 3, 1.5 and 3.0 give 2, 3.1 gives 1. The
// result stays within 1 to 3, which FillAppraisals relies on when it indexes counts with it.
AppraisalCategory AppraisalCategoryOfScore(float score) {
  if (score <= 1.0f) return 3;
  if (score <= 3.0f) return 2;
  return 1;
}

ClasscourseEvaItemFormEx::ClasscourseEvaItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClasscourseEvaItemForm"));
  setFixedSize(582, 104);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(10, 0, 10, 0);
  body->setSpacing(12);
  head_ = new CustomHeadFormEx(52, 52, false, this);
  head_->SetMaskImage(kHeadMask);
  head_->SetBorder(2, Qt::white);
  head_->SetHeadImagePath(L"");
  body->addWidget(head_, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(4);
  auto* first = new QHBoxLayout();
  lb_name = new QLabel(this);
  lb_name->setObjectName(QStringLiteral("lb_name"));
  lb_name->setFixedHeight(20);
  SetDetailStyleName(lb_name, "lb_text_305");
  first->addWidget(lb_name);
  first->addStretch(1);
  bar_stars = new QProgressBar(this);
  bar_stars->setObjectName(QStringLiteral("bar_stars"));
  bar_stars->setFixedSize(80, 16);
  // The bar works in percent of the full score; SetData does the conversion.
  bar_stars->setRange(0, 100);
  bar_stars->setValue(0);
  bar_stars->setTextVisible(false);
  SetDetailStyleName(bar_stars, "bar_stars");
  first->addWidget(bar_stars);
  lb_score = new QLabel(this);
  lb_score->setObjectName(QStringLiteral("lb_score"));
  SetDetailStyleName(lb_score, "lb_text_307");
  first->addWidget(lb_score);
  text->addLayout(first);
  lb_time = new QLabel(this);
  lb_time->setObjectName(QStringLiteral("lb_time"));
  lb_time->setFixedHeight(15);
  SetDetailStyleName(lb_time, "lb_text_306");
  text->addWidget(lb_time);
  ted_comment = new QTextEdit(this);
  ted_comment->setObjectName(QStringLiteral("ted_comment"));
  ted_comment->setReadOnly(true);
  // Disabled as well as read-only, so the comment box takes no focus, typing or text selection
  // inside the row.
  ted_comment->setEnabled(false);
  ted_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ted_comment->setFixedHeight(40);
  SetDetailStyleName(ted_comment, "ted_300");
  text->addWidget(ted_comment);
  body->addLayout(text, 1);
  column->addLayout(body);
  column->addStretch(1);
  auto* line = new QLabel(this);
  line->setFixedHeight(1);
  SetDetailStyleName(line, "lb_seprator_4");
  column->addWidget(line);
}

void ClasscourseEvaItemFormEx::SetData(const ClassCourseAppraiseItemInfo& info) {
  head_->LoadHeadImage(info.portraitUrl, nullptr);
  SetPlainText(lb_name, QString::fromStdWString(info.name));
  // Five points fill the bar: 4.5 becomes 90. The cast cuts the fraction, so 4.33 gives 86 and not
  // 87. QProgressBar ignores a value outside its range, so a score above 5 would leave the bar as
  // it was.
  bar_stars->setValue(static_cast<int>(info.score * 100.0f / 5.0f));
  lb_score->setText(QString::asprintf("%.1f", static_cast<double>(info.score)) +
                    QString::fromUtf8("分"));
  // gmtCreate is taken as seconds. Month and day are printed without padding, hour and minute with
  // two digits, so 5 March, 9:07 reads "3月5日", the weekday, then "09:07".
  const QDateTime time = LocalTimeOfSeconds(static_cast<int64_t>(info.gmtCreate));
  if (time.isValid()) {
    lb_time->setText(QString::fromUtf8("%1月%2日 %3 %4:%5")
                         .arg(time.date().month())
                         .arg(time.date().day())
                         .arg(QString::fromStdWString(ChineseWeekdayName(time.date().dayOfWeek())))
                         .arg(time.time().hour(), 2, 10, QLatin1Char('0'))
                         .arg(time.time().minute(), 2, 10, QLatin1Char('0')));
  } else {
    // Clearing matters when SetData is called again on a row that already shows a time.
    lb_time->clear();
  }
  // Fixed 18 px lines: the comment is plain text in a fixed-height box.
  ted_comment->setPlainText(BoundShownText(QString::fromStdWString(info.comment)));
}

ClasscourseEvalFormEx::ClasscourseEvalFormEx(uint32_t lessonId, QWidget* parent)
    : QWidget(parent), lessonId_(lessonId) {
  setObjectName(QStringLiteral("ClasscourseEvaluateForm"));
  DetailPopupParts parts = BuildDetailPopup(this, QString::fromUtf8("课程评价"), "lb_text_303", 602, 450);
  auto* top = new QFrame(parts.main);
  SetDetailStyleName(top, "fr_12");
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 10);
  // The title row sits on the grey top frame.
  parts.column->removeItem(parts.titleRow);
  // removeItem only unlinks the row and does not delete it. It has to leave its first column
  // before topColumn can take it, because a layout can have one parent only.
  topColumn->addLayout(parts.titleRow);
  auto* filters = new QHBoxLayout();
  filters->setContentsMargins(16, 0, 16, 0);
  filters->setSpacing(0);
  auto* caption = new QLabel(QString::fromUtf8("学员评价"), top);
  SetDetailStyleName(caption, "lb_text_302");
  filters->addWidget(caption);
  filters->addSpacing(6);
  lb_count = new QLabel(QString::fromUtf8("(0条)"), top);
  lb_count->setObjectName(QStringLiteral("lb_count"));
  lb_count->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  SetDetailStyleName(lb_count, "lb_text_304");
  filters->addWidget(lb_count);
  filters->addStretch(1);
  // The buttons are not made checkable, so the group keeps no checked state; it serves to turn
  // four buttons into one buttonClicked signal. Which one is highlighted is tracked in selected_.
  group_ = new QButtonGroup(this);
  // The gap in front of each button, in the same order as kFilterTexts.
  const int kGaps[] = {27, 16, 12, 22};
  const char* const kNames[] = {"btn_all", "btn_good", "btn_mid", "btn_bad"};
  for (int i = 0; i < 4; ++i) {
    filters->addSpacing(kGaps[i]);
    buttons_[i] = new QPushButton(QString::fromUtf8(kFilterTexts[i]).arg(0), top);
    buttons_[i]->setObjectName(QString::fromLatin1(kNames[i]));
    buttons_[i]->setFixedSize(60, 30);
    buttons_[i]->setCursor(Qt::PointingHandCursor);
    SetDetailStyleName(buttons_[i], i == 0 ? "btn_text_300" : "btn_text_301");
    group_->addButton(buttons_[i]);
    filters->addWidget(buttons_[i]);
  }
  // Has to agree with the loop above, which gives button 0 the highlighted style;
  // SlotChangeButtonStyle takes that style away from selected_ on the first change.
  selected_ = buttons_[0];
  topColumn->addLayout(filters);
  parts.column->addWidget(top);
  list_ = new QListWidget(parts.main);
  list_->setObjectName(QStringLiteral("list_100"));
  list_->setFixedSize(596, 360);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  SetDetailStyleName(list_, "list_100");
  parts.column->addWidget(list_, 0, Qt::AlignHCenter);

  // QOverload picks the form that passes the button, since Qt 5 also has a buttonClicked that
  // passes an int id.
  connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
          &ClasscourseEvalFormEx::SlotChangeButtonStyle);
  connect(buttons_[0], &QPushButton::clicked, this, &ClasscourseEvalFormEx::SlotShowAllEvaluation);
  connect(buttons_[1], &QPushButton::clicked, this, &ClasscourseEvalFormEx::SlotShowGoodEvaluation);
  connect(buttons_[2], &QPushButton::clicked, this, &ClasscourseEvalFormEx::SlotShowMidEvaluation);
  connect(buttons_[3], &QPushButton::clicked, this, &ClasscourseEvalFormEx::SlotShowBadEvaluation);
  connect(parts.close, &QPushButton::clicked, this, &ClasscourseEvalFormEx::SlotOnClose);
  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // Connected before the request below, so that a list delivered during that call would still
  // reach the slot.
  connect(manager, &ClassCourseDetailManager::SignalGotAppraiseList, this,
          &ClasscourseEvalFormEx::SlotGotAppraiseList);
  manager->RequestAppraiseList(lessonId_);
}

void ClasscourseEvalFormEx::SlotGotAppraiseList(unsigned int id) {
  // Another popup's lesson: not ours to show.
  if (id != lessonId_) return;
  // The signal carries just the lesson id; the list itself is read back from the manager under
  // that id.
  FillAppraisals(ClassCourseDetailManager::GetInstance()->GetAppraiseList(id));
}

void ClasscourseEvalFormEx::FillAppraisals(const ClassCourseAppraiseList& list) {
  // clear() deletes the items along with their row widgets. The keys of categories_ then point at
  // nothing, so the hash must be emptied before anything walks it.
  list_->clear();
  categories_.clear();
  int counts[4] = {};
  for (const ClassCourseAppraiseItemInfo& info : list.appraiseInfos) {
    // Created without a parent because setItemWidget hands the row over to the list, which deletes
    // it with its item.
    auto* row = new ClasscourseEvaItemFormEx(nullptr);
    row->SetData(info);
    auto* item = new QListWidgetItem(list_);
    // An item widget does not size its item; without the hint the list would not reserve the row's
    // fixed 582 by 104.
    item->setSizeHint(row->size());
    list_->setItemWidget(item, row);
    const AppraisalCategory category = AppraisalCategoryOfScore(info.score);
    categories_.insert(item, category);
    ++counts[category];
  }
  // Slot 0 is no category of its own but the total. Scores 5, 3, 2 and 1 give counts of 4, 1, 2
  // and 1 for all, good, middle and bad.
  counts[0] = static_cast<int>(list.appraiseInfos.size());
  lb_count->setText(QString::fromUtf8("(%1条)").arg(counts[0]));
  for (int i = 0; i < 4; ++i) buttons_[i]->setText(QString::fromUtf8(kFilterTexts[i]).arg(counts[i]));
}

void ClasscourseEvalFormEx::ShowCategory(AppraisalCategory category) {
  // Each item is set to hidden or shown outright, so going from one filter straight to another
  // needs no reset between them. The hash has no order, which does not matter here because the
  // list keeps the rows in place.
  for (auto it = categories_.cbegin(); it != categories_.cend(); ++it)
    it.key()->setHidden(category != 0 && it.value() != category);
}

int ClasscourseEvalFormEx::RowCount() const { return list_->count(); }

// Counts the rows the filter lets through, including those scrolled out of sight, while RowCount
// also includes the filtered ones.
int ClasscourseEvalFormEx::VisibleRowCount() const {
  int n = 0;
  for (int i = 0; i < list_->count(); ++i) n += list_->item(i)->isHidden() ? 0 : 1;
  return n;
}

void ClasscourseEvalFormEx::SlotChangeButtonStyle(QAbstractButton* button) {
  // A second click on the highlighted button leaves the styles alone; without this check it would
  // be restyled for nothing.
  if (!qobject_cast<QPushButton*>(button) || button == selected_) return;
  SetDetailStyleName(selected_, "btn_text_301");
  SetDetailStyleName(button, "btn_text_300");
  selected_ = button;
}

void ClasscourseEvalFormEx::SlotShowAllEvaluation() { ShowCategory(0); }
void ClasscourseEvalFormEx::SlotShowGoodEvaluation() { ShowCategory(1); }
void ClasscourseEvalFormEx::SlotShowMidEvaluation() { ShowCategory(2); }
void ClasscourseEvalFormEx::SlotShowBadEvaluation() { ShowCategory(3); }
void ClasscourseEvalFormEx::SlotOnClose() { HideDetailPopupHost(this); }
