// The account page as a teacher uses it: the main page filled from the service double,
// the recent bills paged by wheel turns, the withdrawal notice, the balance details, and
// the failures a teacher sees.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "account/account_balance_detail_form_ex.h"
#include "account/account_balance_info_form_ex.h"
#include "account/account_outer_page_form_ex.h"
#include "account/account_top_info_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "account_test_support.h"
#include "ui/common_blank_page.h"
#include "ui/window_registry.h"

namespace accounttest {
namespace {

// Runs a whole account page against the service double. main_ and bills_ point into page_, so they
// are valid only until the next Build or TearDown.
class AccountPageTest : public AccountServiceTest {
 protected:
  void SetUp() override {
    AccountServiceTest::SetUp();
    Build();
  }
  // The balance box asks for the balance as soon as it is built.
  void Build() {
    // Deleting null is fine on the first call. Tests call Build again after changing the wallet or
    // setting a fault, because a page that is already built has already asked for its balance.
    delete page_;
    page_ = new AccountOuterPageFormEx;
    page_->show();
    main_ = page_->mainPage();
    bills_ = main_->bills();
  }
  void TearDown() override {
    // Replies still on their way are dropped once the page is gone.
    delete page_;
    // The notice is looked up after the page is gone, so one that is still open is deleted here
    // and does not reach the next test.
    if (QWidget* notice = Notice()) delete notice;
    AccountServiceTest::TearDown();
  }

  // What the main window does when it shows the account page.
  void OpenAndWait() {
    page_->ShowPage(0);
    // The bills, the balance and the profile come in separate replies in no fixed order, so all
    // three must be in. The labels show "--" until their reply arrives.
    ASSERT_TRUE(WaitUntil([this] {
      return !bills_->requestPending() && Balance()->balanceLabel()->text() != "--" &&
             main_->topInfo()->nameLabel()->text() != "--";
    }));
  }

  AccountBalanceInfoFormEx* Balance() const { return main_->balanceInfo(); }

  static QWidget* Notice() {
    return WindowRegistry::GetInstance()->GetWindow(GetCashUnavailableFormEx::kClassName,
                                                    GetCashUnavailableFormEx::kClassName);
  }

  // Turns the wheel down over a list until its bar stands at the bottom.
  static void WheelToBottom(QListWidget* list) {
    QScrollBar* bar = list->verticalScrollBar();
    // The maximum is read again on each turn, because rows may be added on the way. The limit of
    // 200 turns ends the loop if the list does not move; at the recent bills' 15 pixels a turn it
    // reaches 3000 pixels.
    for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
      const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
      // An angle delta of 120 is one notch of a common wheel, and a negative one turns down. The
      // event goes to the viewport, which is the widget that gets wheel input in a Qt scroll area.
      QWheelEvent wheel(at, list->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(list->viewport(), &wheel);
    }
  }
  static void WheelUp(QListWidget* list) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
  }

