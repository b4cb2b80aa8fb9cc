#include "nim/manager/vchat_manager.h"

#include <QFile>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time.h"
#include "common/log_writer.h"
#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_device_sim.h"
#include "sdk/nim/nim_vchat_media_sim.h"
#include "support/test_env.h"

namespace nim_comp {
namespace {

using nimtest::Results;
using nimtest::Sim;

// Forwards the stand-in's frames to the manager's callbacks and counts them, so that a
// test can wait for the first frame to be stored.
nimtest::Results<int>* g_frames = nullptr;
// The manager's callback runs before the count. In the other order a test woken by the count could
// read the frame cache before the frame is in it.
void CountCapture(uint64_t t, const char* d, unsigned s, unsigned w, unsigned h, const char* j,
                  const void* u) {
  VChatCallback::OnCaptureVideoData(t, d, s, w, h, j, u);
  if (g_frames) g_frames->Add(1);
}
// Same order as in CountCapture. The value added is 2 here and 1 there, which keeps the two
// directions apart in the results.
void CountReceived(uint64_t t, const char* d, unsigned s, unsigned w, unsigned h, const char* j,
                   const void* u) {
  VChatCallback::OnRecVideoData(t, d, s, w, h, j, u);
  if (g_frames) g_frames->Add(2);
}

class VChatManagerTest : public nimtest::NimSdkTest {
 protected:
  // The base class comes first because the callbacks below are registered with the SDK that it
  // starts.
  void SetUp() override {
    NimSdkTest::SetUp();
    manager_ = VChatManager::GetInstance();
    // What NIM start-up installs; a new start of the SDK forgets the manager's own
    // audio registration, made once per process.
    NimVChat::SetCbFunc(&VChatCallback::OnVChatEvent);
    NimVChat::SetAudioDataCb(true, &VChatCallback::OnAudioData);
    // A new directory for the test, so that a search in the log cannot match a line written by an
    // earlier test.
    log_path_ = testenv::MakeTempDir("log") + "log.txt";
    LogCommon::Instance()->GetWriter()->SetPath(log_path_.toStdWString());
    // Last step on purpose: it drops what the set-up itself recorded, and the tests can compare
    // exact call counts.
    Sim::TakeCalls();
  }
  // The manager is a singleton and would carry the observers into the next test, although the
  // variables they refer to belong to this one.
  void TearDown() override {
    manager_->SetVChatCallbacks(nullptr, nullptr, nullptr);
    manager_->SetAudioDataCb(nullptr);
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    NimSdkTest::TearDown();
  }

