// The IM start-up and shut-down against the stand-in: the configuration handed to the
// SDK, the order of every global registration, the hooks the start-up installs, the
// shut-down's console trace, and the account folders.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include <QFile>
#include <QFileInfo>

#include "nim/manager/nim_init_manager.h"
#include "nim/manager/doc_manager.h"
#include "nim/manager/session_manager.h"
#include "nim/manager/vchat_manager.h"
#include "nim_login_fixture.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "nim/manager/chatroom_manager.h"
#include "sdk/nim/nim_doc_sim.h"
#include "support/test_env.h"

namespace {

using nim_comp::NimInitManager;
using nimlogin::CallNames;
using nimlogin::CallsOf;
using nimlogin::NimManagerTest;
using nimlogin::Sim;

// The call log of the loaded chat-room library.
Json::Value TakeChatroomCalls() {
  // Starts as an empty array, so a caller can walk the result even when the library is not loaded.
  Json::Value calls(Json::arrayValue);
  // RTLD_NOLOAD yields a handle only if the library is already in the process and never loads it.
  // The handle still counts as a reference, which the dlclose below gives back.
  void* chatroom = dlopen("libnim_chatroom.so", RTLD_NOW | RTLD_NOLOAD);
  if (!chatroom) return calls;
  // The type comes from the declaration alone, so the test looks the function up at run time and
  // needs no link to the library.
  auto take = reinterpret_cast<decltype(&nim_chatroom_sim_take_calls)>(
      dlsym(chatroom, "nim_chatroom_sim_take_calls"));
  if (take) {
    char* text = take();
    nim::ParseJsonString(text ? text : "", calls);
    // The text belongs to the caller once taken; by now it has been parsed into a separate JSON
    // value.
    free(text);
  }
  dlclose(chatroom);
  return calls;
}

using NimInitManagerTest = NimManagerTest;

TEST_F(NimInitManagerTest, RegistersEveryGlobalCallbackInItsOrder) {
  // Has to be read before NimInit, since the start-up itself makes the manager and the answer
  // would then be false in any case.
  const bool chatroomManagerIsNew = !nim_comp::ChatroomManager::IsMadeForTesting();
  TakeChatroomCalls();  // what earlier tests of this process left in the log
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  const Json::Value calls = Sim::TakeCalls();
  const std::vector<std::string> sequence = CallNames(calls);

  // The whole sequence is compared, so a missing, additional or swapped registration fails the
  // test. The video data callback is listed twice because it is registered once for captured video
  // and once for the peers'.
  const std::vector<std::string> expected = {
      "nim_client_init",
      "nim_vchat_init",
      "nim_client_reg_auto_relogin_cb",
      "nim_client_reg_kickout_cb",
      "nim_client_reg_disconnect_cb",
      "nim_client_reg_multispot_login_notify_cb",
      "nim_client_reg_kickout_other_client_cb",
      "nim_talk_reg_ack_cb",
      "nim_talk_reg_receive_cb",
      "nim_talk_reg_receive_msgs_cb",
      "nim_sysmsg_reg_custom_notification_ack_cb",
      "nim_msglog_reg_status_changed_cb",
      "nim_team_reg_team_event_cb",
      "nim_sysmsg_reg_sysmsg_cb",
      "nim_nos_reg_download_cb",
      "nim_vchat_set_video_data_cb",
      "nim_vchat_set_video_data_cb",
      "nim_vchat_set_cb_func",
      "nim_rts_set_start_notify_cb_func",
      "nim_rts_set_ack_notify_cb_func",
      "nim_rts_set_sync_ack_notify_cb_func",
      "nim_rts_set_connect_notify_cb_func",
      "nim_rts_set_member_change_cb_func",
      "nim_rts_set_hangup_notify_cb_func",
      "nim_rts_set_control_notify_cb_func",
      "nim_rts_set_rec_data_cb_func",
      "nim_doctrans_reg_notify_cb",
  };
  EXPECT_EQ(sequence, expected);
  // Captured video first, then the peers'.
  const std::vector<Json::Value> video = CallsOf(calls, "nim_vchat_set_video_data_cb");
  // An assertion that stops the test here, because the next lines index both entries.
  ASSERT_EQ(video.size(), 2u);
  EXPECT_TRUE(video[0][0].asBool());
  EXPECT_FALSE(video[1][0].asBool());
  for (const char* fn : {"nim_client_reg_kickout_cb", "nim_talk_reg_ack_cb",
                         "nim_msglog_reg_status_changed_cb", "nim_team_reg_team_event_cb",
                         "nim_sysmsg_reg_sysmsg_cb"})
    EXPECT_EQ(CallsOf(calls, fn)[0][0].asString(), "") << fn;

  // The chat-room manager comes last and registers the chat-room callbacks. It is made
  // once per process: when an earlier test of this process made it, it registers nothing
  // again.
  std::vector<std::string> chatroom;
  // A match of rfind at position 0 means the name starts with the prefix, so other chat-room calls
  // in the log, such as nim_chatroom_init, are left out.
  for (const std::string& name : CallNames(TakeChatroomCalls()))
    if (name.rfind("nim_chatroom_reg_", 0) == 0) chatroom.push_back(name);
  if (chatroomManagerIsNew)
    EXPECT_EQ(chatroom, (std::vector<std::string>{
                            "nim_chatroom_reg_receive_msg_cb", "nim_chatroom_reg_send_msg_ack_cb",
                            "nim_chatroom_reg_enter_cb", "nim_chatroom_reg_exit_cb",
                            "nim_chatroom_reg_receive_notification_cb",
                            "nim_chatroom_reg_link_condition_cb"}));
  else
    EXPECT_TRUE(chatroom.empty()) << "registered again";
  // Each test that starts the IM layer also shuts it down itself; the fixture's TearDown only
  // resets the log path.
  NimInitManager::GetInstance()->Cleanup();
}

// The session manager's team operations reach the team module once the start-up ran.
TEST_F(NimInitManagerTest, StartUpGivesTheSessionManagerTheTeamModule) {
  // The manager is made before the start-up on purpose: the same object refuses the update now and
  // must accept it afterwards.
  nim_comp::SessionManager manager;
  EXPECT_FALSE(manager.UpdateTeamInfo("t1", nim::TeamInfo(), nullptr, ""));
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  // Drops the calls of the start-up, so the log read below holds only what the two team operations
  // caused.
  Sim::TakeCalls();
  manager.QueryAllMyTeamsInfo();
  nim::TeamInfo info;
  info.SetTeamId("t1");
  info.SetName("围棋一班");
  EXPECT_TRUE(manager.UpdateTeamInfo("t1", info, nullptr, ""));
  const Json::Value calls = Sim::TakeCalls();
  EXPECT_EQ(CallsOf(calls, "nim_team_query_all_my_teams_info_async").size(), 1u);
  const std::vector<Json::Value> updates = CallsOf(calls, "nim_team_update_team_info_async");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0][0].asString(), "t1");
  NimInitManager::GetInstance()->Cleanup();
}

