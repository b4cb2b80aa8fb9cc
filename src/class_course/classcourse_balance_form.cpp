/*
 * Shows the income already credited for one course: a total at the top and a row for each billed
 * lesson. The popup's constructor builds the frame, connects to the shared detail manager and asks
 * it for the income detail. The manager's signal carries just a course id; the slot checks it
 * against courseId_, reads the record back from the manager and rebuilds the rows. Until that
 * happens the popup shows a zero total and an empty list.
 */
#include "class_course/classcourse_balance_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "class_course/class_course_detail_style.h"
#include "class_course/create/class_course_formatting.h"
#include "ui/plain_text.h"

ClasscourseBalanceItemFormEx::ClasscourseBalanceItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClasscourseBalanceItemForm"));
  // The list takes its row height from this fixed size, so the 72 here decides how much of the row
  // is visible.
  setFixedSize(562, 72);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 0);
  column->setSpacing(6);
  auto* first = new QHBoxLayout();
  lb_lesson = new QLabel(this);
  lb_lesson->setObjectName(QStringLiteral("lb_lesson"));
  SetDetailStyleName(lb_lesson, "lb_text_310");
  first->addWidget(lb_lesson);
  first->addStretch(1);
  lb_money = new QLabel(this);
  lb_money->setObjectName(QStringLiteral("lb_money"));
  SetDetailStyleName(lb_money, "lb_text_310");
  first->addWidget(lb_money);
  column->addLayout(first);
  auto* second = new QHBoxLayout();
  lb_time = new QLabel(this);
  lb_time->setObjectName(QStringLiteral("lb_time"));
  SetDetailStyleName(lb_time, "lb_text_312");
  second->addWidget(lb_time);
  second->addStretch(1);
  // A fixed caption that does not depend on the data: each row in this list is shown as credited.
  auto* state = new QLabel(QString::fromUtf8("已入账"), this);
  state->setObjectName(QStringLiteral("lb_state"));
  SetDetailStyleName(state, "lb_text_311");
  second->addWidget(state);
  column->addLayout(second);
  column->addStretch(1);
  auto* line = new QLabel(this);
  line->setFixedHeight(1);
  SetDetailStyleName(line, "lb_seprator_4");
  column->addWidget(line);
  auto* spacer = new QLabel(this);
  spacer->setFixedHeight(2);
  column->addWidget(spacer);
}

// position counts from 0, so the first row asks for ToChineseNumeral(1). Numeral and title go into
// a single arg call, which fills both places in one pass; with two chained calls, a title
// containing "%1" or "%2" could be altered by the second one.
void ClasscourseBalanceItemFormEx::SetData(int position, const ClassCourseBillItemInfo& item) {
  // Numbered by position: the service's own index is not what the teacher counts.
  SetPlainText(lb_lesson, QString::fromUtf8("第%1讲 %2")
                         .arg(ToChineseNumeral(position + 1), QString::fromStdWString(item.title)));
  lb_money->setText(FormatFenAmount(item.money) + QString::fromUtf8("元"));
  lb_time->setText(FormatCourseItemTime(static_cast<int64_t>(item.startTime),
                                        static_cast<int64_t>(item.endTime)));
}

ClasscourseBalanceFormEx::ClasscourseBalanceFormEx(uint32_t courseId, QWidget* parent)
    : QWidget(parent), courseId_(courseId) {
  setObjectName(QStringLiteral("ClasscourseBalanceListForm"));
  DetailPopupParts parts =
      BuildDetailPopup(this, QString::fromUtf8("收入明细"), "lb_text_308", 602, 450);
  auto* totals = new QVBoxLayout();
  totals->setContentsMargins(16, 0, 16, 8);
  totals->setSpacing(2);
  // Stands until the income arrives, and stays if no reply comes.
  lb_total = new QLabel(QString::fromUtf8("+0.00元"), parts.main);
  lb_total->setObjectName(QStringLiteral("lb_total"));
  lb_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetDetailStyleName(lb_total, "lb_text_309");
  totals->addWidget(lb_total);
  auto* tip = new QLabel(QString::fromUtf8("实际已入账"), parts.main);
  tip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetDetailStyleName(tip, "lb_text_304");
  totals->addWidget(tip);
  parts.column->addLayout(totals);
  auto* strip = new QFrame(parts.main);
  strip->setFixedHeight(36);
  SetDetailStyleName(strip, "fr_13");
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(16, 0, 16, 0);
  auto* caption = new QLabel(QString::fromUtf8("班课已入账"), strip);
  SetDetailStyleName(caption, "lb_text_33");
  stripRow->addWidget(caption);
  stripRow->addStretch(1);
  parts.column->addWidget(strip);
  list_ = new QListWidget(parts.main);
  list_->setObjectName(QStringLiteral("list_100"));
  // Rows are 562 wide, which leaves 14 for the scroll bar. Four rows take 288 of the 300, so
  // scrolling starts with the fifth.
  list_->setFixedSize(576, 300);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  SetDetailStyleName(list_, "list_100");
  parts.column->addWidget(list_, 0, Qt::AlignHCenter);
  parts.column->addStretch(1);

  connect(parts.close, &QPushButton::clicked, this, &ClasscourseBalanceFormEx::SlotOnClose);
  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // Connected before the request below, so a reply is caught even if the manager emits it during
  // that call.
  connect(manager, &ClassCourseDetailManager::SignalGotIncomeDetail, this,
          &ClasscourseBalanceFormEx::SlotGotIncomeDetail);
  manager->RequestIncomeDetail(courseId_);
}

void ClasscourseBalanceFormEx::SlotGotIncomeDetail(unsigned int id) {
  if (id != courseId_) return;  // another course's income
  FillIncomeDetail(ClassCourseDetailManager::GetInstance()->GetIncomeDetail(id));
}

// Replaces the whole content, so a repeated signal for the course does not double the rows. The
// total is the record's own income figure and is not added up from the rows.
void ClasscourseBalanceFormEx::FillIncomeDetail(const ClassCourseIncomeDetailInfo& info) {
  lb_total->setText(QStringLiteral("+") + FormatFenAmount(info.income) + QString::fromUtf8("元"));
  // Also removes the row widgets that were attached to the old entries.
  list_->clear();
  int position = 0;
  for (const ClassCourseBillItemInfo& entry : info.courseItemList) {
    auto* row = new ClasscourseBalanceItemFormEx(nullptr);
    row->SetData(position++, entry);
    // Passing list_ to the constructor already adds the entry, so no addItem is needed before
    // setItemWidget, which gives the row to the list.
    auto* item = new QListWidgetItem(list_);
    item->setSizeHint(row->size());
    list_->setItemWidget(item, row);
  }
}

// Includes the plus sign and the unit, as shown on screen.
QString ClasscourseBalanceFormEx::TotalText() const { return lb_total->text(); }
// Gives 0 both before the income has arrived and for a course with no billed lessons, so it cannot
// tell the two apart.
int ClasscourseBalanceFormEx::RowCount() const { return list_->count(); }
void ClasscourseBalanceFormEx::SlotOnClose() { HideDetailPopupHost(this); }
