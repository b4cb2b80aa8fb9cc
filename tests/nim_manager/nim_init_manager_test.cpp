// The IM start-up and shut-down against the stand-in: the configuration handed to the
// SDK, the order of every global registration, the shut-down's console trace, and the
// account folders.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QFileInfo>

#include "nim/manager/nim_init_manager.h"
#include "nim/nim_msglog.h"
#include "nim/nim_sysmsg.h"
#include "nim/nim_talk.h"
#include "nim/nim_vchat.h"
#include "nim_login_fixture.h"
#include "sdk/nim/nim_chatroom_sim.h"

namespace {

using nim_comp::NimInitManager;
using nimlogin::CallNames;
using nimlogin::CallsOf;
using nimlogin::NimManagerTest;
using nimlogin::Sim;

// What the installers of a test saw: export calls and their own names, in one order.
std::vector<std::string> g_sequence;

void TakeCallsInto(std::vector<std::string>& sequence) {
  for (const std::string& name : CallNames(Sim::TakeCalls())) sequence.push_back(name);
}

// An installer that records where it ran, then registers what `also` registers.
NimInitManager::Installer Recording(const std::string& name, std::function<void()> also = {}) {
  return [name, also] {
    TakeCallsInto(g_sequence);
    g_sequence.push_back(name);
    if (also) also();
  };
}

// Installers that register through the wrappers this tree has, with handlers that do
// nothing; the others only record.
void InstallRecordingInstallers() {
  const std::map<std::string, std::function<void()>> wrappers = {
      {"TalkCallback::OnSendMsgCallback",
       [] { NimTalk::RegAckCb([](const nim::SendMessageArc&) {}, ""); }},
      {"TalkCallback::OnReceiveMsgCallback",
       [] { NimTalk::RegReceiveCb([](const nim::IMMessage&) {}, ""); }},
      {"TalkCallback::OnReceiveMsgsCallback",
       [] { NimTalk::RegReceiveMsgsCb([](const std::list<nim::IMMessage>&) {}, ""); }},
      {"TalkCallback::OnSendCustomSysmsgCallback",
       [] { NimSysMsg::RegCustomNotificationAckCb([](const nim::SendMessageArc&) {}, ""); }},
      {"TalkCallback::OnMsgStatusChangedCallback",
       [] { NimMsgLog::RegStatusChangedCb([](const nim::MessageStatusChangedResult&) {}, ""); }},
      {"TeamCallback::OnReceiveSysmsgCallback",
       [] { NimSysMsg::RegSysmsgCb([](const nim::SysMessage&) {}, ""); }},
      {"VChatCallback::OnCaptureVideoData",
       [] { NimVChat::SetVideoDataCb(true, [](auto...) {}); }},
      {"VChatCallback::OnRecVideoData", [] { NimVChat::SetVideoDataCb(false, [](auto...) {}); }},
      {"VChatCallback::OnVChatEvent", [] { NimVChat::SetCbFunc([](auto...) {}); }},
  };
  for (const std::string& name : NimInitManager::InstallerNames()) {
    auto it = wrappers.find(name);
    ASSERT_TRUE(NimInitManager::SetCallbackInstaller(
        name, Recording(name, it == wrappers.end() ? std::function<void()>() : it->second)));
  }
}

void ClearInstallers() {
  for (const std::string& name : NimInitManager::InstallerNames())
    NimInitManager::SetCallbackInstaller(name, nullptr);
}

class NimInitManagerTest : public NimManagerTest {
 protected:
  void TearDown() override {
    ClearInstallers();
    g_sequence.clear();
    NimManagerTest::TearDown();
  }
};

TEST_F(NimInitManagerTest, RegistersEveryGlobalCallbackInItsOrder) {
  InstallRecordingInstallers();
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  const Json::Value rest = Sim::TakeCalls();
  for (const std::string& name : CallNames(rest)) g_sequence.push_back(name);

  const std::vector<std::string> expected = {
      "nim_client_init",
      "nim_vchat_init",
      "nim_client_reg_auto_relogin_cb",
      "nim_client_reg_kickout_cb",
      "nim_client_reg_disconnect_cb",
      "nim_client_reg_multispot_login_notify_cb",
      "nim_client_reg_kickout_other_client_cb",
      "TalkCallback::OnSendMsgCallback", "nim_talk_reg_ack_cb",
      "TalkCallback::OnReceiveMsgCallback", "nim_talk_reg_receive_cb",
      "TalkCallback::OnReceiveMsgsCallback", "nim_talk_reg_receive_msgs_cb",
      "TalkCallback::OnSendCustomSysmsgCallback", "nim_sysmsg_reg_custom_notification_ack_cb",
      "TalkCallback::OnMsgStatusChangedCallback", "nim_msglog_reg_status_changed_cb",
      "TeamCallback::OnTeamEventCallback",
      "TeamCallback::OnReceiveSysmsgCallback", "nim_sysmsg_reg_sysmsg_cb",
      "TalkCallback::OnDownloadCallback",
      "VChatCallback::OnCaptureVideoData", "nim_vchat_set_video_data_cb",
      "VChatCallback::OnRecVideoData", "nim_vchat_set_video_data_cb",
      "VChatCallback::OnVChatEvent", "nim_vchat_set_cb_func",
      "RtsCallback::OnStartNotify", "RtsCallback::OnAckNotify", "RtsCallback::OnSyncAckNotify",
      "RtsCallback::OnConnectNotify", "RtsCallback::OnMemberChange",
      "RtsCallback::OnHangupNotify", "RtsCallback::OnControlNotify", "RtsCallback::OnRecData",
      "nim_comp::DocManager::OnDocTransNotify",
      "nim_comp::ChatroomManager::GetInstance",
  };
  EXPECT_EQ(g_sequence, expected);
  // The shut-down hook does not run at start-up.
  EXPECT_EQ(std::count(g_sequence.begin(), g_sequence.end(),
                       "nim_comp::VChatManager::SetAudioDataCb"),
            0);
  NimInitManager::GetInstance()->Cleanup();
}

TEST_F(NimInitManagerTest, HandsTheSdkTheFixedConfigurationAndStartsTheChatRoomModule) {
  NimInitManager::GetInstance()->NimInit("key-1", "Kalmorvend_tea");
  const Json::Value calls = Sim::TakeCalls();
  const std::vector<Json::Value> inits = CallsOf(calls, "nim_client_init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0][0].asString(), "Kalmorvend_tea");
  EXPECT_EQ(inits[0][1].asString(), "");
  const std::string text = inits[0][2].asString();
  EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
  Json::Value config;
  ASSERT_TRUE(nim::ParseJsonObject(text, config));
  EXPECT_EQ(config.getMemberNames(), (std::vector<std::string>{"app_key", "global_config"}));
  EXPECT_EQ(config["app_key"].asString(), "key-1");
  const Json::Value& global = config["global_config"];
  EXPECT_EQ(global["db_encrypt_key"].asString(), "Qm5Tz8Wp2Rk7Lc4Nv9Hb3Xf6Js1");
  EXPECT_TRUE(global["sync_session_ack"].asBool());
  EXPECT_TRUE(global["preload_image_quality"].isInt());
  EXPECT_EQ(global["preload_image_quality"].asInt(), -1);
  EXPECT_TRUE(global["caching_markread_time"].isUInt());
  EXPECT_EQ(global["caching_markread_time"].asUInt(), 1000u);
  EXPECT_EQ(global["caching_markread_count"].asUInt(), 10u);
  EXPECT_FALSE(global.isMember("is_upload_statistics_data"));
  EXPECT_EQ(global.size(), 15u);

  // The chat-room library was started with an empty extension.
  void* chatroom = dlopen("libnim_chatroom.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(chatroom, nullptr);
  auto take = reinterpret_cast<decltype(&nim_chatroom_sim_take_calls)>(
      dlsym(chatroom, "nim_chatroom_sim_take_calls"));
  ASSERT_NE(take, nullptr);
  char* chatroom_text = take();
  Json::Value chatroom_calls;
  nim::ParseJsonString(chatroom_text ? chatroom_text : "", chatroom_calls);
  free(chatroom_text);
  dlclose(chatroom);
  const std::vector<Json::Value> chatroom_inits = CallsOf(chatroom_calls, "nim_chatroom_init");
  ASSERT_FALSE(chatroom_inits.empty());
  EXPECT_EQ(chatroom_inits.back()[0].asString(), "");

  NimInitManager::GetInstance()->Cleanup();
}

TEST_F(NimInitManagerTest, RunsWithoutTheOtherManagersAndSaysWhatIsMissing) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  std::vector<std::string> registrations;
  for (const std::string& name : CallNames(Sim::TakeCalls()))
    if (name.find("_reg_") != std::string::npos || name.find("_set_") != std::string::npos)
      registrations.push_back(name);
  EXPECT_EQ(registrations, (std::vector<std::string>{
                               "nim_client_reg_auto_relogin_cb", "nim_client_reg_kickout_cb",
                               "nim_client_reg_disconnect_cb",
                               "nim_client_reg_multispot_login_notify_cb",
                               "nim_client_reg_kickout_other_client_cb"}));
  EXPECT_TRUE(Logged("NimInitManager: nothing installs TalkCallback::OnSendMsgCallback"));
  EXPECT_TRUE(Logged("NimInitManager: nothing installs nim_comp::ChatroomManager::GetInstance"));
  NimInitManager::GetInstance()->Cleanup();
}

TEST_F(NimInitManagerTest, ShutDownTracesEachStepAndCleansUpVideoChatThenTheClient) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  ASSERT_TRUE(NimInitManager::SetCallbackInstaller("nim_comp::VChatManager::SetAudioDataCb", [] {
    std::printf("audio observer off\n");
  }));
  Sim::TakeCalls();
  // A handle of the test's own keeps the library, and its call log, after the shut-down
  // has let it go.
  void* library = dlopen("libnim.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);

  testing::internal::CaptureStdout();
  NimInitManager::GetInstance()->Cleanup();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "SetAudioDataCb ing\naudio observer off\nSetAudioDataCb end\n"
            "Audio clean up ing\nAudio clean up end\nVChat clean up start\nVChat clean up end\n"
            "Client clean up start\nClient clean up end\n");

  const Json::Value calls = nimlogin::TakeLibraryCalls();
  dlclose(library);
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{"nim_vchat_cleanup", "nim_client_cleanup"}));
  EXPECT_EQ(CallsOf(calls, "nim_vchat_cleanup")[0][0].asString(), "");
  EXPECT_EQ(CallsOf(calls, "nim_client_cleanup")[0][0].asString(), "");

  // After the shut-down no IM call reaches the SDK.
  EXPECT_EQ(nim::ClientFunction("nim_client_login"), nullptr);
}

