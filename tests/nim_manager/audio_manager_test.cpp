// nim_comp::AudioManager against the stand-in voice library: recording, playing,
// cancelling, the results' effect on the ids, and the observers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QFileInfo>

#include <json/value.h>

#include "nim/loaded_library.h"
#include "nim/manager/audio_manager.h"
#include "nim/nim_audio.h"
#include "nim/nim_sdk_fixture.h"
#include "manager_test_support.h"
#include "sdk/nim/nim_audio_sim.h"

namespace {

using nim_comp::AudioManager;
using nimtest::Results;

#define AUDIO_CONTROL(fn) nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_audio.so", #fn)

// The names of the library's exports called since the last look.
std::vector<std::string> TakeCalledExports() {
  char* text = AUDIO_CONTROL(nim_audio_sim_take_calls)();
  const Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  std::vector<std::string> names;
  for (const Json::Value& call : calls) names.push_back(call["fn"].asString());
  return names;
}

// Everything the library had to report has reached the manager and its observers.
void Drain() {
  AUDIO_CONTROL(nim_audio_sim_wait_idle)();
  nimtest::WaitForUiHelper();
}

bool Inject(const char* reg, int code, const char* a, const char* b) {
  return AUDIO_CONTROL(nim_audio_sim_inject)(reg, code, a, b);
}

struct StopResult {
  int code;
  std::string sid, rid, path, ext;
  int32_t size;
  int duration;
};

class AudioManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BaseThreadManager::GetInstance().StartThreads(); }
  static void TearDownTestSuite() { BaseThreadManager::GetInstance().StopThreads(); }

  void SetUp() override {
    folder_ = testenv::MakeTempDir("im").toStdString();
    ASSERT_TRUE(m()->InitAudio(nim::UTF8ToUTF16(folder_)));
    unregister_ = {
        m()->RegStartCaptureCb([this](const std::string& sid, int code) {
          starts_.Add({sid, code});
          capturing_in_observer_ = m()->IsCapturing();
        }),
        m()->RegStopCaptureCb([this](int code, const std::string& sid, const std::string& rid,
                                     const std::string& path, const std::string& ext,
                                     int32_t size, int duration) {
          stops_.Add({code, sid, rid, path, ext, size, duration});
        }),
        m()->RegCancelCaptureCb(
            [this](const std::string& sid, int code) { cancels_.Add({sid, code}); }),
        m()->RegEnumCaptureDeviceCb(
            [this](int code, const std::wstring& list) { devices_.Add({code, list}); }),
    };
    TakeCalledExports();
  }
  void TearDown() override {
    Drain();
    for (auto& unregister : unregister_) unregister();
    m()->ClearCaptureIds();
    m()->ClearPlayIds();
    NimAudio::UninitModule();
  }

  static AudioManager* m() { return AudioManager::GetInstance(); }

  // Records a file of `ms` milliseconds through the manager.
  std::string RecordFile(const std::string& rid, int ms) {
    AUDIO_CONTROL(nim_audio_sim_set_capture_length)(ms);
    const size_t n = stops_.size();
    EXPECT_TRUE(m()->StartCapture("rec", rid, 0, 180, 0, 0));
    EXPECT_TRUE(m()->StopCapture("rec"));
    EXPECT_TRUE(stops_.WaitFor(n + 1));
    Drain();
    return stops_.at(n).path;
  }

  std::string folder_;
  std::vector<AudioManager::UnregisterCallback> unregister_;
  Results<std::pair<std::string, int>> starts_, cancels_;
  Results<StopResult> stops_;
  Results<std::pair<int, std::wstring>> devices_;
  std::atomic<bool> capturing_in_observer_{false};
};

