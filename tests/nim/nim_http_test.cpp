// NimHttp over the real libnim_tools_http.so, against the service double.
#include "nim/nim_http.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <json/json.h>

#include "api/plain_listener.h"
#include "testing/service/launcher/service_launcher.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// One service process serves the whole suite: it is started before the tools are loaded and
// deleted after they are unloaded. A test gives closures made by an Events object to a request,
// posts it, waits on the Events and then compares what was recorded. The closures point into that
// Events, so it has to live until its request has completed, been removed or been ended by the
// unload. Tests that count recorded requests reset the service first.
kmvtest::ServiceDoubleProcess* g_service = nullptr;

// What a request reported, in order, and on which thread.
struct Events {
  // Guards the fields below: the callbacks fill them on the tools' thread while the test waits on
  // its own.
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<std::string> kinds;  // "progress", "speed", "transfer", "done"
  // Upload total, bytes sent, download total, bytes received, in the order the callback gets them.
  std::vector<std::array<double, 4>> progress;
  std::vector<std::thread::id> threads;
  std::string threadName;
  bool done = false;
  bool success = false;
  int code = 0;
  std::string reply;
  // -1 means that no transfer report came, which 0 bytes would not tell apart.
  double transferred = -1;

  // The caller must already hold the mutex; locking it here as well would deadlock, since
  // std::mutex is not recursive.
  void Note(const char* kind) {
    kinds.push_back(kind);
    threads.push_back(std::this_thread::get_id());
    // pthread_getname_np fails on a buffer shorter than 16 bytes, the longest Linux thread name
    // with its terminator.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    threadName = name;
  }
  NimHttpProgressCallback Progress() {
    // Captures this, so the Events may be neither moved nor destroyed while the request can still
    // report.
    return [this](double a, double b, double c, double d) {
      std::lock_guard<std::mutex> lock(mutex);
      Note("progress");
      progress.push_back({a, b, c, d});
      cond.notify_all();
    };
  }
  NimHttpDownloadCompletedCallback Downloaded() {
    return [this](bool ok, int c) {
      std::lock_guard<std::mutex> lock(mutex);
      Note("done");
      done = true;
      success = ok;
      code = c;
      cond.notify_all();
    };
  }
  NimHttpCompletedCallback Completed() {
    return [this](bool ok, int c, const std::string& body) {
      std::lock_guard<std::mutex> lock(mutex);
      Note("done");
      done = true;
      success = ok;
      code = c;
      reply = body;
      cond.notify_all();
    };
  }
  bool Wait(std::chrono::milliseconds limit = 15s) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is looked at before sleeping, so a completion that came earlier is not missed.
    // With a limit of 0 ms this only asks whether the request is already done.
    return cond.wait_for(lock, limit, [this] { return done; });
  }
  bool WaitForProgress(std::chrono::milliseconds limit = 15s) {
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, limit, [this] { return !progress.empty(); });
  }
};

std::string ReadAll(const QString& path) {
  QFile f(path);
  // An unreadable file looks like an empty one, so callers compare sizes or contents and not just
  // success.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}


class NimHttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_service = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(g_service->Start(&error)) << error;
    g_service->TrustInThisProcess();
    ASSERT_TRUE(LoadNimHttpTools(&error)) << error;
  }
  static void TearDownTestSuite() {
    // The tools go first, so transfers still running end while their server is there.
    UnloadNimHttpTools();
    delete g_service;
    g_service = nullptr;
  }
};

