// NimAudio: loading the stand-in voice library, and recording and playing through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <QFile>

#include <json/value.h>

#include "nim/nim_audio.h"
#include "nim/nim_sdk_instance.h"
#include "loaded_library.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_audio_sim.h"
#include "support/test_env.h"

namespace {

using nimtest::Results;

// Reaches a simulator control in the copy of the library that NimAudio itself loaded. The header
// supplies only the type, since decltype never evaluates fn, and the address is looked up at run
// time by the name that #fn spells. The lookup throws when the library is not loaded, so use this
// only while it is, between InitModule and UninitModule.
#define AUDIO_CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_audio.so", #fn)

// The library's list of calls, read and freed.
Json::Value ReadCalls(char* text) {
  // The text is parsed before it is freed, and a null text counts as an empty one. The caller
  // hands over ownership, so the pointer is dead afterwards.
  Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  return calls;
}

// The calls the loaded library saw since the last look.
Json::Value TakeAudioCalls(void* handle) {
  auto take = reinterpret_cast<decltype(&nim_audio_sim_take_calls)>(
      dlsym(handle, "nim_audio_sim_take_calls"));
  // A missing symbol yields a null JSON value, which fails the caller's comparison instead of
  // calling through a null pointer.
  if (!take) return Json::Value();
  return ReadCalls(take());
}

// The calls the library saw since the last look, through the loaded library.
Json::Value TakeLoadedAudioCalls() { return ReadCalls(AUDIO_CONTROL(nim_audio_sim_take_calls)()); }

TEST(NimAudioLoading, StartsWithTheFolderAndStopsOnce) {
  NimAudio::UninitModule();  // before any start: nothing to do
  // RTLD_NOLOAD only asks whether the library is resident and never loads it, so null here shows
  // that nothing in this process holds it yet.
  EXPECT_EQ(dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD), nullptr);

  ASSERT_TRUE(NimAudio::InitModule(L"/data/\u8001\u5e08"));
  // This second reference keeps the library mapped through UninitModule, so the recorded uninit
  // call can still be read afterwards.
  void* handle = dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD);  // kept past the unload
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(TakeAudioCalls(handle),
            nim::StringToJsonValue(R"([{"fn":"nim_audio_init_module","args":["/data/老师"]}])"));

  EXPECT_FALSE(NimAudio::InitModule(L""));  // the library's own refusal comes back
  EXPECT_EQ(TakeAudioCalls(handle),
            nim::StringToJsonValue(R"([{"fn":"nim_audio_init_module","args":[""]}])"));

  // Two calls, yet a single uninit is expected in the list below: the second finds nothing loaded
  // and must not reach the library.
  NimAudio::UninitModule();
  NimAudio::UninitModule();
  EXPECT_EQ(TakeAudioCalls(handle),
            nim::StringToJsonValue(R"([{"fn":"nim_audio_uninit_module","args":[]}])"));
  // The test's own reference has to go first, or the probe on the next line would still find the
  // library.
  dlclose(handle);
  EXPECT_EQ(dlopen("libnim_audio.so", RTLD_NOW | RTLD_NOLOAD), nullptr);  // unloaded

  // Unloaded: every operation answers false and reaches nothing.
  EXPECT_FALSE(NimAudio::PlayAudio(L"/x.aac", "s", "m", 0));
  EXPECT_FALSE(NimAudio::StartCapture("s", "r", 0, 180, 0));
  EXPECT_FALSE(NimAudio::EnumCaptureDevice());
  NimAudio::RegStartCaptureCb(nullptr);

  ASSERT_TRUE(NimAudio::InitModule(L"/again"));  // loads anew after an unload
  NimAudio::UninitModule();
}

// What the library reported, gathered by the C callbacks below.
struct Reports {
  struct Play {
    int code;
    std::string file, sid, mid;
    bool on_sdk_thread;
  };
  struct Stop {
    int code;
    std::string sid, rid, path, ext;
    int32_t size;
    int duration;
  };
  // Tests read these by running total: WaitFor(n) waits until n reports have come since the
  // fixture was set up, and at(n - 1) is then the latest of them.
  Results<Play> play_start, play_stop;
  Results<int> capture_start, cancel;
  Results<Stop> capture_stop;
  Results<std::pair<int, std::string>> devices;
};
// The C callbacks carry no user data pointer, so they find the running test's reports through this
// global. It must be set whenever a callback can still arrive.
Reports* g_reports = nullptr;