  // Reads the whole file anew at each use. A file that cannot be opened gives an empty text, so
  // that a search for an expected line fails in the test's own check.
  std::string Log() {
    QFile file(log_path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  // The export calls since the last look, as "fn" and its arguments.
  static std::vector<std::pair<std::string, Json::Value>> Calls() {
    // TakeCalls hands the record over and empties it. A test that needs both names and arguments
    // must therefore keep one result of Calls() and not ask twice.
    std::vector<std::pair<std::string, Json::Value>> out;
    for (const Json::Value& call : Sim::TakeCalls())
      out.emplace_back(call["fn"].asString(), call["args"]);
    return out;
  }
  // Takes the record through Calls(), so the arguments of these calls are gone afterwards.
  static std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (auto& call : Calls()) names.push_back(call.first);
    return names;
  }

  VChatManager* manager_ = nullptr;
  QString log_path_;
};

// Seven commands are given first and the recorded calls compared by position afterwards, so the
// order of the commands here and of the rows in the table must stay the same.
TEST_F(VChatManagerTest, RoomAndCallCommandsCarryTheirExtensionTexts) {
  // Without the event callback: the stand-in's start result would end the call from
  // thread 3 at a moment of its own.
  NimVChat::SetCbFunc(nullptr);
  // Drops whatever the line above recorded, so that the seven calls counted below are those of the
  // commands.
  Sim::TakeCalls();
  Results<std::pair<int, int64_t>> rooms;
  // Shared by JoinRoom and CreateRoom, hence two results. It refers to the local list, so the test
  // has to wait for both before it ends.
  auto on_room = [&](int code, int64_t channel, const std::string&) {
    rooms.Add({code, channel});
  };
  EXPECT_TRUE(manager_->JoinRoom(2, "room1", "", false, "sess1", on_room));
  manager_->CreateRoom("room2", "info", on_room);
  // Mode 1 goes out as "audio" and mode 2 as "video". The first is checked through calls[2], the
  // second by the table row that looks at argument 1.
  EXPECT_TRUE(manager_->StartChat(1, "s1", "sess2"));
  EXPECT_TRUE(manager_->StartChat(2, "s1", "sess2"));
  // Accepting sends a JSON text with the session id. Refusing sends an empty text, and the session
  // id passed in is not sent.
  EXPECT_TRUE(manager_->VChatCalleeAck(77, true, "sess3"));
  EXPECT_TRUE(manager_->VChatCalleeAck(77, false, "sess3"));
  manager_->EndChat("sess4");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 7u);
  // One row for each recorded call: the export's name, the position of the argument to look at and
  // its full text. JSON is compared as a string, so the sorted keys and the closing newline are
  // part of what is expected.
  struct Expect {
    const char* fn;
    Json::ArrayIndex index;
    const char* text;
  } expected[] = {
      {"nim_vchat_join_room", 2,
       "{\"bypass_rtmp\":0,\"high_rate\":1,\"rtmp_record\":0,\"rtmp_url\":\"\","
       "\"session_id\":\"sess1\",\"split_mode\":2}\n"},
      {"nim_vchat_create_room", 2, ""},
      {"nim_vchat_start", 3,
       "{\"need_badge\":0,\"need_nick\":0,\"record\":0,\"session_id\":\"sess2\","
       "\"sound\":\"video_chat_tip_receiver.aac\",\"uids\":[\"s1\"],\"video_quality\":0,"
       "\"video_record\":0}\n"},
      {"nim_vchat_start", 1, "video"},
      {"nim_vchat_callee_ack", 2,
       "{\"record\":0,\"session_id\":\"sess3\",\"video_quality\":0,\"video_record\":0}\n"},
      {"nim_vchat_callee_ack", 2, ""},
      {"nim_vchat_end", 0, "{\"session_id\":\"sess4\"}\n"},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, expected[i].fn) << i;
    EXPECT_EQ(calls[i].second[expected[i].index].asString(), expected[i].text) << i;
  }
  // The arguments of the audio call that its table row leaves out, since a row checks a single
  // position.
  EXPECT_EQ(calls[2].second[1].asString(), "audio");
  EXPECT_EQ(calls[2].second[2].asString(), "test custom info");
  EXPECT_EQ(calls[0].second[0].asInt(), 2);
  EXPECT_EQ(calls[4].second[0].asInt64(), 77);
  // The builder can be called without a room. Here the flag is true and a URL is given, so
  // bypass_rtmp turns to 1 and rtmp_url is filled, where the JoinRoom call above has 0 and an
  // empty text.
  EXPECT_EQ(VChatManager::JoinRoomJson("rtmp://x", true, "s"),
            "{\"bypass_rtmp\":1,\"high_rate\":1,\"rtmp_record\":0,\"rtmp_url\":\"rtmp://x\","
            "\"session_id\":\"s\",\"split_mode\":2}\n");

  ASSERT_TRUE(rooms.WaitFor(2));
  EXPECT_TRUE(rooms.AllOnUiHelper());
  EXPECT_EQ(rooms.at(0).first, 200);
  EXPECT_NE(rooms.at(0).second, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("StartChat mode=1, uid=s1"), std::string::npos);
  EXPECT_NE(log.find("VChatCalleeAck channel_id=77, accept=0"), std::string::npos);
  EXPECT_NE(log.find("EndChat sess4"), std::string::npos);