// The document manager over the start-up's storage and the stand-in: an uploaded
// file is transcoded, and its page picture comes down through the SDK's storage.
TEST_F(NimInitManagerTest, StartUpGivesTheDocumentManagerItsStorage) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  // The storage takes files from a logged-in account only.
  nimtest::Results<nim::LoginRes> reports;
  ASSERT_TRUE(NimClient::Login("app-key", "teacher1", "token",
                               [&reports](const nim::LoginRes& r) { reports.Add(r); }));
  // The login reports more than once; the upload must not begin before the third report is in.
  ASSERT_TRUE(reports.WaitFor(3));
  nim_comp::DocManager* manager = nim_comp::DocManager::GetInstance();
  nimtest::Results<nim::DocTransInfo> notes;
  // Only notices with code 200 are kept, so the positions 0 and 1 used below count successful
  // notices. A failed one would show up as a wait that runs out.
  auto unregister = manager->RegDocTransNotifyCb(
      [&notes](int32_t code, const nim::DocTransInfo& info) {
        if (code == 200) notes.Add(info);
      });
  nimtest::Results<nim::NIMResCode> uploaded;

  const QString source = testenv::MakeTempDir("src") + "lesson.pdf";
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 lesson");
  }
  // The upload returns an id at once, and the result is asked for separately under that id.
  const std::string upload_id = manager->UploadDoc("task-1", source.toStdString(), "第一课", 1);
  ASSERT_FALSE(upload_id.empty());
  // The stand-in may finish the upload before this registration; its result still comes.
  ASSERT_TRUE(manager->RegUploadCb(
      upload_id, [&uploaded](nim::NIMResCode code, const nim::UploadMediaResult&) {
        uploaded.Add(code);
      },
      nullptr));
  ASSERT_TRUE(uploaded.WaitFor(1));
  EXPECT_EQ(uploaded.at(0), nim::kNIMResSuccess);
  EXPECT_TRUE(uploaded.AllOnUiHelper());
  ASSERT_TRUE(notes.WaitFor(1));
  const nim::DocTransInfo started = notes.at(0);
  EXPECT_EQ(started.state_, 2);
  EXPECT_EQ(started.name_, "第一课");

  auto finish =
      reinterpret_cast<decltype(&nim_sim_doc_finish)>(nim::ClientFunction("nim_sim_doc_finish"));
  ASSERT_NE(finish, nullptr);
  ASSERT_TRUE(finish(started.id_.c_str(), 2));
  ASSERT_TRUE(notes.WaitFor(2));
  // The finished notice is passed whole to DownloadPage, so it has to be the second one and not
  // the one from the start of the work.
  const nim::DocTransInfo done = notes.at(1);
  ASSERT_EQ(done.state_, 4);

  nimtest::Results<std::string> pages;
  ASSERT_TRUE(manager->DownloadPage(
      done, 2, 1,
      [&pages](nim::NIMResCode code, const std::string& path, const std::string&,
               const std::string&) { pages.Add(code == 200 ? path : std::string()); }));
  ASSERT_TRUE(pages.WaitFor(1));
  QFile page(QString::fromStdString(pages.at(0)));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << pages.at(0);
  EXPECT_EQ(page.readAll().toStdString(), "page 2 of " + done.id_ + ", quality 1");
  // The log was not emptied after the start-up, so this covers the whole test: uploading and
  // transcoding made no download of their own.
  EXPECT_EQ(CallsOf(Sim::TakeCalls(), "nim_nos_download").size(), 1u);
  // The manager is a singleton that outlives this test, while the observer holds a reference to
  // the local notes, so it has to be taken off before they go.
  unregister();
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
  // The configuration must be compact JSON: a single space or line break anywhere in the text
  // fails this.
  EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
  Json::Value config;
  ASSERT_TRUE(nim::ParseJsonObject(text, config));
  // Compares the complete set of top-level names, so an additional member fails as well as a
  // missing one.
  EXPECT_EQ(config.getMemberNames(), (std::vector<std::string>{"app_key", "global_config"}));
  EXPECT_EQ(config["app_key"].asString(), "key-1");
  const Json::Value& global = config["global_config"];
  EXPECT_EQ(global["db_encrypt_key"].asString(), "Qm5Tz8Wp2Rk7Lc4Nv9Hb3Xf6Js1");
  EXPECT_TRUE(global["sync_session_ack"].asBool());
  // The type is checked apart from the value because asInt also converts other JSON types, such as
  // a real number, and would hide a wrongly typed entry.
  EXPECT_TRUE(global["preload_image_quality"].isInt());
  EXPECT_EQ(global["preload_image_quality"].asInt(), -1);
  EXPECT_TRUE(global["caching_markread_time"].isUInt());
  EXPECT_EQ(global["caching_markread_time"].asUInt(), 1000u);
  EXPECT_EQ(global["caching_markread_count"].asUInt(), 10u);
  EXPECT_FALSE(global.isMember("is_upload_statistics_data"));
  // Together with the named checks above, the exact size catches a setting that is added or lost
  // without being listed here.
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
  // The parsed calls are a copy of their own, so the handle can go before they are examined.
  dlclose(chatroom);
  const std::vector<Json::Value> chatroom_inits = CallsOf(chatroom_calls, "nim_chatroom_init");
  // The log was not emptied at the start and may hold start-ups of earlier tests. So the test asks
  // only for at least one call and looks at the last, which is this test's.
  ASSERT_FALSE(chatroom_inits.empty());
  EXPECT_EQ(chatroom_inits.back()[0].asString(), "");

  NimInitManager::GetInstance()->Cleanup();
}