TEST_F(NimHttpTest, DownloadWritesTheFileWithProgressOnTheToolsThread) {
  const QString folder = testenv::MakeTempDir("dl");
  const std::string path = (folder + "big.bin").toStdString();
  Events e;
  double transferCalls = 0;
  int speedCalls = 0;
  NimHttpRequest request;
  // 3000000 bytes in chunks of 65536 make 46 pieces, enough for progress to be reported more than
  // once.
  NimHttp::CreateDownloadFileRequest(
      request, g_service->BaseUrl() + "/files/generated/3000000?chunk=65536", path, e.Downloaded(),
      e.Progress(),
      [&](double, double) {
        // These two closures are written by hand, so they take the lock that Note needs. Their
        // entries land in the same kinds list, which makes the order against "done" visible.
        std::lock_guard<std::mutex> lock(e.mutex);
        e.Note("speed");
        ++speedCalls;
      },
      [&](double, double, double downloaded, double) {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.Note("transfer");
        e.transferred = downloaded;
        ++transferCalls;
      });
  ASSERT_TRUE(request.IsValid());
  EXPECT_EQ(NimHttp::AddRequestHeader(request, "Accept", "*/*"), 0);
  EXPECT_GT(NimHttp::PostRequest(request), 0);
  ASSERT_TRUE(e.Wait());
  std::this_thread::sleep_for(200ms);  // nothing may follow the completion

  std::lock_guard<std::mutex> lock(e.mutex);
  EXPECT_TRUE(e.success);
  EXPECT_EQ(e.code, 200);
  ASSERT_FALSE(e.kinds.empty());
  EXPECT_EQ(e.kinds.back(), "done");
  EXPECT_EQ(std::count(e.kinds.begin(), e.kinds.end(), "done"), 1);
  EXPECT_EQ(transferCalls, 1);
  EXPECT_GE(speedCalls, 1);
  EXPECT_EQ(e.transferred, 3000000);
  // All callbacks of the request must come on one thread, and that thread is not the test's.
  for (auto id : e.threads) {
    EXPECT_EQ(id, e.threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_EQ(e.threadName, "nim_tools_http");
  ASSERT_GE(e.progress.size(), 2u);
  // Received bytes may repeat between two reports but never go back.
  for (size_t i = 1; i < e.progress.size(); ++i) EXPECT_GE(e.progress[i][3], e.progress[i - 1][3]);
  EXPECT_EQ(e.progress.back()[2], 3000000);
  EXPECT_EQ(e.progress.back()[3], 3000000);

  const std::string got = ReadAll(QString::fromStdString(path));
  ASSERT_EQ(got.size(), 3000000u);
  // Byte i of the generated body is (i * 131 + 7) mod 256. The samples are the first byte (7), the
  // first byte of the second chunk (7 again, as 65536 is a multiple of 256) and the last byte
  // (196).
  for (size_t i : {size_t(0), size_t(65536), size_t(2999999)})
    EXPECT_EQ(static_cast<unsigned char>(got[i]), (i * 131 + 7) & 0xFF);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);  // no partial file left
}

// A server closes a kept connection once it has idled its keep-alive time; with TLS its
// closing words wait in the socket, so the connection still looks alive to the client.
// The tools keep every connection for the next request to the same host: after several
// downloads side by side, the next one found each kept connection dead in turn (the
// library's own retries take the next kept one) and failed, though the server was well.
// Whatever died on a kept connection before a byte of its answer came is asked again
// once on a new connection; the user's file must not fail for it (a lesson's manual,
// loaded by every student, failed for the teacher alone).
TEST_F(NimHttpTest, ADownloadAfterTheServerClosedEveryKeptConnectionIsAskedAgainOnANewOne) {
  // A second service process of its own, so that the short keep-alive time does not touch the
  // connections of the other tests.
  kmvtest::ServiceDoubleProcess closing;
  std::string error;
  ASSERT_TRUE(closing.Start(&error, {"--keep-alive", "1"})) << error;
  closing.TrustInThisProcess();
  const QString folder = testenv::MakeTempDir("kept");
  auto post = [&](const std::string& path, const std::string& name, Events* e) {
    // The request object is gone when the lambda returns; the posted transfer goes on and reports
    // to *e.
    NimHttpRequest request;
    NimHttp::CreateDownloadFileRequest(request, closing.BaseUrl() + path,
                                       (folder + QString::fromStdString(name)).toStdString(),
                                       e->Downloaded());
    EXPECT_GT(NimHttp::PostRequest(request), 0);
  };
  auto count = [&](const std::string& pathAndQuery, const char* field) {
    Json::Value out;
    Json::Reader().parse(closing.Fetch("GET", pathAndQuery).body, out);
    // A missing field reads as 0.
    return out[field].asInt();
  };
  // Eight downloads held at the server together, each on a connection of its own.
  const std::string held = "/files/generated/4000";
  // The hold is set before the first download is posted. Otherwise an early one could finish and a
  // later one reuse its connection, leaving fewer than eight to be kept.
  ASSERT_EQ(closing.Fetch("POST", "/__test/fault?path=" + held + "&kind=hold").status, 200);
  std::vector<std::unique_ptr<Events>> side;
  for (int i = 0; i < 8; ++i) {
    // Held by pointer because the closures keep the address of the Events, which must not change
    // when the vector grows.
    side.push_back(std::make_unique<Events>());
    post(held, "side" + std::to_string(i) + ".bin", side.back().get());
  }
  // However the test ends: the held downloads answered and heard before their events go,
  // and the suite's own double trusted again.
  struct AtEnd {
    std::function<void()> run;
    // atEnd is declared after side and so is destroyed before it, while the Events still exist; a
    // failed ASSERT returns through here too.
    ~AtEnd() { run(); }
  } atEnd{[&] {
    // After a full run these calls repeat what the test has done already, and each Wait returns at
    // once because done stays true.
    closing.Fetch("POST", "/__test/fault?path=" + held + "&kind=none");
    closing.Fetch("POST", "/__test/release?path=" + held);
    for (auto& e : side) e->Wait();
    g_service->TrustInThisProcess();
  }};
  // Eight requests held at the same moment prove eight open connections.
  ASSERT_TRUE(testenv::SpinUntil([&] { return count("/__test/held?path=" + held, "held") == 8; }, 20s));
  // The fault is lifted before the release, so a request to this path is not held again.
  closing.Fetch("POST", "/__test/fault?path=" + held + "&kind=none");
  closing.Fetch("POST", "/__test/release?path=" + held);
  for (auto& e : side) {
    ASSERT_TRUE(e->Wait());
    EXPECT_TRUE(e->success) << e->code;
  }
  // The server has closed every idle connection, the tools' kept ones among them: only
  // the one asking is open.
  ASSERT_TRUE(testenv::SpinUntil([&] { return count("/__test/connections", "open") <= 1; }, 20s));
  Events next;
  post("/files/generated/5000", "next.bin", &next);
  ASSERT_TRUE(next.Wait());
  EXPECT_TRUE(next.success) << "code " << next.code;
  EXPECT_EQ(ReadAll(folder + "next.bin").size(), 5000u);
}

TEST_F(NimHttpTest, FailedTransfersReportSuccessFalseAndLeaveNoFile) {
  const QString folder = testenv::MakeTempDir("fail");
  struct Case {
    const char* what;
    std::string url;
    // Either the HTTP status or, when no answer came, libcurl's error: 7 is a refused connection,
    // 60 a certificate that failed verification.
    int code;
  } cases[] = {
      {"missing file", g_service->FileUrl("missing.png"), 404},
      {"refused port", "https://127.0.0.1:" + std::to_string(kmvtest::ServiceDoubleProcess::UnusedPort()) + "/x", 7},
      {"certificate for another host", g_service->WrongHostBaseUrl() + "/files/hello.txt", 60},
  };
  for (auto& c : cases) {
    Events e;
    NimHttpRequest request;
    NimHttp::CreateDownloadFileRequest(request, c.url, (folder + "out.bin").toStdString(),
                                       e.Downloaded());
    NimHttp::PostRequest(request);
    ASSERT_TRUE(e.Wait()) << c.what;
    EXPECT_FALSE(e.success) << c.what;
    EXPECT_EQ(e.code, c.code) << c.what;
    // The folder is shared by the cases and must be empty after each, which also catches a partial
    // file under another name.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << c.what;
  }
  // A folder that does not exist: the tools create none.
  Events e;
  NimHttpRequest request;
  NimHttp::CreateDownloadFileRequest(request, g_service->FileUrl("hello.txt"),
                                     (folder + "no/such/dir/x").toStdString(), e.Downloaded());
  NimHttp::PostRequest(request);
  ASSERT_TRUE(e.Wait());
  EXPECT_FALSE(e.success);
}

TEST_F(NimHttpTest, PostSendsBodyAndHeadersAndReturnsTheReply) {
  // Clears the recorded requests, so exactly one upload is expected below.
  ASSERT_TRUE(g_service->Reset());
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  const std::string boundary = "BOUNDARYfareoigj9032490aggsrths";
  // The file's content has a NUL in the middle: "ppt", the NUL and "bytes" make 9 bytes. The
  // explicit length keeps what a C string would cut after 3, and the size recorded by the service
  // must be 9.
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"upload_files\"; "
                           "filename=\"课件.ppt\"\r\nContent-Type: application/vnd.ms-powerpoint\r\n\r\n" +
                           std::string("ppt\0bytes", 9) + "\r\n--" + boundary + "--\r\n";
  Events e;
  std::vector<double> percents;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, g_service->BaseUrl() + "/test/external/upload", body.data(),
                         body.size(), e.Completed(), [&](double total, double sent, double, double) {
                           // A total of 0 means there is nothing to upload in this report, and
                           // dividing by it would give no percentage.
                           if (total > 0) percents.push_back(sent / total * 100);
                         });
  NimHttp::AddRequestHeader(request, "Content-Type", "multipart/form-data; boundary=" + boundary);
  NimHttp::AddRequestHeader(request, "auth", demo["auth"].asString());
  NimHttp::AddRequestHeader(request, "token", demo["token"].asString());
  NimHttp::AddRequestHeader(request, "zr-access-key", "vlmt");
  // An empty value means no header is sent at all, as the recorded request confirms below.
  NimHttp::AddRequestHeader(request, "empty-one", "");
  // A body alone does not make the request a POST; the method has to be set.
  EXPECT_EQ(NimHttp::SetRequestMethodAsPost(request), 0);
  EXPECT_EQ(NimHttp::SetTimeout(request, 1800000), 0);
  NimHttp::PostRequest(request);
  ASSERT_TRUE(e.Wait());
  EXPECT_TRUE(e.success) << e.reply;
  EXPECT_EQ(e.code, 200);
  EXPECT_NE(e.reply.find("\"code\":0"), std::string::npos) << e.reply;
  // Read without a lock: the completion is the last callback, so nothing is added to the list
  // after Wait.
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);

  Json::Value got = g_service->Requests("/test/external/upload");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["method"].asString(), "POST");
  EXPECT_EQ(got[0]["headers"]["token"].asString(), demo["token"].asString());
  EXPECT_FALSE(got[0]["headers"].isMember("empty-one"));
  EXPECT_EQ(got[0]["files"][0]["filename"].asString(), "课件.ppt");
  EXPECT_EQ(got[0]["files"][0]["size"].asInt(), 9);

  // Without the method set, the request is a GET and the reply arrives whole.
  Events g;
  NimHttpRequest get;
  NimHttp::CreateRequest(get, g_service->FileUrl("hello.txt"), nullptr, 0, g.Completed());
  NimHttp::PostRequest(get);
  ASSERT_TRUE(g.Wait());
  EXPECT_EQ(g.reply, "你好, kmv\n");
}

