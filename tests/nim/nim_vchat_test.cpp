// NimVChat: what reaches the SDK, the caller's C callbacks on the SDK's threads, and the
// results with a std::function on task thread 3.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "nim/nim_vchat.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// What the plain C callbacks saw.
struct Seen {
  // Guards every other field: the callbacks write on the SDK's threads while the test reads on its
  // own.
  std::mutex mutex;
  std::vector<int> event_types;
  std::vector<std::vector<unsigned>> frames;  // width, height, size, first luma byte
  std::vector<std::string> device_lists;
  // Goes from true to false and stays there until the next SetUp. It also stays true when no
  // callback ran, so the tests check a count beside it.
  bool all_on_sdk_thread = true;
};
// A plain C function pointer cannot capture anything, so the callbacks have to leave what they saw
// in a global.
Seen g_seen;

// Call this with g_seen.mutex held. It does not lock by itself, because std::mutex is not
// recursive and the callbacks already own it.
void Note() {
  if (!Sim::OnSdkThread()) g_seen.all_on_sdk_thread = false;
}

void OnEvent(int type, uint64_t, int, const char*, const void*) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  Note();
  g_seen.event_types.push_back(type);
}

// Keeps numbers only, never the data pointer. The cast to unsigned char matters where char is
// signed: a byte of 200 would otherwise turn into a huge unsigned value. At least one byte of data
// is assumed.
void OnFrame(uint64_t, const char* data, unsigned size, unsigned w, unsigned h, const char*,
             const void*) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  Note();
  g_seen.frames.push_back({w, h, size, static_cast<unsigned char>(data[0])});
}

// A failed enumeration leaves no entry, so the number of device_lists counts the successful ones.
// The text is copied into a std::string.
void OnDevices(bool ok, int, const char* json, const void*) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  Note();
  if (ok) g_seen.device_lists.push_back(json);
}

TEST(NimVChatSize, DeviceSizeText) {
  // The width is the first argument, but jsoncpp sorts the keys, so "height" comes first in the
  // text.
  EXPECT_EQ(NimVChat::DeviceSizeJson(640, 480), R"({"height":480,"width":640})");
  EXPECT_EQ(NimVChat::DeviceSizeJson(0, 480), "");
  EXPECT_EQ(NimVChat::DeviceSizeJson(-1, 480), "");
  EXPECT_EQ(NimVChat::DeviceSizeJson(-640, -480), "");  // two negatives are no size
  // 65536 x 65536 wraps to 0 in 32 bits; it is a size all the same.
  EXPECT_EQ(NimVChat::DeviceSizeJson(65536, 65536), R"({"height":65536,"width":65536})");
}

class NimVChatTest : public NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    // g_seen outlives each test, so leftovers of the one before would spoil the counts. It is
    // emptied under the lock, as the callbacks use it too.
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.event_types.clear();
    g_seen.frames.clear();
    g_seen.device_lists.clear();
    g_seen.all_on_sdk_thread = true;
  }
};

TEST_F(NimVChatTest, CallEventsReachTheCallersFunctionOnTheSdkThread) {
  ASSERT_TRUE(NimVChat::Init(""));
  NimVChat::SetCbFunc(&OnEvent);
  EXPECT_FALSE(Sim::LastArgs("nim_vchat_set_cb_func")[0].asBool());  // null user data
  ASSERT_TRUE(NimVChat::Start(1, "audio", "test custom info", R"({"uid":"s1"})"));
  const Json::Value args = Sim::LastArgs("nim_vchat_start");
  EXPECT_EQ(args[0].asInt(), 1);
  EXPECT_EQ(args[1].asString(), "audio");
  EXPECT_EQ(args[2].asString(), "test custom info");
  EXPECT_EQ(args[3].asString(), R"({"uid":"s1"})");
  EXPECT_TRUE(NimVChat::Control(7001, 5));
  NimVChat::End("{}");
  // Drain before taking the lock: OnEvent needs the same mutex, so waiting for it with the lock
  // held would never end.
  Sim::Drain();
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  // One start, one control and one end together bring four events, so a call can cause more than
  // one.
  EXPECT_EQ(g_seen.event_types.size(), 4u);
  EXPECT_TRUE(g_seen.all_on_sdk_thread);
  Sim::FailNext("nim_vchat_start", 1);
  EXPECT_FALSE(NimVChat::Start(2, "video", "", ""));
}

