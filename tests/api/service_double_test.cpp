// The client against the local service double over real TLS: the double checks every
// signature, "zr-" header and session value with code of its own, so each passing
// request here is an independent check of the client's wire format.
#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/endpoint_table.h"
#include "api/file_fetcher.h"
#include "api/https_client.h"
#include "api/loopback_fixture.h"
#include "api/qiniu_upload.h"
#include "api/sign_out.h"
#include "base/base_thread_manager.h"
#include "base/config_map.h"
#include "base/utf_util.h"
#include "sdk/qiniu/qiniu.h"
#include "support/test_env.h"

#include <QFile>
#include <cstdlib>
#include <future>
#include <system_error>
#include "support/service_suite.h"

namespace {

// Turns the client's asynchronous calls into blocking ones: each helper hands a sink's callback to
// the call and waits on the sink, so a test reads as a plain sequence. Session values are set
// process-wide by the sign-in, so the calls after it carry them.
class ServiceDoubleTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
  }

  // The parameters are taken by value, so whatever the call adds to the map does not reach the
  // caller's copy.
  static ApiResult Get(const std::string& path, ApiParams params = {}, bool escape = false) {
    ResultSink sink;
    ApiCaller().AsyncGet(path, params, sink.Callback(), escape);
    return sink.Wait();
  }
  static ApiResult Post(const std::string& path, ApiParams params = {}) {
    ResultSink sink;
    ApiCaller().AsyncPost(path, params, sink.Callback(), false);
    return sink.Wait();
  }
  // Signs in as the demo teacher and keeps the session values, as the login does.
  static void SignIn() {
    const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
    const ApiResult r = Post(PATH_TEACHER_LOGIN, {{"mobile", demo["mobile"].asString()},
                                                  {"password", demo["password"].asString()},
                                                  {"domainCode", DOMAIN_CODE}});
    // A fatal assertion leaves only this helper, not the test that called it. After a failed
    // sign-in the test goes on without new session values, and its later expectations fail as
    // well.
    ASSERT_TRUE(r.IsSuccess()) << r.GetCode() << " " << r.GetMsg();
    SetLoginToken(r.GetDataString("token"));
    SetAuthValue(r.GetDataString("auth"));
    // The service's "auth" value serves twice, as the auth value and as the cookie value.
    SetCookieValue(r.GetDataString("auth"));
  }
  // The last request the double received at path.
  static Json::Value LastRequest(const std::string& path) {
    const Json::Value all = Service().Requests(path);
    // With no request recorded this is a null value, whose fields read as false or empty text, so
    // the caller's expectations fail without a crash.
    return all.empty() ? Json::Value() : all[all.size() - 1];
  }
};

TEST_F(ServiceDoubleTest, SignInAndItsRefusal) {
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  const ApiResult wrong = Post(PATH_TEACHER_LOGIN, {{"mobile", demo["mobile"].asString()},
                                                    {"password", "nope"},
                                                    {"domainCode", DOMAIN_CODE}});
  // A wrong password is refused with the service's own code and a message, unlike a failed
  // transfer, which gives -1.
  EXPECT_EQ(wrong.GetCode(), 20001);
  EXPECT_FALSE(wrong.GetMsg().empty());

  const ApiResult ok = Post(PATH_TEACHER_LOGIN, {{"mobile", demo["mobile"].asString()},
                                                 {"password", demo["password"].asString()},
                                                 {"domainCode", DOMAIN_CODE}});
  ASSERT_TRUE(ok.IsSuccess()) << ok.GetMsg();
  // This id is 2^32 + 1; cut to 32 bits it would come out as 1.
  EXPECT_EQ(ok.GetDataInt64("userId"), 4294967297LL);
  EXPECT_EQ(ok.GetDataString("token"), demo["token"].asString());
  EXPECT_TRUE(LastRequest(PATH_TEACHER_LOGIN)["accepted"].asBool());
}