TEST_F(NimHttpTest, GlobalProxyIsAppliedToNewRequests) {
  // An unused port as proxy makes its use visible: the service itself would have answered.
  NimHttp::SetGlobalProxy(1, "127.0.0.1", static_cast<uint16_t>(kmvtest::ServiceDoubleProcess::UnusedPort()), "", "");
  Events through;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, g_service->FileUrl("hello.txt"), nullptr, 0, through.Completed());
  // Cleared between creation and post. The request still fails at the proxy, so the global setting
  // is taken when a request is created, not when it is posted.
  NimHttp::SetGlobalProxy(0, "", 0, "", "");
  NimHttp::PostRequest(request);
  ASSERT_TRUE(through.Wait());
  EXPECT_FALSE(through.success);
  EXPECT_EQ(through.code, 7);  // the proxy refused the connection

  Events direct;
  NimHttpRequest again;
  NimHttp::CreateRequest(again, g_service->FileUrl("hello.txt"), nullptr, 0, direct.Completed());
  NimHttp::PostRequest(again);
  ASSERT_TRUE(direct.Wait());
  EXPECT_TRUE(direct.success);
}

TEST_F(NimHttpTest, TimeoutEndsASlowRequest) {
  Events e;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, g_service->BaseUrl() + "/test/external/delay?ms=5000", nullptr, 0,
                         e.Completed());
  // In milliseconds: 300 against the 5000 the service waits before it answers.
  NimHttp::SetTimeout(request, 300);
  NimHttp::PostRequest(request);
  // Ended by libcurl's time-out (28), not by the reply the double sends after 5 s.
  ASSERT_TRUE(e.Wait());
  EXPECT_FALSE(e.success);
  EXPECT_EQ(e.code, 28);
}

