/*
 * Builds the RTC engine for a test and releases it before the task threads stop.
 */
#include "agora_test_support.h"

#include "agora/ag_engine.h"
#include "agora/agora_device_manager.h"

namespace agoratest {

void RtcTest::SetUp() {
  agora_rtc_sim::Reset();
  BaseThreadManager::GetInstance().StartThreads();
  AgoraDeviceManager::GetInstance()->SetAppId(kAppId);
  AGEngine::Instance(kAppId);
  // Drops whatever set-up itself recorded, so tests see only their own calls.
  agora_rtc_sim::ClearCalls();
}

void RtcTest::TearDown() {
  Settle();
  AgoraDeviceManager::GetInstance()->ReleaseEngine();
  AGEngine::Release();
  BaseThreadManager::GetInstance().StopThreads();
}

}  // namespace agoratest
