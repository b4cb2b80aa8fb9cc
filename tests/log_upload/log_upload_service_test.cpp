// The log uploads through the real API client and storage library against the local
// service double: token, storage upload and report go over TLS, signed and checked.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/endpoint_table.h"
#include "api/https_client.h"
#include "common/log.h"
#include "log_upload/log_facade.h"
#include "log_upload/log_report.h"
#include "log_upload/log_upload_info.h"
#include "sdk/qiniu/qiniu.h"
#include "support/test_env.h"
#include "support/service_suite.h"
#include "tests/common/log_test_util.h"

namespace {

using logtest::Exists;
using logtest::Native;
using logtest::WriteAll;

const char kReportPath[] = "/member/external/log/upload";
const char kTokenPath[] = "/third/external/qiniu/get-uploadToken";

// Runs each test with a signed-in client and a teacher folder of its own. The tests count stored
// objects and accepted reports from zero, so they depend on the service's records being empty at
// the start.
class LogUploadServiceTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    // The order matters: the service must be up and the client pointed at it before SignIn can
    // send its login request.
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    SetReportUrls(kReportPath, kTokenPath);
    SignIn();

    folder_ = testenv::MakeTempDir(QStringLiteral("svc")).toStdWString() +
              L"Kalmorvend_tea/class_online_log/";
    QDir().mkpath(QString::fromStdWString(folder_));
  }
  void TearDown() override {
    // The file list and the writer's path live in singletons, so they are cleared here to keep
    // them out of the next test.
    LogNim::Instance()->SetFiles({});
    LogClassOnline::Instance()->GetWriter()->SetPath(L"");
    SetApiHeaderValues({});
  }

  // Logs in as the demo teacher and blocks until the reply arrives. FailuresKeepTheLog calls it a
  // second time to get a valid session back.
  static void SignIn() {
    const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
    std::promise<ApiResult> reply;
    ApiCaller().AsyncPost(PATH_TEACHER_LOGIN,
                          ApiParams{{"mobile", demo["mobile"].asString()},
                                    {"password", demo["password"].asString()},
                                    {"domainCode", DOMAIN_CODE}},
                          [&reply](ApiResult r) { reply.set_value(std::move(r)); }, false);
    std::future<ApiResult> future = reply.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const ApiResult r = future.get();
    ASSERT_TRUE(r.IsSuccess()) << r.GetCode() << " " << r.GetMsg();
    // Later requests use this session, so the values are taken over only after the reply has been
    // checked for success.
    SetLoginToken(r.GetDataString("token"));
    SetAuthValue(r.GetDataString("auth"));
  }

  // UploadLogs of a leftover log and its outcome.
  std::pair<bool, std::string> Upload(const std::wstring& log) {
    LogUploadInfo info;
    std::vector<LogSingletonInterface*> writers{LogClassOnline::Instance()};
    EXPECT_TRUE(BuildLogUploadInfo(info, writers, log));
    // Without this the lesson log's current file would be joined instead of the leftover log
    // passed in.
    info.readLogPath = true;
    // Shared with the callback so that a late answer, after the timeout below, still finds the
    // promise alive.
    auto result = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    std::future<std::pair<bool, std::string>> future = result->get_future();
    UploadLogs(info, writers, [result](bool ok, const std::string& text) {
      result->set_value({ok, text});
    });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no callback";
      return {false, "timeout"};
    }
    return future.get();
  }

  // Keeps only the requests the service marked as accepted, so the counts in the tests leave out
  // refused ones. The explicit array type makes an empty result an array of size 0.
  static Json::Value AcceptedRequests(const std::string& path) {
    Json::Value accepted(Json::arrayValue);
    for (const Json::Value& r : Service().Requests(path))
      if (r["accepted"].asBool()) accepted.append(r);
    return accepted;
  }

  std::wstring folder_;
};

TEST_F(LogUploadServiceTest, ACallLogIsStoredReportedAndDeleted) {
  const std::wstring log = folder_ + L"5_Nim_1700000000000_7_call.log";
  WriteAll(log, "call line\r\n");
  ASSERT_EQ(Upload(log), std::make_pair(true, std::string()));
  EXPECT_FALSE(Exists(log));

  const Json::Value reports = AcceptedRequests(kReportPath);
  ASSERT_EQ(reports.size(), 1u);
  // Values travel URL-escaped.
  const std::string body =
      QUrl::fromPercentEncoding(QByteArray::fromStdString(reports[0]["body"].asString()))
          .toStdString();
  // Searches for pieces of the body because the order of the fields is not part of the check. For
  // bizId and param1 this shows only that the empty fields are present.
  for (const char* field : {"content=online-call-log-tea", "type=online-call", "source=PC",
                            "courseId=5", "bizId=", "param1="})
    EXPECT_NE(body.find(field), std::string::npos) << field << " in " << body;

  // The stored object is the joined text, under the joined file's name.
  const Json::Value storage = Service().Storage();
  ASSERT_EQ(storage.size(), 1u);
  const std::string key = storage.getMemberNames()[0];
  // Only the start is compared, since the rest of the name holds a time that changes from run to
  // run.
  EXPECT_EQ(key.rfind("online_call_log_tea_pc_5_", 0), 0u) << key;
  // No IM log files are set in this test, so that section has its begin and end lines with nothing
  // between them.
  const std::string joined =
      "\n================ class-online log begin ================\n"
      "\n=======5_Nim_1700000000000_7_call.log========\ncall line\r\n"
      "\n================ class-online log end ==================\n"
      "\n================ nim Log begin ================\n"
      "\n================ nim Log End ==================\n";
  // The service is asked for a digest, not the text, so a single different byte in the framing or
  // the line endings fails here.
  EXPECT_EQ(storage[key]["md5"].asString(),
            QCryptographicHash::hash(QByteArray::fromStdString(joined), QCryptographicHash::Md5)
                .toHex()
                .toStdString());
  EXPECT_NE(body.find("logUrls="), std::string::npos);
  EXPECT_NE(body.find(key), std::string::npos);
  // The token is asked for the same name the object is stored under.
  const std::string asked = AcceptedRequests(kTokenPath)[0]["fields"]["fileName"].asString();
  // The value was escaped for transport; decoding it must give back exactly the storage key.
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(asked)).toStdString(), key);
}

