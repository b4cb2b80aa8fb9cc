// kmv_channel_bench [round trips] [--node-modules DIR]
//
// Starts the service double and measures round trips per second of 1 KiB texts over
// wss:// on loopback through its lesson socket: one client, then eight in one room, each
// sending a text and waiting for its own echo before the next. Each client is a
// WsService (the lesson channel's connection) running on a thread of its own. With
// --node-modules (a folder holding node_modules/ws, e.g. from `npm install ws`), the same
// load is then run by Node's "ws" client against the same double (ws_peer_bench.js).
// Last, resident memory is sampled over 100,000 round trips of one client.
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/https_client.h"
#include "channel/ws_service.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string Payload(int id, long seq) {
  std::string head = "c" + std::to_string(id) + ":" + std::to_string(seq) + ":";
  return head + std::string(1024 - head.size(), 'x');
}

// One member of the room: sends a text and, from the message callback (on the
// connection's own thread, as Node's client does in its handler), sends the next one
// as soon as its own echo is back.
class Member {
 public:
  Member(int id, std::string url) : id_(id), url_(std::move(url)) {
    service_.AddMessageCallback([this](std::string text) { OnMessage(text); });
    service_.AddCloseCallback([this] {
      std::lock_guard<std::mutex> guard(mutex_);
      closed_ = true;
      changed_.notify_all();
    });
    thread_ = std::thread([this] { service_.Run(url_); });
  }
  ~Member() {
    service_.Stop();
    thread_.join();
  }

  // Waits (bounded) until the connection is up: a first echo comes back.
  bool WaitOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    expected_ = Payload(id_, -1);
    left_ = 0;
    done_ = false;
    for (int attempt = 0; attempt < 100 && !done_ && !closed_; ++attempt) {
      lock.unlock();
      service_.Send(Payload(id_, -1));  // nothing before the connection is up: again
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return done_ || closed_; });
    }
    return done_;
  }

  // Starts `count` round trips; Wait returns once they are done.
  void Start(long first, long count) {
    std::string text;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      seq_ = first;
      left_ = count;
      done_ = false;
      expected_ = text = Payload(id_, seq_);
    }
    service_.Send(text);
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(120), [&] { return done_ || closed_; }) &&
           done_;
  }

 private:
  void OnMessage(const std::string& text) {
    std::string next;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (text != expected_) return;  // the others' texts
      if (left_ <= 1) {
        done_ = true;
        expected_.clear();
        changed_.notify_all();
        return;
      }
      --left_;
      expected_ = next = Payload(id_, ++seq_);
    }
    service_.Send(next);
  }

  const int id_;
  const std::string url_;
  WsService service_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string expected_;
  long seq_ = 0;
  long left_ = 0;
  bool done_ = false;
  bool closed_ = false;
};

double RunLoad(const kmvtest::ServiceDoubleProcess& service, int clients, long total,
               const char* room) {
  std::vector<std::unique_ptr<Member>> members;
  for (int i = 0; i < clients; ++i)
    members.push_back(std::make_unique<Member>(i, service.LessonSocketUrl(room, std::to_string(i))));
  for (auto& m : members)
    if (!m->WaitOpen()) {
      std::fprintf(stderr, "a client did not connect\n");
      return -1;
    }
  const long perClient = total / clients;
  const auto start = Clock::now();
  for (auto& m : members) m->Start(0, perClient);
  bool ok = true;
  for (auto& m : members) ok = m->Wait() && ok;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok) return -1;
  const double rate = double(perClient * clients) / seconds;
  std::printf("project clients=%d round_trips=%ld seconds=%.3f rate=%.0f\n", clients,
              perClient * clients, seconds, rate);
  return rate;
}

void RunPeer(const kmvtest::ServiceDoubleProcess& service, const std::string& modules, int clients,
             long total, const char* room) {
  const std::string prefix = "wss://" + service.SocketHost() + "/tablet/socket/channel/" + room + "/";
  const std::string command = "NODE_PATH='" + modules + "/node_modules' node '" KMV_WS_PEER_SCRIPT
                              "' '" + prefix + "' " + std::to_string(clients) + " " +
                              std::to_string(total) + " '" + service.CaFile() + "'";
  std::fflush(stdout);
  std::printf("node-ws ");
  std::fflush(stdout);
  if (std::system(command.c_str()) != 0) std::printf("(the Node client failed)\n");
}

}  // namespace

int main(int argc, char** argv) {
  long total = 20000;
  std::string modules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--node-modules" && i + 1 < argc) modules = argv[++i];
    else total = std::atol(argv[i]);
  }
  if (total < 8) total = 8;
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error, {"--quiet"})) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  CHttpClient::SetCaFile(service.CaFile());

  for (int clients : {1, 8}) {
    const std::string room = "bench" + std::to_string(clients);
    if (RunLoad(service, clients, total, room.c_str()) < 0) return 1;
    if (!modules.empty()) RunPeer(service, modules, clients, total, (room + "n").c_str());
  }

  // Resident memory over 100,000 round trips of one client.
  Member member(0, service.LessonSocketUrl("memory", "0"));
  if (!member.WaitOpen()) return 1;
  member.Start(0, 1000);
  if (!member.Wait()) return 1;
  std::printf("memory rss_kib_after_1000=%ld", ResidentKiB());
  for (long done = 0; done < 100000; done += 25000) {
    member.Start(1000 + done, 25000);
    if (!member.Wait()) return 1;
    std::printf(" after_%ld=%ld", done + 25000, ResidentKiB());
  }
  std::printf("\n");
  return 0;
}