TEST_F(NimInitManagerTest, OnlyTheHandlersOfOtherManagersTakeInstallers) {
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {
      {"TalkCallback::OnSendMsgCallback", true},
      {"nim_comp::DocManager::OnDocTransNotify", true},
      {"nim_comp::VChatManager::SetAudioDataCb", true},
      {"LoginCallback::OnReLoginCallback", false},  // registered by the start-up itself
      {"TalkCallback::OnSendMsg", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NimInitManager::SetCallbackInstaller(c.name, [] {}), c.taken) << c.name;
  EXPECT_EQ(NimInitManager::InstallerNames().size(), 22u);
}

TEST_F(NimInitManagerTest, AccountFoldersComeFromTheSdkWithTheirSubfolders) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  const std::wstring data = nim_comp::GetUserDataPath("teacher1");
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (!home.endsWith('/')) home += '/';
  EXPECT_EQ(QString::fromStdWString(data), home + "Kalmorvend_tea/teacher1/");
  EXPECT_EQ(nim_comp::GetUserAppDataDir("teacher1"), data);
  EXPECT_EQ(nim_comp::GetUserImagePath("teacher1"), data + L"image/");
  EXPECT_EQ(nim_comp::GetUserAudioPath("teacher1"), data + L"audio/");
  for (const std::wstring& path : {nim_comp::GetUserDataPath(""), nim_comp::GetUserImagePath(""),
                                   nim_comp::GetUserAudioPath("")})
    EXPECT_TRUE(path.empty());
  EXPECT_TRUE(Logged("GetUserDataPath: no account"));

  const std::string uuid = nim_comp::GetUuid();
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_NE(uuid, nim_comp::GetUuid());
  NimInitManager::GetInstance()->Cleanup();
}

}  // namespace

namespace {

// A program relaunched after a crash keeps the console of the one that crashed, whose
// reader may be gone: the shut-down's trace must not end the process there.
TEST_F(NimInitManagerTest, ShutDownSurvivesAConsoleThatIsGone) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  NimInitManager::GetInstance()->Cleanup();
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(nim::ClientFunction("nim_client_login"), nullptr);  // every step ran
}

}  // namespace

namespace {

// Without the IM library every registration reports its missing export and the
// start-up goes on.
TEST_F(NimInitManagerTest, RegistrationWithoutTheImLibraryReturnsNormally) {
  ASSERT_EQ(nim::ClientFunction("nim_client_init"), nullptr);
  testing::internal::CaptureStdout();
  NimInitManager::GetInstance()->RegisterNimCallbacks();
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* name : {"nim_vchat_init", "nim_client_reg_auto_relogin_cb",
                           "nim_client_reg_kickout_cb", "nim_client_reg_disconnect_cb",
                           "nim_client_reg_multispot_login_notify_cb",
                           "nim_client_reg_kickout_other_client_cb"})
    EXPECT_NE(out.find(std::string("function [ ") + name + " ] not found"), std::string::npos)
        << name << "\n" << out;
}

}  // namespace
