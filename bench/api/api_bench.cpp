// Requests per second and latency of the API client's signed requests against the
// service double on loopback, and of the curl command line doing the same requests,
// so that the client's own overhead shows.
//
//   kmv_api_bench [requests=2000] [window=32]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/endpoint_table.h"
#include "api/https_client.h"
#include "api/request_signing.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// One row of the report. latencyMs holds one entry per request from RunClient, but from RunCurl
// only one per transfer that curl reported, so it can be shorter than requests.
struct Stats {
  std::string name;
  size_t requests = 0;
  size_t failures = 0;
  double seconds = 0;
  std::vector<double> latencyMs;
};

// Taken by value, so sorting leaves the caller's samples in their own order.
void Print(Stats s) {
  std::sort(s.latencyMs.begin(), s.latencyMs.end());
  auto pct = [&](double p) {
    if (s.latencyMs.empty()) return 0.0;
    // Rounds down to a sample that was really measured, without interpolation: with 2000 samples
    // p50 is index 999 (from 999.5) and p99 is index 1979 (from 1979.01).
    return s.latencyMs[std::min(s.latencyMs.size() - 1, size_t(p * (s.latencyMs.size() - 1)))];
  };
  // The rate divides all requests by the elapsed time, failed ones included.
  std::printf("%-40s %5zu req %4zu fail %8.1f req/s  p50 %7.3f ms  p90 %7.3f ms  p99 %7.3f ms",
              s.name.c_str(), s.requests, s.failures, s.requests / s.seconds, pct(0.5), pct(0.9),
              pct(0.99));
  std::printf("\n");
}

// Signed GETs through ApiCaller with at most `window` in flight.
Stats RunClient(const std::string& name, size_t count, size_t window) {
  Stats stats;
  stats.name = name;
  stats.requests = count;
  std::mutex mutex;
  std::condition_variable changed;
  size_t inFlight = 0, finished = 0;
  std::atomic<size_t> failures{0};
  // Sized up front and never resized while requests are out, so each callback can write its own
  // element before it takes the mutex.
  std::vector<double> latency(count);
  const auto start = Clock::now();
  for (size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Blocks until a callback frees a slot; window must be at least 1 or the first wait never
      // ends.
      changed.wait(lock, [&] { return inFlight < window; });
      ++inFlight;
    }
    // Read after the slot is won, so queueing for the window stays out of the latency while the
    // signing inside AsyncGet counts.
    const auto sent = Clock::now();
    ApiParams params{{"type", "1"}, {"page", std::to_string(i)}};
    // The callback holds this function's locals by reference, which is why the function may not
    // return before all callbacks have run; i and sent change each round and are copied.
    ApiCaller().AsyncGet(PATH_APP_VERSION, params,
                         [&, i, sent](ApiResult r) {
                           latency[i] = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                           if (!r.IsSuccess()) ++failures;
                           std::lock_guard<std::mutex> lock(mutex);
                           --inFlight;
                           ++finished;
                           // Notifying under the lock keeps the condition variable alive: the
                           // waiting thread cannot see the last count, return and destroy it until
                           // the lock is released.
                           changed.notify_all();
                         },
                         false);
  }
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return finished == count; });
  stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stats.failures = failures;
  stats.latencyMs = std::move(latency);
  return stats;
}

// What a request costs its caller (signing, URL, headers, hand-over), with no network:
// the requests go to a closed port.
double CallerMicros(size_t count) {
  // Kept so that the runs after this one reach the service double again.
  const int port = GetApiSettings().port;
  SetApiPort(1);
  const auto start = Clock::now();
  for (size_t i = 0; i < count; ++i) {
    ApiParams params{{"type", "1"}, {"page", std::to_string(i)}};
    ApiCaller().AsyncGet(PATH_APP_VERSION, params, [](ApiResult) {}, false);
  }
  // Read before the sleep, so the pause is not charged to the callers.
  const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the refusals complete
  SetApiPort(port);
  return micros / double(count);
}

