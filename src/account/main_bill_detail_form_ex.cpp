/*
 * Shows the recent bills page by page, asking for the next page when the list is scrolled to its
 * end. A request goes from Refresh or the scroll bar through RequestBillPage to AccountController;
 * the reply comes back through the owner, which calls SetBillList or SetBillListFailed. Both end
 * the wait through ReturnToIdle, which opens the way for the next request. pageIndex_ is the page
 * to ask for next, counted from 0, and requestPending_ keeps this panel's requests from
 * overlapping.
 */
#include "account/main_bill_detail_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyleOption>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "account/account_api.h"
#include "account/account_controller.h"
#include "ui/common_blank_page.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"

namespace {

// The columns of a row and of the header above them.
constexpr int kStretchTime = 171;
// The four factors add up to 716, the 736 px panel less its left margin of 20, so in the header
// one unit is one pixel.
constexpr int kStretchAmount = 153;
constexpr int kStretchName = 289;
constexpr int kStretchStatus = 103;
// In a narrow row 708 px remain for 171 + 153 + 289 + 92 = 705 units, so the columns start within
// 3 px of the header's.
constexpr int kStretchStatusNarrow = 92;
constexpr int kRowHeight = 41;
// The 736 px panel less the 8 px scroll bar.
constexpr int kNarrowRowWidth = 728;
// More rows than this on a first page bring the scroll bar.
constexpr int kRowsWithoutScrollBar = 7;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

BillDetailItemFormEx::BillDetailItemFormEx(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  row_ = new QHBoxLayout;
  row_->setContentsMargins(20, 12, 0, 12);
  row_->setSpacing(0);
  lb_time_ = NewLabel(this, "lb_time");
  lb_amount_ = NewLabel(this, "lb_amount");
  lb_name_ = NewLabel(this, "lb_name");
  lb_status_ = NewLabel(this, "lb_status");
  lb_status_->setAlignment(Qt::AlignCenter);
  row_->addWidget(lb_time_, kStretchTime);
  row_->addWidget(lb_amount_, kStretchAmount);
  row_->addWidget(lb_name_, kStretchName);
  row_->addWidget(lb_status_, kStretchStatus);
  column->addLayout(row_);
  auto* lb_seprator = NewLabel(this, "lb_seprator");
  lb_seprator->setFixedHeight(1);
  column->addWidget(lb_seprator);
  setFixedHeight(kRowHeight);
  // Long names must not widen the row past its fixed width.
  for (QLabel* label : {lb_time_, lb_amount_, lb_name_, lb_status_})
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // Style sheets see these names instead of the ones above; three labels share one, so a single
  // rule can cover them.
  setObjectName(QStringLiteral("wid_1"));
  lb_time_->setObjectName(QStringLiteral("lb_text_63"));
  lb_amount_->setObjectName(QStringLiteral("lb_text_462"));
  lb_name_->setObjectName(QStringLiteral("lb_text_63"));
  lb_status_->setObjectName(QStringLiteral("lb_text_63"));
  lb_seprator->setObjectName(QStringLiteral("lb_seprator_463"));
}

void BillDetailItemFormEx::SetBillInfo(BillItemInfo bill) {
  bill_ = std::move(bill);
  lb_time_->setText(FormatBillTime(bill_.gmtModify));
  lb_amount_->setText(FormatSignedFen(bill_.signedAmount));
  SetPlainText(lb_name_, BillNameText(bill_));
  // A long name is cut at the column's edge, so the tooltip shows it in full.
  SetPlainToolTip(lb_name_, lb_name_->text());
  lb_status_->setText(BillStatusText(bill_.status));
}

// 3 is the status label's place in the row; a column added before it shifts the index here and in
// statusStretch.
void BillDetailItemFormEx::ShrinkStatusColumn() { row_->setStretch(3, kStretchStatusNarrow); }

int BillDetailItemFormEx::statusStretch() const { return row_->stretch(3); }

// A QWidget subclass paints no style sheet background by itself; drawing PE_Widget makes the rules
// for the row apply.
void BillDetailItemFormEx::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

MainBillDetailFormEx::MainBillDetailFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("MainBillDetailForm"));
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);

  auto* fr_title = new QFrame(this);
  fr_title->setFixedHeight(40);
  auto* title_row = new QHBoxLayout(fr_title);
  title_row->setContentsMargins(0, 0, 0, 0);
  auto* lb_title = NewLabel(fr_title, "lb_title", QStringLiteral("近期账单明细"));
  title_row->addWidget(lb_title);
  title_row->addStretch(1);
  main_layout->addWidget(fr_title);

  auto* fr_main = new QFrame(this);
  auto* body = new QVBoxLayout(fr_main);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* widget_3 = new QWidget(fr_main);
  widget_3->setAttribute(Qt::WA_StyledBackground);
  widget_3->setFixedHeight(50);
  auto* header_column = new QVBoxLayout(widget_3);
  header_column->setContentsMargins(0, 0, 0, 0);
  header_column->setSpacing(0);
  auto* lb_seprator_1 = NewLabel(widget_3, "lb_seprator_1");
  lb_seprator_1->setFixedHeight(1);
  header_column->addWidget(lb_seprator_1);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(20, 0, 0, 0);
  header->setSpacing(0);
  auto* lb_title_time = NewLabel(widget_3, "lb_title_time", QStringLiteral("日期"));
  auto* lb_title_balance = NewLabel(widget_3, "lb_title_balance", QStringLiteral("金额(元)"));
  auto* lb_title_name = NewLabel(widget_3, "lb_title_name", QStringLiteral("交易名称"));
  auto* lb_title_status = NewLabel(widget_3, "lb_title_status", QStringLiteral("交易类型"));
  lb_title_status->setAlignment(Qt::AlignCenter);
  header->addWidget(lb_title_time, kStretchTime);
  header->addWidget(lb_title_balance, kStretchAmount);
  header->addWidget(lb_title_name, kStretchName);
  header->addWidget(lb_title_status, kStretchStatus);
  header_column->addLayout(header, 1);
  auto* lb_seprator_3 = NewLabel(widget_3, "lb_seprator_3");
  lb_seprator_3->setFixedHeight(1);
  header_column->addWidget(lb_seprator_3);
  body->addWidget(widget_3);

  listWidget_ = new QListWidget(fr_main);
  listWidget_->setObjectName(QStringLiteral("listWidget"));
  listWidget_->setFrameShape(QFrame::NoFrame);
  listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listWidget_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listWidget_->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget_->setFocusPolicy(Qt::NoFocus);
  listWidget_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  listWidget_->setStyleSheet(QStringLiteral(
      "QListWidget{border:none;background:transparent;outline:0px;}"
      "QListWidget::item{background:transparent;}"
      "QScrollBar:vertical{width:8px;background:transparent;margin:0px;border:none;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,10%);border-radius:4px;min-height:10px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,25%);}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;border:none;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
  // Qt passes wheel turns over the list's viewport to this bar, so one filter covers both.
  listWidget_->verticalScrollBar()->installEventFilter(this);
  body->addWidget(listWidget_, 1);
  main_layout->addWidget(fr_main, 1);

  setFixedSize(736, 320);
  connect(listWidget_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &MainBillDetailFormEx::SlotScrollBarIsBottom);

  fr_title->setObjectName(QStringLiteral("fr_transparent"));
  lb_title->setObjectName(QStringLiteral("lb_text_465"));
  fr_main->setObjectName(QStringLiteral("fr_1"));
  widget_3->setObjectName(QStringLiteral("wid_459"));
  for (QLabel* label : {lb_title_time, lb_title_balance, lb_title_name, lb_title_status})
    label->setObjectName(QStringLiteral("lb_text_461"));
  lb_seprator_1->setObjectName(QStringLiteral("lb_seprator_5"));
  lb_seprator_3->setObjectName(QStringLiteral("lb_seprator_5"));
}

void MainBillDetailFormEx::Refresh() {
  // While a refresh waits for its reply, further ones are dropped.
  if (refreshing_) return;
  refreshing_ = true;
  listWidget_->verticalScrollBar()->setValue(0);
  pageIndex_ = 0;
  RequestBillPage();
}

void MainBillDetailFormEx::RequestBillPage() {
  if (requestPending_) return;
  // Set before the call, so that scrolling to the end again asks for nothing until ReturnToIdle.
  requestPending_ = true;
  ShowMainLoading(true);
  AccountController::GetInstance()->RequestBillList(pageIndex_, pageSize_);
}

void MainBillDetailFormEx::SetBillList(std::vector<BillItemInfo> bills) {
  if (pageIndex_ == 0) {
    // A first page replaces what is shown. clear() deletes the item that holds the blank page, so
    // the pointer to it must go too.
    listWidget_->clear();
    blank_ = nullptr;
  }
  if (!bills.empty()) {
    // After the first page this is 1, which is also the next page to ask for. An empty later page
    // leaves it as it is, so reaching the end again asks for the same page.
    ++pageIndex_;
    // pageIndex_ is already raised here, so 1 means the first page: 8 bills switch to narrow rows,
    // 7 do not.
    if (bills.size() > static_cast<size_t>(kRowsWithoutScrollBar) && pageIndex_ == 1)
      rowWidth_ = kNarrowRowWidth;
    // Rows are added without their scroll-bar signal: a half-built list must not ask for
    // the next page.
    const QSignalBlocker block(listWidget_->verticalScrollBar());
    for (const BillItemInfo& bill : bills) AddBillItem(bill);
  } else if (pageIndex_ == 0) {
    blank_ = new CommonBlankPage(L"", L"", nullptr);
    blank_->setFixedSize(736, 314);
    blank_->SetText(L"账单为空~");
    blank_->setVisible(true);
    // The blank page sits in the list as an item of its own, and setItemWidget makes the list its
    // owner.
    auto* item = new QListWidgetItem(listWidget_);
    item->setSizeHint(blank_->size());
    listWidget_->setItemWidget(item, blank_);
  }
  // Comes last: until then requestPending_ holds back requests that scroll signals from clear()
  // could set off.
  ReturnToIdle();
}

void MainBillDetailFormEx::SetBillListFailed(int code, std::wstring message) {
  (void)code;
  // Only a request of this page is waited for; a failure while idle is someone else's.
  if (!requestPending_) return;
  // Rows and pageIndex_ are untouched, so the next scroll to the end asks for the failed page
  // again.
  ReturnToIdle();
  ShowMsgBox(message, L"提示", 3);
}

void MainBillDetailFormEx::ReturnToIdle() {
  // Both flags are cleared together; one left set would block Refresh or every later page for
  // good.
  refreshing_ = false;
  requestPending_ = false;
  ShowMainLoading(false);
}

void MainBillDetailFormEx::AddBillItem(const BillItemInfo& bill) {
  auto* row = new BillDetailItemFormEx(listWidget_);
  row->SetBillInfo(bill);
  row->setFixedWidth(rowWidth_);
  if (rowWidth_ == kNarrowRowWidth) row->ShrinkStatusColumn();
  auto* item = new QListWidgetItem(listWidget_);
  item->setSizeHint(QSize(rowWidth_, kRowHeight));
  listWidget_->setItemWidget(item, row);
}

BillDetailItemFormEx* MainBillDetailFormEx::row(int index) const {
  if (index < 0 || index >= listWidget_->count()) return nullptr;
  // The blank page is an item too, but the cast fails on it, so row(0) of an empty bill list is
  // null.
  return qobject_cast<BillDetailItemFormEx*>(listWidget_->itemWidget(listWidget_->item(index)));
}

void MainBillDetailFormEx::SlotScrollBarIsBottom(int value) {
  // With 20 rows of 41 px in the 230 px that a 320 px panel leaves for the list, the maximum is
  // 820 - 230 = 590. When all rows fit, the value can't change and scrolling asks for no page.
  if (value == listWidget_->verticalScrollBar()->maximum()) RequestBillPage();
}

bool MainBillDetailFormEx::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = listWidget_->verticalScrollBar();
  if (watched == bar && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int value = bar->value();
    if (wheel->angleDelta().y() > 0) {
      if (value >= bar->minimum()) bar->setValue(std::max(value - kWheelStep, bar->minimum()));
    } else {
      // Clamped, so the last step lands exactly on the maximum and sets off SlotScrollBarIsBottom.
      if (value <= bar->maximum()) bar->setValue(std::min(value + kWheelStep, bar->maximum()));
    }
    // Consumes the event; otherwise the bar would scroll by its own step as well.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
