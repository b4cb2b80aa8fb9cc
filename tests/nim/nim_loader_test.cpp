// The loader and the frame: library names, loading, export lookup and the missing-export
// rule, against the stand-in and against a library that lacks exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "sdk/common/own_library.h"
#include "nim/nim_client.h"
#include "nim/nim_global.h"
#include "nim/nim_msglog.h"
#include "nim/nim_session.h"
#include "nim/nim_sysmsg.h"
#include "nim/nim_talk.h"
#include "nim/nim_tool.h"
#include "nim/nim_user.h"
#include "nim/nim_vchat.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::Results;

TEST(NimSdkInstance, MapsWindowsNamesToThisPlatforms) {
  EXPECT_EQ(nim::SDKInstance::PlatformLibraryName("nim.dll"), "libnim.so");
  EXPECT_EQ(nim::SDKInstance::PlatformLibraryName("nim_chatroom.dll"), "libnim_chatroom.so");
  EXPECT_EQ(nim::SDKInstance::PlatformLibraryName("nim_tools_http.dll"), "libnim_tools_http.so");
  EXPECT_EQ(nim::SDKInstance::PlatformLibraryName("libx.so"), "libx.so");
  EXPECT_EQ(nim::SDKInstance::PlatformLibraryName(".dll"), ".dll");
}

TEST(NimSdkInstance, LoadsByFolderAndNameAndCachesLookups) {
  nim::SDKInstance instance;
  EXPECT_EQ(instance.GetFunction("nim_client_init"), nullptr);  // nothing loaded yet
  // The folder is joined as given: without its final "/" the name does not match.
  EXPECT_FALSE(instance.OpenSdkLibrary(NIM_PARTIAL_SDK_DIR, "nim.dll"));
  const std::string folder = std::string(NIM_PARTIAL_SDK_DIR) + "/";
  ASSERT_TRUE(instance.OpenSdkLibrary(folder.c_str(), "nim.dll"));
  void* init = instance.GetFunction("nim_client_init");
  EXPECT_NE(init, nullptr);
  EXPECT_EQ(instance.GetFunction("nim_client_init"), init);
  EXPECT_EQ(instance.GetFunction("nim_talk_send_msg"), nullptr);
  instance.CloseSdkLibrary();
  EXPECT_FALSE(instance.IsLoaded());
  EXPECT_EQ(instance.GetFunction("nim_client_init"), nullptr);  // no stale address
}

TEST(NimSdkInstance, RefusesMissingFilesAndPathsThatAreNotUtf8) {
  nim::SDKInstance instance;
  EXPECT_FALSE(instance.OpenSdkLibrary("/nonexistent-folder/", "nim.dll"));
  const std::string latin1 = std::string(NIM_PARTIAL_SDK_DIR) + "/\xE9/../";
  EXPECT_FALSE(instance.OpenSdkLibrary(latin1.c_str(), "nim.dll"));
  EXPECT_FALSE(instance.IsLoaded());
}

// A dlopen by bare name follows the run path of the object that calls it, which under a
// sanitizer is the sanitizer's runtime: the program's own search folders are asked for.
TEST(NimLibrarySearch, TriesTheProgramsRunPathBeforeTheBareName) {
  const std::vector<std::string> found = kmv_sdk::OwnLibraryCandidates("libnim.so");
  ASSERT_GE(found.size(), 3u);
  EXPECT_EQ(found.front(), kmv_sdk::ProgramFolder() + "libnim.so");
  EXPECT_EQ(found.back(), "libnim.so");
  const std::string on_run_path = std::string(NIM_SDK_DIR) + "/libnim.so";
  EXPECT_NE(std::find(found.begin() + 1, found.end() - 1, on_run_path), found.end() - 1);

  // A folder is named only when it holds the file.
  EXPECT_EQ(kmv_sdk::OwnLibraryCandidates("libnot_there.so"),
            (std::vector<std::string>{kmv_sdk::ProgramFolder() + "libnot_there.so", "libnot_there.so"}));
}

TEST(NimClientInit, FailsWhenTheLibraryIsMissing) {
  EXPECT_FALSE(NimClient::Init("k", "Kalmorvend_tea", "/nonexistent-folder/", NimClientConfig()));
  NimClient::Cleanup();
  EXPECT_FALSE(nim::HasClientInstance());
}

