#pragma once

// The IM stand-in (libnim.so) loaded, started and signed in as a teacher, with what a
// test needs to see the messages that reached a session. The task threads must run.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "nim/im_message.h"
#include "nim/manager/login_manager.h"
#include "nim/nim_client.h"
#include "nim/nim_msglog.h"

namespace imtest {

class StandInIm {
 public:
  static constexpr const char* kTeacher = "teacher1";

  // Starts the library and signs in; false (with a test failure) when it does not.
  bool Start() {
    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    if (!NimClient::Init("app-key", "Kalmorvend_tea", "", config)) {
      ADD_FAILURE() << "the IM stand-in did not start";
      return false;
    }
    started_ = true;
    auto reports = std::make_shared<Waiter<int>>();
    const bool asked =
        NimClient::Login("app-key", kTeacher, "token",
                         [reports](const nim::LoginRes&) { reports->Set([](int& n) { ++n; }); });
    // The stand-in reports linking, logging in and the sync: three reports.
    if (!asked || !reports->WaitFor([](const int& n) { return n >= 3; })) {
      ADD_FAILURE() << "the IM stand-in did not sign in";
      return false;
    }
    nim_comp::LoginManager::GetInstance()->SetAccount(kTeacher);
    return true;
  }

  void Stop() {
    if (!started_) return;
    nim_comp::LoginManager::GetInstance()->SetAccount("");
    NimClient::Cleanup("");
    started_ = false;
  }

  // The messages of the one-to-one session with `peer`, newest first, as the library's
  // history holds them.
  std::list<nim::IMMessage> History(const std::string& peer) {
    using Answer = std::pair<bool, std::list<nim::IMMessage>>;
    auto answer = std::make_shared<Waiter<Answer>>();
    const bool asked = NimMsgLog::QueryMsgAsync(
        peer, nim::NIMSessionType(0), 50, 0,
        [answer](nim::NIMResCode, const std::string&, nim::NIMSessionType,
                 const nim::QueryMsglogResult& result) {
          answer->Set([&result](Answer& a) { a = {true, result.msglogs_}; });
        });
    if (!asked || !answer->WaitFor([](const Answer& a) { return a.first; })) {
      ADD_FAILURE() << "no history came back for " << peer;
      return {};
    }
    return answer->Get().second;
  }

 private:
  // A value that a callback on another thread sets and the test waits for (bounded, so a
  // lost answer fails instead of hanging). Shared with the callback, which may come late.
  template <typename T>
  class Waiter {
   public:
    template <typename F>
    void Set(F change) {
      std::lock_guard<std::mutex> lock(mutex_);
      change(value_);
      cond_.notify_all();
    }
    template <typename P>
    bool WaitFor(P done) {
      std::unique_lock<std::mutex> lock(mutex_);
      return cond_.wait_for(lock, std::chrono::seconds(20), [&] { return done(value_); });
    }
    T Get() {
      std::lock_guard<std::mutex> lock(mutex_);
      return value_;
    }

   private:
    std::mutex mutex_;
    std::condition_variable cond_;
    T value_{};
  };

  bool started_ = false;
};

}  // namespace imtest
