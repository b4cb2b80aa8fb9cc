/*
 * Shows the teacher's bills as a scrolling list that loads itself page by page. Refresh empties
 * the list and asks for the first page; a reply passes through SignalSetBillInfo to
 * SlotSetBillInfo, which appends one framed row per bill and moves pageIndex_ on. When the scroll
 * bar reaches its maximum, SlotScrollToEnd asks for the next page. requestPending_ and generation_
 * keep this in order: the first holds back a second request, the second marks replies that a
 * refresh has made stale.
 */
#include "account/account_balance_detail_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "account/account_api.h"
#include "account/account_kuang_form_ex.h"
#include "account/account_style.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"

namespace {

constexpr int kRowHeight = 60;

QLabel* NewCell(QWidget* parent, const char* name, int width, const char* colour, int padding) {
  auto* label = new QLabel(QStringLiteral("--"), parent);
  label->setObjectName(QLatin1String(name));
  label->setFixedSize(width, 40);
  label->setStyleSheet(QStringLiteral("font-family:'Microsoft YaHei';font-size:12px;color:%1;"
                                      "padding-left:%2px;")
                           .arg(QLatin1String(colour))
                           .arg(padding));
  return label;
}

}  // namespace

AccountBalanceItemFormEx::AccountBalanceItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccountBalanceItemForm"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  // The cells take 170 + 150 + 320 + 70 = 710 pixels; in a row 744 wide the stretch at the end
  // takes the other 34.
  lb_time_ = NewCell(this, "lb_time", 170, "#999999", 26);
  lb_num_ = NewCell(this, "lb_num", 150, "#f54556", 0);
  lb_name_ = NewCell(this, "lb_name", 320, "#999999", 0);
  lb_type_ = NewCell(this, "lb_type", 70, "#999999", 0);
  row->addWidget(lb_time_);
  row->addWidget(lb_num_);
  row->addWidget(lb_name_);
  row->addWidget(lb_type_);
  row->addStretch(1);
  column->addLayout(row);
  auto* lb_fengge = new QLabel(this);
  lb_fengge->setFixedHeight(1);
  lb_fengge->setObjectName(QStringLiteral("lb_451"));
  column->addWidget(lb_fengge);
  column->addStretch(1);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
}

void AccountBalanceItemFormEx::SetBillInfo(const BillItemInfo& bill) {
  lb_time_->setText(FormatBillTime(bill.gmtModify));
  lb_num_->setText(FormatSignedFen(bill.signedAmount));
  SetPlainText(lb_name_, BillNameText(bill));
  // The tooltip copies the label's text, so it has to come after the line that sets it; before it,
  // a new row would get "--" as its tooltip.
  SetPlainToolTip(lb_name_, lb_name_->text());
  const QString status = BillStatusText(bill.status);
  if (!status.isEmpty()) lb_type_->setText(status);
}

AccountBalanceDetailFormEx::AccountBalanceDetailFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("AccountBalanceDetailForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setObjectName(QStringLiteral("main_layout"));
  main_layout->setSpacing(1);
  main_layout->setContentsMargins(0, 0, 0, 0);

  // Title block: space, then title, underline, separator.
  auto* title_row = new QHBoxLayout;
  title_row->setSpacing(0);
  auto* lb_space_2 = new QLabel(this);
  lb_space_2->setFixedWidth(32);
  title_row->addWidget(lb_space_2);
  auto* title_column = new QVBoxLayout;
  title_column->setSpacing(0);
  title_column->setContentsMargins(0, 20, 0, 5);
  auto* lb_zhangdan = new QLabel(QStringLiteral("账单明细"), this);
  lb_zhangdan->setObjectName(QStringLiteral("lb_text_42"));
  title_column->addWidget(lb_zhangdan);
  title_column->addSpacing(8);
  auto* lb_xiabiao = new QLabel(this);
  lb_xiabiao->setFixedSize(72, 2);
  lb_xiabiao->setStyleSheet(QStringLiteral("background:#cccccc;"));
  title_column->addWidget(lb_xiabiao);
  auto* lb_fengge = new QLabel(this);
  lb_fengge->setFixedSize(744, 2);
  lb_fengge->setStyleSheet(QStringLiteral("background:#e5e5e5;"));
  title_column->addWidget(lb_fengge);
  title_row->addLayout(title_column);
  title_row->addStretch(1);
  main_layout->addLayout(title_row);

  // Column header.
  auto* header_row = new QHBoxLayout;
  header_row->setContentsMargins(32, 0, 34, 0);
  auto* fr_title = new QFrame(this);
  auto* header = new QHBoxLayout(fr_title);
  header->setContentsMargins(30, 15, 0, 15);
  header->setSpacing(0);
  const QString header_style =
      QStringLiteral("font-family:'Microsoft YaHei';font-size:13px;color:#555555;");
  const char* titles[] = {"日期", "金额（元）", "交易名称", "交易状态"};
  // Shares of the width, 99 in all. Inside the margins 810 - 66 - 30 = 714 pixels remain, so the
  // date gets about 144, the same as the row's date cell without its padding (170 - 26).
  const int stretches[] = {20, 21, 46, 12};
  const char* names[] = {"label", "label_2", "label_3", "label_4"};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(QString::fromUtf8(titles[i]), fr_title);
    label->setObjectName(QLatin1String(names[i]));
    label->setStyleSheet(header_style);
    header->addWidget(label, stretches[i]);
  }
  header_row->addWidget(fr_title);
  main_layout->addLayout(header_row);

  auto* list_row = new QHBoxLayout;
  list_row->setContentsMargins(0, 0, 3, 0);
  listWidget_ = new QListWidget(this);
  listWidget_->setObjectName(QStringLiteral("listWidget"));
  ApplyAccountListStyle(listWidget_);
  // Room for eight and a half rows of 60 pixels, so a full page of twenty overflows and the bar
  // gets a range to scroll, which loading the next page depends on.
  listWidget_->setFixedHeight(510);
  listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listWidget_->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget_->setFocusPolicy(Qt::NoFocus);
  list_row->addWidget(listWidget_);
  main_layout->addLayout(list_row);
  main_layout->addStretch(1);

  setFixedSize(810, 624);
  fr_title->setObjectName(QStringLiteral("fr_3"));
  listWidget_->verticalScrollBar()->installEventFilter(this);

  connect(this, &AccountBalanceDetailFormEx::SignalSetBillInfo, this,
          &AccountBalanceDetailFormEx::SlotSetBillInfo);
  connect(listWidget_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AccountBalanceDetailFormEx::SlotScrollToEnd);
}