// The same signed GETs written as a curl config file, one transfer per request.
std::string CurlConfig(const kmvtest::ServiceDoubleProcess& service, size_t count,
                       const std::string& path) {
  // "next" resets every option, so each transfer names its CA file again.
  std::ofstream out(path);
  const std::string userAgent = BuildUserAgent();
  for (size_t i = 0; i < count; ++i) {
    std::multimap<std::string, std::string> params{{"type", "1"}, {"page", std::to_string(i)}};
    // Signing comes before the output because the headers read "ts" and "sign" back out of params.
    // It also happens while the file is written, so curl's own timings exclude it.
    SignRequestParams(PATH_APP_VERSION, params);
    // Only the first reply body is kept, in path + ".first", where RunCurl looks for it. With the
    // bodies out of the way, stdout carries one "status seconds" line per transfer.
    out << "url = \"" << service.BaseUrl() << PATH_APP_VERSION << ToQueryString(params)
        << "\"\n"
        << "header = \"Accept: */*\"\n"
        << "header = \"zr-nonce: " << params.find("ts")->second << "\"\n"
        << "header = \"zr-sign: " << params.find("sign")->second << "\"\n"
        << "header = \"zr-access-key: vlmt\"\n"
        << "user-agent = \"" << userAgent << "\"\n"
        << "cacert = \"" << service.CaFile() << "\"\n"
        << "output = \"" << (i == 0 ? path + ".first" : std::string("/dev/null")) << "\"\n"
        << "write-out = \"%{http_code} %{time_total}\\n\"\n";
    if (i + 1 < count) out << "next\n";
  }
  // The stream's destructor closes the file on return, so it is complete before curl reads it.
  return path;
}

// Times the whole command, process start included, and takes each transfer's latency from the line
// curl prints. config serves only to find the saved first reply.
Stats RunCurl(const std::string& name, const std::string& command, const std::string& config,
              size_t count) {
  Stats stats;
  stats.name = name;
  stats.requests = count;
  const auto start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  char line[256];
  while (pipe && std::fgets(line, sizeof(line), pipe)) {
    int status = 0;
    double seconds = 0;
    // "200 0.001234" becomes a sample of 1.234 ms; lines of another shape are skipped.
    if (std::sscanf(line, "%d %lf", &status, &seconds) == 2) {
      if (status != 200) ++stats.failures;
      stats.latencyMs.push_back(seconds * 1000.0);
    }
  }
  if (pipe) pclose(pipe);
  // Tested before the unreported transfers are added below, so the reply is shown only when curl
  // reported a status other than 200.
  if (stats.failures) {
    std::ifstream first(config + ".first");
    std::string reply((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s: first reply: %s\n", name.c_str(), reply.c_str());
  }
  stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Transfers without a line count as failed: 1990 lines for 2000 requests add 10, and a pipe that
  // did not open adds all 2000. The min keeps the unsigned subtraction from wrapping.
  stats.failures += count - std::min(count, stats.latencyMs.size());
  return stats;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  const size_t window = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 32;

  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "cannot start the service double: %s\n", error.c_str());
    return 1;
  }
  InitApiSettings();
  // Address, port and CA file must point at the double before the warm-up sends the first request.
  SetApiBaseUrl(service.Host());
  SetApiPort(service.Port());
  CHttpClient::SetCaFile(service.CaFile());

  std::printf("%zu signed GETs of %s on 127.0.0.1, %u processors\n\n", count,
              PATH_APP_VERSION.c_str(), std::thread::hardware_concurrency());
  // The result is dropped; this run only keeps first-use costs out of the figures below.
  RunClient("warm-up", 50, 8);
  std::printf("%-40s %.1f us per request\n", "ApiCaller, caller's side only", CallerMicros(count));
  // One at a time is slow, so a quarter of the requests has to do: 500 of 2000.
  Print(RunClient("ApiCaller, 1 in flight", count / 4, 1));
  Print(RunClient("ApiCaller, " + std::to_string(window) + " in flight", count, window));

  // Both single-process curl runs replay this one file, so they send identical signed requests.
  const std::string config = CurlConfig(service, count, service.Folder() + "/bench.cfg");
  const std::string curlBase = "curl -s --no-progress-meter --cacert '" + service.CaFile() + "'";
  const std::string curl = curlBase + " -K '" + config + "'";
  Print(RunCurl("curl CLI, one process, sequential", curl, config, count));
  Print(RunCurl("curl CLI, one process, --parallel " + std::to_string(window),
                curl + " --parallel --parallel-max " + std::to_string(window), config, count));

  // A process per request: what a script calling curl pays.
  const size_t spawned = std::min<size_t>(count, 100);
  const std::string single = service.Folder() + "/single.cfg";
  Stats perProcess;
  perProcess.name = "curl CLI, a process per request";
  perProcess.requests = spawned;
  const auto start = Clock::now();
  for (size_t i = 0; i < spawned; ++i) {
    CurlConfig(service, 1, single);
    // Starts after the config is written, so the latency covers the shell, curl's start and the
    // transfer; the total around the loop includes the writing too.
    const auto t = Clock::now();
    if (std::system((curlBase + " -K '" + single + "' >/dev/null").c_str()) != 0)
      ++perProcess.failures;
    perProcess.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  perProcess.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Print(perProcess);

  // Stops the client while the service double, a local of main, still exists.
  CHttpClient::GetInstance().Stop();
  return 0;
}