TEST_F(NimInitManagerTest, ShutDownTracesEachStepAndCleansUpVideoChatThenTheClient) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  std::atomic<int> levels{0};
  // Installed before the capture begins, so the SetAudioDataCb lines in the captured text come
  // from the shut-down taking the observer off.
  nim_comp::VChatManager::GetInstance()->SetAudioDataCb([&levels](int) { ++levels; });
  // Empties the start-up's calls, so the exact comparison below sees the clean-up calls alone.
  Sim::TakeCalls();
  // A handle of the test's own keeps the library, and its call log, after the shut-down
  // has let it go.
  void* library = dlopen("libnim.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);

  testing::internal::CaptureStdout();
  NimInitManager::GetInstance()->Cleanup();
  const std::string out = testing::internal::GetCapturedStdout();
  // The full text fixes the order: the audio observer goes first, then audio, then video chat, and
  // the client last.
  EXPECT_EQ(out,
            "SetAudioDataCb ing\nSetAudioDataCb end\n"
            "Audio clean up ing\nAudio clean up end\nVChat clean up start\nVChat clean up end\n"
            "Client clean up start\nClient clean up end\n");

  // Opens the library by name, as the IM layer no longer holds it. This has to come before the
  // dlclose below, which gives up the handle that keeps the log alive.
  const Json::Value calls = nimlogin::TakeLibraryCalls();
  dlclose(library);
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{"nim_vchat_cleanup", "nim_client_cleanup"}));
  EXPECT_EQ(CallsOf(calls, "nim_vchat_cleanup")[0][0].asString(), "");
  EXPECT_EQ(CallsOf(calls, "nim_client_cleanup")[0][0].asString(), "");

  // The audio-level observer is off: samples arriving late reach nobody.
  const short samples[4] = {1000, -1000, 1000, -1000};
  // Hands the samples straight to the manager, as a late delivery would; the size is given in
  // bytes, not in samples.
  nim_comp::VChatManager::GetInstance()->OnAudioData(0, reinterpret_cast<const char*>(samples),
                                                     sizeof(samples), "", nullptr);
  EXPECT_EQ(levels.load(), 0);

  // After the shut-down no IM call reaches the SDK.
  EXPECT_EQ(nim::ClientFunction("nim_client_login"), nullptr);
}