TEST_F(NimHttpTest, StoppingTheToolsCompletesRequestsStillRunning) {
  Events running, unposted;
  NimHttpRequest slow;
  // 1000 chunks at 100 ms each take about 100 seconds, so the download cannot end by itself before
  // the tools are stopped.
  NimHttp::CreateDownloadFileRequest(
      slow, g_service->BaseUrl() + "/files/generated/1000000?chunk=1000&delay_ms=100",
      (testenv::MakeTempDir("stop") + "slow.bin").toStdString(), running.Downloaded(),
      running.Progress());
  NimHttp::PostRequest(slow);
  NimHttpRequest never;
  NimHttp::CreateRequest(never, g_service->FileUrl("hello.txt"), nullptr, 0, unposted.Completed());
  // The download is under way (bytes have come) when the tools stop.
  ASSERT_TRUE(running.WaitForProgress());
  UnloadNimHttpTools();
  // Waits 0 ms because the unload has to complete both requests, the running and the unposted one,
  // before it returns.
  EXPECT_TRUE(running.Wait(0ms));
  EXPECT_FALSE(running.success);
  // libcurl's code for a transfer aborted by a callback.
  EXPECT_EQ(running.code, 42);
  EXPECT_TRUE(unposted.Wait(0ms));
  EXPECT_FALSE(unposted.success);

  // Posting the abandoned handle does nothing more; the tools start again on demand.
  EXPECT_LT(NimHttp::PostRequest(never), 0);
  std::string error;
  // The suite loads the tools only once, so the tests that follow depend on their being loaded
  // again here.
  ASSERT_TRUE(LoadNimHttpTools(&error)) << error;
  Events after;
  NimHttpRequest again;
  NimHttp::CreateRequest(again, g_service->FileUrl("hello.txt"), nullptr, 0, after.Completed());
  NimHttp::PostRequest(again);
  ASSERT_TRUE(after.Wait());
  EXPECT_TRUE(after.success);
}