void AccountBalanceDetailFormEx::Refresh() {
  pageIndex_ = 0;
  pageSize_ = kPageSize;
  // Counted up before the new request goes out, so a reply still on its way carries an older
  // number. The pending flag must be cleared as well, or RequestBillPage below would return at
  // once.
  ++generation_;
  requestPending_ = false;
  {
    // Emptying the list can bring the bar to 0 with a maximum of 0, which SlotScrollToEnd would
    // take for the end of the list.
    const QSignalBlocker block(listWidget_->verticalScrollBar());
    listWidget_->clear();
  }
  RequestBillPage();
}

void AccountBalanceDetailFormEx::RequestBillPage() {
  // Reaching the end again before the reply came asks for nothing more.
  if (requestPending_) return;
  requestPending_ = true;
  ShowMainLoading(true);
  // The lambda keeps the number of its own request. If it was sent at 3 and a refresh has since
  // counted to 4, the reply is dropped and leaves requestPending_ alone, because that flag now
  // belongs to the newer request.
  const int generation = generation_;
  RequestBillQuery(pageIndex_, pageSize_,
                   ToWeakCallback([this, generation](int code, std::wstring message,
                                                     std::vector<BillItemInfo> bills) {
                     // Runs on this page's thread (the weak callback queues itself there).
                     if (generation != generation_) return;
                     emit SignalSetBillInfo(code, message, bills);
                   }));
}

void AccountBalanceDetailFormEx::SlotSetBillInfo(int code, std::wstring message,
                                                 std::vector<BillItemInfo> bills) {
  // Cleared on failure too, so scrolling to the end again can retry. pageIndex_ moves only after a
  // page with bills, so a failed or empty page is asked for again under the same number.
  requestPending_ = false;
  if (code != 0) {
    ShowMsgBoxWithCallback(message, nullptr, L"提示", L"", L"", 0, false);
  } else if (!bills.empty()) {
    // requestPending_ is already false here, so a change of the bar while rows go in would get
    // past the guard and request another page.
    const QSignalBlocker block(listWidget_->verticalScrollBar());
    for (const BillItemInfo& bill : bills) AddBillItem(bill);
    ++pageIndex_;
  }
  ShowMainLoading(false);
}

void AccountBalanceDetailFormEx::AddBillItem(const BillItemInfo& bill) {
  // Both widgets start without a parent. AddWidget has to place the row inside the frame, since
  // row() finds it there as a child, and setItemWidget hands the frame to the list.
  auto* frame = new AccountKuangFormEx(nullptr);
  frame->setFixedSize(810, kRowHeight);
  frame->SetLeftSpace(26);
  auto* row = new AccountBalanceItemFormEx(nullptr);
  row->SetBillInfo(bill);
  frame->AddWidget(row);
  row->setFixedSize(744, kRowHeight);
  auto* item = new QListWidgetItem(listWidget_);
  item->setSizeHint(QSize(0, kRowHeight));
  listWidget_->setItemWidget(item, frame);
}

AccountBalanceItemFormEx* AccountBalanceDetailFormEx::row(int index) const {
  if (index < 0 || index >= listWidget_->count()) return nullptr;
  QWidget* frame = listWidget_->itemWidget(listWidget_->item(index));
  return frame ? frame->findChild<AccountBalanceItemFormEx*>() : nullptr;
}

void AccountBalanceDetailFormEx::SlotScrollToEnd(int value) {
  if (value == listWidget_->verticalScrollBar()->maximum()) RequestBillPage();
}

bool AccountBalanceDetailFormEx::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = listWidget_->verticalScrollBar();
  if (watched == bar && event->type() == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // The step is 35 whatever the size of the wheel's delta: from 100 the bar goes to 65 or 135.
    // Clamped to a maximum of 120, it stops there, and that change of value triggers the next
    // page.
    const int value = delta > 0 ? bar->value() - kWheelStep : bar->value() + kWheelStep;
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    // Stops the bar from handling the same event and scrolling a second time.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