TEST_F(NimInitManagerTest, AccountFoldersComeFromTheSdkWithTheirSubfolders) {
  NimInitManager::GetInstance()->NimInit("app-key", "Kalmorvend_tea");
  const std::wstring data = nim_comp::GetUserDataPath("teacher1");
  // The expected root is taken from the environment. A slash is added only when missing, so /x and
  // /x/ both lead to /x/Kalmorvend_tea/teacher1/.
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (!home.endsWith('/')) home += '/';
  EXPECT_EQ(QString::fromStdWString(data), home + "Kalmorvend_tea/teacher1/");
  EXPECT_EQ(nim_comp::GetUserAppDataDir("teacher1"), data);
  EXPECT_EQ(nim_comp::GetUserImagePath("teacher1"), data + L"image/");
  EXPECT_EQ(nim_comp::GetUserAudioPath("teacher1"), data + L"audio/");
  // With no account the result must be wholly empty; a bare image/ or audio/ would be a relative
  // path into the working directory.
  for (const std::wstring& path : {nim_comp::GetUserDataPath(""), nim_comp::GetUserImagePath(""),
                                   nim_comp::GetUserAudioPath("")})
    EXPECT_TRUE(path.empty());
  EXPECT_TRUE(Logged("GetUserDataPath: no account"));

  const std::string uuid = nim_comp::GetUuid();
  // The usual text form of a UUID has 32 hexadecimal digits and 4 hyphens, 36 characters without
  // braces.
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
  // With the read end closed, a write to the pipe fails with EPIPE and raises SIGPIPE, whose
  // default action ends the process.
  close(fds[0]);
  // Sends out text buffered earlier while descriptor 1 is still the real console; otherwise it
  // would go into the broken pipe.
  std::fflush(stdout);
  // A second descriptor for the real console, the only way back once dup2 has replaced descriptor
  // 1.
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  NimInitManager::GetInstance()->Cleanup();
  // Pushes out what the trace left in the buffer while the pipe is still in place, so the failure
  // falls within this test.
  std::fflush(stdout);
  // The failed writes set the stream's error flag, which would otherwise stay set for the tests
  // that follow.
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
  // The test means something only while the library is not loaded, so it relies on earlier tests
  // having shut the IM layer down.
  ASSERT_EQ(nim::ClientFunction("nim_client_init"), nullptr);
  testing::internal::CaptureStdout();
  // Called directly rather than through NimInit, so the registrations run without the rest of the
  // start-up.
  NimInitManager::GetInstance()->RegisterNimCallbacks();
  const std::string out = testing::internal::GetCapturedStdout();
  // The names are a sample from the first registration to the last. Finding
  // nim_doctrans_reg_notify_cb shows that the run reached its end and did not stop at the first
  // missing export.
  for (const char* name : {"nim_vchat_init", "nim_client_reg_auto_relogin_cb",
                           "nim_client_reg_kickout_other_client_cb", "nim_talk_reg_ack_cb",
                           "nim_nos_reg_download_cb", "nim_vchat_set_cb_func",
                           "nim_rts_set_rec_data_cb_func", "nim_doctrans_reg_notify_cb"})
    EXPECT_NE(out.find(std::string("function [ ") + name + " ] not found"), std::string::npos)
        << name << "\n" << out;
}

}  // namespace
