// The SDK instances are made once per process: what comes before them, and what the first
// creating calls do, is tested here in a process of its own, in order.

#include <gtest/gtest.h>

#include "agora/ag_engine.h"
#include "agora/ag_login_manager.h"
#include "agora/ag_signalling_api.h"
#include "agora/ag_vchat_manager.h"
#include "agora_test_support.h"

using agoratest::kAppId;
using agoratest::Recorder;

namespace {

// The instances' first creation happens once per process: a repeated run of the binary
// (--gtest_repeat) can only skip what needs a fresh process.
#define SKIP_UNLESS_FIRST_RUN()                                                          \
  do {                                                                                   \
    static bool ran = false;                                                             \
    if (ran) GTEST_SKIP() << "the SDK instances exist already: needs a fresh process"; \
    ran = true;                                                                          \
  } while (0)

std::vector<std::string> Ops() {
  std::vector<std::string> ops;
  for (auto& call : agora_sig_sim::Calls()) ops.push_back(call.op);
  return ops;
}

TEST(AgoraInstanceTest, SignallingBeforeAndAfterTheInstance) {
  SKIP_UNLESS_FIRST_RUN();
  // Nothing reaches an SDK that does not exist yet.
  AGSignallingApi* api = AGSignallingApi::Instance(std::string());
  api->Login(kAppId, "teacher", "key", 0, "");
  api->ChannelJoin("room");
  api->MessageChannelSend("room", "hello", "");
  api->ChannelInviteUser2("room", "student", "{}");
  EXPECT_FALSE(api->GetStatus());
  EXPECT_EQ(0, api->GetState());
  EXPECT_TRUE(Ops().empty());
  EXPECT_FALSE(AGLoginManager::GetInstance()->GetStatus());  // no app id yet
  EXPECT_TRUE(Ops().empty());

  BaseThreadManager::GetInstance().StartThreads();
  // With the app id, the status query itself makes the instance and installs the handler,
  // once; a later, different id changes nothing.
  AGLoginManager::GetInstance()->SetAppId(kAppId);
  EXPECT_FALSE(AGLoginManager::GetInstance()->GetStatus());
  EXPECT_EQ(std::vector<std::string>{"callbackSet"}, Ops());
  EXPECT_EQ(api, AGSignallingApi::Instance("fedcba9876543210fedcba9876543210"));
  AGLoginManager::GetInstance()->SetAppId("fedcba9876543210fedcba9876543210");
  EXPECT_FALSE(AGLoginManager::GetInstance()->GetStatus());
  EXPECT_EQ(std::vector<std::string>{"callbackSet"}, Ops());

  std::thread start([] { AGLoginManager::GetInstance()->StartSdk(); });
  Recorder<std::pair<uint32_t, int32_t>> results;
  auto unregister = AGLoginManager::GetInstance()->RegLoginResultCb(
      [&results](uint32_t uid, int32_t code) { results.Add({uid, code}); });

  // Before any success a failure carries uid 0; after one, that uid.
  agora_sig_sim::FailNextLogin(201);
  AGLoginManager::GetInstance()->Login(kAppId, "teacher", "key", 0, "");
  ASSERT_TRUE(results.WaitFor(1));
  EXPECT_EQ(std::make_pair(0u, 201), results.Items()[0]);

  // Texts go to the SDK whole, NUL bytes included; an empty one with length 0.
  const std::string account("tea\0cher", 8);
  AGLoginManager::GetInstance()->Login(kAppId, account, "key", 0, "");
  ASSERT_TRUE(results.WaitFor(2));
  const uint32_t uid = results.Items()[1].first;
  EXPECT_NE(0u, uid);
  EXPECT_EQ(0, results.Items()[1].second);
  const auto login = agora_sig_sim::Calls().back();
  ASSERT_EQ("login", login.op);
  EXPECT_EQ(account, login.args[1]);
  EXPECT_EQ("", login.args[4]);

  AGLoginManager::GetInstance()->Logout();
  agora_sig_sim::FailNextLogin(207);
  AGLoginManager::GetInstance()->Login(kAppId, "teacher", "key", 0, "");
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(std::make_pair(uid, 207), results.Items()[2]);
  unregister();

  agoratest::Settle();
  AGLoginManager::GetInstance()->StopSdk();
  start.join();
  BaseThreadManager::GetInstance().StopThreads();
}

TEST(AgoraInstanceTest, AnEngineMadeWithoutAppIdIsNotInitializedAndSendsNoEvents) {
  SKIP_UNLESS_FIRST_RUN();
  AGEngine* engine = AGEngine::Instance(std::string());
  ASSERT_TRUE(agora_rtc_sim::HasEngine());
  EXPECT_EQ(0, agora_rtc_sim::InitializeCount());
  EXPECT_EQ(nullptr, agora_rtc_sim::Handler());
  // The hub's commands reach that engine, which refuses to join before initialization.
  EXPECT_FALSE(AGVchatManager::GetInstance()->JoinChannel(L"", L"room", 0));
  EXPECT_EQ(L"", engine->GetChannelName());
  // Parameters need no initialization.
  EXPECT_TRUE(AGVchatManager::GetInstance()->EnableLocalVideo(true));

  // Two initializations with the same id, one handler, one wrapper.
  EXPECT_EQ(engine, AGEngine::Instance(kAppId));
  const void* handler = agora_rtc_sim::Handler();
  EXPECT_NE(nullptr, handler);
  EXPECT_EQ(engine, AGEngine::Instance(kAppId));
  EXPECT_EQ(2, agora_rtc_sim::InitializeCount());
  EXPECT_EQ(handler, agora_rtc_sim::Handler());
  EXPECT_EQ(kAppId, agora_rtc_sim::AppId());
  EXPECT_EQ(1, agora_rtc_sim::EnginesCreated());

  AGEngine::Release();
  EXPECT_FALSE(agora_rtc_sim::HasEngine());
  EXPECT_EQ(1, agora_rtc_sim::EnginesReleased());
}

}  // namespace
