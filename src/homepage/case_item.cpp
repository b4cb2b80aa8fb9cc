/*
 * Shows one student demand as a tile and lets the teacher ask for it. SetCaseInfo fills the labels
 * and stores the id, the full remark, the seconds left and whether all places are gone; the other
 * methods rely on these, so it has to run first. SlotUpdateTime counts the time down. A press on
 * the grab button only emits SignalPickRequested, and the state of the take comes back through
 * ShowTake, which sets the count and the button.
 */
#include "homepage/case_item.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "homepage/case_manager.h"
#include "homepage/case_tooltip_form_ex.h"
#include "homepage/round_process_bar.h"
#include "login/login_user_info.h"
#include "ui/custom_head_form_ex.h"
#include "ui/hover_label.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

CaseItem::CaseItem(QWidget* parent) : QDialog(parent, Qt::WindowFlags()) {
  // A child of the page's list, never a window of its own.
  setWindowFlags(Qt::Widget);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("wid_case_bg"));
  card_->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(card_);

  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(18, 16, 14, 14);
  row->setSpacing(12);

  // Left: who posted it and what is wanted.
  auto* left = new QVBoxLayout;
  left->setSpacing(8);
  auto* who = new QHBoxLayout;
  who->setSpacing(10);
  // Created without a parent; it gets one from the card's layout once the left column is added to
  // the row.
  head_ = new CustomHeadFormEx(48, 48, false, nullptr);
  head_->setFixedSize(48, 48);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  who->addWidget(head_);
  auto* whoText = new QVBoxLayout;
  whoText->setSpacing(4);
  name_ = NewLabel(card_, "lb_case_name");
  whoText->addWidget(name_);
  auto* info = new QHBoxLayout;
  info->setSpacing(0);
  age_ = NewLabel(card_, "lb_case_info");
  subject_ = NewLabel(card_, "lb_case_info");
  region_ = NewLabel(card_, "lb_case_info");
  info->addWidget(age_);
  info->addWidget(NewLabel(card_, "lb_case_info", QStringLiteral(" / ")));
  info->addWidget(subject_);
  info->addWidget(NewLabel(card_, "lb_case_info", QStringLiteral(" / ")));
  info->addWidget(region_);
  info->addStretch();
  whoText->addLayout(info);
  who->addLayout(whoText, 1);
  left->addLayout(who);
  left->addSpacing(4);

  auto* priceRow = new QHBoxLayout;
  priceRow->setSpacing(0);
  priceRow->addWidget(NewLabel(card_, "lb_case_caption", QStringLiteral("期望价格：")));
  price_ = NewLabel(card_, "lb_case_price");
  priceRow->addWidget(price_);
  priceRow->addStretch();
  left->addLayout(priceRow);

  auto* remarkRow = new QHBoxLayout;
  remarkRow->setSpacing(0);
  remarkRow->addWidget(NewLabel(card_, "lb_case_caption", QStringLiteral("需求备注：")));
  remarkLabel_ = new HoverLabel(card_);
  remarkLabel_->setObjectName(QStringLiteral("lb_case_remark"));
  remarkRow->addWidget(remarkLabel_);
  remarkRow->addStretch();
  left->addLayout(remarkRow);
  left->addStretch();
  row->addLayout(left, 1);

  auto* divider = new QFrame(card_);
  divider->setObjectName(QStringLiteral("fr_case_divider"));
  divider->setFixedWidth(2);
  row->addWidget(divider);

  // Right: the time left, the takers and the grab button.
  auto* right = new QVBoxLayout;
  right->setSpacing(8);
  ring_ = new RoundProcessBar(this);
  ring_->setFixedSize(58, 58);
  right->addWidget(ring_, 0, Qt::AlignHCenter);
  auto* takers = new QHBoxLayout;
  takers->setSpacing(0);
  takers->addStretch();
  takers->addWidget(NewLabel(card_, "lb_case_count", QStringLiteral("已有")));
  count_ = NewLabel(card_, "lb_case_count_num", QStringLiteral("0"));
  takers->addWidget(count_);
  takers->addWidget(NewLabel(card_, "lb_case_count", QStringLiteral("人抢单")));
  takers->addStretch();
  right->addLayout(takers);
  grab_ = new QPushButton(QStringLiteral("我要抢单"), card_);
  grab_->setObjectName(QStringLiteral("btn_1"));
  grab_->setFixedSize(96, 30);
  grab_->setCursor(Qt::PointingHandCursor);
  right->addWidget(grab_, 0, Qt::AlignHCenter);
  row->addLayout(right);

  // A child of the tile that sits in no layout, so it can overlap the card's top left corner. It
  // is created after the card and therefore stacks above it.
  newCorner_ = new QLabel(this);
  newCorner_->setObjectName(QStringLiteral("lb_new_corner"));
  newCorner_->setFixedSize(42, 42);
  newCorner_->move(0, 0);
  newCorner_->hide();

  connect(grab_, &QPushButton::clicked, this, &CaseItem::SlotPickCase);
  connect(remarkLabel_, &HoverLabel::SignalHover, this, &CaseItem::SlotShowToolTip);
  connect(remarkLabel_, &HoverLabel::SignalLeave, this, &CaseItem::SlotHideToolTip);
}