TEST_F(ServiceDoubleTest, EveryRequestKindPassesTheChecks) {
  using Send = std::function<void(ApiCaller&, const ApiResultCallback&)>;
  const std::string echo = "/test/external/echo";
  // Each entry pairs the HTTP method the double must have seen with the call that should produce
  // it. The four methods are covered with parameters and, apart from GET, with a JSON body as
  // well; the last entry adds captcha values.
  const std::pair<const char*, Send> kinds[] = {
      {"GET", [&](ApiCaller& c, const ApiResultCallback& cb) {
         // The space and the "&" inside the value would damage the query if they went out raw, so
         // this call asks for escaping.
         ApiParams p{{"q", "x y&z"}, {"n", "1"}};
         c.AsyncGet(echo, p, cb, true);
       }},
      {"POST", [&](ApiCaller& c, const ApiResultCallback& cb) {
         ApiParams p{{"a", "1"}, {"b", "中文"}};
         c.AsyncPost(echo, p, cb, false);
       }},
      {"PUT", [&](ApiCaller& c, const ApiResultCallback& cb) {
         ApiParams p{{"price", "100"}};
         c.AsyncPut(echo, p, cb, false);
       }},
      {"DELETE", [&](ApiCaller& c, const ApiResultCallback& cb) {
         ApiParams p{{"id", "9"}};
         c.AsyncDelete(echo, p, cb, false);
       }},
      {"POST", [&](ApiCaller& c, const ApiResultCallback& cb) {
         c.AsyncPostJson(echo, R"({"name":"局"})", cb, false);
       }},
      {"PUT", [&](ApiCaller& c, const ApiResultCallback& cb) {
         c.AsyncPutJson(echo, R"({"v":[1,2]})", cb, false);
       }},
      {"DELETE", [&](ApiCaller& c, const ApiResultCallback& cb) {
         c.AsyncDeleteJson(echo, R"({"ids":[3]})", cb, false);
       }},
      {"POST", [&](ApiCaller& c, const ApiResultCallback& cb) {
         // The captcha values travel in a map of their own, apart from the form parameters.
         ApiParams captcha{{"gt-challenge", "c"}, {"gt-validate", "v"}, {"gt-seccode", "s"}};
         ApiParams p{{"mobile", "13800138000"}};
         c.AsyncPostWithCaptcha(captcha, echo, p, cb, false);
       }},
  };
  for (const auto& kind : kinds) {
    ResultSink sink;
    ApiCaller caller;
    kind.second(caller, sink.Callback());
    // Waiting for the reply first makes sure the double has handled this request before its record
    // is read; otherwise the record could be the previous kind's.
    const ApiResult r = sink.Wait();
    EXPECT_TRUE(r.IsSuccess()) << kind.first << ": " << r.GetCode() << " " << r.GetMsg();
    const Json::Value seen = LastRequest(echo);
    EXPECT_EQ(seen["method"].asString(), kind.first);
    EXPECT_TRUE(seen["accepted"].asBool()) << seen["rejectReason"].asString();
  }
}

TEST_F(ServiceDoubleTest, SessionValuesAreNeededAndChecked) {
  // The anonymous call has to come before the sign-in, because the session values stay set for the
  // calls that follow.
  const ApiResult anonymous = Get("/test/external/echo-session");
  EXPECT_EQ(anonymous.GetCode(), 401);
  SignIn();
  EXPECT_TRUE(Get("/test/external/echo-session").IsSuccess());
  // Only the auth value is changed; the token and the cookie are still those of the sign-in, so
  // this one value is enough to be refused.
  SetAuthValue("forged");
  EXPECT_EQ(Get("/test/external/echo-session").GetCode(), 401);
}