TEST_F(NimVChatTest, OperationsPassTheModulesOwnEmptyText) {
  NimVChat::Control(1, 2);
  NimVChat::EndDevice(nim::NIMDeviceType(3));
  NimVChat::EnumDeviceDevpath(nim::NIMDeviceType(3), &OnDevices);
  NimVChat::SetAudioDataCb(true, nullptr);
  NimVChat::SetFrameRate(30);
  NimVChat::SetVideoBitrate(500);
  NimVChat::SetVideoQuality(2);
  NimVChat::SetCustomData(true, false);
  NimVChat::Cleanup();
  const Json::Value calls = Sim::TakeCalls();
  // ASSERT, not EXPECT: the loop indexes text_index by call number, and a tenth call would read
  // past its nine entries.
  ASSERT_EQ(calls.size(), 9u);
  // For each call in the order made above, the position of its text argument: Control, call 0, has
  // it at 2, and Cleanup, call 8, at 0. Reordering the calls means reordering this table.
  const int text_index[] = {2, 1, 1, 1, 1, 1, 1, 2, 0};
  for (Json::ArrayIndex i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i]["args"][text_index[i]].asString(), "") << calls[i]["fn"].asString();
  EXPECT_FALSE(calls[4]["args"][2].asBool());  // no callback for the frame rate
  Sim::Drain();
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  ASSERT_EQ(g_seen.device_lists.size(), 1u);
  Json::Value list;
  ASSERT_TRUE(nim::ParseJsonString(g_seen.device_lists[0], list));
  EXPECT_TRUE(list[0].isMember("name"));
  EXPECT_TRUE(list[0].isMember("path"));
}

TEST_F(NimVChatTest, FramesGoStraightToTheCallersFunction) {
  NimVChat::SetVideoDataCb(true, &OnFrame);
  // The same subtype is sent whether the flag is true or false, so both directions ask for one
  // frame format, the one whose sizes are checked below.
  EXPECT_EQ(Sim::LastArgs("nim_vchat_set_video_data_cb")[1].asString(), R"({"subtype":2})");
  NimVChat::SetVideoDataCb(false, &OnFrame);
  EXPECT_EQ(Sim::LastArgs("nim_vchat_set_video_data_cb")[1].asString(), R"({"subtype":2})");
  Sim::SendVideoFrames(true, 64, 48, 2);
  Sim::SendVideoFrames(false, 33, 17, 1);
  Sim::Drain();
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  ASSERT_EQ(g_seen.frames.size(), 3u);
  // 64 x 48 gives 3072 luma bytes and half as many chroma bytes, 4608 in all.
  EXPECT_EQ(g_seen.frames[0], (std::vector<unsigned>{64, 48, 64 * 48 * 3 / 2, 16}));
  // The second frame starts with 17 where the first had 16, so a frame delivered twice would show.
  EXPECT_EQ(g_seen.frames[1][3], 17u);
  // 33 x 17 is 561 luma bytes. Each chroma plane is 17 x 9, 153 bytes, so the frame has 561 + 306
  // = 867.
  EXPECT_EQ(g_seen.frames[2][2], 33u * 17 + 2 * 17 * 9);  // odd sides round the chroma up
  EXPECT_TRUE(g_seen.all_on_sdk_thread);
}

TEST_F(NimVChatTest, StartDeviceSendsTheSizeText) {
  NimVChat::StartDevice(nim::NIMDeviceType(3), "/dev/video0", 50, 0, 0, nullptr);
  Json::Value args = Sim::LastArgs("nim_vchat_start_device");
  EXPECT_EQ(args[1].asString(), "/dev/video0");
  EXPECT_EQ(args[2].asUInt(), 50u);
  // A width and height of 0 send an empty text, in line with DeviceSizeJson, and the device is
  // still started.
  EXPECT_EQ(args[3].asString(), "");
  NimVChat::StartDevice(nim::NIMDeviceType(3), "/dev/video0", 50, 640, 480, nullptr);
  EXPECT_EQ(Sim::LastArgs("nim_vchat_start_device")[3].asString(), R"({"height":480,"width":640})");
}

