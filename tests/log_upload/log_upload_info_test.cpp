/*
 * Checks the upload of lesson logs against a double that records every request and stored object.
 * A file name is first parsed into a LogUploadInfo and a list of writers; UploadLogs then joins
 * their text into one file, asks for a token, stores the file and reports its URL. The later tests
 * call the storage upload, the log report and the event report directly. URLs, methods and log
 * singletons are shared by the whole process, so the fixtures put them back after each test.
 * Results arrive through callbacks, so the tests wait on futures or poll the double, always with a
 * time limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>

#include "common/log.h"
#include "log_upload/log_report.h"
#include "log_upload/log_upload_info.h"
#include "log_upload/storage_upload.h"
#include "log_api_double.h"
#include "support/test_env.h"
#include "tests/common/log_test_util.h"

namespace {

using logtest::Exists;
using logtest::Native;
using logtest::ReadAll;
using logtest::WriteAll;

const char kReportUrl[] = "/member/external/log/upload";

// Reads the bytes as UTF-8 and yields the platform's wide encoding, whatever the size of wchar_t.
std::wstring Wide(const std::string& text) { return QString::fromStdString(text).toStdWString(); }


// A lesson-log folder of the teacher client, inside the test's own data folder.
std::wstring TeacherLogFolder() {
  // The folder name is appended directly, so this relies on MakeTempDir returning a path that ends
  // in a separator.
  const std::wstring root = testenv::MakeTempDir(QStringLiteral("up")).toStdWString();
  const std::wstring folder = root + L"Kalmorvend_tea/class_online_log/";
  // Creates the missing parents too. The returned path keeps its trailing slash because callers
  // append bare file names to it.
  QDir().mkpath(QString::fromStdWString(folder));
  return folder;
}

// --- naming ---------------------------------------------------------------------------

struct NamingCase {
  const char* name;
  // Picks the folder the name is placed in. The folder, not the name, decides between "tea" and
  // "stu": the same 123_Nim name appears once with each.
  bool teaFolder;
  // Rows for refused names stop here; the defaults below fill the rest and are not compared.
  bool accepted;
  const char* type = "";
  const char* content = "";
  const char* bizId = "";
  const char* param1 = "";
  const char* newName = "";  // regular expression; "T" stands for the time
  const char* writer = "";   // "nim" or "agora"
};

// A name reads course, writer, time, id, kind, then an optional pair of numbers.
// 1001_Agora_1546300800000_42_o2o.log gives course 1001 and id 42 in the new name. The trailing
// numbers count only as a pair: banke_300 still yields 0 and 0, banke_300_2 yields 300 and 2. An
// empty time is accepted, an empty writer is not, and the match is case-sensitive. A name that
// already has the joined form is refused, so a joined file is not taken for a source log.
TEST(BuildLogUploadInfo, NamingTable) {
  const NamingCase cases[] = {
      {"1001_Agora_1546300800000_42_o2o.log", true, true, "online-course",
       "online-course-log-tea", "", "", "online_course_log_tea_pc_1001_T_42\\.log", "agora"},
      {"123_Nim_1700000000000_77_call.log", true, true, "online-call", "online-call-log-tea",
       "", "", "online_call_log_tea_pc_123_T_77\\.log", "nim"},
      {"123_Nim_1700000000000_77_call.log", false, true, "online-call", "online-call-log-stu",
       "", "", "online_call_log_stu_pc_123_T_77\\.log", "nim"},
      {"9_Own_1_5_banke.log", true, true, "series-course", "series-course-log-tea", "0", "0",
       "series_course_log_tea_pc_9_0_0_T_5\\.log", "agora"},
      {"9_Own_1_5_banke_300.log", true, true, "series-course", "series-course-log-tea", "0",
       "0", "series_course_log_tea_pc_9_0_0_T_5\\.log", "agora"},
      {"9_Own_1_5_banke_300_2.log", true, true, "series-course", "series-course-log-tea",
       "300", "2", "series_course_log_tea_pc_9_300_2_T_5\\.log", "agora"},
      {"9_Nim__5_o2o.log", true, true, "online-course", "online-course-log-tea", "", "",
       "online_course_log_tea_pc_9_T_5\\.log", "nim"},
      {"9_nim_1_5_o2o.log", true, false},
      {"9_Nim_1_5_O2O.log", true, false},
      {"9_Nim_1_5_x.log", true, false},
      {"9_Nim_1_5.log", true, false},
      {"9__1_5_o2o.log", true, false},
      {"online_course_log_tea_pc_1001_20190101_080005_42.log", true, false},
  };
  const std::wstring tea = TeacherLogFolder();
  // This path has no teacher folder in it, so its row expects the "stu" names.
  const std::wstring other =
      testenv::MakeTempDir(QStringLiteral("student")).toStdWString() + L"logs/";
  for (const NamingCase& c : cases) {
    // The folder is part of the trace because one file name occurs in two rows.
    SCOPED_TRACE(std::string(c.name) + (c.teaFolder ? " (tea)" : " (stu)"));
    const std::wstring folder = c.teaFolder ? tea : other;
    const std::wstring path = folder + Wide(c.name);
    LogUploadInfo info;
    // Starting with one writer shows that the call appends: an accepted name adds a second at
    // index 1, a refused one leaves the list as it was.
    std::vector<LogSingletonInterface*> writers{LogClassOnline::Instance()};
    // Fatal on purpose of the checks below, which would read fields and a second writer that do
    // not exist if the outcome differed.
    ASSERT_EQ(BuildLogUploadInfo(info, writers, path), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(writers.size(), 1u);
      continue;
    }
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.content, c.content);
    EXPECT_EQ(info.bizId, c.bizId);
    EXPECT_EQ(info.param1, c.param1);
    EXPECT_EQ(info.source, "PC");
    // The course id is everything before the first underscore, such as "1001" in the first row.
    EXPECT_EQ(info.courseId, std::string(c.name).substr(0, std::string(c.name).find('_')));
    EXPECT_EQ(info.logPath, path);
    // Parsing leaves this off. A caller that wants the parsed file itself uploaded must turn it
    // on, as the fixtures below do.
    EXPECT_FALSE(info.readLogPath);
    std::string pattern = c.newName;
    // The rest of each pattern is lower case, so the first "T" is the placeholder. It becomes
    // eight digits, an underscore and six digits, as in 20190101_080005; only the shape is
    // checked, not the time itself.
    pattern.replace(pattern.find('T'), 1, "\\d{8}_\\d{6}");
    const std::string upload = Native(info.uploadPath);
    // With position 0, rfind can match only at the start, so this is a prefix test: the joined
    // file lies beside its source log. It is fatal because the substr below needs at least that
    // many characters.
    ASSERT_EQ(upload.rfind(Native(folder), 0), 0u) << upload;
    // regex_match must cover the whole remainder, so extra text on either side of the pattern
    // fails.
    EXPECT_TRUE(std::regex_match(upload.substr(Native(folder).size()), std::regex(pattern)))
        << upload;
    ASSERT_EQ(writers.size(), 2u);
    // Compares the singleton's address, not its contents. Names with "Own" share the Agora writer.
    // Both branches are cast to the base type because the conditional operator needs one common
    // type.
    EXPECT_EQ(writers[1], std::string(c.writer) == "nim"
                              ? static_cast<LogSingletonInterface*>(LogNim::Instance())
                              : static_cast<LogSingletonInterface*>(LogAgora::Instance()));
  }
}

// The same kind of name is accepted inside a folder; here it is refused for want of a separator,
// and no writer is added.
TEST(BuildLogUploadInfo, PathWithoutSeparatorIsRefused) {
  LogUploadInfo info;
  std::vector<LogSingletonInterface*> writers;
  EXPECT_FALSE(BuildLogUploadInfo(info, writers, L"1_Nim_1_5_o2o.log"));
  EXPECT_TRUE(writers.empty());
}

// Comparing vectors makes the order part of the contract, not just the set of keys. These are the
// seven parameters the report carries in the pipeline test below.
TEST(LogUploadInfo, FieldTableOrder) {
  std::vector<std::string> keys;
  for (const LogUploadInfo::Field& field : LogUploadInfo::GetFieldTable()) keys.push_back(field.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"bizId", "content", "type", "source", "courseId",
                                            "logUrls", "param1"}));
}

// --- the pipeline -----------------------------------------------------------------------

// A call log with its IM SDK log, ready for UploadLogs against the double.
class UploadLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReportUrls(kReportUrl, api_.tokenUrl);
    // The number is the method: 0 sends a GET, 1 a POST and 2 sends nothing, as LogReportMethods
    // shows.
    SetLogReportSettings({kReportUrl, 1});
    folder_ = TeacherLogFolder();
    source_ = folder_ + L"5_Nim_1700000000000_7_call.log";
    // The carriage return is there to show that the bytes reach the storage unchanged.
    WriteAll(source_, "call line\r\n");
    WriteAll(folder_ + L"nim.log", "nim line\n");
    // nim_tcp.log is never written. The expected joined text shows that a listed file which does
    // not exist adds nothing, not even its heading.
    LogNim::Instance()->SetFiles({folder_ + L"nim.log", folder_ + L"nim_tcp.log"});
    // Appends the IM writer after the lesson log already in writers_, which fixes the order of the
    // sections in the joined text.
    ASSERT_TRUE(BuildLogUploadInfo(info_, writers_, source_));
    info_.readLogPath = true;
  }
  // The singleton and the settings outlive the fixture. Without this, a later test could join this
  // test's files or inherit a method that sends nothing.
  void TearDown() override {
    LogNim::Instance()->SetFiles({});
    SetLogReportSettings({kReportUrl, 1});
    UploadTokenSettings token;
    token.url = api_.tokenUrl;
    SetUploadTokenSettings(token);
  }

  // Runs the pipeline and waits for its callback.
  std::pair<bool, std::string> Upload() {
    // The callback shares ownership of the promise, so one that arrives after the timeout below
    // still has a valid object to set.
    auto result = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    std::future<std::pair<bool, std::string>> future = result->get_future();
    UploadLogs(info_, writers_, [result](bool ok, const std::string& text) {
      result->set_value({ok, text});
    });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // ASSERT macros need a void function; this records the failure and still lets a value be
      // returned.
      ADD_FAILURE() << "no callback";
      return {false, "timeout"};
    }
    return future.get();
  }

  // uploadPath begins with folder_, which ends in a slash, so the cut leaves the bare file name.
  // Tests read the name from here because it contains a time they cannot predict.
  std::string JoinedName() const {
    return Native(info_.uploadPath.substr(folder_.size()));
  }

  // Keeps its records for the whole test, across several uploads. The tokenOk, uploadOk and
  // reportOk switches choose which step fails.
  LogApiDouble api_;
  std::wstring folder_;
  std::wstring source_;
  LogUploadInfo info_;
  // Holds the lesson log at first; SetUp adds the writer that the file name calls for.
  std::vector<LogSingletonInterface*> writers_{LogClassOnline::Instance()};
};

TEST_F(UploadLogsTest, JoinsUploadsReportsAndDeletes) {
  EXPECT_EQ(Upload(), std::make_pair(true, std::string()));

  const std::vector<LogApiDouble::Request> requests = api_.Requests();
  // Storage uploads are recorded apart, so a full run counts two requests: the token first, the
  // report last.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, "GET");
  EXPECT_EQ(requests[0].path, api_.tokenUrl);
  EXPECT_TRUE(requests[0].escape);
  // The token is asked for under the joined file's name, which must equal the storage key checked
  // below.
  EXPECT_EQ(requests[0].params, (LogApiServices::Params{{"fileName", JoinedName()}}));

  const std::vector<LogApiDouble::Upload> uploads = api_.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].key, JoinedName());
  EXPECT_EQ(uploads[0].token, "tok-1");
  // Each writer frames its section with begin and end lines, and each file gets a heading with its
  // bare name. The sections follow the order of the writers.
  EXPECT_EQ(uploads[0].content,
            "\n================ class-online log begin ================\n"
            "\n=======5_Nim_1700000000000_7_call.log========\ncall line\r\n"
            "\n================ class-online log end ==================\n"
            "\n================ nim Log begin ================\n"
            "\n=======nim.log========\nnim line\n"
            "\n================ nim Log End ==================\n");

  EXPECT_EQ(requests[1].kind, "POST");
  EXPECT_EQ(requests[1].path, kReportUrl);
  EXPECT_TRUE(requests[1].escape);
  // Empty values are sent as empty parameters, not left out. logUrls is the storage address
  // followed by the key.
  EXPECT_EQ(requests[1].params, (LogApiServices::Params{
                                    {"bizId", ""},
                                    {"content", "online-call-log-tea"},
                                    {"type", "online-call"},
                                    {"source", "PC"},
                                    {"courseId", "5"},
                                    {"logUrls", "https://store.test/" + JoinedName()},
                                    {"param1", ""},
                                }));
  // Both files are gone once the report has been accepted; the failure cases below delete only the
  // joined one.
  EXPECT_FALSE(Exists(info_.uploadPath));
  EXPECT_FALSE(Exists(source_));
}

// Each row breaks one step of the chain, and the steps after it must not run: a refused token
// means no upload, a failed upload means no report. One source log serves all rows because each
// failure must leave it in place.
TEST_F(UploadLogsTest, FailuresKeepTheSourceLog) {
  struct Case {
    const char* what;
    bool tokenOk, uploadOk, reportOk;
    const char* text;
    // What this row alone adds to the double's records.
    size_t uploads, requests;
  };
  const Case cases[] = {
      {"token refused", false, true, true, "get upload token failed!", 0, 1},
      {"upload error", true, false, true, "upload error", 1, 1},
      {"report refused", true, true, false, "/member/external/log/upload failed", 1, 2},
  };
  // Running totals, since the double is not cleared between rows. After the three rows they stand
  // at 0+1+1 = 2 uploads and 1+1+2 = 4 requests.
  size_t uploads = 0, requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    api_.tokenOk = c.tokenOk;
    api_.uploadOk = c.uploadOk;
    api_.reportOk = c.reportOk;
    EXPECT_EQ(Upload(), std::make_pair(false, std::string(c.text)));
    uploads += c.uploads;
    requests += c.requests;
    EXPECT_EQ(api_.Uploads().size(), uploads);
    EXPECT_EQ(api_.RequestCount(), requests);
    // The joined file is removed on failure as well; only the source log is kept.
    EXPECT_FALSE(Exists(info_.uploadPath));
    EXPECT_EQ(ReadAll(source_), "call line\r\n");
  }
}

TEST_F(UploadLogsTest, GetReportWhenTheMethodSaysSo) {
  SetLogReportSettings({kReportUrl, 0});
  EXPECT_TRUE(Upload().first);
  const std::vector<LogApiDouble::Request> reports = api_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, "GET");
  EXPECT_TRUE(reports[0].escape);
}

TEST_F(UploadLogsTest, UnwritableJoinedFileStillCallsBack) {
  // The parent folders do not exist, so the joined file cannot be opened for writing.
  info_.uploadPath = folder_ + L"missing/folder/joined.log";
  const std::pair<bool, std::string> result = Upload();
  EXPECT_FALSE(result.first);
  EXPECT_FALSE(result.second.empty());
  // Joining comes before the token, so a failure there sends nothing at all.
  EXPECT_EQ(api_.RequestCount(), 0u);
  EXPECT_TRUE(Exists(source_));
}

TEST_F(UploadLogsTest, OutcomesThatNeverCallBack) {
  // Shared and atomic because a callback could run on another thread, even after the test has
  // returned.
  auto calls = std::make_shared<std::atomic<int>>(0);
  const LogUploadCallback count = [calls](bool, const std::string&) { ++*calls; };

  // No report is sent: the joined file goes once uploaded, the source log stays.
  SetLogReportSettings({kReportUrl, 2});
  UploadLogs(info_, writers_, count);
  // No callback will signal the end, so the test polls until the upload is recorded and the double
  // has gone quiet.
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Uploads().size() == 1 && api_.Quiet(); }));
  EXPECT_FALSE(Exists(info_.uploadPath));
  EXPECT_TRUE(Exists(source_));
  EXPECT_TRUE(api_.Reports().empty());

  // No token is asked for: the joined file stays where it was written.
  UploadTokenSettings token = GetUploadTokenSettings();
  // Method 2 skips the token request, which stops the chain before the storage and the report.
  token.method = 2;
  SetUploadTokenSettings(token);
  UploadLogs(info_, writers_, count);
  // Checked without waiting, so the joined file has to be written before UploadLogs returns.
  EXPECT_TRUE(Exists(info_.uploadPath));
  EXPECT_TRUE(Exists(source_));
  // The one request is the token of the first run; the second run added none.
  EXPECT_EQ(api_.RequestCount(), 1u);
  EXPECT_EQ(*calls, 0);
}

TEST_F(UploadLogsTest, EmptyCallbackCompletesSilently) {
  UploadLogs(info_, writers_, LogUploadCallback());
  // With no callback to wait for, the deleted source log marks the end, since it goes only after
  // an accepted report.
  ASSERT_TRUE(testenv::SpinUntil([this] { return !Exists(source_) && api_.Idle(); }));
  EXPECT_EQ(api_.Reports().size(), 1u);
}

TEST_F(UploadLogsTest, WithoutReadLogPathTheLessonLogGivesItsCurrentFile) {
  const std::wstring current = folder_ + L"current.log";
  WriteAll(current, "current line\n");
  LogClassOnline::Instance()->GetWriter()->SetPath(current);
  info_.readLogPath = false;
  EXPECT_TRUE(Upload().first);
  // The writer is a singleton, so its path is cleared again, and before the assertion below, which
  // could end the test early.
  LogClassOnline::Instance()->GetWriter()->SetPath(L"");
  const std::vector<LogApiDouble::Upload> uploads = api_.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_NE(uploads[0].content.find("=======current.log========\ncurrent line\n"),
            std::string::npos);
  // The parsed source log must stay out when readLogPath is off.
  EXPECT_EQ(uploads[0].content.find("call line"), std::string::npos);
}

// --- storage upload, reports and events ---------------------------------------------

class ReportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLogReportSettings({kReportUrl, 1});
    SetBurialPointSettings(BurialPointSettings());
    // A default object with only the URL set also drops any method, key name or extra parameters a
    // test chose.
    UploadTokenSettings token;
    token.url = api_.tokenUrl;
    SetUploadTokenSettings(token);
  }
  LogApiDouble api_;
};

TEST_F(ReportTest, StorageUploadKeysAndUrls) {
  SetReportUrls(kReportUrl, api_.tokenUrl);
  const std::wstring dir = testenv::MakeTempDir(QStringLiteral("st")).toStdWString();
  struct Case {
    std::wstring path;
    std::string fileNameParam;
    std::string url;
  };
  // The second name checks the encoding: each of its two Chinese characters becomes three UTF-8
  // bytes, and they appear unescaped in the parameter, the key and the URL.
  const Case cases[] = {
      {dir + L"a.log", "a.log", "https://store.test/a.log"},
      {dir + L"课程.log", "\xE8\xAF\xBE\xE7\xA8\x8B.log",
       "https://store.test/\xE8\xAF\xBE\xE7\xA8\x8B.log"},
  };
  for (const Case& c : cases) {
    WriteAll(c.path, "x");
    std::promise<std::pair<bool, std::string>> done;
    EXPECT_TRUE(UploadFileToStorage(c.path, [&done](bool ok, const std::string& text) {
      done.set_value({ok, text});
    }));
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), std::make_pair(true, c.url));
    EXPECT_EQ(api_.Requests().back().params,
              (LogApiServices::Params{{"fileName", c.fileNameParam}}));
    EXPECT_EQ(api_.Uploads().back().key, c.fileNameParam);
  }
}

TEST_F(ReportTest, StorageUploadOfAPathWithoutSeparator) {
  SetReportUrls(kReportUrl, api_.tokenUrl);
  // The working directory belongs to the whole process. It is restored below before any assertion
  // that could end the test after the upload.
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(testenv::MakeTempDir(QStringLiteral("cwd"))));
  WriteAll(L"bare.log", "x");
  std::promise<std::pair<bool, std::string>> done;
  UploadFileToStorage(L"bare.log", [&done](bool ok, const std::string& text) {
    done.set_value({ok, text});
  });
  auto future = done.get_future();
  const bool ready = future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  QDir::setCurrent(previous);
  ASSERT_TRUE(ready);
  // The token is asked for the whole path; the stored key is empty.
  EXPECT_EQ(future.get(), std::make_pair(true, std::string("https://store.test/")));
  EXPECT_EQ(api_.Requests().back().params, (LogApiServices::Params{{"fileName", "bare.log"}}));
  EXPECT_EQ(api_.Uploads().back().key, "");
}

TEST_F(ReportTest, TwoUploadsRunAtTheSameTime) {
  SetReportUrls(kReportUrl, api_.tokenUrl);
  const std::wstring dir = testenv::MakeTempDir(QStringLiteral("two")).toStdWString();
  std::vector<std::shared_ptr<std::promise<std::string>>> urls;
  // The closed gate holds uploads inside the storage. If they ran one after another, the second
  // would never get there and the wait below would time out.
  api_.CloseGate();
  for (const wchar_t* name : {L"a.log", L"b.log"}) {
    WriteAll(dir + name, "x");
    auto url = std::make_shared<std::promise<std::string>>();
    urls.push_back(url);
    UploadFileToStorage(dir + name, [url](bool ok, const std::string& text) {
      url->set_value(ok ? text : "failed: " + text);
    });
  }
  // Both are inside the storage at once: each upload has a thread of its own.
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Uploads().size() == 2; }));
  api_.OpenGate();
  std::vector<std::string> got;
  for (const auto& url : urls) {
    std::future<std::string> future = url->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    got.push_back(future.get());
  }
  // The results are collected in the order of the calls, so it does not matter which upload
  // finishes first.
  EXPECT_EQ(got, (std::vector<std::string>{"https://store.test/a.log", "https://store.test/b.log"}));
}

TEST_F(ReportTest, TokenMethodTwoSendsNothing) {
  UploadTokenSettings token;
  token.url = api_.tokenUrl;
  token.method = 2;
  SetUploadTokenSettings(token);
  bool called = false;
  // The call still returns true although nothing is sent, so the return value does not promise a
  // callback.
  EXPECT_TRUE(UploadFileToStorage(L"/tmp/x.log", [&called](bool, const std::string&) {
    called = true;
  }));
  EXPECT_EQ(api_.RequestCount(), 0u);
  EXPECT_FALSE(called);
}

TEST_F(ReportTest, TokenParamsAndPost) {
  UploadTokenSettings token;
  token.url = api_.tokenUrl;
  token.method = 1;
  token.fileNameKey = "name";
  // The entry under the same key as fileNameKey must lose to the real file name: "replaced"
  // becomes "y.log".
  token.params = {{"bucket", "logs"}, {"name", "replaced"}};
  SetUploadTokenSettings(token);
  UploadFileToStorage(L"/tmp/y.log", StorageUploadDone());
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.RequestCount() == 1 && api_.Idle(); }));
  const LogApiDouble::Request request = api_.Requests()[0];
  EXPECT_EQ(request.kind, "POST");
  EXPECT_TRUE(request.escape);
  EXPECT_EQ(request.params, (LogApiServices::Params{{"bucket", "logs"}, {"name", "y.log"}}));
}

TEST_F(ReportTest, LogReportMethods) {
  const LogApiServices::Params params{{"type", "Logout"}};
  // Three calls, two requests: method 2 sends nothing. The records are read without waiting, so
  // each request must reach the double before SendLogReport returns.
  for (int method : {0, 1, 2}) {
    SetLogReportSettings({kReportUrl, method});
    SendLogReport(params, ApiCompletion());
  }
  const std::vector<LogApiDouble::Request> requests = api_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, "GET");
  EXPECT_EQ(requests[1].kind, "POST");
  for (const LogApiDouble::Request& r : requests) {
    EXPECT_EQ(r.path, kReportUrl);
    EXPECT_EQ(r.params, params);
    EXPECT_TRUE(r.escape);
  }
  EXPECT_EQ(GetLogReportUrl(), kReportUrl);
}

TEST_F(ReportTest, EventsCarryTheCommonParameters) {
  BurialPointSettings settings;
  settings.url = "/analysis/external/report/kmv";
  settings.method = 1;
  settings.commonParams = {{"channel", "pc"}, {"user_id", "42"}, {"user_type", "1"}};
  SetBurialPointSettings(settings);

  // Both sides define user_id. The common value wins, so 7 is sent as 42.
  LogApiServices::Params event{{"event", "TeaImLaunch"}, {"user_id", "7"}};
  ReportBurialPointEvent(event, ApiCompletion());
  LogApiServices::Params empty;
  ReportBurialPointEvent(empty, ApiCompletion());
  // The map is passed by reference and the merge happens in place, so an empty event comes back
  // holding just the common parameters.
  EXPECT_EQ(empty, settings.commonParams);

  settings.method = 0;
  SetBurialPointSettings(settings);
  LogApiServices::Params unsent{{"event", "x"}};
  ReportBurialPointEvent(unsent, ApiCompletion());
  EXPECT_EQ(unsent.at("channel"), "pc");  // merged even when nothing is sent

  // Default settings add no parameters but still send, with an empty path.
  SetBurialPointSettings(BurialPointSettings());
  LogApiServices::Params bare{{"event", "y"}};
  ReportBurialPointEvent(bare, ApiCompletion());
  EXPECT_EQ(bare, (LogApiServices::Params{{"event", "y"}}));

  const std::vector<LogApiDouble::Request> requests = api_.Requests();
  // The event, the empty one and the bare one were sent; the one under method 0 was not.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, "EVENT");
  EXPECT_EQ(requests[0].path, "/analysis/external/report/kmv");
  EXPECT_EQ(requests[0].params, (LogApiServices::Params{{"channel", "pc"},
                                                        {"event", "TeaImLaunch"},
                                                        {"user_id", "42"},
                                                        {"user_type", "1"}}));
  EXPECT_EQ(requests[1].params, settings.commonParams);
  EXPECT_EQ(requests[2].path, "");
}

}  // namespace
