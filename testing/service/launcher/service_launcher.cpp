/*
 * Runs a helper server program as a child process for a test and talks to it over HTTPS with
 * libcurl. Start makes a temporary folder, spawns the child with pipes on its standard input and
 * output, and reads the ports from its first output line. The open input pipe keeps the child
 * alive, and Stop closes it, waits for the exit and removes the folder. The request helpers build
 * on Fetch, which needs the port and CA path that Start has set. Fixture readers and the port
 * finder are static and need no running child.
 */
#include "testing/service/launcher/service_launcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

#ifndef KMV_SERVICE_DOUBLE_PATH
#error "KMV_SERVICE_DOUBLE_PATH must name the service double program"
#endif

namespace kmvtest {
namespace {

using Clock = std::chrono::steady_clock;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Takes the first match only, and "port=" is also the tail of "wrong_host_port=" and
// "socket_port=". The plain port must therefore come first in the line. "port=4100
// wrong_host_port=4101" gives 4100 for "port=". An absent key or a value that is not a number
// gives 0.
int ValueAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  return std::atoi(line.c_str() + at + key.size());
}

// Waits for the child to end for at most `limit`; true when it has. *exitCode is its
// exit code when it exited, else -1.
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* exitCode) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child still runs, so the loop can keep its
    // own deadline.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // ECHILD means there is no such child left to wait for. That counts as ended, but *exitCode
    // keeps the caller's value.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// libcurl calls this for each piece of the body and treats a return value other than the byte
// count as a failed transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

ServiceDoubleProcess::~ServiceDoubleProcess() { Stop(); }

std::string ServiceDoubleProcess::BaseUrl() const {
  return Host() + ":" + std::to_string(port_);
}

std::string ServiceDoubleProcess::WrongHostBaseUrl() const {
  return Host() + ":" + std::to_string(wrongHostPort_);
}

bool ServiceDoubleProcess::Start(std::string* error, const std::vector<std::string>& extraArgs) {
  // A second call while the child runs changes nothing, so its extraArgs have no effect.
  if (IsRunning()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmv_double_XXXXXX";
  // mkdtemp replaces the six X characters in place, so after success pattern holds the real folder
  // name.
  if (!mkdtemp(pattern.data())) {
    SetError(error, "cannot make a temporary folder from " + pattern);
    return false;
  }
  folder_ = pattern;
  caFile_ = folder_ + "/all.pem";

  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other programs this process starts. A copy of the write
  // end held elsewhere would stop the child from seeing the end of its input.
  if (pipe2(in, O_CLOEXEC) != 0) {
    SetError(error, "pipe failed");
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    SetError(error, "pipe failed");
    return false;
  }

  std::vector<std::string> args = {KMV_SERVICE_DOUBLE_PATH, "--port", "0", "--ca-out", caFile_,
                                   "--watch-stdin", "--quiet"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // argv borrows pointers into the strings of args, so args must be complete before this loop and
  // must outlive the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The double must not hold the test's other descriptors (sockets, pipes) open.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror
  // below.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends. With out[1] still open here, read would never report the
  // end of output if the child died early.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    SetError(error, std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
    // pid_ is not set yet, so this only removes the folder and clears the state.
    Stop();
    return false;
  }
  pid_ = pid;
  stdinFd_ = in[1];

  // The first line names the ports.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  bool gotLine = false;
  while (!gotLine) {
    // The remaining time is worked out anew each round, so interrupted polls and partial lines
    // cannot stretch the ten seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of output before a newline means the child closed its output or ended, so waiting longer
    // is pointless.
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
    gotLine = line.find('\n') != std::string::npos;
  }
  close(out[0]);
  port_ = ValueAfter(line, "port=");
  wrongHostPort_ = ValueAfter(line, "wrong_host_port=");
  socketPort_ = ValueAfter(line, "socket_port=");
  // Only these two ports are required. A line without a socket port leaves socketPort_ at 0 and
  // the start still succeeds.
  if (!gotLine || port_ <= 0 || wrongHostPort_ <= 0) {
    SetError(error, "the service double did not start (first line \"" + line +
                        "\"; its reasons are on stderr)");
    Stop();
    return false;
  }
  return true;
}

void ServiceDoubleProcess::Stop() {
  if (stdinFd_ >= 0) {
    close(stdinFd_);  // the double stops at the end of its input
    stdinFd_ = -1;
  }
  if (pid_ > 0) {
    // Preset because WaitForExit leaves the value alone when it times out or finds no child.
    lastExitCode_ = -1;
    // Escalates from waiting 5 s for a voluntary end, to SIGTERM and 2 s, to SIGKILL and 2 s, so
    // Stop waits about 9 s at the longest.
    if (!WaitForExit(pid_, std::chrono::seconds(5), &lastExitCode_)) {
      kill(pid_, SIGTERM);
      if (!WaitForExit(pid_, std::chrono::seconds(2), &lastExitCode_)) {
        kill(pid_, SIGKILL);
        WaitForExit(pid_, std::chrono::seconds(2), &lastExitCode_);
      }
    }
    pid_ = -1;
  }
  // The folder is this object's own: whatever its users wrote there goes with it.
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failures without throwing, which matters because the
    // destructor runs this too.
    std::filesystem::remove_all(folder_, ignored);
  }
  caFile_.clear();
  folder_.clear();
  port_ = 0;
  wrongHostPort_ = 0;
}