TEST_F(ServiceDoubleTest, EnvelopeAndTransportOutcomes) {
  // A refusal in the service's own JSON form counts as parsed but not as a success, and its code
  // is not 0.
  const ApiResult failure = Get("/test/external/fixture/failure", {{"status", "401"}});
  EXPECT_NE(failure.GetCode(), 0);
  EXPECT_TRUE(failure.IsParsed());
  EXPECT_FALSE(failure.IsSuccess());

  // A body that is not JSON and an empty body both give code -1; only the message tells them
  // apart.
  const ApiResult page = Get("/test/external/not-json");
  EXPECT_EQ(page.GetCode(), -1);
  EXPECT_EQ(page.GetMsg(), "服务器未响应");

  const ApiResult empty = Get("/test/external/empty");
  EXPECT_EQ(empty.GetCode(), -1);
  EXPECT_EQ(empty.GetMsg(), "连接服务器失败");

  // The port is a process-wide setting, so it is put back right after this one call; otherwise the
  // calls below would go to the wrong host as well.
  SetApiPort(Service().WrongHostPort());
  const ApiResult wrongHost = Get(PATH_APP_VERSION);
  EXPECT_EQ(wrongHost.GetMsg(), "连接服务器失败");
  SetApiPort(Service().Port());

  // The reply is delayed by 3000 ms, less than the first limit of 5000 and more than the second of
  // 500, so it is the second limit that ends the request.
  CHttpClient::GetInstance().SetTimeouts(5000, 500);
  const ApiResult slow = Get("/test/external/delay", {{"ms", "3000"}});
  // The client is a single shared instance, so the longer limits are set again before the result
  // is looked at.
  CHttpClient::GetInstance().SetTimeouts(20000, 30000);
  EXPECT_EQ(slow.GetCode(), -1);
  EXPECT_EQ(slow.GetMsg(), "连接服务器失败");
}

TEST_F(ServiceDoubleTest, AnalyticsReportIsAccepted) {
  SignIn();
  ResultSink sink;
  ApiParams event{{"event_name", "TeaImLaunch"}, {"source", "pc"}, {"user_agent", "Windows"},
                  {"client_type", "PC"}};
  ApiCaller().ReportBurialPoint(PATH_ANALYSIS_REPORT, event, sink.Callback());
  const ApiResult r = sink.Wait();
  EXPECT_TRUE(r.IsSuccess()) << r.GetCode() << " " << r.GetMsg();
  EXPECT_TRUE(LastRequest(PATH_ANALYSIS_REPORT)["accepted"].asBool());

  // A value with "&" and "=" arrives as one field and the body's signature still holds.
  ResultSink hostile;
  // Sent raw, this note would end at "a" and a second field "b" with the value "c 中" would appear;
  // the checks below look for exactly that.
  ApiParams injected{{"event_name", "TeaImLaunch"}, {"note", "a&b=c 中"}};
  ApiCaller().ReportBurialPoint(PATH_ANALYSIS_REPORT, injected, hostile.Callback());
  const ApiResult h = hostile.Wait();
  EXPECT_TRUE(h.IsSuccess()) << h.GetCode() << " " << h.GetMsg();
  const Json::Value fields = LastRequest(PATH_ANALYSIS_REPORT)["fields"];
  // The double records form fields as they came, still escaped.
  QByteArray note = QByteArray::fromStdString(fields["note"].asString());
  // In form encoding "+" stands for a space, which fromPercentEncoding does not undo. The
  // replacement must come first: after decoding, a real plus sign sent as %2B could no longer be
  // told from a space.
  note.replace('+', ' ');
  EXPECT_EQ(QByteArray::fromPercentEncoding(note).toStdString(), "a&b=c 中");
  EXPECT_FALSE(fields.isMember("b"));
  EXPECT_EQ(fields["event_name"].asString(), "TeaImLaunch");

  // Reports are signed with a key of their own from the configuration. This step comes last
  // because reports made after it use the changed key.
  SetKeyConfig("BURIALPOINT_SECRET_KEY", "0000");
  ResultSink bad;
  ApiParams again{{"event_name", "TeaImLaunch"}};
  ApiCaller().ReportBurialPoint(PATH_ANALYSIS_REPORT, again, bad.Callback());
  EXPECT_EQ(bad.Wait().GetCode(), 10007) << "a body signed with another key is refused";
}