  // With the export made to fail, JoinRoom has to pass the failure on in its return value.
  Sim::FailNext("nim_vchat_join_room", 1);
  EXPECT_FALSE(manager_->JoinRoom(2, "room1", "", false, "sess1", on_room));
}

// The getters are part of the check: their answers must come from the SDK and not from a copy in
// the manager.
TEST_F(VChatManagerTest, MediaSettingsGoStraightToTheSdk) {
  EXPECT_TRUE(manager_->SetVoipMode(2));
  manager_->SetAudioVolume(200, true);
  manager_->SetAudioVolume(100, false);
  // The flag selects one of two separate volumes: 200 was set with true and 100 with false, and
  // neither overwrites the other.
  EXPECT_EQ(manager_->GetAudioVolume(true), 200);
  EXPECT_EQ(manager_->GetAudioVolume(false), 100);
  manager_->SetAudioInputAutoVolume(false);
  manager_->SetAudioMute(true);
  EXPECT_TRUE(manager_->AudioMuteEnabled());
  manager_->SetViewerMode(true);
  EXPECT_TRUE(manager_->GetViewerMode());
  Results<int> blacklist;
  manager_->SetMemberInBlacklist("s1", true, false,
                                 [&](bool, int code, const std::string&) { blacklist.Add(code); });
  auto calls = Calls();
  // Eleven manager calls give eleven export calls, one for one, the four getters included. That
  // puts the blacklist call, the last one, at index 10.
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[0].first, "nim_vchat_set_talking_mode");
  // Argument 1 here and argument 3 of the blacklist call are the extension texts, which go out
  // empty.
  EXPECT_EQ(calls[0].second[1].asString(), "");
  EXPECT_EQ(calls[10].first, "nim_vchat_set_member_in_blacklist");
  EXPECT_EQ(calls[10].second[3].asString(), "");
  ASSERT_TRUE(blacklist.WaitFor(1));
  EXPECT_EQ(blacklist.at(0), 200);
  EXPECT_NE(Log().find("SetVoipMode mode=2"), std::string::npos);
}

TEST_F(VChatManagerTest, IncomingCallsAreRefusedAndStartResultsEndTheCall) {
  // Event type 2 with channel 4242 is answered by two exports in a fixed order: a control command
  // on that channel, then an acknowledgement whose accept flag is false.
  manager_->OnVChatEvent(2, 4242, 200, R"({"uid":"s1"})");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "nim_vchat_control");
  EXPECT_EQ(calls[0].second[0].asInt64(), 4242);
  EXPECT_EQ(calls[0].second[1].asInt(), 9);
  EXPECT_EQ(calls[1].first, "nim_vchat_callee_ack");
  EXPECT_EQ(calls[1].second[0].asInt64(), 4242);
  EXPECT_FALSE(calls[1].second[1].asBool());
  EXPECT_EQ(calls[1].second[2].asString(), "");

  // The event text must parse before anything is sent. With this one neither the control command
  // nor the refusal goes out.
  manager_->OnVChatEvent(2, 4242, 200, "not json");
  EXPECT_TRUE(Calls().empty());

  // Through the stand-in: its start result (event 1, text "") arrives on thread 3 and
  // ends the call with that text as the session id.
  Results<int> connected;
  manager_->SetVChatCallbacks([&](int code) { connected.Add(code); }, nullptr, nullptr);
  ASSERT_TRUE(manager_->StartChat(2, "s1", "sess"));
  ASSERT_TRUE(connected.WaitFor(1));  // the stand-in's event 7
  EXPECT_TRUE(connected.AllOnUiHelper());
  EXPECT_EQ(connected.at(0), 200);
  // The end call is made on thread 3, so the work queued there gets its turn before the record is
  // read.
  Sim::Drain();
  // A start value that no JSON text can equal, so a missing end call is told apart from one with
  // an empty session id. The loop passes over the other recorded calls.
  std::string end_text = "<none>";
  for (auto& call : Calls())
    if (call.first == "nim_vchat_end") end_text = call.second[0].asString();
  // The id is the event's empty text and not the "sess" given to StartChat.
  EXPECT_EQ(end_text, "{\"session_id\":\"\"}\n");
  EXPECT_NE(Log().find("ChatStart no window"), std::string::npos);
}

