#pragma once

// The IM start-up against the stand-in libnim.so, with the general log in a file of the
// test's own so that the managers' log lines can be read back.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "base/base_thread_manager.h"
#include "common/log.h"
#include "nim/nim_sdk_fixture.h"
#include "support/test_env.h"

namespace nimlogin {

using nimtest::Results;
using nimtest::Sim;

// The message part of every line of the general log file.
inline std::vector<std::string> LogMessages(const std::wstring& path) {
  std::ifstream in(QString::fromStdWString(path).toLocal8Bit().toStdString(), std::ios::binary);
  std::vector<std::string> messages;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t pos = line.find("] ");
    if (pos != std::string::npos) messages.push_back(line.substr(pos + 2));
  }
  return messages;
}

// Export names of a call log, in order.
inline std::vector<std::string> CallNames(const Json::Value& calls) {
  std::vector<std::string> names;
  for (const Json::Value& call : calls) names.push_back(call["fn"].asString());
  return names;
}

// Every call of `fn` in the log, by its arguments.
inline std::vector<Json::Value> CallsOf(const Json::Value& calls, const std::string& fn) {
  std::vector<Json::Value> found;
  for (const Json::Value& call : calls)
    if (call["fn"].asString() == fn) found.push_back(call["args"]);
  return found;
}

// The call log of libnim.so while it is loaded, also when the IM layer has let it go (the
// loader may keep it, and its log, between runs); empty when it is not loaded.
inline Json::Value TakeLibraryCalls() {
  Json::Value calls(Json::arrayValue);
  void* library = dlopen("libnim.so", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return calls;
  auto take = reinterpret_cast<decltype(&nim_sim_take_calls)>(dlsym(library, "nim_sim_take_calls"));
  auto free_buf =
      reinterpret_cast<decltype(&nim_global_free_buf)>(dlsym(library, "nim_global_free_buf"));
  if (take && free_buf) {
    char* text = take();
    nim::ParseJsonString(text ? text : "", calls);
    free_buf(text);
  }
  dlclose(library);
  return calls;
}

class NimManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BaseThreadManager::GetInstance().StartThreads(); }
  static void TearDownTestSuite() { BaseThreadManager::GetInstance().StopThreads(); }

  void SetUp() override {
    log_path_ = testenv::MakeTempDir(QStringLiteral("log")).toStdWString() + L"log.txt";
    LogCommon::Instance()->GetWriter()->SetPath(log_path_);
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    TakeLibraryCalls();  // what earlier tests of this process left
  }
  void TearDown() override { LogCommon::Instance()->GetWriter()->SetPath(L""); }

  // The log lines since the last MarkLog.
  std::vector<std::string> Log() const {
    std::vector<std::string> all = LogMessages(log_path_);
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(log_from_, all.size())),
                                    all.end());
  }
  void MarkLog() { log_from_ = LogMessages(log_path_).size(); }
  bool Logged(const std::string& message) const {
    for (const std::string& m : Log())
      if (m == message) return true;
    return false;
  }

  // Everything the stand-in delivered, and `hops` rounds of posts to task thread 3
  // that those deliveries started, have run.
  static void Settle(int hops = 3) {
    for (int i = 0; i < hops; ++i) Sim::Drain();
  }

  std::wstring log_path_;
  size_t log_from_ = 0;
};

}  // namespace nimlogin
