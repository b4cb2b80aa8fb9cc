// The one-to-one course requests against the local service double: wire format (paths,
// methods, fields as the double receives them) and the values each callback gets.
#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/endpoint_table.h"
#include "common/log.h"
#include "manual/chess_manual_controller.h"
#include "records/one2one_course_api.h"
#include "records/ui/one2one_lesson_resource.h"
#include "support/answer.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace {

using testenv::Answer;

// Each test talks to the service double as a logged-in teacher. The order in SetUp matters: the
// base suite first, then the client's address, then the login, whose token and auth values are
// stored for the requests that follow. TearDown clears the API header values so that they do not
// carry over into the next test.
class One2OneCourseApiTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
    Answer<ApiResult> login;
    ApiCaller().AsyncPost(PATH_TEACHER_LOGIN,
                          ApiParams{{"mobile", demo["mobile"].asString()},
                                    {"password", demo["password"].asString()},
                                    {"domainCode", DOMAIN_CODE}},
                          login.Callback(), false);
    const ApiResult r = std::get<0>(login.Wait());
    // A fatal failure in SetUp makes the test body be skipped, so a failed login shows up here and
    // not as a string of refused requests.
    ASSERT_TRUE(r.IsSuccess()) << r.GetCode() << " " << r.GetMsg();
    SetLoginToken(r.GetDataString("token"));
    SetAuthValue(r.GetDataString("auth"));
    SetCookieValue(r.GetDataString("auth"));
  }
  void TearDown() override { SetApiHeaderValues({}); }
};

// The same path is asked twice, first normally and then with a server error injected, to show that
// a failed call hands over 0 and not some leftover time.
TEST_F(One2OneCourseApiTest, ServerTimeIsTheReplysDataOnSuccessAndZeroOnFailure) {
  Answer<int, std::wstring, uint64_t> ok;
  One2OneCourseApi::GetServerTime(ok.Callback());
  const auto [code, msg, time] = ok.Wait();
  EXPECT_EQ(code, 0);
  // Seconds since 1970, as the service counts them.
  const uint64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  // The window of ten minutes either way tolerates clock differences but still catches a wrong
  // unit: a time in milliseconds would be about a thousand times too large.
  EXPECT_GT(time, now - 600);
  EXPECT_LE(time, now + 600);
  const Json::Value sent = RequestsAt(PATH_ONLINE_SERVER_TIME);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "GET");
  EXPECT_TRUE(sent[0]["accepted"].asBool());

  SetFault(PATH_ONLINE_SERVER_TIME, "server_error");
  Answer<int, std::wstring, uint64_t> failed;
  One2OneCourseApi::GetServerTime(failed.Callback());
  const auto [code2, msg2, time2] = failed.Wait();
  EXPECT_NE(code2, 0);
  EXPECT_EQ(time2, 0u);
}

// A null callback drops only the answer; the request itself still has to reach the service.
TEST_F(One2OneCourseApiTest, ServerTimeWithoutCallbackStillAsks) {
  One2OneCourseApi::GetServerTime(nullptr);
  EXPECT_EQ(RequestsAt(PATH_ONLINE_SERVER_TIME).size(), 1u);
}

// The values are picked to expose a wrong integer type. 2^63 is one more than a signed 64-bit
// number can hold and would be sent as negative, while -5 taken as unsigned would be sent as
// 18446744073709551611.
TEST_F(One2OneCourseApiTest, EndImSendsUnsignedImIdAndSignedPeerId) {
  Answer<int, int, std::wstring> first;
  One2OneCourseApi::EndIm(uint64_t(1) << 63, -5, first.Callback());
  EXPECT_EQ(first.Wait(), std::make_tuple(0, 1, std::wstring()));
  const Json::Value sent = RequestsAt(PATH_IM_END_IM);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "PUT");
  EXPECT_EQ(sent[0]["fields"]["imId"].asString(), "9223372036854775808");
  EXPECT_EQ(sent[0]["fields"]["peerId"].asString(), "-5");

  // The double refuses a second end; the data is still read whatever the code.
  Answer<int, int, std::wstring> again;
  One2OneCourseApi::EndIm(uint64_t(1) << 63, -5, again.Callback());
  // The refusal carries the service's own code and message, and the middle value drops from 1 to
  // 0.
  EXPECT_EQ(again.Wait(), std::make_tuple(30001, 0, std::wstring(L"该辅导已结束")));
}

