#pragma once

#include <string>
#include <vector>

#include "agora/agora_device_manager.h"
#include "agora/agora_test_support.h"
#include "base/base_thread_manager.h"
#include "sdk/agora/agora_rtc_sim_control.h"

namespace channeltest {

// One join report as "name|code".
inline std::string Report(const std::string& name, int code) {
  return name + "|" + std::to_string(code);
}

// The stand-in's calls named `op`, each as its arguments joined by "|".
inline std::vector<std::string> SigCalls(const std::string& op) {
  std::vector<std::string> found;
  for (const agora_sig_sim::Call& call : agora_sig_sim::Calls()) {
    if (call.op != op) continue;
    std::string line;
    for (const std::string& arg : call.args) line += (line.empty() ? "" : "|") + arg;
    found.push_back(line);
  }
  return found;
}

// Runs `task` on task thread 3, where the services' events arrive, and waits for it.
inline void OnThread3(const std::function<void()>& task) {
  auto done = std::make_shared<WaitableEvent>(true, false);
  ASSERT_TRUE(PostTask(kThreadUiHelper, [task, done] {
    task();
    done->Signal();
  }));
  ASSERT_TRUE(done->TimedWait(nbase::TimeDelta::FromSeconds(10)));
}

// A classroom's media engine over the RTC stand-in: threads started, a live-mode engine
// made, the calls of its making forgotten. `StopClassroomEngine` undoes it.
inline void StartClassroomEngine() {
  agora_rtc_sim::Reset();
  BaseThreadManager::GetInstance().StartThreads();
  AgoraDeviceManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
  AgoraDeviceManager::GetInstance()->SetEngineMode(2);
  agora_rtc_sim::ClearCalls();
}

inline void StopClassroomEngine() {
  AgoraDeviceManager::GetInstance()->ReleaseEngine();
  BaseThreadManager::GetInstance().StopThreads();
}

}  // namespace channeltest
