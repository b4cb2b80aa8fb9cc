/*
 * Builds the teacher card once and refills it from a peer record. The constructor creates the
 * labels and keeps pointers to those that change; SetInfo then writes texts, stars and portrait
 * into them and can be called again for another teacher. The teaching age is looked up among the
 * cached dictionary labels at that moment, so a label that arrives later appears only with the
 * next SetInfo.
 */
#include "homepage/teacher_info_form_ex.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "homepage/homepage_records.h"
#include "homepage/homepage_style.h"
#include "homepage/teach_age_items.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

namespace {

// Looks the key up in the TeacherInfoForm context; Qt returns the key itself when no translation
// is found.
QString T(const char* key) { return QCoreApplication::translate("TeacherInfoForm", key); }

// One key figure: its caption above its value.
QLabel* AddFigure(QHBoxLayout* row, const QString& caption, bool lineBefore) {
  if (lineBefore) {
    auto* line = NewNamedLabel(nullptr, "lb_vertical_line");
    line->setFixedSize(1, 35);
    row->addWidget(line, 0, Qt::AlignVCenter);
  }
  // The labels start without a parent and get the card as theirs once the row of figures joins the
  // card's layout.
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(NewNamedLabel(nullptr, "lb_figure_caption", caption), 0, Qt::AlignHCenter);
  QLabel* value = NewNamedLabel(nullptr, "lb_figure_value");
  column->addWidget(value, 0, Qt::AlignHCenter);
  // Stretch 1 on each figure shares out the spare width, while a separator keeps its 1 px.
  row->addLayout(column, 1);
  return value;
}

}  // namespace

TeacherInfoFormEx::TeacherInfoFormEx(QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(16, 12, 24, 12);
  outer->setSpacing(16);

  head_ = new CustomHeadFormEx(128, 128, true);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  head_->SetBadgeImage(L":/res/images/image_head/homepage_shadow.svg", 12, 8, 12, 16);
  head_->SetBorder(2, Qt::white);
  outer->addWidget(head_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  outer->addLayout(column, 1);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  name_ = NewNamedLabel(nullptr, "lb_teacher_name");
  name_->setMinimumWidth(40);
  // The cap keeps a long name from pushing the rank and the stars out of the row.
  name_->setMaximumWidth(350);
  auto* location = NewNamedLabel(nullptr, "lb_icon_location");
  location->setFixedSize(13, 13);
  rank_ = NewNamedLabel(nullptr, "lb_teacher_rank");
  stars_ = NewStarBar(nullptr);
  score_ = NewNamedLabel(nullptr, "lb_score_value", QStringLiteral("0.0"));
  top->addWidget(name_);
  top->addWidget(location);
  top->addWidget(rank_);
  top->addSpacing(8);
  top->addWidget(stars_);
  top->addWidget(NewNamedLabel(nullptr, "lb_score_caption", QStringLiteral("综合评分:")));
  top->addWidget(score_);
  top->addStretch();
  column->addLayout(top);

  auto* figures = new QHBoxLayout;
  figures->setSpacing(8);
  chessType_ = AddFigure(figures, QStringLiteral("授课棋类"), false);
  teachAge_ = AddFigure(figures, QStringLiteral("教学经验"), true);
  students_ = AddFigure(figures, QStringLiteral("学生人数"), true);
  minutes_ = AddFigure(figures, QStringLiteral("授课时长"), true);
  price_ = AddFigure(figures, QStringLiteral("授课价格"), true);
  column->addLayout(figures);

  edit_ = new QPushButton(QStringLiteral("个人主页编辑"));
  edit_->setObjectName(QStringLiteral("btn_edit_homepage"));
  edit_->setFixedSize(120, 27);
  edit_->setCursor(Qt::PointingHandCursor);
  column->addWidget(edit_, 0, Qt::AlignLeft);
  connect(edit_, &QPushButton::clicked, this, &TeacherInfoFormEx::SlotSendMsg);
}

void TeacherInfoFormEx::SetInfo(const PeerExtInfo& info) {
  // Hidden while the labels change, so the card appears with complete contents; the show() at the
  // end makes it visible even if it was hidden before the call.
  hide();
  SetPlainText(name_, QString::fromStdString(info.name));
  SetPlainText(rank_, QString::fromStdString(info.rank));
  score_->setText(QString::number(info.score, 'f', 2));
  SetPlainText(chessType_, QString::fromStdWString(info.chessType));
  const std::wstring age = TeachAgeItemText(info.teachAge);
  // The dictionary's wording wins and the bare number is the fallback: a teachAge of 3 without a
  // cached label reads 3 followed by the year unit.
  SetPlainText(teachAge_, age.empty() ? QString::number(info.teachAge) + T("COMMON_YEAR")
                                       : QString::fromStdWString(age));
  students_->setText(QString::number(info.stuNumber) + T("COMMON_PEOPLE"));
  minutes_->setText(QString::number(info.teachMinites) + T("COMMON_MINUTES"));
  const double price = LongCoursePrice(info);
  // A price of 0 or less gives the no-price text; 120 is shown as 120.0 and the unit.
  price_->setText(price > 0.0 ? QString::number(price, 'f', 1) + T("COMMON_PRICE_UNIT")
                              : T("COMMON_NO_PRICE"));
  // The stars come from the unrounded score, not from the label's two decimals, where 4.856 reads
  // 4.86.
  stars_->setValue(StarValue(info.score));
  head_->LoadHeadImage(info.portraitUrl, nullptr);
  show();
}

void TeacherInfoFormEx::SlotSendMsg() {
  // Only shows a notice; no callback is passed, so nothing here follows when it is closed.
  ShowMsgBoxWithCallback(L"编辑个人主页请登录青枰阁APP进行编辑哦~", nullptr, L"提示", L"", L"",
                         0, false);
}

void TeacherInfoFormEx::paintEvent(QPaintEvent* event) {
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}
