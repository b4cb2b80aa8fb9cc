/*
 * Shows the income from one lesson in a small frameless window that its OK button, its close
 * button or Escape dismisses. The constructor just stores the amounts; OnInitWindow builds the
 * widgets and then hands the amounts to SetIncome, which writes to a label made there. ShowBill
 * opens the window under a fixed name, and GetOpenWindow finds it again by that name.
 */
#include "homepage/bill_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "homepage/appraise_records.h"
#include "homepage/case_style.h"
#include "ui/close_on_escape.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {
constexpr int kWidth = 380;
constexpr int kHeight = 248;
}  // namespace

BillFormEx::BillFormEx(double income, double serviceFee, double grossIncome, QWidget* parent)
    : BaseWindow(parent), income_(income), serviceFee_(serviceFee), grossIncome_(grossIncome) {}

// The amounts keep their zero defaults, so the window opens showing zero.
BillFormEx::BillFormEx(QWidget* parent) : BaseWindow(parent) {}

void BillFormEx::OnInitWindow() {
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(tr("BILL_FORM_WINDOW_TITLE"));
  ApplyCaseStyleSheet(this);
  setFixedSize(kWidth, kHeight);

  auto* outer = new QVBoxLayout(this);
  // The margins leave the card 370 by 238 of the window's 380 by 248; the free rim gives the drop
  // shadow room to show.
  outer->setContentsMargins(5, 3, 5, 7);
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("BillForm"));
  card_->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(card_);
  SetDropShadowEffect(0, 2, 6, QColor(0, 0, 0, 20), card_);

  auto* column = new QVBoxLayout(card_);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  auto* title = new QWidget(card_);
  title->setObjectName(QStringLiteral("wid_title"));
  title->setAttribute(Qt::WA_StyledBackground);
  title->setFixedHeight(40);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(15, 0, 12, 0);
  auto* titleText = new QLabel(QStringLiteral("上课收入明细"), title);
  titleText->setObjectName(QStringLiteral("lb_text_3"));
  titleRow->addWidget(titleText);
  titleRow->addStretch();
  close_ = new QPushButton(title);
  close_->setObjectName(QStringLiteral("btn_close_type_401"));
  close_->setFixedSize(18, 18);
  close_->setCursor(Qt::PointingHandCursor);
  titleRow->addWidget(close_);
  column->addWidget(title);

  // Two parts of the spare height go above the caption and three below the amount, which sets the
  // pair a little above the middle.
  column->addStretch(2);
  auto* caption = new QLabel(QStringLiteral("本次课程实际收入"), card_);
  caption->setObjectName(QStringLiteral("lb_text_41"));
  caption->setAlignment(Qt::AlignCenter);
  column->addWidget(caption);
  column->addSpacing(10);
  // A placeholder that SetIncome overwrites at the end of this method.
  amount_ = new QLabel(QStringLiteral("--元"), card_);
  amount_->setObjectName(QStringLiteral("lb_text_518"));
  amount_->setAlignment(Qt::AlignCenter);
  column->addWidget(amount_);
  column->addStretch(3);
  ok_ = new QPushButton(QStringLiteral("确定"), card_);
  ok_->setObjectName(QStringLiteral("btn_ok"));
  ok_->setFixedSize(120, 27);
  ok_->setCursor(Qt::PointingHandCursor);
  column->addWidget(ok_, 0, Qt::AlignHCenter);
  column->addSpacing(22);
  MakeTranslucentCardWindow(this, card_, 4);

  // Has to come after amount_ is created, because SetIncome writes to it directly.
  SetIncome(income_, serviceFee_, grossIncome_);
  connect(ok_, &QPushButton::clicked, this, &BillFormEx::SlotClose);
  connect(close_, &QPushButton::clicked, this, &BillFormEx::SlotClose);
  CloseOnEscape(this, close_);
}

// The two names have to match what GetWindowClassName and GetWindowId return. A null entry, or a
// window of another type, comes back as null, so callers have to test the result.
BillFormEx* BillFormEx::GetOpenWindow() {
  return dynamic_cast<BillFormEx*>(
      WindowRegistry::GetInstance()->GetWindow(L"BillFormEx", L"BillFormEx"));
}

void BillFormEx::ShowBill(double income, double serviceFee, double grossIncome) {
  ShowSingleWindow<BillFormEx>(L"BillFormEx", income, serviceFee, grossIncome);
}

// Just the first amount reaches the label: an income of -12.5 reads 12.50 followed by the unit.
void BillFormEx::SetIncome(double income, double, double) {
  // The income is shown without its sign: a refund reads as the amount it moved.
  amount_->setText(QString::fromStdString(AbsAmountText(income)) + tr("COMMON_YUAN"));
}

void BillFormEx::SlotClose() { close(); }

void BillFormEx::paintEvent(QPaintEvent* event) {
  // The rounded white card is the card widget's own style; the window itself stays clear.
  BaseWindow::paintEvent(event);
}