TEST_F(AudioManagerTest, RecordingFromStartToFile) {
  nimtest::GeneralLog log;
  AUDIO_CONTROL(nim_audio_sim_set_capture_length)(2000);
  ASSERT_TRUE(m()->StartCapture("team-1", "uuid-1", 0, 180, 0, 0));
  EXPECT_TRUE(m()->IsCapturing());
  EXPECT_EQ(m()->GetCaptureSessionId(), "team-1");
  EXPECT_EQ(m()->GetCaptureResId(), "uuid-1");
  // A second start, even of the same session, is refused without asking the library.
  EXPECT_FALSE(m()->StartCapture("team-1", "uuid-2", 0, 180, 0, 0));
  EXPECT_EQ(m()->GetCaptureResId(), "uuid-1");
  EXPECT_EQ(TakeCalledExports(), std::vector<std::string>{"nim_audio_start_capture"});

  ASSERT_TRUE(starts_.WaitFor(1));
  Drain();
  EXPECT_EQ(starts_.at(0), std::make_pair(std::string("team-1"), 200));
  EXPECT_TRUE(m()->IsCapturing());  // a good start keeps the ids

  // Only the recording session stops it; its ids go before the library is asked.
  EXPECT_FALSE(m()->StopCapture("team-2"));
  EXPECT_TRUE(TakeCalledExports().empty());
  ASSERT_TRUE(m()->StopCapture("team-1"));
  EXPECT_FALSE(m()->IsCapturing());
  ASSERT_TRUE(stops_.WaitFor(1));
  const StopResult stop = stops_.at(0);
  EXPECT_EQ(stop.code, 200);
  EXPECT_EQ(stop.sid, "team-1");
  EXPECT_EQ(stop.rid, "uuid-1");
  EXPECT_EQ(stop.path, folder_ + "uuid-1.aac");
  EXPECT_EQ(stop.duration, 2000);
  EXPECT_EQ(QFileInfo(QString::fromStdString(stop.path)).size(), stop.size);
  EXPECT_TRUE(starts_.AllOnUiHelper());
  EXPECT_TRUE(stops_.AllOnUiHelper());

  Drain();
  EXPECT_TRUE(log.Has("OnStartCaptureCallback: code=200"));
  EXPECT_TRUE(log.Has("OnStopCaptureCallback: sid=team-1 cid=uuid-1 code=200 file=" + stop.path))
      << log.Text();
}

TEST_F(AudioManagerTest, AFailedStartReachesObserversThenEmptiesTheIds) {
  AUDIO_CONTROL(nim_audio_sim_fail_next)("nim_audio_start_capture", 10205);
  ASSERT_TRUE(m()->StartCapture("s", "r", 0, 180, 0, 0));
  ASSERT_TRUE(starts_.WaitFor(1));
  Drain();
  EXPECT_EQ(starts_.at(0), std::make_pair(std::string("s"), 10205));
  EXPECT_TRUE(capturing_in_observer_);  // the observers saw the recorded session
  EXPECT_FALSE(m()->IsCapturing());
  EXPECT_TRUE(m()->StartCapture("s", "r", 0, 180, 0, 0));  // free for the next one
}

TEST_F(AudioManagerTest, AStartTheLibraryRefusesLeavesTheRecorderFree) {
  // The library takes only format 0; a session id with "/" it refuses as well.
  EXPECT_FALSE(m()->StartCapture("s", "r", 1, 180, 0, 0));
  EXPECT_FALSE(m()->IsCapturing());
  EXPECT_EQ(m()->GetCaptureResId(), "");
  EXPECT_FALSE(m()->StartCapture("a/b", "r", 0, 180, 0, 0));
  EXPECT_FALSE(m()->IsCapturing());
  EXPECT_EQ(TakeCalledExports(),
            (std::vector<std::string>{"nim_audio_start_capture", "nim_audio_start_capture"}));
  EXPECT_TRUE(m()->StartCapture("s", "r", 0, 180, 0, 0));
  EXPECT_EQ(m()->GetCaptureSessionId(), "s");
}