TEST_F(VChatManagerTest, EveryEventButVolumesIsLoggedAndUnknownOnesDoNothing) {
  // Types 1, 2, 7 and 8 are left out because they have effects of their own, which other tests
  // cover. For those listed no export call may follow.
  for (int type : {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, -1})
    manager_->OnVChatEvent(type, 9, 1, "{}");
  EXPECT_TRUE(Calls().empty());
  const std::string log = Log();
  // The list above without 14 and 15. The searched text runs on to ", channel_id", so type 1 could
  // not be mistaken for type 10.
  for (int type : {3, 4, 5, 6, 9, 10, 11, 12, 13, 16, -1})
    EXPECT_NE(log.find("OnVChatEvent type=" + std::to_string(type) + ", channel_id=9, code=1, json={}"),
              std::string::npos)
        << type;
  // The short search text is enough here, since no line with these types may exist in whatever
  // form.
  EXPECT_EQ(log.find("type=14"), std::string::npos);
  EXPECT_EQ(log.find("type=15"), std::string::npos);
}

TEST_F(VChatManagerTest, MemberAndVolumeReportsReachTheirObservers) {
  std::vector<std::pair<std::string, bool>> members;
  std::vector<std::pair<int, std::map<std::string, int>>> volumes;
  std::vector<int> codes;
  // Empty observers: nothing happens.
  manager_->OnVChatEvent(8, 1, 0, R"({"uid":"a"})");
  manager_->OnVChatEvent(15, 1, 0, R"({"audio_volume":{"self":{"status":3}}})");
  manager_->SetVChatCallbacks([&](int code) { codes.push_back(code); },
                              [&](const std::string& uid, bool zero) {
                                members.push_back({uid, zero});
                              },
                              [&](int own, const std::map<std::string, int>& levels) {
                                volumes.push_back({own, levels});
                              });
  // The text is empty and cannot be parsed, yet the code 405 arrives: this event needs its code
  // alone. It is checked without waiting, because the observer runs before OnVChatEvent returns.
  manager_->OnVChatEvent(7, 1, 405, "");
  EXPECT_EQ(codes, std::vector<int>{405});

  // Five reports give two observer calls. Code 0 is passed on as true and code 3 as false, while
  // an empty uid, a missing uid and an unreadable text are dropped.
  struct MemberCase {
    int code;
    const char* json;
  } member_cases[] = {{0, R"({"uid":"a"})"}, {3, R"({"uid":"b"})"}, {0, R"({"uid":""})"},
                      {0, "{}"},             {0, "bad"}};
  for (const MemberCase& c : member_cases) manager_->OnVChatEvent(8, 1, c.code, c.json);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0], std::make_pair(std::string("a"), true));
  EXPECT_EQ(members[1], std::make_pair(std::string("b"), false));

  // Seven texts, three reports. In the first, "a" appears twice with 5 and then 7, and the later
  // value stays. The second has no receiver list and gives an empty map. The third has an empty
  // audio_volume object, which still counts as a report.
  const char* volume_cases[] = {
      R"({"audio_volume":{"self":{"status":30},"receiver":[{"uid":"a","status":5},)"
      R"({"uid":"b","status":6},{"uid":"a","status":7}]}})",
      R"({"audio_volume":{"self":{"status":4}}})",
      R"({"audio_volume":{}})",
      R"({"audio_volume":[1]})",  // not an object: nothing
      R"({"other":1})",           // missing: nothing
      "[]",
      "bad",
  };
  for (const char* json : volume_cases) manager_->OnVChatEvent(15, 1, 0, json);
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].first, 30);
  EXPECT_EQ(volumes[0].second, (std::map<std::string, int>{{"a", 7}, {"b", 6}}));
  EXPECT_EQ(volumes[1].first, 4);
  EXPECT_TRUE(volumes[1].second.empty());
  // Without a "self" entry the own level is reported as 0.
  EXPECT_EQ(volumes[2].first, 0);
}

