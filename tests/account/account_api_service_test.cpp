// The account requests and the bill-list controller against the service double.
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "account/account_api.h"
#include "account/account_controller.h"
#include "account_test_support.h"

namespace accounttest {
namespace {

using AccountApiTest = AccountServiceTest;

// What a code-and-message callback received, with a snapshot of the teacher's record taken in the
// same moment. The tests compare the snapshot, not the later state, to prove that the record was
// written before the callback ran.
struct CodeReply {
  bool called = false;
  int code = -99;
  std::wstring message;
  // What the teacher's record held when the callback ran.
  double balance = 0;
  std::string nickName;
};

// The callback shares ownership of the reply, so a reply that comes after a test has given up
// waiting still writes to live memory. The balance and the nickname are read inside the callback;
// reading them after the wait could not show which came first.
AccountCodeCallback Record(std::shared_ptr<CodeReply> reply) {
  return [reply](int code, std::wstring message) {
    reply->called = true;
    reply->code = code;
    reply->message = std::move(message);
    reply->balance = LoginUserInfo::GetInstance()->balance;
    reply->nickName = LoginUserInfo::GetInstance()->GetNickName();
  };
}

// The query carries an offset and a size, and the offset is page times size: page 1 of 20 asks
// "20/20". The double holds 25 bills here, so that page gets the last 5, and page 2 starts at 40,
// past the end, and gets none, still with code 0.
TEST_F(AccountApiTest, BillPagesAskFromTheirOffset) {
  const struct {
    int page;
    int size;
    const char* query;
    size_t bills;
  } cases[] = {{0, 10, "0/10", 10}, {1, 20, "20/20", 5}, {2, 20, "40/20", 0}};
  for (const auto& c : cases) {
    // Shared ownership again: the callback may outlive this pass of the loop if the wait below
    // fails.
    auto got = std::make_shared<std::vector<BillItemInfo>>();
    auto code = std::make_shared<int>(-99);
    RequestBillQuery(c.page, c.size, [got, code](int rc, std::wstring, std::vector<BillItemInfo> bills) {
      *code = rc;
      *got = std::move(bills);
    });
    ASSERT_TRUE(WaitUntil([&] { return *code != -99; })) << c.query;
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(got->size(), c.bills) << c.query;
    EXPECT_EQ(BillQueries().back(), c.query);
  }
}

// Two kinds of failure with different codes: a reply whose data is no array keeps code 0 and gives
// an empty list, while a server error gives a code other than 0 and a message. The caller gets no
// bills in either case.
TEST_F(AccountApiTest, FailedBillQueryGivesTheMessageAndNoBills) {
  SetFault("/trade/external/bill/query", "missing_field");
  auto code = std::make_shared<int>(-99);
  // Starts at 99 so that the 0 checked below can only come from the callback.
  auto count = std::make_shared<size_t>(99);
  RequestBillQuery(0, 10, [code, count](int rc, std::wstring, std::vector<BillItemInfo> bills) {
    *code = rc;
    *count = bills.size();
  });
  ASSERT_TRUE(WaitUntil([&] { return *code != -99; }));
  EXPECT_EQ(*code, 0) << "code 0 with data that is no array";
  EXPECT_EQ(*count, 0u);

  SetFault("/trade/external/bill/query", "server_error");
  auto message = std::make_shared<std::wstring>();
  *code = -99;
  RequestBillQuery(0, 10, [code, count, message](int rc, std::wstring text, std::vector<BillItemInfo> bills) {
    *code = rc;
    *count = bills.size();
    *message = text;
  });
  ASSERT_TRUE(WaitUntil([&] { return *code != -99; }));
  EXPECT_NE(*code, 0);
  EXPECT_FALSE(message->empty());
  EXPECT_EQ(*count, 0u);
}

// The wallet's -3 shows that a negative balance passes through unchanged. The second request then
// fails, and the record must still hold -3 and 0.5 from the first, not zeroes.
TEST_F(AccountApiTest, BalanceIsWrittenBeforeTheCallbackAndKeptOnFailure) {
  SetWallet("balance=-3&totalGain=0.5");
  auto reply = std::make_shared<CodeReply>();
  RequestTeacherBalance(Record(reply));
  ASSERT_TRUE(WaitUntil([&] { return reply->called; }));
  EXPECT_EQ(reply->code, 0);
  EXPECT_TRUE(reply->message.empty());
  EXPECT_DOUBLE_EQ(reply->balance, -3.0);
  EXPECT_DOUBLE_EQ(LoginUserInfo::GetInstance()->totalGain, 0.5);

  SetFault("/trade/external/account/tea-balance", "server_error");
  auto failed = std::make_shared<CodeReply>();
  RequestTeacherBalance(Record(failed));
  ASSERT_TRUE(WaitUntil([&] { return failed->called; }));
  EXPECT_NE(failed->code, 0);
  EXPECT_DOUBLE_EQ(LoginUserInfo::GetInstance()->balance, -3.0);
  EXPECT_DOUBLE_EQ(LoginUserInfo::GetInstance()->totalGain, 0.5);
}

TEST_F(AccountApiTest, ProfileFillsTheTeacherRecordEvenWithoutACallback) {
  auto reply = std::make_shared<CodeReply>();
  RequestAccountTeacherDetailView(LoginUserInfo::GetInstance()->userId, Record(reply));
  ASSERT_TRUE(WaitUntil([&] { return reply->called; }));
  EXPECT_EQ(reply->code, 0);
  EXPECT_EQ(reply->nickName, "王老师");
  EXPECT_EQ(LoginUserInfo::GetInstance()->teachMinutes, 38640);
  EXPECT_EQ(LoginUserInfo::GetInstance()->stuNumber, 128);
  // 4294967297 is 2^32 + 1, so an id cut to 32 bits anywhere on the way would go out as 1.
  EXPECT_EQ(FetchJson("/__test/requests?path=/member/external/teacher/teachers/detail-view")[0]
                ["fields"]["teacherId"].asString(),
            "4294967297")
      << "the 64-bit id goes out whole";

  // With a null callback there is nothing to wait on. The name is emptied first, so its return is
  // the sign that the reply was applied.
  LoginUserInfo::GetInstance()->SetNickName("");
  RequestAccountTeacherDetailView(LoginUserInfo::GetInstance()->userId, nullptr);
  ASSERT_TRUE(WaitUntil([] { return LoginUserInfo::GetInstance()->GetNickName() == "王老师"; }));

  // Another teacher's profile is refused; the record keeps what it had.
  auto refused = std::make_shared<CodeReply>();
  RequestAccountTeacherDetailView(42, Record(refused));
  ASSERT_TRUE(WaitUntil([&] { return refused->called; }));
  EXPECT_EQ(refused->code, 30004);
  EXPECT_EQ(refused->message, L"老师不存在");
  EXPECT_EQ(refused->nickName, "王老师");
}

// Page 3 of 10 starts at offset 30, past the 25 bills, so it publishes an empty list with result
// 0; page 0 publishes 10. Each request gives one bill publication and one result, four entries in
// all.
TEST_F(AccountApiTest, ControllerPublishesEachReplyOnTheUiThread) {
  std::vector<std::string> heard;
  BillListObserver observer;
  observer.onBillList = [&heard](std::vector<BillItemInfo> bills) {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    heard.push_back("bills " + std::to_string(bills.size()));
  };
  observer.onResult = [&heard](int code, std::wstring) { heard.push_back("result " + std::to_string(code)); };
  // The observer holds a reference to heard, a local of this test, so it has to be removed before
  // the test returns.
  const int id = BillListNotifier::GetInstance()->AddObserver(observer);
  AccountController::GetInstance()->RequestBillList(3, 10);
  AccountController::GetInstance()->RequestBillList(0, 10);
  ASSERT_TRUE(WaitUntil([&] { return heard.size() == 4; }));
  BillListNotifier::GetInstance()->RemoveObserver(id);
  // Two requests, two publications, in the order the replies came.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"bills 0", "bills 10", "result 0", "result 0"}));
  std::vector<std::string> queries = BillQueries();
  std::sort(queries.begin(), queries.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"0/10", "30/10"}));
}

