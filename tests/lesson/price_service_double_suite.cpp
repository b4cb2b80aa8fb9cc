// The lesson price endpoint of the service double, reached the way the course API
// reaches it: a signed session PUT through the API client.

#include <gtest/gtest.h>
#include <json/json.h>

#include <future>
#include <memory>
#include <string>

#include "api/api_caller.h"
#include "api/api_result.h"
#include "api/api_settings.h"
#include "support/service_suite.h"

namespace {

// Sends price changes through the API client, waits for each reply, then reads the service
// double's stored prices back to check that only accepted changes were kept. Set-up gives the
// client a teacher session, which the second test removes.
class PriceServiceTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    testenv::ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }
  void TearDown() override { SetApiHeaderValues({}); }

  // (code, message) of one price change.
  static std::pair<int, std::string> Put(const std::string& id, const std::string& price) {
    // The callback holds its own reference, so the promise lives as long as either side needs it.
    auto done = std::make_shared<std::promise<std::pair<int, std::string>>>();
    ApiParams params{{"parentId", id}, {"price", price}};
    ApiCaller caller;
    caller.AsyncPut("/im/external/tea-stu/price", params,
                    [done](ApiResult result) {
                      done->set_value({result.GetCode(), result.GetMsg()});
                    },
                    true);
    auto future = done->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }
  static Json::Value Prices() { return FetchJson("/__test/prices"); }
};

TEST_F(PriceServiceTest, StoresAcceptedPricesAndRefusesOthers) {
  struct Case {
    std::string id;
    std::string price;
    int code;
  };
  // Order matters for the checks below: 1001 is accepted twice, so "30.0" must replace "2.5",
  // while 1002 is accepted once and its later refusals must leave "0.0" in place. 30.0 passes but
  // 30.5 does not; 2.5 passes but 2.55 does not.
  const Case cases[] = {
      {"1001", "2.5", 0}, {"1001", "30.0", 0}, {"1002", "0.0", 0},
      {"1002", "30.5", 30002}, {"1002", "31", 30002}, {"1002", "2.55", 30002},
      {"1002", "abc", 30002}, {"x1", "2.0", 30001}, {"-5", "2.0", 30001},
  };
  for (const Case& c : cases) {
    const auto reply = Put(c.id, c.price);
    EXPECT_EQ(reply.first, c.code) << c.id << " " << c.price << " " << reply.second;
  }
  const Json::Value prices = Prices();
  EXPECT_EQ(prices["1001"].asString(), "30.0");
  EXPECT_EQ(prices["1002"].asString(), "0.0");
  // Two entries prove that the refused ids x1 and -5 stored nothing.
  EXPECT_EQ(prices.size(), 2u);

  ASSERT_TRUE(Service().Reset());
  EXPECT_EQ(Prices().size(), 0u);
}

TEST_F(PriceServiceTest, WantsTheSession) {
  // Drops the header values from set-up, so this PUT goes out without them.
  SetApiHeaderValues({});
  EXPECT_NE(Put("1001", "2.5").first, 0);
  EXPECT_EQ(Prices().size(), 0u);
}

}  // namespace