TEST_F(VChatManagerTest, DefaultDevicesFollowTheRememberedPath) {
  // Lists of the test's own in place of the machine's.
  const auto set_devices = Sim::Get<decltype(&nim_sim_set_devices)>("nim_sim_set_devices");
  set_devices(1, R"([{"name":"Sim device 1","path":"/dev/sim1"}])");
  set_devices(3, R"([{"name":"Sim device 3","path":"/dev/sim3"}])");
  // A destructor does the restoring so that it also happens when an ASSERT leaves the test early.
  // The function pointer is a member because a local struct cannot use the test's own variables.
  struct Restore {
    decltype(&nim_sim_set_devices) set;
    ~Restore() {
      set(1, nullptr);
      set(3, nullptr);
    }
  } restore{set_devices};
  const std::vector<VChatDeviceEntry> cameras = manager_->GetDeviceList(kDeviceCamera);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].path, "/dev/sim3");
  EXPECT_EQ(cameras[0].name, "Sim device 3");
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "nim_vchat_enum_device_devpath");
  EXPECT_EQ(calls[0].second[1].asString(), "");

  // Start values that no successful lookup gives, so that the checks below show both outputs were
  // written.
  int index = -1;
  std::string path = "x";
  // Type 2 uses the list and the remembered path of type 1.
  manager_->SetDevicePath(kDeviceSpeaker, "/dev/sim1");
  ASSERT_TRUE(manager_->GetDefaultDevice(index, path, kDeviceCallSpeaker));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(path, "/dev/sim1");
  // The number sent to the SDK is 1 although type 2 was asked for.
  EXPECT_EQ(Sim::LastArgs("nim_vchat_enum_device_devpath")[0].asInt(), 1);

  // A remembered path no longer enumerated is replaced by the first device.
  manager_->SetDevicePath(kDeviceCamera, "/dev/gone");
  ASSERT_TRUE(manager_->GetDefaultDevice(index, path, kDeviceCamera));
  EXPECT_EQ(path, "/dev/sim3");

  // No device at all.
  Sim::FailNext("nim_vchat_enum_device_devpath", 1);
  EXPECT_FALSE(manager_->GetDefaultDevice(index, path, kDeviceMicrophone));
  // A failed lookup still writes its outputs: the path, "/dev/sim3" from the lookup before, is now
  // empty.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(path, "");
  // A list that cannot be parsed must be tolerated. The type numbers 7 and -1 after it lie outside
  // the known ones and give a plain "none".
  manager_->OnEnumDevices(true, kDeviceMicrophone, "not json");
  EXPECT_FALSE(manager_->GetDefaultDevice(index, path, 7));
  EXPECT_TRUE(manager_->GetDeviceList(-1).empty());
}