// Percent-encodes a URL so that it can be the value of a query parameter: "/u" becomes "%2Fu".
// Unescaped, an "&" or "?" in it would be read as part of the outer URL.
std::string UrlEscaped(const std::string& text) {
  std::string out;
  // Room for the percent sign, two hex digits and the terminator.
  char hex[4];
  // Taken as unsigned: a negative char is undefined for isalnum and would print as more than two
  // hex digits.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Redirects: https only, and credentials never to another origin. The double's default
// redirect target is its own unchecked echo under the host name "localhost": another
// origin that would record whatever is replayed to it.
TEST_F(NimHttpTest, RedirectsGoToHttpsOnlyAndKeepCredentialsAtHome) {
  ASSERT_TRUE(g_service->Reset());
  PlainListener plain;
  const std::string base = g_service->BaseUrl() + "/test/external/redirect/";
  const std::string sameOrigin = g_service->BaseUrl() + "/test/external/echo-open";
  const std::string otherHost =
      "https://localhost:" + std::to_string(g_service->Port()) + "/files/hello.txt";
  struct Case {
    const char* what;
    std::string url;
    bool withCredentials;  // POST with "auth" and "token", as the multipart upload sends
    bool success;
    // A redirect that is not followed ends the request with the redirect's own status, 307 or 302;
    // one that is followed gives the status of the target.
    int code;
  } cases[] = {
      {"upload redirected to another host", base + "307", true, false, 307},
      {"upload redirected to plain http", base + "307?to=" + UrlEscaped(plain.Url("/u")), true, false, 307},
      {"upload redirected within its origin", base + "307?to=" + UrlEscaped(sameOrigin), true, true, 200},
      {"download redirected to another https host", base + "302?to=" + UrlEscaped(otherHost), false, true, 200},
      {"download redirected to plain http", base + "302?to=" + UrlEscaped(plain.Url("/d")), false, false, 302},
  };
  for (auto& c : cases) {
    Events e;
    NimHttpRequest request;
    const std::string body = "file=bytes";
    // The body and the two credential headers go together, as a followed 307 repeats the method
    // and body at its target.
    NimHttp::CreateRequest(request, c.url, c.withCredentials ? body.data() : nullptr,
                           c.withCredentials ? body.size() : 0, e.Completed());
    NimHttp::AddRequestHeader(request, "Accept", "*/*");
    if (c.withCredentials) {
      NimHttp::AddRequestHeader(request, "auth", "secret-auth");
      NimHttp::AddRequestHeader(request, "token", "secret-token");
      NimHttp::SetRequestMethodAsPost(request);
    }
    NimHttp::SetTimeout(request, 5000);
    NimHttp::PostRequest(request);
    ASSERT_TRUE(e.Wait()) << c.what;
    EXPECT_EQ(e.success, c.success) << c.what << ": " << e.reply;
    EXPECT_EQ(e.code, c.code) << c.what;
  }
  EXPECT_EQ(plain.Received(), "") << "nothing goes to an http host";
  const Json::Value echoed = g_service->Requests("/test/external/echo-open");
  // The first case leads to the same echo path under another host name, so a second entry here
  // would mean that its body and headers had been sent on.
  ASSERT_EQ(echoed.size(), 1u) << "only the redirect within the origin arrives";
  EXPECT_EQ(echoed[0]["headers"]["host"].asString(), "127.0.0.1:" + std::to_string(g_service->Port()));
  EXPECT_EQ(echoed[0]["headers"]["auth"].asString(), "secret-auth");
  // Only the download without credentials may reach this file through the other host name.
  EXPECT_EQ(g_service->Requests("/files/hello.txt").size(), 1u);
}

// The tools' limits, lowered by the test-only control of the library.
struct Limits {
  using Set = void (*)(long long, long long);
  // Stays null when the library is not loaded or has no such control; the test asserts on it
  // before relying on the limits.
  Set set = nullptr;
  Limits(long long reply, long long file) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the limits
    // change in the very copy that NimHttp uses.
    void* library = dlopen("libnim_tools_http.so", RTLD_NOW | RTLD_NOLOAD);
    if (library) set = reinterpret_cast<Set>(dlsym(library, "nim_http_set_limits_for_testing"));
    if (set) set(reply, file);
    // Gives back only the reference taken by dlopen; the tools keep the library loaded, so set
    // stays callable.
    if (library) dlclose(library);
  }
  ~Limits() {
    // In a destructor, so the lowered limits do not reach later tests even when an ASSERT ends
    // this one.
    if (set) set(0, 0);
  }
};