TEST_F(ServiceDoubleTest, SignOutEndsTheSession) {
  SignIn();
  PostTeacherLogout();
  // The sign-out takes no callback, so the test asks the double for the request every 20 ms, up to
  // 200 times or about 4 seconds.
  for (int i = 0; i < 200 && Service().Requests(PATH_TEACHER_LOGOUT).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Json::Value seen = LastRequest(PATH_TEACHER_LOGOUT);
  EXPECT_TRUE(seen["accepted"].asBool()) << seen["rejectReason"].asString();
  EXPECT_EQ(seen["method"].asString(), "POST");
  // The reply needs a moment; then the session is gone.
  bool ended = false;
  // The request is recorded before its reply has taken effect, so the session check is repeated
  // until it gives 401, at most 100 times.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = Get("/test/external/echo-session").GetCode() == 401;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended);
}

// Storage uploads go to the double's storage host.
class StorageUploadTest : public ServiceDoubleTest {
 protected:
  void SetUp() override {
    ServiceDoubleTest::SetUp();
    // The upload host is known only once the base set-up has run, so this call must follow it.
    Qiniu_Set_UpHost(Service().StorageUploadHost().c_str());
  }
  static std::wstring MakeFile(const std::string& name, size_t size) {
    const QString path = testenv::MakeTempDir("up") + QString::fromStdString(name);
    QFile f(path);
    // A non-fatal check is needed here, since gtest's ASSERT macros work only in functions that
    // return void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes(int(size), '\0');
    // The added i / 7 shifts the pattern by one every seven bytes: i = 6 gives 186 and i = 7 gives
    // 218. The content is therefore not a plain ramp.
    for (size_t i = 0; i < size; ++i) bytes[int(i)] = char(i * 31 + i / 7);
    f.write(bytes);
    // The file is closed and its data written out when f is destroyed on return, before the caller
    // can use the path.
    return path.toStdWString();
  }
  struct Done {
    bool ok = false;
    std::string text;
  };
  static Done Wait(std::future<Done>& future) {
    // The wait has a limit so that a lost callback fails the test instead of hanging it. The
    // default result has ok set to false, so the caller's own check fails too.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "no upload result";
      return {};
    }
    return future.get();
  }
};

TEST_F(StorageUploadTest, TokenThenFormUpload) {
  SignIn();
  QiNiuUploadInfo info;
  info.key = L"records/局面-1.sgf";
  info.localPath = MakeFile("one.sgf", 70000);
  // The promise is shared because std::function needs a copyable callable and a promise can only
  // be moved. It also stays alive for a callback that arrives after the test has given up waiting.
  auto promise = std::make_shared<std::promise<Done>>();
  auto future = promise->get_future();
  // No token is set in info, so this call first asks the service for one, which is why the sign-in
  // is needed; the request for it is checked at the end.
  UploadFileToQiNiu(info, [promise](bool ok, std::string text) { promise->set_value({ok, text}); });
  const Done done = Wait(future);
  ASSERT_TRUE(done.ok) << done.text;
  const std::string key = "records/局面-1.sgf";
  EXPECT_EQ(done.text, Service().BaseUrl() + "/storage/objects/" + key) << "base URL and key, no separator added";
  const Json::Value stored = Service().Storage()[key];
  EXPECT_EQ(stored["size"].asInt64(), 70000);
  EXPECT_NE(LastRequest(PATH_QINIU_UPLOAD_TOKEN)["query"].asString().find("fileName=" + key),
            std::string::npos)
      << "the token is asked for the same UTF-8 name the upload uses";
}

TEST_F(StorageUploadTest, ResumableUploadReportsEveryBlock) {
  SignIn();
  QiNiuUploadInfo info;
  info.key = L"big.bin";
  // The file has 9437184 + 123 = 9437307 bytes, not a whole number of MiB, so blocks of whole MiB
  // leave a short one at the end.
  info.localPath = MakeFile("big.bin", 9 * 1024 * 1024 + 123);
  // The vector has no lock: it is read only once the future is ready, which relies on the progress
  // reports being over before the done callback runs.
  auto fractions = std::make_shared<std::vector<double>>();
  auto promise = std::make_shared<std::promise<Done>>();
  auto future = promise->get_future();
  UploadFileToQiNiuResumable(info, [fractions](double f) { fractions->push_back(f); },
                             [promise](bool ok, std::string text) { promise->set_value({ok, text}); });
  const Done done = Wait(future);
  ASSERT_TRUE(done.ok) << done.text;
  ASSERT_FALSE(fractions->empty());
  EXPECT_DOUBLE_EQ(fractions->back(), 1.0);
  // Equal neighbours are allowed; what must not happen is that the progress goes back.
  for (size_t i = 1; i < fractions->size(); ++i) EXPECT_GE((*fractions)[i], (*fractions)[i - 1]);
  EXPECT_EQ(Service().Storage()["big.bin"]["size"].asInt64(), 9 * 1024 * 1024 + 123);
}

