/*
 * Shows one teacher's evaluations as a growing list of rows under a header of figures and filter
 * buttons. Refresh empties the list and asks for the rows and the statistics separately. Replies
 * come back as signals to the panel's own slots, which fill in the rows or the header. The page
 * number, the level and the loading flag are shared by these paths and decide what the next row
 * request asks for. The teacher id has to be set before Refresh, since both requests carry it.
 */
#include "homepage/eva_list_form_ex.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/string_util.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/homepage_style.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/style_paint.h"

namespace {
// The object name selects the style rule: `btn_text_2` is the look of the chosen filter,
// `btn_text_1` that of the others.
QPushButton* NewFilterButton(const QString& text, const char* style) {
  auto* button = new QPushButton(text);
  button->setObjectName(QLatin1String(style));
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}
}  // namespace

EvaListFormEx::EvaListFormEx(QWidget* parent) : BaseWidget(parent) {
  setFixedWidth(756);
  setMinimumHeight(555);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("wid_5"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setFixedSize(744, 68);
  auto* headRow = new QHBoxLayout(header);
  headRow->setContentsMargins(24, 0, 24, 0);
  headRow->setSpacing(10);
  headRow->addWidget(NewNamedLabel(nullptr, "lb_summary_caption", QStringLiteral("综合评分")));
  score_ = NewNamedLabel(nullptr, "lb_score_value", QStringLiteral("5.00"));
  headRow->addWidget(score_);
  stars_ = NewStarBar(nullptr, "bar_stars_401");
  headRow->addWidget(stars_);
  headRow->addSpacing(12);
  all_ = NewFilterButton(QStringLiteral("全部(0)"), "btn_text_2");
  good_ = NewFilterButton(QStringLiteral("好评(0)"), "btn_text_1");
  mid_ = NewFilterButton(QStringLiteral("中评(0)"), "btn_text_1");
  bad_ = NewFilterButton(QStringLiteral("差评(0)"), "btn_text_1");
  // A button group is exclusive by default, so checking one filter unchecks the one before it.
  group_ = new QButtonGroup(this);
  for (QPushButton* b : {all_, good_, mid_, bad_}) {
    headRow->addWidget(b);
    group_->addButton(b);
  }
  // The checked button, `chosen_` and the `btn_text_2` name given above must agree with the
  // starting level 0, as the slots only handle changes from this state.
  all_->setChecked(true);
  chosen_ = all_;
  headRow->addStretch();
  students_ = NewNamedLabel(nullptr, "lb_summary_figure", QStringLiteral("925个学生"));
  rate_ = NewNamedLabel(nullptr, "lb_summary_figure", QStringLiteral("96%好评率"));
  headRow->addWidget(students_);
  headRow->addWidget(rate_);
  column->addWidget(header);
  auto* line = NewNamedLabel(nullptr, "lb_seprator_dotted_2");
  line->setFixedSize(744, 1);
  column->addWidget(line);

  auto* rowBox = new QWidget;
  rows_ = new FlowLayout(rowBox, 0, 0, 0);
  column->addWidget(rowBox);
  column->addStretch();

  connect(all_, &QPushButton::clicked, this, &EvaListFormEx::SlotAllAppraise);
  connect(bad_, &QPushButton::clicked, this, &EvaListFormEx::SlotBadAppraise);
  connect(good_, &QPushButton::clicked, this, &EvaListFormEx::SlotGoodAppraise);
  connect(mid_, &QPushButton::clicked, this, &EvaListFormEx::SlotMidAppraise);
  // A click reaches two slots: the button's own, which changes the level, and this one, which only
  // changes the look.
  connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
          &EvaListFormEx::SlotChangeButtonStyle);
  // With these automatic connections the slots run on the panel's thread even when a signal is
  // emitted on another one. Such a queued delivery needs the argument types registered with Qt's
  // meta-type system.
  connect(this, &EvaListFormEx::SignalGetItemEnd, this, &EvaListFormEx::SlotGetItemEnd);
  connect(this, &EvaListFormEx::SignalGetBasicInfoEnd, this, &EvaListFormEx::SlotGetBasicInfoEnd);
}

EvaListFormEx::~EvaListFormEx() = default;

void EvaListFormEx::Refresh() {
  page_ = 1;
  ClearItems();
  LoadItems();
  LoadBasicInfo();
}