// A compressed reply counts with its decoded size: past the limit the transfer ends,
// reports 63 and leaves no file.
TEST_F(NimHttpTest, RepliesAndDownloadsPastTheirLimitFail) {
  const std::string gzip = g_service->BaseUrl() + "/test/external/gzip?bytes=";
  const QString folder = testenv::MakeTempDir("limits");
  // 1048576 bytes for a reply and 2097152 for a download. The cases ask for exactly the limit,
  // which must pass, and for one byte more, which must fail.
  Limits limits(1 << 20, 2 << 20);  // 32 MiB and 2 GiB in use
  ASSERT_NE(limits.set, nullptr) << dlerror();
  struct Case {
    const char* what;
    std::string url;
    bool download;
    bool success;
    size_t size;
  } cases[] = {
      {"reply under the limit", gzip + std::to_string(1 << 20), false, true, 1 << 20},
      {"reply over the limit", gzip + std::to_string((1 << 20) + 1), false, false, 0},
      {"download under the limit", gzip + std::to_string(2 << 20), true, true, 2 << 20},
      {"download over the limit", gzip + std::to_string((2 << 20) + 1), true, false, 0},
      {"declared download length over the limit",
       g_service->BaseUrl() + "/files/generated/" + std::to_string((2 << 20) + 1), true, false, 0},
  };
  for (auto& c : cases) {
    Events e;
    NimHttpRequest request;
    const std::string path = (folder + "out.bin").toStdString();
    if (c.download)
      NimHttp::CreateDownloadFileRequest(request, c.url, path, e.Downloaded());
    else
      NimHttp::CreateRequest(request, c.url, nullptr, 0, e.Completed());
    NimHttp::PostRequest(request);
    ASSERT_TRUE(e.Wait()) << c.what;
    EXPECT_EQ(e.success, c.success) << c.what;
    // 63 is libcurl's code for a size limit exceeded; it is reported in place of the HTTP status.
    EXPECT_EQ(e.code, c.success ? 200 : 63) << c.what;
    const size_t got = c.download ? ReadAll(QString::fromStdString(path)).size() : e.reply.size();
    EXPECT_EQ(got, c.size) << c.what;
    // Takes away the file of a successful case, so what is found next can only be a leftover
    // partial file.
    QFile::remove(QString::fromStdString(path));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << c.what;
  }
}

// A range download holds exactly the body's bytes from the asked start.
TEST_F(NimHttpTest, RangeDownloadWritesExactlyTheAskedBytes) {
  const QString folder = testenv::MakeTempDir("range");
  const std::string url = g_service->FileUrl("photo.jpg");
  Events whole;
  NimHttpRequest full;
  const std::string fullPath = (folder + "whole.jpg").toStdString();
  NimHttp::CreateDownloadFileRequest(full, url, fullPath, whole.Downloaded());
  NimHttp::PostRequest(full);
  ASSERT_TRUE(whole.Wait());
  ASSERT_TRUE(whole.success);
  // The complete file is the reference: each part must equal its tail from the asked start.
  const std::string body = ReadAll(QString::fromStdString(fullPath));
  // Keeps the starts below distinct and inside the body, apart from the one meant to lie past its
  // end.
  ASSERT_GT(body.size(), 100u);

  struct Case {
    long long start;
    bool success;
  };
  // The last valid start, size - 1, must give a single byte; size + 10 lies past the end and must
  // fail.
  const Case cases[] = {{0, true}, {1, true}, {37, true}, {(long long)body.size() - 1, true},
                        {(long long)body.size() + 10, false}};
  for (const auto& c : cases) {
    Events e;
    NimHttpRequest request;
    const std::string path = (folder + "part_" + QString::number(c.start)).toStdString();
    NimHttp::CreateDownloadFileRangeRequest(request, url, path, c.start, e.Downloaded());
    ASSERT_TRUE(request.IsValid());
    EXPECT_GT(NimHttp::PostRequest(request), 0);
    ASSERT_TRUE(e.Wait()) << c.start;
    EXPECT_EQ(e.success, c.success) << c.start << " code " << e.code;
    if (c.success) {
      // Start 0 must give 206 as well, so a range is asked for even when it covers the whole file.
      EXPECT_EQ(e.code, 206) << c.start;
      EXPECT_EQ(ReadAll(QString::fromStdString(path)), body.substr(size_t(c.start))) << c.start;
    } else {
      EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << c.start;
    }
  }
}

