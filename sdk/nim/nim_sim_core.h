#pragma once

// The simulated IM library's shared state, for the files that simulate its modules.
// Internal to the stand-in library.

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/sim_support.h"

namespace nim_sim {

constexpr int kOk = 200;
constexpr int kNotFound = 404;
constexpr int kBadParam = 414;
constexpr int kNotLoggedIn = 1000;  // what the service answers an account-bound call before login
constexpr size_t kMaxHistory = 10000;  // per session; oldest dropped beyond
constexpr size_t kMaxSessions = 1000;  // recent sessions (and their histories); oldest dropped
constexpr size_t kMaxSysmsgs = 1000;   // system messages; oldest dropped beyond
constexpr size_t kMaxBatch = 1000;     // messages handed over by one test control
constexpr size_t kMaxSendResults = 1000;  // accounts with a send answer of their own
constexpr size_t kMaxHeldSends = 1000;    // sends waiting for an answer; oldest time out
constexpr int kTimeout = 408;
constexpr int kHoldSend = -1;  // a send answer: none until the test answers held sends

inline std::string SessionKey(int type, const std::string& id) {
  return std::to_string(type) + ":" + id;
}

class Sim {
 public:
  Sim() = default;
  ~Sim() { Stop(); }

  // ---- the library's thread ----
  void Post(std::function<void()> task) { worker_.Post(std::move(task)); }
  void Stop() { worker_.Stop(); }
  void WaitIdle() { worker_.WaitIdle(); }
  bool OnSdkThread() { return worker_.OnThread(); }

  // ---- recording and scripted failures ----
  void Record(const char* fn, Json::Value args) { calls_.Record(fn, std::move(args)); }
  std::string TakeCalls() { return calls_.Take(); }
  void SetCallRecording(bool on) { calls_.SetRecording(on); }

  void FailNext(const std::string& name, int code) {
    std::lock_guard<std::mutex> lock(state_mutex);
    failures_[name].push_back(code);
  }

  // The scripted failure code of this call of `name`; else kNotLoggedIn for a call
  // the service takes only from a logged-in account while none is; else 0.
  int Failure(const char* name) {
    std::lock_guard<std::mutex> lock(state_mutex);
    auto it = failures_.find(name);
    if (it != failures_.end() && !it->second.empty()) {
      const int code = it->second.front();
      it->second.pop_front();
      return code;
    }
    return login_state != 1 && NeedsLogin(name) ? kNotLoggedIn : 0;
  }

  // Messages, history, sessions, system messages, teams and storage belong to an
  // account: the service refuses them while nobody is logged in.
  static bool NeedsLogin(const std::string& name) {
    for (const char* prefix : {"nim_talk_", "nim_msglog_", "nim_session_", "nim_sysmsg_",
                               "nim_team_", "nim_nos_"})
      if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
  }

  bool LoggedIn() {
    std::lock_guard<std::mutex> lock(state_mutex);
    return login_state == 1;
  }

  // A new start of the SDK: what the last run registered and stored is gone (the
  // library may stay loaded between runs). Scripted failures stay.
  void ResetRun() {
    ResetModules();
    std::lock_guard<std::mutex> lock(state_mutex);
    regs_.clear();
    account.clear();
    login_state = 0;
    push_switch = 1;
    channel = 0;
    history.clear();
    sessions.clear();
    unread_total = 0;
    sysmsgs.clear();
    name_cards.clear();
    demo_loaded.clear();
    relations.clear();
    receipts_sent.clear();
    send_results.clear();
    held_sends.clear();
    peer_read.clear();
    viewer_mode = audio_mute = auto_volumn = rotate = false;
    volumn[0] = volumn[1] = 255;
    device_status.clear();
    video_cb[0] = video_cb[1] = audio_cb = Registration();
    filter_answer = -1;
    record_path.clear();
  }

  // Files that simulate further modules add what a new run clears and the callbacks
  // `nim_sim_inject` can reach through them (answering false for names not theirs).
  using ResetHook = std::function<void()>;
  using InjectHook = std::function<bool(const std::string& reg_name, const Registration& r,
                                        int64_t a, int64_t b, const char* text)>;
  void AddModule(ResetHook reset, InjectHook inject) {
    std::lock_guard<std::mutex> lock(modules_mutex_);
    resets_.push_back(std::move(reset));
    injects_.push_back(std::move(inject));
  }

  bool InjectIntoModules(const std::string& reg_name, const Registration& r, int64_t a,
                         int64_t b, const char* text) {
    std::vector<InjectHook> injects;
    {
      std::lock_guard<std::mutex> lock(modules_mutex_);
      injects = injects_;
    }
    for (const auto& inject : injects)
      if (inject && inject(reg_name, r, a, b, text)) return true;
    return false;
  }