TEST_F(LogUploadServiceTest, ALogNameCannotAddFieldsToTheReport) {
  // Placed unescaped in a form body, this course id would end its own field at the first "&" and
  // add type=x and injected=1 as further fields.
  const std::string course = "7&type=x&injected=1";
  const std::wstring log = folder_ + QString::fromStdString(course).toStdWString() +
                           L"_Nim_1700000000000_7_call.log";
  WriteAll(log, "call line\r\n");
  ASSERT_EQ(Upload(log), std::make_pair(true, std::string()));

  const Json::Value reports = AcceptedRequests(kReportPath);
  ASSERT_EQ(reports.size(), 1u);
  const Json::Value& fields = reports[0]["fields"];
  EXPECT_FALSE(fields.isMember("injected")) << reports[0]["body"].asString();
  // The service records the values still escaped, so they are decoded before they are compared.
  const auto decoded = [&fields](const char* key) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(fields[key].asString()))
        .toStdString();
  };
  // The type must come from the file name's "call" part, not from the "type=x" inside the course
  // id.
  EXPECT_EQ(decoded("type"), "online-call");
  EXPECT_EQ(decoded("courseId"), course);
  // The course id is also part of the joined file's name, so the same characters have to survive
  // inside the URL.
  EXPECT_NE(decoded("logUrls").find("_pc_" + course + "_"), std::string::npos);
}

// Breaks the token, the storage and the report in turn with one log file. Each failure has to
// leave the log in place, or the next step would have nothing to upload.
TEST_F(LogUploadServiceTest, FailuresKeepTheLog) {
  const std::wstring log = folder_ + L"6_Agora_1700000000000_8_o2o.log";
  WriteAll(log, "lesson line\r\n");

  // The service refuses the token of a session it does not know.
  SetLoginToken("forged");
  EXPECT_EQ(Upload(log), std::make_pair(false, std::string("get upload token failed!")));
  EXPECT_TRUE(Exists(log));
  SignIn();

  // The storage cannot be reached.
  Qiniu_Set_UpHost("https://127.0.0.1:1/storage");
  EXPECT_EQ(Upload(log), std::make_pair(false, std::string("upload error")));
  EXPECT_TRUE(Exists(log));
  // The host is a setting of the storage library, and it must work again here because the next
  // step has to get past the upload to reach the report.
  Qiniu_Set_UpHost(Service().StorageUploadHost().c_str());

  // The report is refused.
  const std::string refusing = "/test/external/fixture/failure";
  SetReportUrls(refusing, kTokenPath);
  // The failure text starts with the report path currently set, so it changes with SetReportUrls.
  EXPECT_EQ(Upload(log), std::make_pair(false, refusing + " failed"));
  EXPECT_TRUE(Exists(log));

  EXPECT_EQ(AcceptedRequests(kReportPath).size(), 0u);
  // No joined file is left behind.
  EXPECT_EQ(QDir(QString::fromStdWString(folder_)).entryList(QDir::Files),
            QStringList{QStringLiteral("6_Agora_1700000000000_8_o2o.log")});
}

TEST_F(LogUploadServiceTest, LeftoversTravelOneAfterAnother) {
  // One name for each writer word, with different course ids, so the three joined files get
  // different names and none replaces another in the storage.
  const std::vector<std::wstring> logs = {folder_ + L"1_Nim_1_9_call.log",
                                          folder_ + L"2_Agora_1_9_o2o.log",
                                          folder_ + L"3_Own_1_9_banke_4_5.log"};
  for (const std::wstring& log : logs) WriteAll(log, Native(log));
  LogFacade facade;
  // Returns before the uploads are done, which is why the test polls for the result.
  facade.CollectLogFiles(folder_);
  // A source log is deleted only after its report was accepted, so once all three are gone every
  // request the test looks at has been made.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] {
        for (const std::wstring& log : logs)
          if (Exists(log)) return false;
        return true;
      },
      std::chrono::seconds(30)));

  // Token, storage and report of one log all come before the next log's token.
  std::vector<std::string> order;
  for (const Json::Value& r : Service().Requests()) {
    // Refused requests are skipped here. Accepted ones on other paths, such as the login, match
    // none of the branches below and are left out too.
    if (!r["accepted"].asBool()) continue;
    const std::string path = r["path"].asString();
    if (path == kTokenPath) order.push_back("token");
    else if (path.rfind("/storage", 0) == 0) order.push_back("store");
    else if (path == kReportPath) order.push_back("report");
  }
  const std::vector<std::string> expected = {"token", "store", "report", "token", "store",
                                             "report", "token", "store", "report"};
  // Uploads that overlapped could show two tokens in a row; the strict token, store, report
  // pattern rules that out.
  EXPECT_EQ(order, expected);
  EXPECT_EQ(Service().Storage().size(), 3u);
}

}  // namespace