TEST_F(StorageUploadTest, EmptyFileIsDoneAtOnce) {
  SignIn();
  QiNiuUploadInfo info;
  info.key = L"empty.txt";
  info.localPath = MakeFile("empty.txt", 0);
  // Token and base URL are given here, so no request for a token is needed before the upload.
  info.token = "demo-upload-token-5e1a9c";
  info.baseUrl = "b/";
  std::vector<double> fractions;
  Done done;
  // This variant reports before it returns: the callbacks write to local variables by reference
  // and the results are read right after the call.
  QiNiuResumableUploadFile(info, [&](double f) { fractions.push_back(f); },
                           [&](bool ok, std::string text) { done = {ok, text}; });
  EXPECT_TRUE(done.ok) << done.text;
  EXPECT_EQ(done.text, "b/empty.txt");
  ASSERT_FALSE(fractions.empty());
  // A size of zero gives nothing to divide by, yet the progress must still end at 1.
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(StorageUploadTest, Failures) {
  // No session: the token is refused, nothing is uploaded.
  QiNiuUploadInfo info;
  info.key = L"x.txt";
  info.localPath = MakeFile("x.txt", 10);
  auto refused = std::make_shared<std::promise<Done>>();
  auto refusedFuture = refused->get_future();
  UploadFileToQiNiu(info, [refused](bool ok, std::string text) { refused->set_value({ok, text}); });
  const Done noToken = Wait(refusedFuture);
  EXPECT_FALSE(noToken.ok);
  // A refused token gives an empty text, while a failure of the upload itself gives "upload
  // error"; this tells the two stages apart.
  EXPECT_EQ(noToken.text, "");
  EXPECT_TRUE(Service().Storage().empty());

  // A missing local file, and a token the storage does not know.
  SignIn();
  info.localPath = L"/nonexistent/x.txt";
  auto missing = std::make_shared<std::promise<Done>>();
  auto missingFuture = missing->get_future();
  UploadFileToQiNiu(info, [missing](bool ok, std::string text) { missing->set_value({ok, text}); });
  const Done noFile = Wait(missingFuture);
  EXPECT_FALSE(noFile.ok);
  EXPECT_EQ(noFile.text, "upload error");

  info.localPath = MakeFile("y.txt", 10);
  info.token = "forged";
  // The result starts out as a success, so a callback that was never called would fail the check
  // below.
  Done forged{true, ""};
  QiNiuUploadFile(info, [&](bool ok, std::string text) { forged = {ok, text}; });
  EXPECT_FALSE(forged.ok);
  EXPECT_EQ(forged.text, "upload error");
}

// No thread for the upload (the system's limit reached): a failure, never an exception
// on the HTTP completion thread.
TEST_F(StorageUploadTest, NoThreadForTheUploadIsAFailure) {
  SignIn();
  // The replacement throws what std::thread throws when the system cannot start another thread, so
  // the path is tested without using up real threads.
  SetUploadThreadStarterForTesting([](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  QiNiuUploadInfo info;
  info.key = L"t.txt";
  info.localPath = MakeFile("t.txt", 10);
  for (const bool resumable : {false, true}) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<Done>>();
    auto future = promise->get_future();
    UploadDoneCallback done = [promise, calls](bool ok, std::string text) {
      // A second set_value would throw inside the callback, so only the first call sets the result
      // and further calls are merely counted. The check for exactly 1 below then shows a doubled
      // report.
      if ((*calls)++ == 0) promise->set_value({ok, text});
    };
    // Both upload kinds must turn the exception into a failure; the resumable one also gets no
    // progress callback here.
    if (resumable)
      UploadFileToQiNiuResumable(info, nullptr, done);
    else
      UploadFileToQiNiu(info, done);
    const Done result = Wait(future);
    EXPECT_FALSE(result.ok) << resumable;
    EXPECT_EQ(result.text, "upload error");
    EXPECT_EQ(calls->load(), 1);
  }
  // The starter is process-wide and has to be reset, or uploads in later tests would fail too.
  SetUploadThreadStarterForTesting(nullptr);
  EXPECT_TRUE(Service().Storage().empty());
}

// Fetches and multipart uploads report on task thread 3.
class HelperThreadTest : public ServiceDoubleTest {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleTest::SetUpTestSuite();
    // The threads are started once for the whole suite, after the service, and the tear-down stops
    // them before it lets go of the service.
    BaseThreadManager::GetInstance().StartThreads();
  }
  static void TearDownTestSuite() {
    BaseThreadManager::GetInstance().StopThreads();
    ServiceDoubleTest::TearDownTestSuite();
  }
  static bool OnHelperThread() {
    // The answer depends on the calling thread, so this has to be called inside the callback under
    // test and not after the wait.
    return QThreadManager::QueryThreadId(QThreadManager::CurrentThread()) == kThreadUiHelper;
  }
  // Completion results, with the thread check folded in.
  struct Fetched {
    std::string path;
    bool onHelperThread = false;
  };
  // Makes a callback and the future it fulfils. The callback stores the path together with the
  // thread check, because the thread can no longer be found out once the result has reached the
  // test.
  static std::pair<FetchCompletion, std::future<Fetched>> Completion() {
    auto promise = std::make_shared<std::promise<Fetched>>();
    auto future = promise->get_future();
    return {[promise](std::string path) { promise->set_value({path, OnHelperThread()}); },
            std::move(future)};
  }
  static Fetched Wait(std::future<Fetched>& future) {
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no completion";
      return {};
    }
    return future.get();
  }
  // gtest builds a new fixture object for every test, so this line runs anew each time. File names
  // are appended to the folder directly, so the path must end with a separator.
  std::string folder_ = testenv::MakeTempDir("fetch").toStdString();
};