// Must be asked inside the callback, because the answer concerns the calling thread. The result is
// stored with the report and checked later from the test's thread.
bool OnSdkThread() { return AUDIO_CONTROL(nim_audio_sim_on_sdk_thread)(); }

// Keeps a null argument distinguishable from an empty one, and copies the text so a report does
// not depend on the library's pointer after the callback returns.
std::string S(const char* text) { return text ? text : "<null>"; }

void OnPlayStart(int code, const char* file, const char* sid, const char* mid) {
  g_reports->play_start.Add({code, S(file), S(sid), S(mid), OnSdkThread()});
}
void OnPlayStop(int code, const char* file, const char* sid, const char* mid) {
  g_reports->play_stop.Add({code, S(file), S(sid), S(mid), OnSdkThread()});
}
void OnCaptureStart(int code) { g_reports->capture_start.Add(code); }
void OnCancel(int code) { g_reports->cancel.Add(code); }
void OnCaptureStop(int code, const char* sid, const char* rid, const char* path,
                   const char* ext, int32_t size, int duration) {
  g_reports->capture_stop.Add({code, S(sid), S(rid), S(path), S(ext), size, duration});
}
void OnDevices(int code, const char* list) { g_reports->devices.Add({code, S(list)}); }

// A file that cannot be opened reads as an empty string, so callers notice it by the size.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NimAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::MakeTempDir("voice").toStdString() + "im";
    ASSERT_TRUE(NimAudio::InitModule(nim::UTF8ToUTF16(folder_)));
    // Set before the registrations, so no callback can run while the pointer is null. The
    // registrations in turn come after InitModule, because without a loaded library they do
    // nothing.
    g_reports = &reports_;
    NimAudio::RegStartPlayCb(&OnPlayStart);
    NimAudio::RegStopPlayCb(&OnPlayStop);
    NimAudio::RegStartCaptureCb(&OnCaptureStart);
    NimAudio::RegStopCaptureCb(&OnCaptureStop);
    NimAudio::RegCancelAudioCb(&OnCancel);
    NimAudio::RegEnumCaptureDeviceCb(&OnDevices);
    // Discards the calls made by this set-up, so that index 0 in a test's list is the test's own
    // first call.
    TakeLoadedAudioCalls();
  }
  void TearDown() override {
    NimAudio::UninitModule();  // delivers what is left before it returns
    // Cleared only after UninitModule, whose last deliveries still write through this pointer.
    g_reports = nullptr;
  }

  // Records `ms` milliseconds under the resource id and returns the report.
  Reports::Stop Record(const char* rid, int ms) {
    AUDIO_CONTROL(nim_audio_sim_set_capture_length)(ms);
    // Counting before the start lets the helper be used repeatedly in one test. With two earlier
    // stops it waits for a third and returns at(2), its own report.
    const size_t starts = reports_.capture_start.size();
    const size_t stops = reports_.capture_stop.size();
    // The checks here are EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(NimAudio::StartCapture("session-1", rid, 0, 180, 0));
    EXPECT_TRUE(reports_.capture_start.WaitFor(starts + 1));
    EXPECT_TRUE(NimAudio::StopCapture());
    EXPECT_TRUE(reports_.capture_stop.WaitFor(stops + 1));
    return reports_.capture_stop.at(stops);
  }

  std::string folder_;
  Reports reports_;
};