void CaseItem::SetButton(const QString& text, bool enabled) {
  grab_->setText(text);
  grab_->setEnabled(enabled);
}

// The three closed states differ only in their text, and each disables the button. An unknown
// state leaves the button as it is.
void CaseItem::SetGrabState(int state) {
  switch (state) {
    case kOpen:
      grab_->setText(QStringLiteral("我要抢单"));
      SetStyledName(grab_, "btn_1");
      break;
    case kPicked:
      SetButton(QStringLiteral("已抢单"), false);
      break;
    case kFull:
      SetButton(QStringLiteral("已满单"), false);
      break;
    case kEnded:
      SetButton(QStringLiteral("已结束"), false);
      break;
    default:
      break;
  }
}

void CaseItem::SetCaseInfo(const StudentCaseInfo& info) {
  demandId_ = info.id;
  remark_ = info.comment;
  head_->LoadHeadImage(info.portraiUrl, nullptr);
  SetPlainText(name_, QString::fromStdWString(info.parentName));
  SetPlainText(region_, QString::fromStdWString(info.parentProvince));
  count_->setText(QString::number(info.pickCount));
  // Bounds of 2 and 5 read "2~5元/分钟".
  SetPlainText(price_, QString::fromStdString(info.priceMin) + QStringLiteral("~") +
                           QString::fromStdString(info.priceMax) + QStringLiteral("元/分钟"));
  // An empty remark or a lone line break counts as no remark. Otherwise the label gets a version
  // cut to width, while remark_ keeps the whole text for the tooltip.
  if (!remark_.empty() && remark_ != L"\n")
    SetPlainText(remarkLabel_, ElideTextByWidth(remark_, 0, 13, 150, false));
  else
    remarkLabel_->setText(QStringLiteral("无"));
  SetPlainText(age_, QString::fromStdWString(UTF8ToUTF16(info.age)));
  SetPlainText(subject_, QString::fromStdWString(info.subject));
  if (info.isPicked)
    SetButton(QStringLiteral("已抢单"), false);
  else
    SetGrabState(kOpen);
  // Tested after the picked state so that it wins: a demand this teacher has taken and that has no
  // places left reads "已满单", not "已抢单". The flag is kept because ShowTake makes the same choice
  // later.
  full_ = info.remainPicks == 0;
  if (full_) SetButton(QStringLiteral("已满单"), false);
  remainSeconds_ = info.remainSeconds;
  ring_->SetTime(remainSeconds_, true);
  // A demand the teacher has already taken gets no mark, even when it is new.
  newCorner_->setVisible(info.isNew && !info.isPicked);
}