// Follows the owner mask of one device. Owner bits are 2 for kOwnerDeviceCheck and 4 for
// kOwnerLessonChannel, and an ordinary end reaches the SDK when the mask comes to 0.
TEST_F(VChatManagerTest, OwnersShareADeviceAndTheLastOneEndsIt) {
  const int cam = kDeviceCamera;
  // An empty path makes the manager look for a default device, hence the enumeration before the
  // start. The status callback is registered after it.
  manager_->StartDevice(cam, "", kOwnerDeviceCheck);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"nim_vchat_enum_device_devpath",
                                                   "nim_vchat_start_device",
                                                   "nim_vchat_add_device_status_cb"}));
  // The device is already held, but the start is sent again with the new path. With a path given
  // there is nothing to enumerate.
  manager_->StartDevice(cam, "/dev/other", kOwnerLessonChannel);
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);  // no second status registration
  EXPECT_EQ(calls[0].second[1].asString(), "/dev/other");
  EXPECT_EQ(calls[0].second[2].asInt(), 50);
  EXPECT_EQ(calls[0].second[3].asString(), "");
  // Both owners hold the camera: 2 | 4 = 6.
  EXPECT_EQ(manager_->OwnerMask(cam), 6u);

  // The mask goes from 6 to 4. Another owner is left, so the SDK hears nothing.
  manager_->EndDevice(cam, kOwnerDeviceCheck, false);
  EXPECT_TRUE(Calls().empty());
  // A status report while someone holds the device keeps the status callback.
  ASSERT_TRUE(Sim::Inject("nim_vchat_add_device_status_cb", cam, 1, "/dev/other"));
  Sim::Drain();
  EXPECT_TRUE(Calls().empty());

  // The mask goes from 4 to 0 and the device ends. The status callback stays registered for now;
  // the next status report, finding no owner, removes it.
  manager_->EndDevice(cam, kOwnerLessonChannel, false);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"nim_vchat_end_device"});
  EXPECT_EQ(manager_->OwnerMask(cam), 0u);
  ASSERT_TRUE(Sim::Inject("nim_vchat_add_device_status_cb", cam, 1, "/dev/other"));
  Sim::Drain();
  EXPECT_EQ(CallNames(), std::vector<std::string>{"nim_vchat_remove_device_status_cb"});

  // A bit nobody set changes nothing; the device is ended since the mask is 0.
  manager_->EndDevice(cam, kOwnerDeviceCheck, false);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"nim_vchat_end_device"});
  // A forced end keeps the other owner's bit.
  manager_->StartDevice(cam, "/dev/sim3", kOwnerDeviceCheck);
  manager_->StartDevice(cam, "/dev/sim3", kOwnerLessonChannel);
  // Drops the calls of the two starts, so that the forced end is looked at alone.
  Calls();
  // The mask goes from 6 to 4 and the device is ended all the same, which an unforced end would
  // not do.
  manager_->EndDevice(cam, kOwnerDeviceCheck, true);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"nim_vchat_end_device"});
  EXPECT_EQ(manager_->OwnerMask(cam), 4u);
  manager_->EndDevice(cam, kOwnerLessonChannel, false);
  manager_->StartDevice(9, "", kOwnerDeviceCheck);  // not a device type
  // One call from two commands: it belongs to the end, with the mask going from 4 to 0, and the
  // start of type 9 adds none.
  EXPECT_EQ(CallNames(), std::vector<std::string>{"nim_vchat_end_device"});
}