// Before Init and after Cleanup, every export is missing: failure, no callback.
TEST(NimClientInit, OperationsWithoutTheSdkReportFailure) {
  testing::internal::CaptureStdout();
  bool called = false;
  EXPECT_FALSE(NimClient::Login("k", "a", "t", [&](const nim::LoginRes&) { called = true; }));
  EXPECT_EQ(NimTool::GetUuid(), "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("function [ nim_client_login ] not found \n"), std::string::npos) << out;
  EXPECT_NE(out.find("function [ nim_tool_get_uuid ] not found \n"), std::string::npos) << out;
  EXPECT_FALSE(called);
}

// A library that lacks the exports: every operation reports failure, prints the missing
// name at every call and never calls back.
class NimMissingExports : public nimtest::NimPartialSdkTest {};

TEST_F(NimMissingExports, OperationsFailAndCallbacksNeverRun) {
  Results<int> calls;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimClient::Login("k", "a", "t", [&](const nim::LoginRes&) { calls.Add(1); }));
  EXPECT_FALSE(NimClient::Login("k", "a", "t", [&](const nim::LoginRes&) { calls.Add(1); }));
  EXPECT_FALSE(NimClient::KickOtherClient({"d1"}));
  EXPECT_EQ(NimClient::GetLoginState(), 0);
  EXPECT_FALSE(NimMsgLog::QueryMsgAsync("a", nim::NIMSessionType(0), 10, 0,
                                        [&](nim::NIMResCode, const std::string&,
                                            nim::NIMSessionType,
                                            const nim::QueryMsglogResult&) { calls.Add(2); }));
  EXPECT_FALSE(NimSession::DeleteRecentSessionAsync(
      nim::NIMSessionType(0), "a",
      [&](nim::NIMResCode, const nim::SessionData&, int) { calls.Add(3); }));
  EXPECT_FALSE(NimSysMsg::QueryMsgAsync(5, 0, [&](int, int, const std::list<nim::SysMessage>&) {
    calls.Add(4);
  }));
  EXPECT_FALSE(NimUser::GetUserNameCard({"a"}, [&](const std::list<nim::UserNameCard>&) {
    calls.Add(5);
  }));
  EXPECT_FALSE(NimVChat::Init(""));
  EXPECT_FALSE(NimVChat::Start(1, "audio", "x", "{}"));
  EXPECT_EQ(NimVChat::GetAudioVolumn(true), 0);
  EXPECT_FALSE(NimTalk::StopSendMsg("id", 0));
  EXPECT_EQ(NimTalk::CreateRetweetMsg("{}", "id", nim::NIMSessionType(0), "b", nim::MsgSettings(), 0),
            "");
  EXPECT_EQ(NimTool::GetMd5("x"), "");
  const std::string out = testing::internal::GetCapturedStdout();
  size_t logins = 0;
  for (size_t at = out.find("function [ nim_client_login ] not found \n"); at != std::string::npos;
       at = out.find("function [ nim_client_login ] not found \n", at + 1))
    ++logins;
  EXPECT_EQ(logins, 2u) << out;
  for (const char* name : {"nim_msglog_query_msg_async", "nim_session_delete_recent_session_async",
                           "nim_sysmsg_query_msg_async", "nim_user_get_user_name_card",
                           "nim_vchat_start", "nim_talk_create_retweet_msg", "nim_tool_get_md5"})
    EXPECT_NE(out.find(std::string("function [ ") + name + " ] not found \n"), std::string::npos)
        << name;
  // Whatever thread 3 had to run has run: nothing came.
  Results<int> marker;
  PostTask(kThreadUiHelper, [&] { marker.Add(0); });
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(calls.size(), 0u);
}

}  // namespace

namespace {

using nimtest::Results;

class NimGlobalTest : public nimtest::NimSdkTest {};

// The SDK's log lines come straight from its thread, not through thread 3.
TEST_F(NimGlobalTest, SdkLogLinesRunOnTheSdkThread) {
  Results<std::pair<int, std::string>> lines;
  std::atomic<bool> on_sdk_thread{false};
  NimGlobal::RegSdkLogCb([&](int level, const std::string& text) {
    on_sdk_thread = nimtest::Sim::OnSdkThread();
    lines.Add({level, text});
  });
  ASSERT_TRUE(nimtest::Sim::Inject("nim_global_reg_sdk_log_cb", 3, 0, "started"));
  ASSERT_TRUE(nimtest::Sim::Inject("nim_global_reg_sdk_log_cb", 4, 0, nullptr));
  ASSERT_TRUE(lines.WaitFor(2));
  EXPECT_EQ(lines.at(0), std::make_pair(3, std::string("started")));
  EXPECT_EQ(lines.at(1).second, "");
  EXPECT_TRUE(on_sdk_thread);
  NimGlobal::SetProxy(1, "proxy.local", 8080, "u", "p");
  const Json::Value args = nimtest::Sim::LastArgs("nim_global_set_proxy");
  EXPECT_EQ(args, nim::StringToJsonValue(R"([1,"proxy.local",8080,"u","p"])"));
}

}  // namespace