// A balance of 0 does not tell failure from success: peer 2003 gets it with code 0 and peer 9999
// with code 30002, so a caller has to look at the code.
TEST_F(One2OneCourseApiTest, BalanceOfEachKindOfAccount) {
  const struct {
    int64_t peer;
    int code;
    double balance;
  } cases[] = {
      {2001, 0, 356.5},    // a balance
      {2003, 0, 0},        // an account without a balance member
      {9999, 30002, 0},    // no account: failure, balance 0
  };
  for (const auto& c : cases) {
    Answer<int, std::wstring, double> answer;
    One2OneCourseApi::GetAccountRel(c.peer, answer.Callback());
    const auto [code, msg, balance] = answer.Wait();
    EXPECT_EQ(code, c.code) << c.peer;
    EXPECT_DOUBLE_EQ(balance, c.balance) << c.peer;
  }
  const Json::Value sent = RequestsAt(PATH_ACCOUNT_REL, 3);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["fields"]["peerId"].asString(), "2001");
}

// The parent id is 2^64 - 1, the largest unsigned 64-bit value, and would turn into -1 if it were
// treated as signed. The price travels as text, so the trailing zero of 120.50 survives; as a
// number it could arrive as 120.5.
TEST_F(One2OneCourseApiTest, PriceChangeSendsThePriceVerbatimAndLogsAFailureFirst) {
  const QString log = testenv::MakeTempDir(QStringLiteral("price")) + QStringLiteral("lesson.log");
  LogClassOnline::Instance()->GetWriter()->SetPath(log.toStdWString());
  // A log file that does not exist yet reads as empty text and so counts as zero lines.
  auto logText = [&log] {
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  };
  auto countLines = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("classonline change price failed"); at != std::string::npos;
         at = text.find("classonline change price failed", at + 1))
      ++n;
    return n;
  };

  // The price endpoint is the price dialog's; a server error (or its absence) fails.
  Service().Fetch("POST", "/__test/fault?path=" + PATH_STUDENT_PRICE + "&kind=server_error");
  Answer<int, std::wstring> failed;
  // Starts at 99 so that a hook that never ran cannot pass for the expected 1. The hook reads the
  // file during the callback, so the line must already be on disk by then; the later count shows
  // that no second line follows.
  size_t linesAtCallback = 99;
  failed.OnCall([&] { linesAtCallback = countLines(logText()); });
  One2OneCourseApi::ChangePrice(18446744073709551615ull, "120.50", failed.Callback());
  EXPECT_NE(std::get<0>(failed.Wait()), 0);
  const Json::Value sent = RequestsAt(PATH_STUDENT_PRICE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "PUT");
  EXPECT_EQ(sent[0]["fields"]["parentId"].asString(), "18446744073709551615");
  EXPECT_EQ(sent[0]["fields"]["price"].asString(), "120.50");
  EXPECT_EQ(linesAtCallback, 1u);
  EXPECT_EQ(countLines(logText()), 1u);
  // The writer belongs to a singleton that outlives this test, so its path is moved off the
  // temporary file here.
  LogClassOnline::Instance()->GetWriter()->SetPath(std::wstring());
}

// Comparing the whole raw body, and not one field of it, is what proves that nothing is sent
// besides the channel name.
TEST_F(One2OneCourseApiTest, ActiveImReportSendsTheChannelNameAlone) {
  Answer<int, std::wstring> answer;
  One2OneCourseApi::ReportActiveIm("room-42", answer.Callback());
  EXPECT_EQ(std::get<0>(answer.Wait()), 0);
  const Json::Value sent = RequestsAt(PATH_RECORD_ACTIVE_IM);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "POST");
  EXPECT_EQ(sent[0]["body"].asString(), "channelName=room-42");
}

// This request carries a JSON body, so the test parses the raw body instead of reading form
// fields. The title has to come through with its Chinese text intact, and the resource address
// unchanged.
TEST_F(One2OneCourseApiTest, LessonResourceBecomesAManualOfTheFolder) {
  ChessManualController::GetInstance();  // made on this (the UI) thread, as at start-up
  const std::string path = "/resource/external/user_resources/";
  Answer<int, std::wstring> answer;
  One2OneCourseApi::AddLessonResource("第1局", 0, "https://cdn.example/lesson/1.json",
                                      answer.Callback(), "{\"chess_edu_type\":0}");
  EXPECT_EQ(std::get<0>(answer.Wait()), 0);
  const Json::Value sent = RequestsAt(path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "POST");
  Json::Value body;
  ASSERT_TRUE(Json::Reader().parse(sent[0]["body"].asString(), body));
  EXPECT_EQ(body["title"].asString(), "第1局");
  EXPECT_EQ(body["resource"].asString(), "https://cdn.example/lesson/1.json");
  EXPECT_NE(body["resType"].asInt(), 0);  // a manual, not a folder
  EXPECT_FALSE(body.isMember("parentId"));  // the root

  // Without a callback the manual is still created.
  One2OneCourseApi::AddLessonResource("第2局", 0, "https://cdn.example/lesson/2.json", nullptr, "");
  // The count of two covers both calls, so the one without a callback was sent as well.
  EXPECT_EQ(RequestsAt(path, 2).size(), 2u);
}

}  // namespace