  void Register(const char* name, void* fn, const void* user_data) {
    std::lock_guard<std::mutex> lock(state_mutex);
    regs_[name] = Registration{fn, user_data};
  }

  Registration Registered(const std::string& name) {
    std::lock_guard<std::mutex> lock(state_mutex);
    auto it = regs_.find(name);
    return it == regs_.end() ? Registration() : it->second;
  }

  // ---- simulated state, under state_mutex ----
  std::mutex state_mutex;
  bool initialized = false;
  std::string app_key;
  std::string app_data_dir;
  std::string account;
  int login_state = 0;  // 1 logged in
  int push_switch = 1;
  int64_t next_server_id = 1000;
  int64_t next_sysmsg_id = 1;
  uint64_t next_channel = 7000;
  uint64_t channel = 0;
  std::map<std::string, std::deque<Json::Value>> history;  // session key -> messages
  std::map<std::string, Json::Value> sessions;             // session key -> session
  int64_t unread_total = 0;  // the sum of the sessions' "unread_count", kept as they change
  std::deque<Json::Value> sysmsgs;
  std::map<std::string, Json::Value> name_cards;
  // The accounts whose demo world this run has loaded: a chat service keeps what its
  // user did (read marks, pins, replies) across sign-outs, so a world loads only once.
  std::set<std::string> demo_loaded;
  std::map<std::string, Json::Value> relations;  // accid -> {accid, is_black, is_mute}
  std::map<std::string, bool> receipts_sent;
  // The answer of sends by receiving account ("" every account not listed).
  std::map<std::string, int> send_results;
  struct HeldSend {
    std::string json;
    nim_talk_file_up_prg_cb_func progress = nullptr;
    const void* user_data = nullptr;
  };
  std::deque<HeldSend> held_sends;
  std::map<std::string, int64_t> peer_read;  // peer -> read up to (ms), one-to-one sessions
  bool viewer_mode = false, audio_mute = false, auto_volumn = false, rotate = false;
  unsigned char volumn[2] = {255, 255};  // play, capture
  std::map<int, Registration> device_status;
  Registration video_cb[2];  // received, capture
  Registration audio_cb;
  int filter_answer = -1;
  std::string record_path;

  // State of a module that must outlive every task of the library's thread: kept here
  // and let go only once the thread has stopped, when the library is unloaded.
  template <typename T>
  T* Keep(std::unique_ptr<T> state) {
    T* raw = state.get();
    std::lock_guard<std::mutex> lock(modules_mutex_);
    kept_.push_back(std::shared_ptr<void>(std::move(state)));
    return raw;
  }

  void ResetModules() {
    std::vector<ResetHook> resets;
    {
      std::lock_guard<std::mutex> lock(modules_mutex_);
      resets = resets_;
    }
    for (const auto& reset : resets)
      if (reset) reset();
  }

 private:
  std::vector<std::shared_ptr<void>> kept_;  // first: destroyed after the worker's join
  Worker worker_;
  std::mutex modules_mutex_;
  std::vector<ResetHook> resets_;
  std::vector<InjectHook> injects_;
  CallLog calls_;
  std::map<std::string, std::deque<int>> failures_;
  std::map<std::string, Registration> regs_;
};

Sim& S();

// Message and session helpers of the library's core (nim_sim.cpp). Those that touch the
// simulated state want the caller to hold S().state_mutex; delivering only posts.
void DeliverJson(const char* reg, const std::string& text);
void DeliverTextExt(const char* reg, const std::string& text);
Json::Value SessionOf(const Json::Value& msg, const std::string& peer, int unread_add);
int TotalUnread();
void DeliverSessionChange(int code, const Json::Value& session, int total);
void StoreMessage(const std::string& key, const Json::Value& msg);
Json::Value* FindMessage(const std::string& client_msg_id, std::string* key_out = nullptr);
// Makes room for one more session (callers hold state_mutex).
void DropOldestSessionIfFull();
// Answers one send as the service does: `failure` 0 stores and acknowledges it with 200,
// any other code acknowledges it with that code. Callers hold no lock.
// Loads the demo world named by the environment's KMV_NIM_SIM_DEMO when it is the
// account's (nim_im_sim.cpp). Callers hold no lock.
void LoadDemoAtLogin(const std::string& account);
void CompleteSend(const std::string& json_msg, int failure, nim_talk_file_up_prg_cb_func cb,
                  const void* user_data);

// The user's data folder ("XDG_DATA_HOME", else ~/.local/share), ending in "/".
std::string LocalAppData();

// Declared at namespace scope in a module's file: adds the module to the library.
struct ModuleRegistrar {
  ModuleRegistrar(Sim::ResetHook reset, Sim::InjectHook inject) {
    S().AddModule(std::move(reset), std::move(inject));
  }
};

template <typename... T>
void Rec(const char* fn, T... args) {
  S().Record(fn, Args(args...));
}

}  // namespace nim_sim