// Asks for the page and level as they stand now. While a row request is out the call does nothing,
// and SlotGetItemEnd opens the way again. The weak callback drops a reply that comes after the
// panel is gone.
void EvaListFormEx::LoadItems() {
  if (loading_) return;
  ShowHomepageLoading(true);
  loading_ = true;
  HomepageManager::RequestAppraiseList(
      Int64ToString(teacherId_), page_, pageSize_, RateLevelText(level_),
      ToWeakCallback([this](int code, std::wstring message, std::vector<EvaluateDetail> details) {
        emit SignalGetItemEnd(code, message, details);
      }));
}

void EvaListFormEx::LoadBasicInfo() {
  HomepageManager::RequestAppraiseStats(
      Int64ToString(teacherId_),
      ToWeakCallback([this](int code, std::wstring message, BaseEvaluationInfo info) {
        emit SignalGetBasicInfoEnd(code, message, info);
      }));
}

void EvaListFormEx::ClearItems() {
  // The search is recursive, so it finds the rows even though the layout moves them from the panel
  // into its inner box.
  for (AllEvaItemFormEx* row : findChildren<AllEvaItemFormEx*>()) {
    rows_->removeWidget(row);
    // Hidden at once, because deleteLater destroys the row only when control is back in the event
    // loop.
    row->hide();
    row->deleteLater();
  }
}

void EvaListFormEx::SlotGetItemEnd(int code, std::wstring message,
                                   std::vector<EvaluateDetail> details) {
  if (code != 0) {
    ShowMsgBoxWithCallback(message, nullptr, L"提示", L"", L"", 0, false);
  } else {
    for (const EvaluateDetail& detail : details) {
      auto* row = new AllEvaItemFormEx(this);
      row->SetInfo(detail);
      rows_->addWidget(row);
      row->show();
    }
    // Only a page with rows moves the number on. After a failure or an empty page the next
    // LoadItems asks for the same page again, so rows added later are still found.
    if (!details.empty()) ++page_;
  }
  // Done for failures too; otherwise the loading display would stay and LoadItems would send
  // nothing more.
  ShowHomepageLoading(false);
  loading_ = false;
}

void EvaListFormEx::SlotGetBasicInfoEnd(int code, std::wstring message, BaseEvaluationInfo info) {
  if (code != 0) {
    ShowMsgBox(message, L"提示", 3);
    return;
  }
  score_->setText(QString::fromStdString(StringPrintf("%.2f", info.avgCourseAppraiseScore)));
  // The share is cut to a whole percent, so 2 good of 3 gives 66. With no evaluations it is 0,
  // which avoids a division by zero.
  const int rate = info.appraiseCnt != 0 ? static_cast<int>(static_cast<double>(
                                               info.goodAppraiseCnt) /
                                           info.appraiseCnt * 100)
                                         : 0;
  all_->setText(QStringLiteral("全部(%1)").arg(info.appraiseCnt));
  good_->setText(QStringLiteral("好评(%1)").arg(info.goodAppraiseCnt));
  mid_->setText(QStringLiteral("中评(%1)").arg(info.midAppraiseCnt));
  bad_->setText(QStringLiteral("差评(%1)").arg(info.badAppraiseCnt));
  students_->setText(QString::number(info.appraiseUserCnt) + QStringLiteral("个学生"));
  rate_->setText(QString::number(rate) + QStringLiteral("%好评率"));
  stars_->setValue(StarValue(info.avgCourseAppraiseScore));
}

// Picking the current level again does not reload the list; Refresh does that.
void EvaListFormEx::ChooseLevel(int level) {
  if (level_ == level) return;
  loading_ = true;
  page_ = 1;
  ClearItems();
  // Cleared even if an earlier request is still out, or LoadItems would return at once and the new
  // level would not be asked for.
  loading_ = false;
  // Must be set before LoadItems, which reads it for the request.
  level_ = level;
  LoadItems();
}

// The level numbers are 0 for all, 1 for good, 2 for medium and 3 for bad; RateLevelText turns
// them into the request's text.
void EvaListFormEx::SlotAllAppraise() { ChooseLevel(0); }
void EvaListFormEx::SlotGoodAppraise() { ChooseLevel(1); }
void EvaListFormEx::SlotMidAppraise() { ChooseLevel(2); }
void EvaListFormEx::SlotBadAppraise() { ChooseLevel(3); }

void EvaListFormEx::SlotChangeButtonStyle(QAbstractButton* button) {
  // `chosen_` still names the previous button here. It must get its plain look back before the
  // pointer moves on.
  if (!qobject_cast<QPushButton*>(button) || button == chosen_) return;
  SetStyledName(chosen_, "btn_text_1");
  SetStyledName(button, "btn_text_2");
  chosen_ = button;
}