TEST_F(NimAudioTest, RecordingWritesAnAacFileOfTheRecordedLength) {
  const Reports::Stop stop = Record("res-1", 1000);
  EXPECT_EQ(reports_.capture_start.at(0), 200);
  EXPECT_EQ(stop.code, 200);
  EXPECT_EQ(stop.sid, "session-1");
  EXPECT_EQ(stop.rid, "res-1");
  EXPECT_EQ(stop.path, folder_ + "/res-1.aac");
  EXPECT_EQ(stop.ext, "aac");
  EXPECT_EQ(stop.duration, 1000);

  // ADTS frames of 1024 samples at 16 kHz: 16 frames cover one second.
  const std::string bytes = ReadFile(stop.path);
  ASSERT_EQ(static_cast<int32_t>(bytes.size()), stop.size);
  // Each frame the simulator writes is 11 bytes long. One second is 16000 samples, and 16000 /
  // 1024 = 15.6 rounds up to 16 frames, or 176 bytes.
  ASSERT_EQ(bytes.size() % 11, 0u);
  EXPECT_EQ(bytes.size() / 11, 16u);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(p[0], 0xFF);
  // The mask skips the MPEG version bit (0x08) and the checksum flag (0x01), so either value of
  // those passes.
  EXPECT_EQ(p[1] & 0xF6, 0xF0);              // sync word, layer 0
  EXPECT_EQ((p[2] >> 6) + 1, 2);             // AAC-LC
  EXPECT_EQ((p[2] >> 2) & 0x0F, 8);          // 16 kHz
  // Reads the low 11 bits of the 13-bit length field, enough for so short a frame: p[4] = 1 and
  // p[5] >> 5 = 3 give 8 + 3 = 11.
  EXPECT_EQ(((p[4] << 3) | (p[5] >> 5)), 11);  // frame length

  EXPECT_EQ(Record("res-2", 0).size, 11);  // never an empty file
  // 300 ms is 4800 samples, 4.7 frames, and the partial frame is written as a whole fifth one.
  EXPECT_EQ(Record("res-3", 300).size, 5 * 11);

  // The library's arguments are the caller's, in order.
  const Json::Value calls = TakeLoadedAudioCalls();
  // The capture length was set before this start, yet the start comes first in the list: the
  // simulator's controls are not recorded as calls.
  EXPECT_EQ(calls[0],
            nim::StringToJsonValue(
                R"({"fn":"nim_audio_start_capture","args":["session-1","res-1",0,180,0]})"));
  EXPECT_EQ(calls[1]["fn"].asString(), "nim_audio_stop_capture");
}

TEST_F(NimAudioTest, CaptureRefusalsAndFailures) {
  // The resource id becomes the file name inside the folder, so ids with path parts are refused
  // along with empty ids and format 3.
  struct Case {
    const char* sid;
    const char* rid;
    int format;
  } refused[] = {{"", "r", 0}, {"s", "", 0}, {"s", "../r", 0}, {"s", "a/b", 0}, {"s", "r", 3}};
  for (const Case& c : refused)
    EXPECT_FALSE(NimAudio::StartCapture(c.sid, c.rid, c.format, 180, 0)) << c.rid;
  EXPECT_FALSE(NimAudio::StopCapture());  // nothing runs
  EXPECT_FALSE(NimAudio::CancelAudio(L"/x.aac"));

  ASSERT_TRUE(NimAudio::StartCapture("s", "r", 0, 180, 0));
  EXPECT_FALSE(NimAudio::StartCapture("s", "r2", 0, 180, 0));  // one at a time
  // The path given is not that of the running recording, yet the cancel is accepted and ends it.
  ASSERT_TRUE(NimAudio::CancelAudio(L"/x.aac"));
  ASSERT_TRUE(reports_.cancel.WaitFor(1));
  EXPECT_EQ(reports_.cancel.at(0), 200);
  EXPECT_FALSE(NimAudio::StopCapture());  // the cancel ended it
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_ + "/r.aac")));

  AUDIO_CONTROL(nim_audio_sim_fail_next)("nim_audio_start_capture", 10205);
  // The injected failure does not show in the return value: the start is accepted and the code
  // arrives through the callback. It is the second start report, because the cancelled recording
  // made the first.
  ASSERT_TRUE(NimAudio::StartCapture("s", "r", 0, 180, 0));
  ASSERT_TRUE(reports_.capture_start.WaitFor(2));
  EXPECT_EQ(reports_.capture_start.at(1), 10205);
  EXPECT_FALSE(NimAudio::StopCapture());  // a failed start records nothing

  // The failure is tied to the function's name, so it waits through the start inside Record and
  // strikes its stop.
  AUDIO_CONTROL(nim_audio_sim_fail_next)("nim_audio_stop_capture", 10206);
  const Reports::Stop failed = Record("r", 500);
  EXPECT_EQ(failed.code, 10206);
  EXPECT_EQ(failed.path, "");
  EXPECT_EQ(failed.size, 0);
}