  AccountOuterPageFormEx* page_ = nullptr;
  MainAccountFormEx* main_ = nullptr;
  MainBillDetailFormEx* bills_ = nullptr;
};

// One opening fills the whole page and costs a single bill query, "0/10". This is the reference
// state that the other tests start from through OpenAndWait.
TEST_F(AccountPageTest, OpeningShowsTheTeacherTheBalanceAndTheFirstBills) {
  OpenAndWait();
  EXPECT_EQ(Balance()->balanceLabel()->text(), "1234.50");
  EXPECT_EQ(Balance()->totalLabel()->text(), "86500.00");
  AccountTopInfoFormEx* top = main_->topInfo();
  EXPECT_EQ(top->nameLabel()->text(), "王老师");
  EXPECT_EQ(top->placeLabel()->text(), "中国籍: 浙江杭州");
  EXPECT_EQ(top->telLabel()->text(), "13800138000");
  EXPECT_EQ(top->timeLabel()->text(), "38640分钟");
  EXPECT_EQ(top->studentsLabel()->text(), "128位");
  EXPECT_TRUE(top->warningStrip()->isHidden()) << "the demo teacher passed the review";
  EXPECT_EQ(top->height(), 177);

  ASSERT_EQ(bills_->list()->count(), 10);
  // The index names the page to load next, so it is 1 once page 0 has arrived.
  EXPECT_EQ(bills_->pageIndex(), 1);
  // A row is 736 wide without the scroll bar, as the test with five bills shows, so the bar takes
  // 8.
  EXPECT_EQ(bills_->rowWidth(), 728) << "ten rows bring the scroll bar";
  BillDetailItemFormEx* first = bills_->row(0);
  EXPECT_EQ(first->amountLabel()->text(), "+45.00");
  EXPECT_EQ(first->nameLabel()->text(), "课程收入-一对一围棋课 李小明");
  EXPECT_EQ(first->statusLabel()->text(), "交易成功");
  EXPECT_EQ(first->width(), 728);
  EXPECT_EQ(first->statusStretch(), 92);
  EXPECT_EQ(bills_->row(3)->amountLabel()->text().left(1), "-") << "a withdrawal";
  EXPECT_EQ(bills_->row(2)->statusLabel()->text(), "交易处理中");
  // loading_ records each time the loading page is shown or hidden. Only its last entry matters:
  // it must be false.
  ASSERT_FALSE(loading_.empty());
  EXPECT_FALSE(loading_.back()) << "the loading page is hidden once the data came";
  EXPECT_EQ(BillQueries(), (std::vector<std::string>{"0/10"}));
}

// Every amount whole and exact, with a sign only where it means something: the balance
// and the income in their box, a bill in both bill lists.
TEST_F(AccountPageTest, AmountsAtTheirEdgesShowWholeWithAMeaningfulSign) {
  // The wallet gives balance and income in yuan but firstAmount in fen, so 4294967296 is shown as
  // +42949672.96. That number is 2^32 and would be 0 if cut to 32 bits. A balance of -0.001 rounds
  // to 0.00 and loses its sign, while -0.006 rounds to -0.01 and keeps it.
  const struct {
    const char* wallet;
    const char* balance;
    const char* total;
    const char* bill;
  } cases[] = {
      {"balance=12345678901.23&totalGain=98765432109.87&firstAmount=-987654321012",
       "12345678901.23", "98765432109.87", "-9876543210.12"},
      {"balance=-0.001&totalGain=0.004&firstAmount=4294967296", "0.00", "0.00", "+42949672.96"},
      {"balance=-0.006&totalGain=1000000000000000&firstAmount=-999999999999999999", "-0.01",
       "1000000000000000.00", "-9999999999999999.99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wallet);
    SetWallet(c.wallet);
    // The new wallet reaches the balance box only through a new page, since the box asks when it
    // is built.
    Build();
    OpenAndWait();
    for (QLabel* label : {Balance()->balanceLabel(), Balance()->totalLabel()}) {
      // Shown whole: the label holds the text at the font it is drawn with.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
          << label->text().toStdString();
      EXPECT_TRUE(label->isVisible());
    }
    EXPECT_EQ(Balance()->balanceLabel()->text().toStdString(), c.balance);
    EXPECT_EQ(Balance()->totalLabel()->text().toStdString(), c.total);
    EXPECT_EQ(bills_->row(0)->amountLabel()->text().toStdString(), c.bill);

    // The details list builds its own rows from its own query, so the same bill is checked there a
    // second time.
    QTest::mouseClick(Balance()->detailButton(), Qt::LeftButton);
    AccountBalanceDetailFormEx* details = page_->detailPage();
    ASSERT_TRUE(WaitUntil([&] { return details->list()->count() > 0 && !details->requestPending(); }));
    EXPECT_EQ(details->row(0)->amountLabel()->text().toStdString(), c.bill);
  }
}

// The double has 25 bills, so pages of ten bring 10, 20 and then 25 rows. Each arrival at the
// bottom loads one page, and the test waits for it before wheeling on.
TEST_F(AccountPageTest, WheelingToTheBottomLoadsTheNextPagesUntilTheyRunOut) {
  OpenAndWait();
  WheelToBottom(bills_->list());
  ASSERT_TRUE(WaitUntil([this] { return bills_->list()->count() == 20 && !bills_->requestPending(); }));
  WheelToBottom(bills_->list());
  ASSERT_TRUE(WaitUntil([this] { return bills_->list()->count() == 25 && !bills_->requestPending(); }));
  EXPECT_EQ(bills_->pageIndex(), 3);
  // The bills ran out: a further arrival asks for the same offset and adds nothing.
  WheelUp(bills_->list());
  // WheelToBottom sends nothing when the bar already stands at the bottom; the turn up before it
  // makes sure that there is a new arrival.
  WheelToBottom(bills_->list());
  // Waits until the fourth query has reached the service, so that the pending check after it
  // speaks of this request and not of the idle time before it. The empty page leaves the index at
  // 3, so the next arrival would ask for offset 30 again.
  ASSERT_TRUE(WaitUntil([] { return BillQueries().size() == 4; }));
  ASSERT_TRUE(WaitUntil([this] { return !bills_->requestPending(); }));
  EXPECT_EQ(bills_->list()->count(), 25);
  EXPECT_EQ(bills_->pageIndex(), 3);
  EXPECT_EQ(BillQueries(), (std::vector<std::string>{"0/10", "10/10", "20/10", "30/10"}));
}

TEST_F(AccountPageTest, OneWheelTurnMovesTheRecentBillsFifteenPixels) {
  OpenAndWait();
  QScrollBar* bar = bills_->list()->verticalScrollBar();
  // Leaves room for two steps of 15, so the value checked below cannot be cut off by the end of
  // the range.
  ASSERT_GT(bar->maximum(), 30);
  WheelUp(bills_->list());
  EXPECT_EQ(bar->value(), 0) << "never past the top";
  // A delta of -960 is eight notches in one event, and the list still moves a single step.
  QWheelEvent big(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -960), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bills_->list()->viewport(), &big);
  EXPECT_EQ(bar->value(), 15) << "whatever the wheel's delta";
}

TEST_F(AccountPageTest, WithdrawalButtonsShareOneNotice) {
  OpenAndWait();
  QTest::mouseClick(Balance()->withdrawButton(), Qt::LeftButton);
  // A QPointer turns null when its widget is deleted, which is how the check after the close
  // button sees that the notice was destroyed and not just hidden.
  QPointer<QWidget> notice = Notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  auto* form = qobject_cast<GetCashUnavailableFormEx*>(notice.data());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->tipLabel()->text(), "提现功能暂未开放，您可以下载青枰阁APP后在手机端操作");
  EXPECT_FALSE(form->qrLabel()->pixmap(Qt::ReturnByValue).isNull());