ServiceDoubleProcess::Reply ServiceDoubleProcess::Fetch(const std::string& method,
                                                        const std::string& pathAndQuery,
                                                        const std::string& body,
                                                        const std::vector<std::string>& headers) const {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  const std::string url = BaseUrl() + pathAndQuery;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method != "GET") {
    // libcurl keeps the pointer without copying, so body must live until the transfer ends. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  else reply.error = curl_easy_strerror(rc);
  // The header list must outlive the transfer, so it is freed only after curl_easy_perform.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

namespace {
Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string errs;
  std::istringstream in(text);
  // Malformed text gives a null value, so callers of Requests and Storage can tell a failed fetch
  // from an empty list.
  if (!Json::parseFromStream(builder, in, &v, &errs)) return Json::Value();
  return v;
}

Json::Value ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KMV_SERVICE_FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return ParseJson(text.str());
}
}  // namespace

Json::Value ServiceDoubleProcess::DemoTeacher() { return ReadFixture("demo_teacher.json"); }

std::string ServiceDoubleProcess::DemoUploadToken() {
  return ReadFixture("upload_token.json")["data"]["token"].asString();
}

int ServiceDoubleProcess::UnusedPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // The address was zeroed, so bind sees port 0 and the kernel picks a free port. getsockname then
  // reads that port back; a failure of either leaves 0.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);  // bound but never listening, and now free again
  return port;
}

void ServiceDoubleProcess::TrustInThisProcess() const { setenv("KMV_EXTRA_CA_FILE", caFile_.c_str(), 1); }

bool ServiceDoubleProcess::Reset() { return Fetch("POST", "/__test/reset").status == 200; }

Json::Value ServiceDoubleProcess::Requests(const std::string& path) const {
  std::string query;
  if (!path.empty()) {
    // Slashes and other reserved characters are percent-encoded, so "/a/b" becomes
    // "?path=%2Fa%2Fb". The result belongs to libcurl and goes back through curl_free.
    char* escaped = curl_easy_escape(nullptr, path.c_str(), static_cast<int>(path.size()));
    query = std::string("?path=") + (escaped ? escaped : "");
    curl_free(escaped);
  }
  return ParseJson(Fetch("GET", "/__test/requests" + query).body);
}

Json::Value ServiceDoubleProcess::Storage() const {
  return ParseJson(Fetch("GET", "/__test/storage").body);
}

}  // namespace kmvtest