TEST_F(NimVChatTest, SettingsPassThrough) {
  // Both volumes are set before either is read, and to different values, so a wrapper that mixed
  // up the flag would fail.
  NimVChat::SetAudioVolumn(0, true);
  NimVChat::SetAudioVolumn(255, false);
  EXPECT_EQ(NimVChat::GetAudioVolumn(true), 0);
  EXPECT_EQ(NimVChat::GetAudioVolumn(false), 255);
  NimVChat::SetAudioMute(true);
  EXPECT_TRUE(NimVChat::AudioMuteEnabled());
  NimVChat::SetViewerMode(true);
  EXPECT_TRUE(NimVChat::GetViewerMode());
  NimVChat::SetRotateRemoteVideo(true);
  EXPECT_TRUE(NimVChat::RotateRemoteVideoEnabled());
  NimVChat::SetAudioInputAutoVolumn(true);
  EXPECT_TRUE(NimVChat::GetAudioInputAutoVolumn());
  EXPECT_TRUE(NimVChat::SetTalkingMode(2, ""));
  std::vector<char> frame(64 * 48 * 3 / 2);
  EXPECT_TRUE(NimVChat::CustomVideoData(1, frame.data(), uint32_t(frame.size()), 64, 48, ""));
  // The buffer is the same, but 10 bytes do not match the 4608 that 64 x 48 needs, so the frame is
  // refused.
  EXPECT_FALSE(NimVChat::CustomVideoData(1, frame.data(), 10, 64, 48, ""));
}

TEST_F(NimVChatTest, RoomRecordAndStreamResultsOnThread3) {
  Results<std::tuple<int, int64_t, std::string>> rooms;
  NimVChat::CreateRoom("r1", "info", "", nullptr);  // empty: a holder all the same
  EXPECT_TRUE(Sim::LastArgs("nim_vchat_create_room")[3].asBool());
  ASSERT_TRUE(NimVChat::JoinRoom(1, "r1", "", [&](int c, int64_t ch, const std::string& t) {
    rooms.Add({c, ch, t});
  }));
  ASSERT_TRUE(rooms.WaitFor(1));
  EXPECT_EQ(std::get<0>(rooms.at(0)), 200);
  // The channel id is picked on the SDK's side, so the test asks only that it is positive.
  EXPECT_GT(std::get<1>(rooms.at(0)), 0);
  EXPECT_EQ(std::get<2>(rooms.at(0)), R"({"room":"r1"})");
  EXPECT_TRUE(rooms.AllOnUiHelper());

  Results<std::tuple<bool, int, std::string, int64_t>> records;
  // Start and stop share this callback, so records.at(1) is the result of the stop, the one whose
  // file and time are checked.
  auto rec = [&](bool ok, int c, const std::string& f, int64_t t) { records.Add({ok, c, f, t}); };
  NimVChat::StartRecord("/tmp/a.mp4", rec);
  NimVChat::StopRecord(rec);
  Results<std::pair<bool, int>> opts;
  // The address does not begin as an rtmp one, so this fails with 414. It shares opts with the
  // next call, and the checks rely on the answers keeping the order of the requests.
  NimVChat::UpdateRtmpUrl("http://not-rtmp", [&](bool ok, int c, const std::string&) {
    opts.Add({ok, c});
  });
  NimVChat::SetMemberInBlacklist("s1", true, true, "", [&](bool ok, int c, const std::string&) {
    opts.Add({ok, c});
  });
  ASSERT_TRUE(records.WaitFor(2));
  ASSERT_TRUE(opts.WaitFor(2));
  EXPECT_EQ(std::get<2>(records.at(1)), "/tmp/a.mp4");
  EXPECT_EQ(std::get<3>(records.at(1)), 1000);
  EXPECT_EQ(opts.at(0), std::make_pair(false, 414));
  EXPECT_EQ(opts.at(1), std::make_pair(true, 200));
}

}  // namespace