  QTest::mouseClick(Balance()->bindButton(), Qt::LeftButton);
  EXPECT_EQ(Notice(), notice.data()) << "the open notice is raised, not doubled";

  QTest::mouseClick(form->closeButton(), Qt::LeftButton);
  // The deletion is deferred to the event loop, which does not run by itself here, so the posted
  // delete events are carried out by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  EXPECT_EQ(Notice(), nullptr);

  QTest::mouseClick(Balance()->passwordButton(), Qt::LeftButton);
  EXPECT_NE(Notice(), nullptr) << "closed, the next click opens a new one";
  // The one query is the one made on opening.
  EXPECT_EQ(BillQueries().size(), 1u) << "the withdrawal buttons ask the service nothing";
}

// The details page asks for 20 at a time, so the 25 bills make one full page and one of 5.
TEST_F(AccountPageTest, BillDetailsListTwentyAPageAndTheAccountPageReturnsToTheMainPage) {
  OpenAndWait();
  QTest::mouseClick(Balance()->detailButton(), Qt::LeftButton);
  EXPECT_EQ(page_->currentIndex(), 1);
  AccountBalanceDetailFormEx* details = page_->detailPage();
  ASSERT_TRUE(WaitUntil([&] { return details->list()->count() == 20 && !details->requestPending(); }));
  AccountBalanceItemFormEx* row = details->row(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->amountLabel()->text(), "+45.00");
  EXPECT_EQ(row->statusLabel()->text(), "交易成功");
  WheelToBottom(details->list());
  ASSERT_TRUE(WaitUntil([&] { return details->list()->count() == 25 && !details->requestPending(); }));
  EXPECT_EQ(details->pageIndex(), 2);

  // A refresh of the page shown reloads the details from their first page.
  page_->Refresh();
  // Falling from 25 rows to 20 shows that the refresh replaced the rows; appending would have
  // given 45.
  ASSERT_TRUE(WaitUntil([&] { return details->list()->count() == 20 && !details->requestPending(); }));
  EXPECT_EQ(page_->currentIndex(), 1);

  page_->ShowPage(0);
  EXPECT_EQ(page_->currentIndex(), 0);
  page_->ShowPage(2);
  EXPECT_EQ(page_->currentIndex(), 0) << "no page lies at 2";
  ASSERT_TRUE(WaitUntil([this] { return !bills_->requestPending(); }));
  // In order: opening the page, opening the details, wheeling to their end, the refresh, and the
  // return to the main page, which loads the recent bills again. ShowPage(2) adds no query.
  EXPECT_EQ(BillQueries(), (std::vector<std::string>{"0/10", "0/20", "20/20", "0/20", "0/10"}));
}