// A server that ignores the range and sends the whole body fails the download.
TEST_F(NimHttpTest, RangeAnsweredWithTheWholeBodyFails) {
  const QString folder = testenv::MakeTempDir("range_whole");
  const std::string path = (folder + "part").toStdString();
  Events e;
  NimHttpRequest request;
  NimHttp::CreateDownloadFileRangeRequest(
      request, g_service->BaseUrl() + "/files/truncated/photo.jpg?bytes=200", path, 10,
      e.Downloaded());
  NimHttp::PostRequest(request);
  ASSERT_TRUE(e.Wait());
  EXPECT_FALSE(e.success);
  // 200 where 206 was needed: byte 0 of the file would stand where byte 10 was asked for. The
  // status is still reported, with success false.
  EXPECT_EQ(e.code, 200);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// A removed request calls nothing any more, running or not yet posted; its id is gone.
TEST_F(NimHttpTest, RemovedRequestsNeverCallBack) {
  Events running;
  int progressBefore = 0;
  // Separate from running.cond because the progress closure is written here; it shares the mutex
  // of the Events.
  std::condition_variable started;
  NimHttpRequest slow;
  NimHttp::CreateDownloadFileRequest(
      slow, g_service->BaseUrl() + "/files/generated/1000000?chunk=1000&delay_ms=50",
      (testenv::MakeTempDir("remove") + "slow.bin").toStdString(), running.Downloaded(),
      [&](double, double, double, double) {
        std::lock_guard<std::mutex> lock(running.mutex);
        running.Note("progress");
        started.notify_all();
      });
  const int id = NimHttp::PostRequest(slow);
  ASSERT_GT(id, 0);
  {
    std::unique_lock<std::mutex> lock(running.mutex);
    // The removal has to hit a transfer that is under way, so the first progress report is
    // awaited. At 1000 chunks of 50 ms the download lasts about 50 seconds.
    ASSERT_TRUE(started.wait_for(lock, 15s, [&] { return !running.kinds.empty(); }));
  }
  EXPECT_EQ(NimHttp::RemoveRequest(id), 0);
  {
    std::lock_guard<std::mutex> lock(running.mutex);
    // Counted after the removal has returned; the same count at the end of the test shows that no
    // callback came later.
    progressBefore = static_cast<int>(running.kinds.size());
  }
  EXPECT_EQ(NimHttp::RemoveRequest(id), -1) << "a removed id is unknown";

  Events unposted;
  NimHttpRequest never;
  NimHttp::CreateRequest(never, g_service->FileUrl("hello.txt"), nullptr, 0, unposted.Completed());
  // A request not yet posted is removed by its handle, a running one by the id its post returned.
  EXPECT_EQ(NimHttp::RemoveRequest(never.handle), 0);
  EXPECT_LT(NimHttp::PostRequest(never), 0);

  // A request posted afterwards completes: the tools' thread has moved well past both.
  Events after;
  NimHttpRequest next;
  NimHttp::CreateRequest(next, g_service->FileUrl("hello.txt"), nullptr, 0, after.Completed());
  NimHttp::PostRequest(next);
  ASSERT_TRUE(after.Wait());
  EXPECT_TRUE(after.success);
  EXPECT_EQ(NimHttp::RemoveRequest(id + 100000), -1);
  std::lock_guard<std::mutex> lock(running.mutex);
  EXPECT_FALSE(running.done);
  EXPECT_EQ(static_cast<int>(running.kinds.size()), progressBefore);
  EXPECT_FALSE(unposted.done);
}

// A server that sends its headers and a few bytes, then nothing until it is destroyed.
class StallingServer {
 public:
  StallingServer() {
    // Started in the constructor's body, when all members exist. The thread serves one connection
    // and then keeps it open without sending more.
    thread_ = std::thread([this] {
      const int fd = listener_.fd();
      pollfd p{fd, POLLIN, 0};
      // Both polls give up after 15 seconds, since they do not look at closing_; without the limit
      // the destructor's join would hang if no client ever connected.
      if (poll(&p, 1, 15000) <= 0) return;
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      char buffer[4096];
      pollfd in{c, POLLIN, 0};
      if (poll(&in, 1, 15000) > 0) (void)!read(c, buffer, sizeof buffer);
      // Promises 1000000 bytes and sends 16, so the client goes on waiting for the rest.
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nContent-Type: text/plain\r\n\r\n"
          "only these bytes";
      (void)!write(c, head.data(), head.size());
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate covers a destructor that set the flag before this wait began, as well as
      // spurious wake-ups.
      cond_.wait(lock, [this] { return closing_; });
      close(c);
    });
  }
  ~StallingServer() {
    {
      // The flag is set under the lock; otherwise the change could fall between the thread's check
      // and its sleep, and the notification would be lost.
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    cond_.notify_all();
    // The thread uses the other members, so it must have ended before they are destroyed.
    thread_.join();
  }
  std::string Url() const { return listener_.Url("/stall"); }

 private:
  PlainListener listener_;
  std::mutex mutex_;
  std::condition_variable cond_;
  bool closing_ = false;
  std::thread thread_;
};

TEST_F(NimHttpTest, LowSpeedLimitEndsAStalledTransfer) {
  StallingServer server;
  Events e;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, server.Url(), nullptr, 0, e.Completed());
  // Ends the transfer once it stays below 100 bytes per second for 1 second.
  EXPECT_EQ(NimHttp::SetLowSpeed(request, 100, 1), 0);
  NimHttp::PostRequest(request);
  ASSERT_TRUE(e.Wait());  // without the limit the tools would wait 60 s
  EXPECT_FALSE(e.success);
  EXPECT_EQ(e.code, 200) << "the status had come; the transfer still failed";
  NimHttpRequest refused;
  NimHttp::CreateRequest(refused, server.Url(), nullptr, 0, nullptr);
  // A speed of 0 is refused, and the request stays valid: it can still be removed below.
  EXPECT_EQ(NimHttp::SetLowSpeed(refused, 0, 1), -1);
  EXPECT_EQ(NimHttp::RemoveRequest(refused.handle), 0);
}

TEST_F(NimHttpTest, ToolsLogNotesPostedAndCompletedRequests) {
  const QString path = testenv::MakeTempDir("log") + "http.log";
  EXPECT_FALSE(NimHttp::IsInitLog());
  NimHttp::InitLog(path.toStdString());
  EXPECT_TRUE(NimHttp::IsInitLog());
  Events e;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, g_service->FileUrl("hello.txt"), nullptr, 0, e.Completed());
  const int id = NimHttp::PostRequest(request);
  ASSERT_TRUE(e.Wait());
  // An empty path ends the logging, so later requests write nothing into this test's file.
  NimHttp::InitLog("");
  EXPECT_FALSE(NimHttp::IsInitLog());
  const std::string log = ReadAll(path);
  // Both lines carry the id that PostRequest returned, which is how a request is followed through
  // the log.
  EXPECT_NE(log.find("request " + std::to_string(id) + " posted"), std::string::npos) << log;
  EXPECT_NE(log.find("request " + std::to_string(id) + " completed: success, 200"),
            std::string::npos)
      << log;
}

// Needs neither the service nor the tools. The callbacks are placed by hand in unstarted, and the
// post completes them with -1.
TEST(NimHttpUnstarted, PostingARequestThatWasNeverCreatedStillCompletes) {
  // A request object whose creation failed carries its callbacks to the post.
  NimHttpRequest request;
  Events e;
  request.unstarted = std::make_shared<NimHttpRequest::Callbacks>();
  request.unstarted->downloaded = e.Downloaded();
  EXPECT_EQ(NimHttp::PostRequest(request), -1);
  // The completion comes inside PostRequest itself, so there is nothing to wait for.
  EXPECT_TRUE(e.Wait(0ms));
  EXPECT_FALSE(e.success);
  EXPECT_EQ(e.code, -1);
  EXPECT_EQ(NimHttp::PostRequest(request), -1);  // once only
}

}  // namespace