TEST_F(HelperThreadTest, ImageFetchDeliversAWholePicture) {
  auto done = Completion();
  std::atomic<bool> progressOnHelper{true};
  std::atomic<int> progressCalls{0};
  FileFetcher fetcher;
  // No file name is given, so it is taken from the URL; the image options after "?" must not
  // become part of it, and the file is saved as portrait.png.
  const int id = fetcher.FetchImage(Service().FileUrl("portrait.png") + "?imageView2/2/w/300",
                                    folder_, done.first, false,
                                    [&](double, double, double, double) {
                                      // Progress arrives on another thread than the test's, hence
                                      // the atomic variables.
                                      ++progressCalls;
                                      if (!OnHelperThread()) progressOnHelper = false;
                                    },
                                    "");
  EXPECT_GT(id, 0);
  const Fetched fetched = Wait(done.second);
  EXPECT_EQ(fetched.path, folder_ + "portrait.png");
  EXPECT_TRUE(fetched.onHelperThread);
  EXPECT_TRUE(FileFetcher::IsValidImage(UTF8ToUTF16(fetched.path)));
  EXPECT_TRUE(progressOnHelper);

  // The file is there now: no second download. It is looked at on task thread 3, so the
  // call cannot say at once that it is used.
  const size_t before = Service().Requests("/files/portrait.png").size();
  auto again = Completion();
  EXPECT_GT(fetcher.FetchImage(Service().FileUrl("portrait.png"), folder_, again.first, true,
                               nullptr, ""),
            1);
  EXPECT_EQ(Wait(again.second).path, folder_ + "portrait.png");
  // The path alone would look the same after a second download, so the unchanged number of
  // requests is the real proof that the file was reused.
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), before);
}

TEST_F(HelperThreadTest, CutImageIsRefusedAfterItsSecondLook) {
  auto done = Completion();
  const auto start = std::chrono::steady_clock::now();
  // The fetcher is a temporary that is gone at the end of this statement, while the result comes
  // nearly two seconds later, so the completion must not depend on the object.
  FileFetcher().FetchImage(Service().BaseUrl() + "/files/truncated/photo.jpg", folder_,
                           done.first, false, nullptr, "cut.jpg");
  const Fetched fetched = Wait(done.second);
  EXPECT_EQ(fetched.path, "");
  EXPECT_TRUE(fetched.onHelperThread);
  // The lower limit shows that a damaged picture is not given up at once: time passes before the
  // second look, and only then is the empty path reported.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
}

