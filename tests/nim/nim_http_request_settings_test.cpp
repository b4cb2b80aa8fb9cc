// The per-request settings of NimHttp that take several values at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "nim/nim_http.h"

namespace {

// Settings are accepted (0) on a created request and refused (-1) on one never created, even with
// a usable proxy. The created request is then posted to a port where nobody listens, to show that
// it still completes, as a failure, with those settings on it.
TEST(NimHttpRequestSettings, HeadersAndProxyReachTheToolsOnlyForACreatedRequest) {
  ASSERT_TRUE(LoadNimHttpTools());
  std::mutex mutex;
  std::condition_variable cond;
  bool done = false;
  bool success = true;
  NimHttpRequest request;
  NimHttp::CreateRequest(request, "https://127.0.0.1:1/x", nullptr, 0,
                         [&](bool ok, int, const std::string&) {
                           std::lock_guard<std::mutex> lock(mutex);
                           done = true;
                           success = ok;
                           cond.notify_all();
                         });
  ASSERT_TRUE(request.IsValid());
  NimHttp::AddRequestHeaders(request, {{"Accept", "*/*"}, {"X-Empty", ""}});
  EXPECT_EQ(NimHttp::SetProxy(request, 0, "", 0, "", ""), 0);
  NimHttpRequest never_created;
  EXPECT_EQ(NimHttp::SetProxy(never_created, 1, "127.0.0.1", 8080, "", ""), -1);
  ASSERT_GT(NimHttp::PostRequest(request), 0);
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(60), [&] { return done; }));
  EXPECT_FALSE(success);  // nothing listens on port 1
  // Released before the unload, because a completion callback takes the same mutex and would
  // otherwise block the tools' thread.
  lock.unlock();
  UnloadNimHttpTools();
}

}  // namespace