// A bill reply is never trusted beyond the page asked for, on either path.
TEST_F(AccountApiTest, BillPagesKeepNoMoreThanThePageAsked) {
  std::string bills = R"({"code":0,"msg":"","data":[)";
  // The comma goes before each bill but the first, which keeps the array valid JSON.
  for (int i = 0; i < 200; ++i) bills += std::string(i ? "," : "") + R"({"title":"账单","status":"payed"})";
  bills += "]}";
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=/trade/external/bill/query&kind=body", bills)
                .status,
            200);
  auto got = std::make_shared<std::vector<BillItemInfo>>();
  auto code = std::make_shared<int>(-99);
  // The reply carries 200 bills whatever the query says. The direct request asked for 20 and keeps
  // 20; the controller below asks for 10, gets the same body and must publish 10.
  RequestBillQuery(0, 20, [got, code](int rc, std::wstring, std::vector<BillItemInfo> list) {
    *code = rc;
    *got = std::move(list);
  });
  ASSERT_TRUE(WaitUntil([&] { return *code != -99; }));
  EXPECT_EQ(got->size(), 20u);

  std::vector<size_t> heard;
  BillListObserver observer;
  observer.onBillList = [&heard](std::vector<BillItemInfo> list) { heard.push_back(list.size()); };
  const int id = BillListNotifier::GetInstance()->AddObserver(observer);
  AccountController::GetInstance()->RequestBillList(0, 10);
  ASSERT_TRUE(WaitUntil([&] { return !heard.empty(); }));
  BillListNotifier::GetInstance()->RemoveObserver(id);
  EXPECT_EQ(heard, std::vector<size_t>{10});
}

}  // namespace
}  // namespace accounttest