// OpenAndWait is not used, as the first thing to wait for is the error message. After the failure
// the list must be neither pending nor refreshing and the loading page must be hidden.
TEST_F(AccountPageTest, AFailedBillPageIsShownAndCanBeTriedAgain) {
  SetFault("/trade/external/bill/query", "server_error");
  page_->ShowPage(0);
  ASSERT_TRUE(WaitUntil([] { return !OpenMessages().empty(); }));
  ASSERT_TRUE(WaitUntil([this] { return !bills_->requestPending(); }));
  EXPECT_FALSE(bills_->refreshing());
  EXPECT_EQ(bills_->list()->count(), 0);
  ASSERT_TRUE(WaitUntil([this] { return !loading_.empty() && !loading_.back(); }));
  CloseMessages();

  // The service answers again: opening the page once more loads the bills.
  ASSERT_TRUE(Service().Reset());
  page_->ShowPage(0);
  ASSERT_TRUE(WaitUntil([this] { return bills_->list()->count() == 10 && !bills_->requestPending(); }));
}

TEST_F(AccountPageTest, AnEmptyFirstPageSaysSoUntilBillsCome) {
  SetWallet("bills=0");
  OpenAndWait();
  // The single row holds the blank page, not a bill, so the row count alone does not tell whether
  // there are bills.
  ASSERT_EQ(bills_->list()->count(), 1);
  ASSERT_NE(bills_->blankPage(), nullptr);
  EXPECT_EQ(bills_->blankPage()->size(), QSize(736, 314));
  EXPECT_TRUE(OpenMessages().empty());

  SetWallet("bills=5");
  page_->Refresh();
  // Five rows, not six: the blank page's row goes away when bills arrive.
  ASSERT_TRUE(WaitUntil([this] { return bills_->list()->count() == 5 && !bills_->requestPending(); }));
  EXPECT_EQ(bills_->blankPage(), nullptr);
  EXPECT_EQ(bills_->row(0)->width(), 736) << "five rows need no scroll bar";
}

// The faults are set before Build because the balance is asked for during it. SetUp has already
// built a page without them, and that page is thrown away here together with its replies.
TEST_F(AccountPageTest, FailedBalanceAndProfileKeepTheirDashesAndSayWhy) {
  SetFault("/trade/external/account/tea-balance", "server_error");
  SetFault("/member/external/teacher/teachers/detail-view", "server_error");
  Build();
  page_->ShowPage(0);
  // Balance and profile fail in separate requests and each opens its own message, so at least two
  // are expected.
  ASSERT_TRUE(WaitUntil([] { return OpenMessages().size() >= 2; }));
  ASSERT_TRUE(WaitUntil([this] { return !bills_->requestPending(); }));
  EXPECT_EQ(Balance()->balanceLabel()->text(), "--");
  EXPECT_EQ(Balance()->totalLabel()->text(), "--");
  EXPECT_EQ(main_->topInfo()->nameLabel()->text(), "--");
  EXPECT_EQ(main_->topInfo()->timeLabel()->text(), "--分钟");
  EXPECT_EQ(bills_->list()->count(), 10) << "the bills came all the same";
}

TEST_F(AccountPageTest, EditSaysItIsNotSupported) {
  OpenAndWait();
  // The name is kept from before the click to show that the button changes nothing but opens the
  // message.
  const QString name = main_->topInfo()->nameLabel()->text();
  QTest::mouseClick(main_->topInfo()->editButton(), Qt::LeftButton);
  EXPECT_EQ(OpenMessages(), (std::vector<std::string>{"暂不支持该功能~"}));
  EXPECT_EQ(main_->topInfo()->nameLabel()->text(), name);
}

}  // namespace
}  // namespace accounttest