TEST_F(AudioManagerTest, ResourceIdsThatLeaveTheVoiceFolderAreRefusedBeforeTheLibrary) {
  for (const char* rid : {"", "/", "a/b", "..", "../x", "x..y", "/etc/passwd"}) {
    SCOPED_TRACE(rid);
    EXPECT_FALSE(m()->StartCapture("s", rid, 0, 180, 0, 0));
    EXPECT_FALSE(m()->IsCapturing());
  }
  EXPECT_TRUE(TakeCalledExports().empty());
  EXPECT_TRUE(m()->StartCapture("s", "x.y", 0, 180, 0, 0));
}

TEST_F(AudioManagerTest, StopResultsByTheirIds) {
  ASSERT_TRUE(m()->StartCapture("s", "r", 0, 180, 0, 0));
  Drain();
  struct Case {
    const char* sid;
    const char* rid;
    bool observed;
    bool still_capturing;
  } cases[] = {
      {"other", "r", true, true},  // another recording's result: told, ids kept
      {"s", "r2", true, true},
      {"", "r", false, true},      // without ids: dropped after its log line
      {"s", nullptr, false, true},
      {"s", "r", true, false},     // the recording's own result ends it
  };
  size_t observed = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(Inject("nim_audio_reg_stop_capture_cb", 500, c.sid, c.rid));
    Drain();
    if (c.observed) ++observed;
    EXPECT_EQ(stops_.size(), observed) << c.sid << "/" << (c.rid ? c.rid : "null");
    EXPECT_EQ(m()->IsCapturing(), c.still_capturing) << c.sid;
  }
  EXPECT_EQ(stops_.at(0).sid, "other");
  EXPECT_EQ(stops_.at(0).code, 500);
}

TEST_F(AudioManagerTest, CancelEmptiesTheIdsWhateverTheCode) {
  ASSERT_TRUE(m()->StartCapture("s", "r", 0, 180, 0, 0));
  EXPECT_FALSE(m()->CancelCapture("other", "/tmp/r.aac"));
  EXPECT_TRUE(m()->IsCapturing());
  TakeCalledExports();
  ASSERT_TRUE(m()->CancelCapture("s", "/tmp/r.aac"));
  EXPECT_FALSE(m()->IsCapturing());  // before the library answers
  EXPECT_EQ(TakeCalledExports(), std::vector<std::string>{"nim_audio_cancel_audio"});
  ASSERT_TRUE(cancels_.WaitFor(1));
  EXPECT_EQ(cancels_.at(0), std::make_pair(std::string(), 200));  // the ids went first

  // A cancel result while a recording runs: its session is told, and then it ends.
  Drain();
  ASSERT_TRUE(m()->StartCapture("s2", "r2", 0, 180, 0, 0));
  Drain();
  ASSERT_TRUE(Inject("nim_audio_reg_cancel_audio_cb", 408, nullptr, nullptr));
  ASSERT_TRUE(cancels_.WaitFor(2));
  Drain();
  EXPECT_EQ(cancels_.at(1), std::make_pair(std::string("s2"), 408));
  EXPECT_FALSE(m()->IsCapturing());
}

