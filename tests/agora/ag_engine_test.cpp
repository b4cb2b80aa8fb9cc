/*
 * Checks the engine wrapper against a simulated RTC SDK that records each call it receives as an
 * operation name and a list of argument texts. The tests act on the wrapper, then compare the
 * recorded calls, and often the wrapper's own flags, with what is expected. Recorded calls pile up
 * until ClearCalls(), so it has to run just before an action whose calls are counted from the
 * start. FailNext() arms a failure for one named operation, which shows what state the wrapper
 * keeps when the SDK refuses.
 */
#include "agora/ag_engine.h"

#include <gtest/gtest.h>

#include "agora_test_support.h"
#include "base/file_util.h"

using agoratest::RtcTest;

namespace {

// Looks the wrapper up on each use instead of holding a pointer, since AGEngine::Release() ends
// the engine within a test. An empty app id does not initialize an engine, so the joins below need
// one that was already initialized.
AGEngine* Engine() { return AGEngine::Instance(std::string()); }

// One row is an action and the single SDK call it must cause. The args are compared in full, so
// for setParameters the only element is the whole JSON text, key order included.
struct ParameterCase {
  const char* name;
  std::function<void()> action;
  std::string op;
  std::vector<std::string> args;
};

// Every switch is one parameter call with its exact text; booleans are words.
TEST_F(RtcTest, SwitchesAreSentAsTheirExactParameterTexts) {
  // Row order matters to the flag checks after the loop: "unmute video" is the last row to touch
  // the video mute, so that flag ends false, while "mute audio" is never undone and ends true.
  const ParameterCase cases[] = {
      {"local video on", [] { Engine()->EnableLocalVideo(true); }, "setParameters",
       {"{\"rtc.video.capture\":true,\"che.video.local.capture\":true,"
        "\"che.video.local.render\":true,\"che.video.local.send\":true}"}},
      {"local video off", [] { Engine()->EnableLocalVideo(false); }, "setParameters",
       {"{\"rtc.video.capture\":false,\"che.video.local.capture\":false,"
        "\"che.video.local.render\":false,\"che.video.local.send\":false}"}},
      {"mute video", [] { Engine()->MuteLocalVideo(true); }, "setParameters",
       {"{\"rtc.video.mute_me\":true,\"che.video.local.send\":false}"}},
      {"unmute video", [] { Engine()->MuteLocalVideo(false); }, "setParameters",
       {"{\"rtc.video.mute_me\":false,\"che.video.local.send\":true}"}},
      {"mute audio", [] { Engine()->MuteLocalAudio(true); }, "setParameters",
       {"{\"rtc.audio.mute_me\":true,\"che.audio.mute_me\":true}"}},
      {"dual stream", [] { Engine()->EnableDualStream(true); }, "setParameters",
       {"{\"rtc.dual_stream_mode\":true,\"che.video.enableLowBitRateStream\":1}"}},
      {"single stream", [] { Engine()->EnableDualStream(false); }, "setParameters",
       {"{\"rtc.dual_stream_mode\":false,\"che.video.enableLowBitRateStream\":0}"}},
      {"mirror", [] { Engine()->SetLocalVideoMirror(true); }, "setString",
       {"che.video.localViewMirrorSetting", "forceMirror"}},
      {"no mirror", [] { Engine()->SetLocalVideoMirror(false); }, "setString",
       {"che.video.localViewMirrorSetting", "disableMirror"}},
      {"start recording", [] { EXPECT_EQ(0, Engine()->StartRecordingService("rec-key")); },
       "setString", {"rtc.api.start_recording_service", "rec-key"}},
      {"stop recording", [] { EXPECT_EQ(0, Engine()->StopRecordingService("rec-key")); },
       "setString", {"rtc.api.stop_recording_service", "rec-key"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the calls of earlier rows would still be in the list, and both the count of one
    // and calls[0] would be wrong.
    agora_rtc_sim::ClearCalls();
    c.action();
    const auto calls = EngineCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.op, calls[0].op);
    EXPECT_EQ(c.args, calls[0].args);
  }
  // The engine took each text (its JSON parsed): the wrapper's flags follow.
  EXPECT_FALSE(Engine()->IsLocalVideoMuted());
  EXPECT_TRUE(Engine()->IsLocalAudioMuted());
}

TEST_F(RtcTest, ShowingTheLocalVideoUnmutesNeverMirrorsThenPreviewsAndHidingUndoesIt) {
  // The handle is just a number to the simulator; 0x4a0001 appears in the recorded arguments as
  // "4849665".
  const WId window = 0x4a0001;
  EXPECT_TRUE(Engine()->ShowLocalVideo(window, true, false));
  EXPECT_EQ((std::vector<std::string>{"setParameters", "setString", "setupLocalVideo",
                                      "setParameters", "startPreview"}),
            Ops());
  // Indexes follow the order asserted above: calls[1] is the setString with the mirror setting as
  // its second argument, calls[2] the setupLocalVideo.
  const auto calls = EngineCalls();
  EXPECT_EQ("disableMirror", calls[1].args[1]);
  EXPECT_EQ((std::vector<std::string>{std::to_string(window), "1", "0"}), calls[2].args);
  EXPECT_EQ(window, agora_rtc_sim::Canvases()[0]);
  EXPECT_TRUE(agora_rtc_sim::Previewing());

  agora_rtc_sim::ClearCalls();
  EXPECT_TRUE(Engine()->ShowLocalVideo(0, false, false));
  // Hiding sends neither a mirror setting nor a canvas, so a window of 0 is enough here.
  EXPECT_EQ((std::vector<std::string>{"setParameters", "stopPreview"}), Ops());
  EXPECT_TRUE(Engine()->IsLocalVideoMuted());
  EXPECT_FALSE(agora_rtc_sim::Previewing());
}

TEST_F(RtcTest, JoinSendsWholeUtf8TextsAndAFailedJoinKeepsTheChannelName) {
  // The name starts with 2 characters and grows by 10 a pass, so it stops at 202 characters, which
  // are 206 bytes in UTF-8. Cutting the text at 200, or taking the character count for the byte
  // count, would fail the comparison.
  std::wstring channel = L"课堂";
  while (channel.size() < 200) channel += L"0123456789";
  const std::wstring key(150, L'k');
  ASSERT_TRUE(Engine()->JoinChannel(key, channel, 7));
  const auto join = EngineCalls().back();
  ASSERT_EQ("joinChannel", join.op);
  EXPECT_EQ(UTF16ToUTF8(key), join.args[0]);
  EXPECT_EQ(UTF16ToUTF8(channel), join.args[1]);
  // The third argument is expected in the record as "(null)", which is distinct from an empty
  // string.
  EXPECT_EQ("(null)", join.args[2]);
  EXPECT_EQ("7", join.args[3]);
  EXPECT_EQ(channel, Engine()->GetChannelName());

  ASSERT_TRUE(Engine()->LeaveChannel());
  // The channel has been left by now, yet the first name must survive both the leave and the
  // refused join; "other" must not replace it.
  agora_rtc_sim::FailNext("joinChannel", -2);
  EXPECT_FALSE(Engine()->JoinChannel(L"", L"other", 0));
  EXPECT_EQ(channel, Engine()->GetChannelName());
}

TEST_F(RtcTest, LeavingStopsThePreviewFirst) {
  ASSERT_TRUE(Engine()->JoinChannel(L"", L"room", 0));
  agora_rtc_sim::ClearCalls();
  EXPECT_TRUE(Engine()->LeaveChannel());
  // No ShowLocalVideo comes before this, so stopPreview is expected even when the test has shown
  // no preview.
  EXPECT_EQ((std::vector<std::string>{"stopPreview", "leaveChannel"}), Ops());
  EXPECT_EQ("", agora_rtc_sim::Channel());
}

TEST_F(RtcTest, EnableVideoKeepsItsFlagOnlyWhenTheEngineAgrees) {
  EXPECT_TRUE(Engine()->EnableVideo(true));
  EXPECT_TRUE(Engine()->IsVideoEnabled());
  agora_rtc_sim::FailNext("disableVideo", -1);
  EXPECT_FALSE(Engine()->EnableVideo(false));
  // The wrapper's flag and the simulator's state are checked separately, so a flag cleared despite
  // the failure would show up as a difference.
  EXPECT_TRUE(Engine()->IsVideoEnabled());
  EXPECT_TRUE(agora_rtc_sim::VideoEnabled());
}

// Without an engine, or without its parameter interface, nothing is sent and every
// operation reports failure (-7 for the recording service).
TEST_F(RtcTest, WithoutAnEngineOrItsParametersNothingIsSent) {
  agora_rtc_sim::RefuseInterface(agora::rtc::kParameterId, true);
  EXPECT_EQ(-7, Engine()->StartRecordingService("k"));
  EXPECT_FALSE(Engine()->EnableLocalVideo(true));
  // The refusal is lifted here so that the failures below come from the lack of an engine alone.
  agora_rtc_sim::RefuseInterface(agora::rtc::kParameterId, false);

  // The existing engine must go first, because the armed creation failure takes effect only when
  // an engine is created.
  AGEngine::Release();
  agora_rtc_sim::FailNextCreate();
  AGEngine* engine = AGEngine::Instance(std::string());
  agora_rtc_sim::ClearCalls();
  EXPECT_FALSE(engine->EnableVideo(true));
  EXPECT_FALSE(engine->EnableLocalVideo(true));
  EXPECT_FALSE(engine->JoinChannel(L"", L"room", 0));
  EXPECT_FALSE(engine->LeaveChannel());
  EXPECT_FALSE(engine->ShowLocalVideo(0, false, false));
  EXPECT_FALSE(engine->SetupRemoteVideo(1, 2));
  EXPECT_EQ(-7, engine->StartRecordingService("k"));
  EXPECT_EQ(-7, engine->StopRecordingService("k"));
  // These two calls have no result to check; the empty call list at the end is what covers them.
  engine->SetChannelProfile(1);
  engine->SetClientRole(1, "");
  EXPECT_TRUE(agora_rtc_sim::Calls().empty());
}

TEST_F(RtcTest, TheSdkLogGoesToAnExistingFileOrBesideTheProgram) {
  const QString folder = testenv::MakeTempDir(QStringLiteral("sdklog"));
  const std::wstring existing = (folder + QStringLiteral("AgoraSDK.log")).toStdWString();
  // Writing an empty text can return 0, so only a negative result counts as failure.
  ASSERT_GE(WriteStringToFile(existing, ""), 0);
  std::wstring program_folder = GetAppDirectory();
  if (!PathEndsWithSeparator(program_folder)) program_folder += L'/';
  struct Case {
    std::wstring path;
    bool convert_fails;
    std::wstring expected;
  } cases[] = {
      {existing, false, existing},
      {existing, true, existing},
      {folder.toStdWString() + L"missing/AgoraSDK.log", false, program_folder + L"AgoraSDK.log"},
  };
  // The three rows are an existing file, the same file with its path conversion failing, and a
  // file in a folder that was never made. The failed conversion must still send the original path,
  // and only the last row falls back to the program's folder.
  for (const auto& c : cases) {
    agora_rtc_sim::ClearCalls();
    if (c.convert_fails) agora_rtc_sim::FailNext("convertPath", -1);
    EXPECT_TRUE(Engine()->SetLogFile(c.path));
    const auto calls = EngineCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"rtc.log_file", UTF16ToUTF8(c.expected)}), calls[1].args);
  }
}

}  // namespace
