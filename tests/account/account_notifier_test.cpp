// The bill-list notifier: who hears what, in which order, on success and failure.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "account/account_controller.h"
#include "common/json_util.h"

namespace {

// Wraps JSON text as the result of a request. Text that does not parse fails the test but does not
// stop it.
ApiResult Reply(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(json_util::ParseJson(text, root));
  return ApiResult(root);
}

// The notifier is one instance for the whole process and the listeners capture this fixture, so
// TearDown removes each id that Listen gave out. An id that a test has already removed does no
// harm there.
class BillListNotifierTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int id : ids_) BillListNotifier::GetInstance()->RemoveObserver(id);
  }

  // A listener that writes what it hears into the shared log.
  void Listen(const std::string& name, bool bills, bool result) {
    BillListObserver observer;
    // A callback that is not asked for stays empty, so these tests also cover observers that set
    // only one of the two.
    if (bills)
      observer.onBillList = [this, name](std::vector<BillItemInfo> list) {
        log_.push_back(name + " bills " + std::to_string(list.size()));
      };
    if (result)
      observer.onResult = [this, name](int code, std::wstring message) {
        log_.push_back(name + " result " + std::to_string(code) + " " +
                       QString::fromStdWString(message).toStdString());
      };
    ids_.push_back(BillListNotifier::GetInstance()->AddObserver(observer));
  }

  std::vector<int> ids_;
  std::vector<std::string> log_;
};

// The order is by kind first, then by listener: A and B both hear the bills before A hears the
// result. The empty object counts as a bill, hence 2.
TEST_F(BillListNotifierTest, BillsGoToEveryListenerBeforeAnyOutcome) {
  Listen("A", true, true);
  Listen("B", true, true);
  BillListNotifier::GetInstance()->NotifyBillList(
      Reply(R"({"code":0,"msg":"查询成功","data":[{"status":"payed"},{}]})"));
  EXPECT_EQ(log_, (std::vector<std::string>{"A bills 2", "B bills 2", "A result 0 查询成功",
                                            "B result 0 查询成功"}));
}

TEST_F(BillListNotifierTest, FailureReachesOnlyTheOutcomeListeners) {
  Listen("bills-only", true, false);
  Listen("result-only", false, true);
  // The data holds one bill, yet with code 1 it is not published.
  BillListNotifier::GetInstance()->NotifyBillList(Reply(R"({"code":1,"msg":"查询失败","data":[{}]})"));
  EXPECT_EQ(log_, (std::vector<std::string>{"result-only result 1 查询失败"}));

  log_.clear();
  // A default result reports code 0 too, so the code alone does not decide whether bills go out.
  BillListNotifier::GetInstance()->NotifyBillList(ApiResult());
  EXPECT_EQ(log_, (std::vector<std::string>{"result-only result 0 "}))
      << "a result without an envelope is no success and has no message";
}

TEST_F(BillListNotifierTest, DataThatIsNoArrayGivesAnEmptyList) {
  Listen("A", true, true);
  BillListNotifier::GetInstance()->NotifyBillList(Reply(R"({"code":0,"msg":"","data":{"a":1}})"));
  EXPECT_EQ(log_, (std::vector<std::string>{"A bills 0", "A result 0 "}));
}

TEST_F(BillListNotifierTest, ARemovedListenerHearsNothingAndAStaleIdRemovesNothing) {
  Listen("A", true, false);
  Listen("B", true, false);
  BillListNotifier* notifier = BillListNotifier::GetInstance();
  // Counted relative to the start, since other observers may be registered in the same process.
  // Three removals, one of them valid, lower the count by one.
  const size_t before = notifier->ObserverCount();
  notifier->RemoveObserver(ids_[0]);
  notifier->RemoveObserver(ids_[0]);
  notifier->RemoveObserver(-5);
  EXPECT_EQ(notifier->ObserverCount(), before - 1);
  notifier->NotifyBillList(Reply(R"({"code":0,"data":[]})"));
  EXPECT_EQ(log_, (std::vector<std::string>{"B bills 0"}));
}

}  // namespace