TEST_F(AudioManagerTest, PlayingAndItsResults) {
  nimtest::GeneralLog log;
  const std::string short_file = RecordFile("short", 50);  // one frame, 64 ms
  const std::string long_file = RecordFile("long", 60000);

  // A voice that plays to its end leaves no ids.
  ASSERT_TRUE(m()->PlayAudio(short_file, "s1", "m1", 0));
  EXPECT_TRUE(m()->IsPlaying());
  EXPECT_EQ(m()->GetPlayMsgId(), "m1");
  ASSERT_TRUE(testenv::SpinUntil([] { return !AudioManager::GetInstance()->IsPlaying(); }));

  // An end reported for another voice leaves the ids; StopPlayAudio always asks.
  ASSERT_TRUE(m()->PlayAudio(long_file, "s1", "m2", 0));
  ASSERT_TRUE(Inject("nim_audio_reg_stop_play_cb", 200, "s1", "m1"));
  Drain();
  EXPECT_EQ(m()->GetPlayMsgId(), "m2");
  EXPECT_FALSE(m()->StopPlayAudioBySession("s9"));
  EXPECT_TRUE(m()->IsPlaying());
  TakeCalledExports();
  EXPECT_TRUE(m()->StopPlayAudioBySession("s1"));
  EXPECT_FALSE(m()->IsPlaying());
  EXPECT_FALSE(m()->StopPlayAudio());  // nothing plays: still asked
  EXPECT_EQ(TakeCalledExports(),
            (std::vector<std::string>{"nim_audio_stop_play_audio", "nim_audio_stop_play_audio"}));

  // A failed start empties the ids of its own voice only: the late failure of a voice left
  // for another leaves the later one playing. A good start changes nothing.
  ASSERT_TRUE(m()->PlayAudio(long_file, "s1", "m3", 0));
  Drain();
  ASSERT_TRUE(Inject("nim_audio_reg_start_play_cb", 200, "s0", "m0"));
  Drain();
  EXPECT_EQ(m()->GetPlayMsgId(), "m3");
  ASSERT_TRUE(Inject("nim_audio_reg_start_play_cb", 404, "s0", "m0"));
  Drain();
  EXPECT_TRUE(m()->IsPlaying());
  EXPECT_EQ(m()->GetPlayMsgId(), "m3");
  ASSERT_TRUE(Inject("nim_audio_reg_start_play_cb", 404, "s1", "m3"));
  Drain();
  EXPECT_FALSE(m()->IsPlaying());
  ASSERT_TRUE(m()->PlayAudio(folder_ + "missing.aac", "s1", "m4", 0));  // the library's 404
  Drain();
  EXPECT_FALSE(m()->IsPlaying());
  EXPECT_TRUE(log.Has("OnPlayAudioCallback: sid=s1 cid=m4 code=404"));
  EXPECT_TRUE(log.Has("OnStopAudioCallback: sid=s1 cid=m1 code=200"));
}

TEST_F(AudioManagerTest, ObserversAndDeviceLists) {
  Results<int> twice;
  auto observer = [&](int code, const std::wstring&) { twice.Add(code); };
  auto first = m()->RegEnumCaptureDeviceCb(observer);
  auto second = m()->RegEnumCaptureDeviceCb(observer);
  AUDIO_CONTROL(nim_audio_sim_set_devices)(R"([{"name":"麦克风"}])");
  ASSERT_TRUE(m()->EnumCaptureDevice());
  ASSERT_TRUE(devices_.WaitFor(1));
  Drain();
  EXPECT_EQ(devices_.at(0), std::make_pair(200, std::wstring(LR"([{"name":"麦克风"}])")));
  EXPECT_EQ(twice.size(), 2u);  // one callable, two entries
  first();
  first();  // a second time does nothing
  ASSERT_TRUE(m()->EnumCaptureDevice());
  ASSERT_TRUE(devices_.WaitFor(2));
  Drain();
  EXPECT_EQ(twice.size(), 3u);  // only its own entry went
  second();
}

TEST_F(AudioManagerTest, WithoutTheLibraryNothingIsRecorded) {
  NimAudio::UninitModule();
  EXPECT_FALSE(m()->StartCapture("s", "r", 0, 180, 0, 0));
  EXPECT_FALSE(m()->IsCapturing());
  EXPECT_FALSE(m()->PlayAudio("/x.aac", "s", "m", 0));
  EXPECT_FALSE(m()->IsPlaying());
  EXPECT_FALSE(m()->EnumCaptureDevice());
  EXPECT_FALSE(m()->StopPlayAudio());
  ASSERT_TRUE(m()->InitAudio(nim::UTF8ToUTF16(folder_)));  // for TearDown's drain
}

}  // namespace