TEST_F(HelperThreadTest, FileFetchOutcomes) {
  auto text = Completion();
  FileFetcher fetcher;
  // The given name and extension replace the name in the URL, so hello.txt is saved as notes.txt.
  fetcher.FetchFile(Service().FileUrl("hello.txt"), folder_, text.first, false, nullptr, "notes",
                    ".txt");
  const Fetched fetched = Wait(text.second);
  EXPECT_EQ(fetched.path, folder_ + "notes.txt");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(fetched.path)));

  auto missing = Completion();
  fetcher.FetchFile(Service().FileUrl("missing.txt"), folder_, missing.first, false, nullptr, "",
                    "");
  EXPECT_EQ(Wait(missing.second).path, "");

  auto empty = Completion();
  // An empty URL returns -1 at once, but the completion still runs, on the helper thread and with
  // an empty path. A caller must not take -1 to mean that no callback will follow.
  EXPECT_EQ(fetcher.FetchFile("", folder_, empty.first, false, nullptr, "", ".png"), -1);
  const Fetched none = Wait(empty.second);
  EXPECT_EQ(none.path, "");
  EXPECT_TRUE(none.onHelperThread);
}

TEST_F(HelperThreadTest, MultipartUploadCarriesTheFileAndTheCookie) {
  SignIn();
  const QString dir = testenv::MakeTempDir("ppt");
  QFile f(dir + "deck.ppt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("slide bytes");
  // The file is closed before the upload so that its bytes are on disk when the upload opens it by
  // path.
  f.close();
  auto promise = std::make_shared<std::promise<std::pair<ApiResult, bool>>>();
  auto future = promise->get_future();
  std::atomic<double> lastPercent{-1};
  // The display name differs from the local file's and holds a quote and a line break, which could
  // end the file name field of the multipart header early. They are removed, and "课件1.ppt"
  // arrives.
  ApiCaller::UploadFile(Service().BaseUrl() + "/test/external/upload",
                        (dir + "deck.ppt").toStdWString(), L"课件\"1\r\n.ppt",
                        [promise](ApiResult r) { promise->set_value({r, OnHelperThread()}); },
                        [&](double percent) { lastPercent = percent; });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto result = future.get();
  EXPECT_TRUE(result.second) << "done runs on task thread 3";
  ASSERT_TRUE(result.first.IsSuccess()) << result.first.GetCode() << " " << result.first.GetMsg();
  const Json::Value& echo = result.first.GetData();
  ASSERT_EQ(echo["files"].size(), 1u);
  EXPECT_EQ(echo["files"][0]["name"].asString(), "upload_files");
  EXPECT_EQ(echo["files"][0]["filename"].asString(), "课件1.ppt") << "quotes and line breaks go";
  EXPECT_EQ(echo["files"][0]["content"].asString(), "slide bytes");
  EXPECT_EQ(echo["files"][0]["contentType"].asString(), "application/vnd.ms-powerpoint");
  // The session's auth value must go out with the upload as well, although this is a static call
  // with a full URL and no parameters.
  EXPECT_EQ(echo["headers"]["auth"].asString(), kmvtest::ServiceDoubleProcess::DemoTeacher()["auth"].asString());
  EXPECT_EQ(echo["headers"]["zr-access-key"].asString(), "vlmt");
}

TEST_F(HelperThreadTest, MultipartUploadWithoutSessionIsRefused) {
  auto promise = std::make_shared<std::promise<ApiResult>>();
  auto future = promise->get_future();
  // The done callback reports failures too, and the progress callback may be null.
  ApiCaller::UploadFile(Service().BaseUrl() + "/test/external/upload", L"/nonexistent.ppt",
                        L"x.ppt", [promise](ApiResult r) { promise->set_value(r); }, nullptr);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The tools report the refusal's HTTP status as a failed transfer.
  const ApiResult r = future.get();
  EXPECT_EQ(r.GetCode(), -1);
  EXPECT_EQ(r.GetMsg(), "连接服务器失败");
}

}  // namespace