TEST(VChatAudioLevelTest, LevelOfKnownPcm) {
  // Builds 16-bit samples with the low byte first: 1000 is 0x03e8 and becomes e8 03, -32768
  // becomes 00 80.
  auto block = [](std::initializer_list<int> samples, size_t repeat = 1) {
    std::string bytes;
    for (size_t r = 0; r < repeat; ++r)
      for (int s : samples) {
        bytes.push_back(static_cast<char>(s & 0xff));
        bytes.push_back(static_cast<char>((s >> 8) & 0xff));
      }
    return bytes;
  };
  // The levels agree with 20 x log10(mean absolute sample + 1) as a whole number: silence gives 0,
  // a mean of 9 gives 20 x log10(10) = 20, 1000 gives 60 and 32768 gives 90. Signs must be removed
  // before adding, or 1000 and -1000 would cancel out to silence.
  struct Case {
    const char* what;
    std::string pcm;
    int level;
  } cases[] = {
      {"silence", block({0, 0, 0, 0}), 0},
      {"full scale negative", block({-32768}, 160), 90},
      {"full scale positive", block({32767}, 160), 90},
      {"1000 either sign", block({1000, -1000}), 60},
      {"mean 9", block({9, -9, 9, -9}), 20},
      {"trailing odd byte ignored", block({1000}) + "\x7f", 60},
      {"one byte", std::string("\x7f", 1), 0},
      {"empty", std::string(), 0},
      // 2^17 full-scale samples: the sum no longer fits in 32 bits.
      {"long full-scale block", block({-32768}, 1 << 17), 90},
  };
  // In the longest case 2^17 samples of 2^15 add up to 2^32, one more than an unsigned 32-bit sum
  // can hold; a wrapped sum would read as silence.
  for (const Case& c : cases)
    EXPECT_EQ(VChatManager::CalcAudioLevel(c.pcm.data(), uint32_t(c.pcm.size())), c.level)
        << c.what;
  // A null block counts as silence whatever size is stated.
  EXPECT_EQ(VChatManager::CalcAudioLevel(nullptr, 100), 0);
}

TEST_F(VChatManagerTest, TheMicrophoneLevelOfCapturedAudioReachesItsObserver) {
  std::string full;
  // The length is given because the first byte is zero: read as a C string, the literal would be
  // empty.
  for (int i = 0; i < 320; ++i) full += std::string("\x00\x80", 2);  // -32768
  Sim::Get<decltype(&nim_sim_set_capture_pcm)>("nim_sim_set_capture_pcm")(full.data(),
                                                                         unsigned(full.size()));
  Results<int> levels;
  // The observer and the loud samples are in place before the device starts, so the first level
  // reported already comes from them.
  manager_->SetAudioDataCb([&](int level) { levels.Add(level); });
  manager_->StartDevice(kDeviceMicrophone, "", kOwnerLessonChannel);
  ASSERT_TRUE(levels.WaitFor(1));
  EXPECT_EQ(levels.at(0), 90);
  EXPECT_FALSE(levels.AllOnUiHelper());  // on the SDK's audio thread
  // The observer refers to the local list and is called on another thread, so it is taken away
  // before the test ends.
  manager_->SetAudioDataCb(nullptr);
  manager_->EndDevice(kDeviceMicrophone, kOwnerLessonChannel, false);
}

TEST_F(VChatManagerTest, CameraFramesAreCachedForTheViews) {
  // Frames stay fresh however slowly this machine runs the test.
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  Results<int> frames;
  // Set before the callbacks are installed and the camera starts, so that the first frames are
  // counted.
  g_frames = &frames;
  NimVChat::SetVideoDataCb(true, &CountCapture);
  NimVChat::SetVideoDataCb(false, &CountReceived);
  Sim::Get<decltype(&nim_sim_set_media_peers)>("nim_sim_set_media_peers")(R"(["s1"])");
  manager_->StartDevice(kDeviceCamera, "", kOwnerLessonChannel);
  ASSERT_TRUE(frames.WaitFor(2));
  manager_->EndDevice(kDeviceCamera, kOwnerLessonChannel, false);
  g_frames = nullptr;

  std::vector<uint8_t> view(320 * 240 * 4);
  for (const char* account : {"", "s1"}) {
    int64_t stamp = 0;
    // The request is higher than the picture's 4:3 shape. At width 320 the height comes down to
    // 320 x 480 / 640 = 240, which is also what the view buffer has room for.
    int w = 320, h = 300;
    ASSERT_TRUE(manager_->frame_cache().GetScaledFrame(account, stamp, view.data(), view.size(),
                                                       w, h, false, true))
        << account;
    EXPECT_EQ(w, 320);  // the stand-in's 640 x 480 camera
    EXPECT_EQ(h, 240);
  }
  // The clock is a local variable, so the global pointer to it must be reset before it goes out of
  // scope.
  nbase::TimeTicks::SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace nim_comp