// Each call stands for one second, so the caller's timer sets the pace. From 2, the first call
// shows 1 and the second reaches 0 and ends the tile; further calls go below zero and merely set
// the ended state again.
void CaseItem::SlotUpdateTime() {
  remainSeconds_ -= 1;
  if (remainSeconds_ > 0) {
    ring_->SetTime(remainSeconds_, false);
    return;
  }
  SetButton(QStringLiteral("已结束"), false);
}

// The account is checked first: a teacher who may not take demands gets a toast, no request goes
// out and the button stays as it was.
void CaseItem::SlotPickCase() {
  if (!LoginUserInfo::GetInstance()->CanTakeDemands()) {
    ShowToast(L"不能抢单\n审核暂未通过", 3);
    return;
  }
  // Disabled before the signal goes out, so a second click cannot send the same id again while the
  // answer is awaited.
  SetButton(QStringLiteral("正在抢单"), false);
  emit SignalPickRequested(demandId_);
}

void CaseItem::ShowTake(const DemandTakes::View& take) {
  count_->setText(QString::number(take.takers));
  // An ended tile takes the new count but keeps its button. The text is tested along with the time
  // because a tile listed with zero seconds has not been marked as ended until its first tick, and
  // till then its button still follows the take.
  if (remainSeconds_ <= 0 && grab_->text() == QStringLiteral("已结束")) return;
  switch (take.button) {
    case DemandTakes::Button::kAsListed:
      break;
    case DemandTakes::Button::kTaking:
      SetButton(QStringLiteral("正在抢单"), false);
      break;
    case DemandTakes::Button::kRetry:
      // The teacher may press again.
      SetButton(QStringLiteral("正在抢单"), true);
      break;
    case DemandTakes::Button::kTaken:
      // A take that succeeds on a demand already listed as full keeps the full text, as in
      // SetCaseInfo.
      if (full_)
        SetButton(QStringLiteral("已满单"), false);
      else
        SetButton(QStringLiteral("已抢单"), false);
      break;
  }
}

void CaseItem::SlotShowToolTip() {
  // When the label shows the remark uncut, a tooltip would add nothing.
  if (remark_.empty() || remarkLabel_->text().toStdWString() == remark_) return;
  setMouseTracking(true);
  card_->setMouseTracking(true);
  CaseTooltipFormEx* tooltip = CaseTooltipFormEx::GetInstance();
  QString text = QString::fromStdWString(remark_);
  // Set before the tooltip's size is read below, so that the placement works with the size for
  // this text.
  CaseTooltipFormEx::SetTooltipText(text);
  // Beside the pointer, unless that hides the grab button: then above the remark, whose
  // row lies under the rest of the tile's text.
  QRect place(QCursor::pos() + QPoint(10, 10), tooltip->size());
  // Mapped to global coordinates, like the pointer position, or the overlap test would compare
  // unrelated values. If the remark's top is at y = 400, the tooltip's bottom moves to 394 and its
  // x stays.
  const QRect grab(grab_->mapToGlobal(QPoint(0, 0)), grab_->size());
  if (place.intersects(grab))
    place.moveBottom(remarkLabel_->mapToGlobal(QPoint(0, 0)).y() - 6);
  tooltip->move(place.topLeft());
  tooltip->show();
}

// Switches off the mouse tracking that SlotShowToolTip turned on; it is harmless when no tooltip
// was shown.
void CaseItem::SlotHideToolTip() {
  setMouseTracking(false);
  card_->setMouseTracking(false);
  CaseTooltipFormEx::GetInstance()->hide();
}

// The mark goes the first time the pointer enters the tile and returns only when SetCaseInfo sets
// it again.
void CaseItem::enterEvent(QEvent* event) {
  if (newCorner_->isVisible()) newCorner_->hide();
  QDialog::enterEvent(event);
}
