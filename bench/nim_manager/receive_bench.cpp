// Messages received end to end: the stand-in IM library takes each message in (stores it
// in the conversation's history, updates the recent session and the unread total) and
// delivers it through the IM layer to a session-manager observer on task thread 3. The
// conversation already holds a full history and 200 other sessions exist, as after a
// long teaching day. "ClientShare" injects the same envelopes straight into the receive
// callback, so the stand-in's bookkeeping is skipped: the client's own part alone.
// items_per_second is messages per second.
//
// KMV_BENCH_NIM_DIR names a folder (ending in "/") holding another libnim.so to load,
// so that two builds of the stand-in can be compared in one run.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/base_thread_manager.h"
#include "nim/manager/session_callback.h"
#include "nim/manager/session_manager.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_instance.h"
#include "nim/nim_talk.h"
#include "sdk/nim/nim_sim.h"

namespace {

constexpr int kBatch = 1000;

std::mutex g_mutex;
std::condition_variable g_cond;
int64_t g_received = 0;

void WaitForReceived(int64_t n) {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_cond.wait(lock, [n] { return g_received >= n; });
}

int64_t Received() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_received;
}

std::string MessageText(const std::string& from, int64_t n) {
  return R"({"from_id":")" + from + R"(","to_accid":"teacher1","to_type":0,"client_msg_id":"m)" +
         std::to_string(n) + R"(","msg_type":0,"msg_body":"第)" + std::to_string(n) +
         R"(手：D4","from_client_type":2})";
}

template <typename Fn>
Fn Control(const char* name) {
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

void ReceiveEndToEnd(benchmark::State& state) {
  auto receive = Control<decltype(&nim_sim_receive_message)>("nim_sim_receive_message");
  int64_t n = 0;
  for (auto _ : state) {
    const int64_t target = Received() + kBatch;
    for (int i = 0; i < kBatch; ++i) receive(MessageText("s0", ++n).c_str());
    WaitForReceived(target);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void ClientShare(benchmark::State& state) {
  auto inject = Control<decltype(&nim_sim_inject)>("nim_sim_inject");
  int64_t n = 0;
  for (auto _ : state) {
    const int64_t target = Received() + kBatch;
    for (int i = 0; i < kBatch; ++i) {
      const std::string envelope =
          R"({"rescode":200,"feature":1,"content":)" + MessageText("s0", ++n) + "}";
      inject("nim_talk_reg_receive_cb", 0, 0, envelope.c_str());
    }
    WaitForReceived(target);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(ReceiveEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientShare)->Unit(benchmark::kMillisecond)->UseRealTime();

bool StartIm() {
  const char* dir = std::getenv("KMV_BENCH_NIM_DIR");
  NimClientConfig config;
  config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
  if (!NimClient::Init("app-key", "Kalmorvend_tea", dir ? dir : "", config)) return false;
  // A program run keeps no call record (older builds of the stand-in lack the switch).
  if (auto record = Control<decltype(&nim_sim_record_calls)>("nim_sim_record_calls"))
    record(false);

  std::mutex mutex;
  std::condition_variable cond;
  int reports = 0;
  if (!NimClient::Login("app-key", "teacher1", "token", [&](const nim::LoginRes&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++reports;
        cond.notify_all();
      }))
    return false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&] { return reports >= 3; });
  }

  NimTalk::RegReceiveCb(&TalkCallback::OnReceiveMsgCallback);
  nim_comp::SessionManager::GetInstance()->RegReceiveMsgCb([](const nim::IMMessage&) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_received;
    g_cond.notify_all();
  });

  // A full conversation and 200 others, each with an unread message.
  auto receive = Control<decltype(&nim_sim_receive_message)>("nim_sim_receive_message");
  for (int i = 0; i < 10000; ++i) receive(MessageText("s0", -i - 1).c_str());
  for (int s = 1; s <= 200; ++s) receive(MessageText("s" + std::to_string(s), -1).c_str());
  WaitForReceived(10200);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BaseThreadManager::GetInstance().StartThreads();
  if (!StartIm()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  NimClient::Cleanup("");
  BaseThreadManager::GetInstance().StopThreads();
  return 0;
}
