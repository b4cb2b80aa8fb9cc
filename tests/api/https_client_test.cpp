#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "api/loopback_fixture.h"
#include "base/time.h"

// A name server that does not answer, for host names under kStalledDomain: the lookup
// waits until the test lets it go. Every other name is looked up as usual. Defined in
// the test program, this getaddrinfo stands in for the C library's, libcurl's lookups
// included.
namespace stalled_lookup {
constexpr char kStalledDomain[] = ".lookup-stalls.test";
std::mutex mutex;
std::condition_variable changed;
int entered = 0;
bool released = false;
}  // namespace stalled_lookup

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  const size_t n = node ? std::strlen(node) : 0;
  const size_t d = sizeof(stalled_lookup::kStalledDomain) - 1;
  if (n <= d || std::strcmp(node + n - d, stalled_lookup::kStalledDomain) != 0)
    return real(node, service, hints, res);
  std::unique_lock<std::mutex> lock(stalled_lookup::mutex);
  ++stalled_lookup::entered;
  stalled_lookup::changed.notify_all();
  stalled_lookup::changed.wait(lock, [] { return stalled_lookup::released; });
  return EAI_NONAME;
}

namespace {

struct Outcome {
  int curlCode = -100;
  std::string response;
  std::thread::id thread;
};

// Runs one request on the given client and waits for its completion.
class HttpClientTest : public LoopbackTest {
 protected:
  Outcome Run(CHttpClient& client, int type, const std::string& url, const std::string& body,
              std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    HttpCompletion done = [promise](const std::shared_ptr<CHttpRequest>& r) {
      promise->set_value({r->curlCode, r->response, std::this_thread::get_id()});
    };
    switch (type) {
      case CHttpRequest::kGet: client.Get(url, nullptr, done); break;
      case CHttpRequest::kPost: client.Post(url, body, nullptr, done); break;
      case CHttpRequest::kPut: client.Put(url, body, nullptr, done); break;
      default: client.Delete(url, body, nullptr, done); break;
    }
    if (future.wait_for(limit) != std::future_status::ready) {
      ADD_FAILURE() << "no completion";
      return {};
    }
    return future.get();
  }
  std::string Url(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(server_->port()) + path;
  }
};

TEST_F(HttpClientTest, MethodsAndBodies) {
  server_->SetHandler([](const RawRequest& r) {
    return RawReply{200, r.method + "|" + r.body};
  });
  struct Case {
    int type;
    std::string body;
    std::string method;
    std::string contentLength;  // "" = no such header
  };
  const Case cases[] = {
      {CHttpRequest::kGet, "", "GET", ""},
      {CHttpRequest::kPost, "a=1&b=2", "POST", "7"},
      {CHttpRequest::kPost, "", "POST", "0"},
      {CHttpRequest::kPut, "", "PUT", "0"},           // an upload of zero bytes
      {CHttpRequest::kPut, "{\"x\":1}", "PUT", "7"},
      {CHttpRequest::kDelete, "", "DELETE", ""},
      {CHttpRequest::kDelete, "{\"id\":2}", "DELETE", "8"},
  };
  CHttpClient& client = CHttpClient::GetInstance();
  for (const auto& c : cases) {
    const size_t before = server_->Requests().size();
    const Outcome o = Run(client, c.type, Url("/m"), c.body);
    EXPECT_EQ(o.curlCode, 0) << c.method;
    EXPECT_EQ(o.response, c.method + "|" + c.body) << "no reply header reaches the response";
    const RawRequest seen = server_->Requests().at(before);
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(seen.Header("Content-Length").value_or(""), c.contentLength) << c.method;
    EXPECT_NE(o.thread, std::this_thread::get_id()) << "completions run on a client thread";
    const bool acceptsEncodings = seen.Header("Accept-Encoding").has_value();
    EXPECT_EQ(acceptsEncodings, c.type == CHttpRequest::kPut || c.type == CHttpRequest::kDelete);
    EXPECT_FALSE(seen.Header("Expect").has_value());
  }
}

TEST_F(HttpClientTest, ErrorStatusStillDeliversItsBody) {
  server_->SetHandler([](const RawRequest&) { return RawReply{404, "not here", "text/plain"}; });
  const Outcome o = Run(CHttpClient::GetInstance(), CHttpRequest::kGet, Url("/x"), "");
  EXPECT_EQ(o.curlCode, 0);
  EXPECT_EQ(o.response, "not here");
}

TEST_F(HttpClientTest, RefusedConnectionCompletesEmpty) {
  const Outcome o = Run(CHttpClient::GetInstance(), CHttpRequest::kGet,
                        "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "");
  EXPECT_EQ(o.curlCode, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(o.response, "");
}

// The whole transfer's limit runs on the tick clock: a silent server's reply is given up
// once the clock has passed the limit, and not before.
TEST_F(HttpClientTest, SilentServerTimesOutOnTheTickClock) {
  nbase::ManualTickClock clock(1000);
  nbase::TimeTicks::SetClockForTesting(&clock);
  struct RestoreClock {
    ~RestoreClock() { nbase::TimeTicks::SetClockForTesting(nullptr); }
  } restore;
  CHttpClient client(2);
  client.SetTimeouts(2000, 30000);
  server_->SetHandler([](const RawRequest&) { return std::nullopt; });
  auto done = std::make_shared<std::promise<Outcome>>();
  auto outcome = done->get_future();
  client.Get(Url("/slow"), nullptr, [done](const std::shared_ptr<CHttpRequest>& r) {
    done->set_value({r->curlCode, r->response, std::this_thread::get_id()});
  });
  ASSERT_TRUE(server_->WaitForRequests(1, std::chrono::seconds(10)));
  clock.Advance(nbase::TimeDelta::FromMilliseconds(29999));
  EXPECT_NE(outcome.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  clock.Advance(nbase::TimeDelta::FromMilliseconds(1));
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the limit passed on the clock did not end the transfer";
  const Outcome o = outcome.get();
  EXPECT_EQ(o.curlCode, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(o.response, "");
}

TEST_F(HttpClientTest, CertificatesAreVerified) {
  // A certificate that names another host, although trusted, fails the host check.
  {
    RawTlsServer other("DNS:other.example");
    CHttpClient::SetCaFile(other.certFile());
    const Outcome o = Run(CHttpClient::GetInstance(), CHttpRequest::kGet,
                          "https://127.0.0.1:" + std::to_string(other.port()) + "/", "");
    EXPECT_EQ(o.curlCode, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(o.response, "");
    EXPECT_TRUE(other.Requests().empty()) << "nothing is sent to an unverified peer";
  }
  // A certificate for the right host that nobody trusts fails too.
  CHttpClient::SetCaFile("");
  const Outcome o = Run(CHttpClient::GetInstance(), CHttpRequest::kGet, Url("/"), "");
  EXPECT_EQ(o.curlCode, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(server_->Requests().empty());
  // Trusted and matching: accepted.
  CHttpClient::SetCaFile(server_->certFile());
  EXPECT_EQ(Run(CHttpClient::GetInstance(), CHttpRequest::kGet, Url("/"), "").curlCode, 0);
}

// What a hostile server sends never costs more memory than the reply limit: the
// transfer ends and the response is dropped. The limit counts decoded bytes.
TEST_F(HttpClientTest, RepliesPastTheLimitEndTheTransferEmpty) {
  CHttpClient client(2);
  const size_t limit = 1 << 20;  // 32 MiB in use; lowered to keep the test light
  client.SetReplyLimit(limit);
  const std::string bomb = GzipOfZeros(limit + 1);
  const std::string bigPlain(limit + 1, 'x');
  struct Case {
    const char* what;
    int type;  // PUT (and DELETE) ask for any content encoding
    RawReply reply;
    int curlCode;
  };
  const Case cases[] = {
      {"gzip bomb", CHttpRequest::kPut, {200, bomb, "application/json", {"Content-Encoding: gzip"}},
       CURLE_WRITE_ERROR},
      {"declared length over the limit", CHttpRequest::kGet, {200, bigPlain}, CURLE_FILESIZE_EXCEEDED},
      {"undeclared length over the limit", CHttpRequest::kPost, {200, bigPlain, "text/html", {}, true},
       CURLE_WRITE_ERROR},
  };
  for (const auto& c : cases) {
    server_->SetHandler([&](const RawRequest&) { return c.reply; });
    const Outcome o = Run(client, c.type, Url("/big"), "");
    EXPECT_EQ(o.curlCode, c.curlCode) << c.what;
    EXPECT_EQ(o.response.size(), 0u) << c.what;
  }
  // Up to the limit a compressed reply arrives decoded and whole.
  const std::string json = R"({"code":0,"data":")" + std::string(limit - 20, 'a') + R"("})";
  server_->SetHandler([&](const RawRequest&) {
    return RawReply{200, Gzip(json), "application/json", {"Content-Encoding: gzip"}};
  });
  const Outcome whole = Run(client, CHttpRequest::kPut, Url("/ok"), "");
  EXPECT_EQ(whole.curlCode, 0);
  EXPECT_EQ(whole.response, json);
}

// Every request carries the login headers: a redirect is the reply, never followed.
TEST_F(HttpClientTest, RedirectsAreNotFollowed) {
  RawTlsServer other;
  for (const std::string& to : {Url("/same-host"), "https://127.0.0.1:" + std::to_string(other.port()) + "/x",
                                std::string("http://127.0.0.1:1/x")}) {
    server_->SetHandler([&](const RawRequest&) {
      return RawReply{307, "moved", "text/plain", {"Location: " + to}};
    });
    const size_t before = server_->Requests().size();
    const Outcome o = Run(CHttpClient::GetInstance(), CHttpRequest::kPost, Url("/from"), "a=1");
    EXPECT_EQ(o.curlCode, 0) << to;
    EXPECT_EQ(o.response, "moved") << to;
    EXPECT_EQ(server_->Requests().size(), before + 1) << to;
  }
  EXPECT_TRUE(other.Requests().empty());
}

TEST_F(HttpClientTest, RequestIdsCountUp) {
  CHttpClient& client = CHttpClient::GetInstance();
  const int64_t first = client.Post(Url("/a"), "", nullptr, [](const auto&) {});
  const int64_t second = client.Post(Url("/a"), "", nullptr, [](const auto&) {});
  EXPECT_GT(second, first);
  EXPECT_TRUE(server_->WaitForRequests(2, std::chrono::seconds(10)));
}

// A burst enqueued the moment the client starts: every request is sent and completes
// exactly once. A request thread drives its share of the burst's TLS handshakes side
// by side, so under a heavy load they all end late and together, never a few early.
// The transfers get limits far beyond that work, and the wait outlasts them, so only a
// request that is lost (never sent, or never completed) fails here, never a slow one.
TEST_F(HttpClientTest, BurstCompletesEveryRequestOnce) {
  CHttpClient client(3);
  client.SetTimeouts(120000, 120000);
  std::atomic<int> completions{0};
  std::atomic<int> good{0};
  constexpr int kRequests = 60;
  for (int i = 0; i < kRequests; ++i) {
    client.Get(Url("/b?i=" + std::to_string(i)), nullptr,
               [&](const std::shared_ptr<CHttpRequest>& r) {
                 if (r->curlCode == 0 && !r->response.empty()) ++good;
                 ++completions;
               });
  }
  EXPECT_TRUE(client.WaitUntilIdle(std::chrono::seconds(150)))
      << completions.load() << " completed; the server saw " << server_->Requests().size();
  EXPECT_EQ(completions.load(), kRequests);
  EXPECT_EQ(good.load(), kRequests);
  client.Stop();
  EXPECT_EQ(completions.load(), kRequests);
  EXPECT_EQ(server_->Requests().size(), size_t(kRequests));
}

TEST_F(HttpClientTest, WaitUntilIdleReturnsOnceEveryCallbackHasRun) {
  CHttpClient client(2);
  EXPECT_TRUE(client.WaitUntilIdle(std::chrono::milliseconds(0))) << "nothing sent yet";
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  server_->SetHandler([released](const RawRequest&) {
    released.wait();
    return RawReply{200, "late"};
  });
  std::atomic<int> completions{0};
  client.Post(Url("/logout"), "a=1", nullptr, [&](const auto&) { ++completions; });
  ASSERT_TRUE(server_->WaitForRequests(1, std::chrono::seconds(10)));
  EXPECT_FALSE(client.WaitUntilIdle(std::chrono::milliseconds(0))) << "the reply is held back";
  release->set_value();
  EXPECT_TRUE(client.WaitUntilIdle(std::chrono::seconds(20)));
  EXPECT_EQ(completions.load(), 1);
  client.Stop();
  EXPECT_TRUE(client.WaitUntilIdle(std::chrono::milliseconds(0)));
}

// A host whose name server never answers holds neither the stop (the exit waits on it
// under a watchdog of a few seconds) nor the transfer's thread: the lookup is left to end
// on its own.
TEST_F(HttpClientTest, StopLeavesALookupThatNeverEnds) {
  {
    // The lookups of an earlier run of the test were let go and have ended.
    std::lock_guard<std::mutex> lock(stalled_lookup::mutex);
    stalled_lookup::entered = 0;
    stalled_lookup::released = false;
  }
  auto client = std::make_unique<CHttpClient>(1);
  std::atomic<int> completions{0};
  client->Get("https://api" + std::string(stalled_lookup::kStalledDomain) + "/x", nullptr,
              [&](const auto&) { ++completions; });
  {
    std::unique_lock<std::mutex> lock(stalled_lookup::mutex);
    ASSERT_TRUE(stalled_lookup::changed.wait_for(lock, std::chrono::seconds(30),
                                                 [] { return stalled_lookup::entered > 0; }));
  }
  // Should the stop wait for the lookup, the lookup is let go after a while so that the
  // test ends, red.
  std::atomic<bool> stopped{false};
  std::thread backstop([&stopped] {
    std::unique_lock<std::mutex> lock(stalled_lookup::mutex);
    stalled_lookup::changed.wait_for(lock, std::chrono::seconds(30), [&stopped] { return stopped.load(); });
    stalled_lookup::released = true;
    stalled_lookup::changed.notify_all();
  });
  client->Stop();
  bool stillStalled;
  {
    std::lock_guard<std::mutex> lock(stalled_lookup::mutex);
    stillStalled = !stalled_lookup::released;
    stopped = true;
    stalled_lookup::changed.notify_all();
  }
  backstop.join();
  EXPECT_TRUE(stillStalled) << "the stop waited for the host name's lookup";
  client.reset();
  EXPECT_EQ(completions.load(), 0);
}

TEST_F(HttpClientTest, StopAbandonsTransfersInFlight) {
  server_->SetHandler([](const RawRequest&) { return std::nullopt; });
  auto client = std::make_unique<CHttpClient>(2);
  std::atomic<int> completions{0};
  client->Get(Url("/hang"), nullptr, [&](const auto&) { ++completions; });
  ASSERT_TRUE(server_->WaitForRequests(1, std::chrono::seconds(10)));
  const auto start = std::chrono::steady_clock::now();
  client->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  client->Stop();  // a second stop finds nothing to do
  // Requests after the stop are never completed either.
  client->Get(Url("/late"), nullptr, [&](const auto&) { ++completions; });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.reset();
  EXPECT_EQ(completions.load(), 0);
}

}  // namespace
