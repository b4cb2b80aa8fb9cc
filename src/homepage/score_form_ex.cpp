/*
 * Shows one teacher's rating summary above a list of evaluations filtered by level. Each load,
 * from Reload, a filter button or the end of the scroll, goes through RequestEvaluations, which
 * asks HomepageManager for the statistics and for a page of rows; the two answers arrive by
 * separate signals. page_ is the next page to ask for: it is set to 1 for a new list and moves on
 * only when rows arrive. listMode_ decides whether rows are appended to a growing list or replace
 * a short one.
 */
#include "homepage/score_form_ex.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "homepage/evaluation_item_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/homepage_style.h"
#include "ui/msg_box.h"
#include "ui/style_paint.h"

namespace {

QString T(const char* key) { return QCoreApplication::translate("ScoreForm", key); }

constexpr int kSummaryRows = 5;
constexpr int kFilterPageSize = 5;
constexpr int kWheelStep = 15;

QPushButton* NewFilterButton(const char* key, const char* style) {
  auto* button = new QPushButton(T(key));
  button->setObjectName(QLatin1String(style));
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QString LevelButtonText(const char* left, int count, const char* right) {
  return T(left) + QString::number(count) + T(right);
}

}  // namespace

ScoreFormEx::ScoreFormEx(QWidget* parent) : QWidget(parent) {
  QFrame* card = nullptr;
  // At least the card's 511 px; five rows of long comments need more.
  QVBoxLayout* column = AddHomepageCard(this, T("SCORE_FORM_LB_TITLE"), 511, 0, &card);
  card_ = card;

  auto* summary = new QHBoxLayout;
  summary->setContentsMargins(30, 14, 30, 8);
  summary->setSpacing(12);
  auto* scoreColumn = new QVBoxLayout;
  scoreColumn->setSpacing(2);
  score_ = NewNamedLabel(nullptr, "lb_summary_score", QStringLiteral("0.0"));
  scoreColumn->addWidget(score_, 0, Qt::AlignHCenter);
  scoreColumn->addWidget(NewNamedLabel(nullptr, "lb_summary_caption", T("TEA_SCORE")), 0,
                         Qt::AlignHCenter);
  summary->addLayout(scoreColumn);
  stars_ = NewStarBar(nullptr);
  summary->addWidget(stars_, 0, Qt::AlignVCenter);
  summary->addSpacing(24);
  students_ = NewNamedLabel(nullptr, "lb_summary_figure");
  rate_ = NewNamedLabel(nullptr, "lb_summary_figure");
  summary->addWidget(students_, 0, Qt::AlignVCenter);
  summary->addSpacing(16);
  summary->addWidget(rate_, 0, Qt::AlignVCenter);
  summary->addStretch();
  column->addLayout(summary);

  auto* filters = new QHBoxLayout;
  filters->setContentsMargins(24, 0, 30, 6);
  filters->setSpacing(4);
  all_ = NewFilterButton("SCORE_FORM_BTN_ALL", "btn_text_2");
  good_ = NewFilterButton("SCORE_FORM_BTN_GOOD", "btn_text_1");
  mid_ = NewFilterButton("SCORE_FORM_BTN_MID", "btn_text_1");
  bad_ = NewFilterButton("SCORE_FORM_BTN_BAD", "btn_text_1");
  group_ = new QButtonGroup(this);
  // A QButtonGroup is exclusive by default, so checking one filter unchecks the others.
  for (QPushButton* b : {all_, good_, mid_, bad_}) {
    filters->addWidget(b);
    group_->addButton(b);
  }
  all_->setChecked(true);
  // Set together with the check mark: SlotChangeButtonStyle restyles chosen_ without testing it
  // for null.
  chosen_ = all_;
  filters->addStretch();
  column->addLayout(filters);
  auto* line = NewNamedLabel(nullptr, "lb_card_line");
  line->setFixedHeight(1);
  column->addWidget(line);

  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("list_evaluations"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setFocusProxy(this);
  list_->setFixedHeight(16);
  column->addWidget(list_);
  column->addStretch();

  more_ = new QPushButton(T("SCORE_FORM_BTN_MORE"));
  more_->setObjectName(QStringLiteral("btn_light_style2"));
  more_->setFixedSize(92, 40);
  more_->setCursor(Qt::PointingHandCursor);
  column->addWidget(more_, 0, Qt::AlignHCenter);

  // In no layout: it is a child of the card like the list, so SlotGetAppraiseList can lay it over
  // the list using the list's own coordinates.
  blank_ = NewNamedLabel(card, "lb_text_63", T("SCORE_FORM_BLANK_LABEL_TEXT"));
  blank_->setAlignment(Qt::AlignCenter);
  blank_->hide();

  // Wheel turns over the rows reach this bar as well, because the scroll area forwards them to it.
  list_->verticalScrollBar()->installEventFilter(this);
  // Qt emits a button's own clicked before its group's buttonClicked. ChooseFilter therefore still
  // sees the previous chosen_ and can tell a repeated click from a new choice;
  // SlotChangeButtonStyle moves chosen_ afterwards.
  connect(group_, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
          &ScoreFormEx::SlotChangeButtonStyle);
  connect(more_, &QPushButton::clicked, this, &ScoreFormEx::SlotShowMoreEvaluation);
  connect(all_, &QPushButton::clicked, this, &ScoreFormEx::SlotShowAllEvaluation);
  connect(good_, &QPushButton::clicked, this, &ScoreFormEx::SlotShowGoodEvaluation);
  connect(mid_, &QPushButton::clicked, this, &ScoreFormEx::SlotShowMidEvaluation);
  connect(bad_, &QPushButton::clicked, this, &ScoreFormEx::SlotShowBadEvaluation);
  HomepageManager* manager = HomepageManager::GetInstance();
  connect(manager, &HomepageManager::SignalGetAppraiseListResult, this,
          &ScoreFormEx::SlotSetAppraiseList);
  connect(manager, &HomepageManager::SignalGetAppraiseList, this,
          &ScoreFormEx::SlotGetAppraiseList);
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &ScoreFormEx::SlotScrollbarValueChanged);
}

void ScoreFormEx::SetListMode(bool on) {
  listMode_ = on;
  more_->setVisible(!on);
  // The growing list takes the card's free height; the summary sizes it to its rows.
  if (on) {
    list_->setMinimumHeight(0);
    list_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

// Starts again at the first page with the filter for all levels. setChecked emits no clicked
// signal, so the request made here is the only one.
void ScoreFormEx::Reload() {
  page_ = 1;
  list_->verticalScrollBar()->setValue(0);
  SlotChangeButtonStyle(all_);
  all_->setChecked(true);
  RequestEvaluations(0, pageSize_);
}

// The statistics get the level as a number, the rows get it as text. listMode_ goes along with the
// statistics request, and SlotSetAppraiseList compares the answer's flag with the mode current by
// then.
void ScoreFormEx::RequestEvaluations(int level, int pageSize) {
  ShowHomepageLoading(true);
  HomepageManager* manager = HomepageManager::GetInstance();
  manager->LoadAppraiseStats(page_, level, pageSize, listMode_);
  manager->LoadAppraiseList(page_, pageSize, RateLevelText(level));
}

void ScoreFormEx::ChooseFilter(QPushButton* button, int level) {
  if (chosen_ == button) return;
  // Scrolled up before clearing: emptying a scrolled list shrinks the range and clamps the value
  // to its maximum, which SlotScrollbarValueChanged would take in list mode as the end of the list
  // and answer with another request.
  list_->verticalScrollBar()->setValue(0);
  page_ = 1;
  list_->clear();
  RequestEvaluations(level, kFilterPageSize);
}

void ScoreFormEx::SlotShowAllEvaluation() { ChooseFilter(all_, 0); }
void ScoreFormEx::SlotShowGoodEvaluation() { ChooseFilter(good_, 1); }
void ScoreFormEx::SlotShowMidEvaluation() { ChooseFilter(mid_, 2); }
void ScoreFormEx::SlotShowBadEvaluation() { ChooseFilter(bad_, 3); }

// Keeps btn_text_2 on the chosen button alone: the old one goes back to btn_text_1 before chosen_
// moves on.
void ScoreFormEx::SlotChangeButtonStyle(QAbstractButton* button) {
  if (!qobject_cast<QPushButton*>(button) || button == chosen_) return;
  SetStyledName(chosen_, "btn_text_1");
  SetStyledName(button, "btn_text_2");
  chosen_ = button;
}

void ScoreFormEx::SlotShowMoreEvaluation() {
  SwitchMainForm(kHomepageEvaluationsForm, 0,
                 QVariant::fromValue<qlonglong>(HomepageManager::GetInstance()->GetTeacherId()));
}

void ScoreFormEx::SlotSetAppraiseList(int code, std::wstring message,
                                      const BaseEvaluationInfo& info, bool flag) {
  if (code != 0) {
    ShowMsgBox(message, T("COMMON_HINT").toStdWString(), 3);
    ShowHomepageLoading(false);
    return;
  }
  // A statistics answer asked for in the other mode belongs to a cycle that is over.
  if (flag != listMode_) return;
  // page_ is still 1 only while no rows have come. If the rows overtake this answer, page_ is
  // already 2 and they stay; later pages are kept in the same way.
  if (page_ == 1) list_->clear();
  SetListMode(info.appraiseCnt == 0);
  FillSummary(info);
  ShowHomepageLoading(false);
}

void ScoreFormEx::FillSummary(const BaseEvaluationInfo& info) {
  score_->setText(QString::number(info.avgCourseAppraiseScore, 'f', 2));
  stars_->setValue(StarValue(info.avgCourseAppraiseScore));
  all_->setText(LevelButtonText("SCORE_FORM_BTN_ALL_LEFT", info.appraiseCnt,
                                "SCORE_FORM_BTN_ALL_RIGHT"));
  good_->setText(LevelButtonText("SCORE_FORM_BTN_GOOD_LEFT", info.goodAppraiseCnt,
                                 "SCORE_FORM_BTN_GOOD_RIGHT"));
  mid_->setText(LevelButtonText("SCORE_FORM_BTN_MID_LEFT", info.midAppraiseCnt,
                                "SCORE_FORM_BTN_MID_RIGHT"));
  bad_->setText(LevelButtonText("SCORE_FORM_BTN_BAD_LEFT", info.badAppraiseCnt,
                                "SCORE_FORM_BTN_BAD_RIGHT"));
  students_->setText(QString::number(info.appraiseUserCnt) + T("SCORE_FORM_LB_COUNT"));
  // Without evaluations the share would divide by zero. With 2 good ones of 3, 0.667 * 100 is
  // shown as 67.
  const double rate = info.appraiseCnt > 0
                          ? static_cast<double>(info.goodAppraiseCnt) / info.appraiseCnt
                          : 0.0;
  rate_->setText(QString::number(rate * 100, 'f', 0) + T("SCORE_FORM_LB_RATE"));
}

void ScoreFormEx::SlotGetAppraiseList(int code, std::wstring message,
                                      std::vector<EvaluateDetail> details) {
  if (code != 0) {
    ShowMsgBoxWithCallback(message, nullptr, L"提示", L"", L"", 0, false);
    return;
  }
  // An empty answer leaves page_ where it is, so reaching the end again asks for the same page.
  if (!details.empty()) ++page_;
  if (listMode_)
    AppendRows(details);
  else
    ShowFirstRows(details);
  const bool blank = details.empty() && !listMode_;
  if (blank) {
    blank_->setGeometry(list_->geometry().adjusted(0, 0, 0, 60));
    blank_->raise();
  }
  blank_->setVisible(blank);
}

namespace {
int AddRow(QListWidget* list, const EvaluateDetail& detail, bool compact) {
  auto* row = new EvaluationItemFormEx;
  // Mode and content are set before the height is taken, so that the finished row is measured.
  if (compact) row->SetCompact();
  row->SetInfo(detail);
  const int height = row->FitHeight();
  auto* item = new QListWidgetItem;
  item->setSizeHint(QSize(row->sizeHint().width(), height));
  // The item must belong to the list before a widget can be set on it; the list then owns both.
  // The size hint is set by hand because an item does not follow its widget's size.
  list->addItem(item);
  list->setItemWidget(item, row);
  return height;
}
}  // namespace

void ScoreFormEx::ShowFirstRows(const std::vector<EvaluateDetail>& details) {
  list_->clear();
  int total = 0;
  const size_t count = std::min<size_t>(details.size(), kSummaryRows);
  for (size_t i = 0; i < count; ++i) total += AddRow(list_, details[i], true);
  // The list is made as high as its rows, so it needs no scrolling of its own: three rows of 90 px
  // give 270 + 16 = 286.
  list_->setFixedHeight(total + 16);
}

void ScoreFormEx::AppendRows(const std::vector<EvaluateDetail>& details) {
  for (const EvaluateDetail& detail : details) AddRow(list_, detail, false);
}

// The numbers must match those the four filter slots pass to ChooseFilter, or the next page would
// come from another level. LoadNextPage requests nothing on -1.
int ScoreFormEx::LevelOf(QAbstractButton* button) const {
  if (button == all_) return 0;
  if (button == good_) return 1;
  if (button == mid_) return 2;
  if (button == bad_) return 3;
  return -1;
}

void ScoreFormEx::LoadNextPage() {
  const int level = LevelOf(chosen_);
  if (level < 0) return;
  RequestEvaluations(level, pageSize_);
}

// valueChanged comes only on a change, so a list too short to scroll does not load more by itself.
void ScoreFormEx::SlotScrollbarValueChanged(int value) {
  if (listMode_ && value == list_->verticalScrollBar()->maximum()) LoadNextPage();
}

// Moves the bar by kWheelStep for each wheel event, held within its range: upwards from 8 with a
// minimum of 0, max(8 - 15, 0) = 0. The base class returns false, so the event still goes on to
// the bar's own handling.
bool ScoreFormEx::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = list_->verticalScrollBar();
  if (watched == bar && event->type() == QEvent::Wheel) {
    const int v = bar->value();
    if (static_cast<QWheelEvent*>(event)->angleDelta().y() > 0) {
      if (v >= bar->minimum()) bar->setValue(std::max(v - kWheelStep, bar->minimum()));
    } else if (v <= bar->maximum()) {
      bar->setValue(std::min(v + kWheelStep, bar->maximum()));
    }
  }
  return QWidget::eventFilter(watched, event);
}