TEST_F(NimAudioTest, PlayingReportsStartAndEndFromTheLibraryThread) {
  const std::string file = Record("res-p", 100).path;  // two frames, 128 ms
  ASSERT_TRUE(NimAudio::PlayAudio(nim::UTF8ToUTF16(file), "session-1", "msg-1", 0));
  ASSERT_TRUE(reports_.play_start.WaitFor(1));
  // Waiting for the end report matters for the check below: StopPlayAudio would answer true while
  // the file was still playing.
  ASSERT_TRUE(reports_.play_stop.WaitFor(1));  // its natural end
  EXPECT_EQ(reports_.play_start.at(0).code, 200);
  EXPECT_EQ(reports_.play_start.at(0).file, file);
  EXPECT_EQ(reports_.play_start.at(0).mid, "msg-1");
  EXPECT_TRUE(reports_.play_start.at(0).on_sdk_thread);
  EXPECT_EQ(reports_.play_stop.at(0).code, 200);
  EXPECT_EQ(reports_.play_stop.at(0).sid, "session-1");
  EXPECT_TRUE(reports_.play_stop.at(0).on_sdk_thread);
  EXPECT_FALSE(NimAudio::StopPlayAudio());  // nothing plays any more

  // A long file is stopped; a second play stops the first.
  const std::string long_file = Record("res-long", 60000).path;
  ASSERT_TRUE(NimAudio::PlayAudio(nim::UTF8ToUTF16(long_file), "s", "m1", 0));
  ASSERT_TRUE(NimAudio::PlayAudio(nim::UTF8ToUTF16(long_file), "s", "m2", 0));
  // The natural end above already took index 0, so m1's end is the second stop report and m2's the
  // third.
  ASSERT_TRUE(reports_.play_stop.WaitFor(2));
  EXPECT_EQ(reports_.play_stop.at(1).mid, "m1");
  EXPECT_TRUE(NimAudio::StopPlayAudio());
  ASSERT_TRUE(reports_.play_stop.WaitFor(3));
  EXPECT_EQ(reports_.play_stop.at(2).mid, "m2");

  // Files that cannot be played are reported at the start, and nothing plays.
  const std::string text_file = folder_ + "/not-audio.aac";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is played.
  std::ofstream(text_file) << "hello";
  struct Case {
    std::string path;
    int code;
  } bad[] = {{folder_ + "/missing.aac", 404}, {text_file, 415}};
  for (const Case& c : bad) {
    const size_t n = reports_.play_start.size();
    // An unplayable file is still accepted here; only the start report carries the 404 or 415.
    ASSERT_TRUE(NimAudio::PlayAudio(nim::UTF8ToUTF16(c.path), "s", "m", 0));
    ASSERT_TRUE(reports_.play_start.WaitFor(n + 1));
    EXPECT_EQ(reports_.play_start.at(n).code, c.code) << c.path;
    EXPECT_FALSE(NimAudio::StopPlayAudio());
  }
}

TEST_F(NimAudioTest, DeviceListComesThroughTheCallback) {
  AUDIO_CONTROL(nim_audio_sim_set_devices)(R"([{"name":"麦克风"}])");
  ASSERT_TRUE(NimAudio::EnumCaptureDevice());
  // Armed after the first request, so the first should report 200 and only the second 500.
  AUDIO_CONTROL(nim_audio_sim_fail_next)("nim_audio_enum_capture_device", 500);
  ASSERT_TRUE(NimAudio::EnumCaptureDevice());
  ASSERT_TRUE(reports_.devices.WaitFor(2));
  EXPECT_EQ(reports_.devices.at(0), std::make_pair(200, std::string(R"([{"name":"麦克风"}])")));
  // A failed enumeration delivers an empty JSON array, not the list configured above.
  EXPECT_EQ(reports_.devices.at(1), std::make_pair(500, std::string("[]")));
}

}  // namespace
