// Stand-in of the IM SDK's voice library: records "voice" as AAC files of silence (real
// ADTS frames, as long as the recording lasted) and plays such files for as long as
// they last, reporting through the registered callbacks from a thread of its own.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/nim/nim_audio_sdk.h"
#include "sdk/nim/nim_audio_sim.h"
#include "sdk/nim/sim_support.h"

namespace {

using namespace nim_sim;
using Clock = std::chrono::steady_clock;

constexpr int kOk = 200;
constexpr int kNoFile = 404;       // the file to play cannot be opened
constexpr int kNotAudio = 415;     // the file to play holds no AAC frames
constexpr int kWriteFailed = 500;  // the recording could not be written

// The recordings' format: AAC-LC, mono, 16 kHz, 1024 samples per frame.
constexpr int kSampleRate = 16000;
constexpr int kSampleRateIndex = 8;  // 16 kHz in the ADTS table
constexpr int kSamplesPerFrame = 1024;
// The size is checked before any byte is read, so an oversized file fails in ReadBounded and is
// reported as kNoFile, just like a missing one. A file of exactly 16 MiB is still read.
constexpr std::uintmax_t kMaxPlayFile = 16u << 20;  // larger files are not read

// Indexed by the four-bit rate field of an ADTS header. The field can hold up to 15 but the table
// ends at 12, so AdtsDurationMs checks the index before it looks here.
const int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                            22050, 16000, 12000, 11025, 8000,  7350};

// One ADTS frame of silence: a single-channel element with no spectral data, then the
// end element (32 bits), behind a 7-byte header without checksum.
std::string SilentAdtsFrame() {
  const unsigned char payload[4] = {0x01, 0x18, 0x00, 0x07};  // global gain 140
  // 7 + 4 = 11 bytes, header included. The 13-bit length is spread over h[3], h[4] and h[5]: 11
  // gives high bits 0, then 11 >> 3 = 1, then the low three bits 3 at the top of h[5], making it
  // 0x7F. AdtsDurationMs puts the same bits together again.
  const unsigned length = 7 + sizeof(payload);
  unsigned char h[7];
  h[0] = 0xFF;
  h[1] = 0xF1;                                      // MPEG-4, layer 0, no CRC
  h[2] = (1 << 6) | (kSampleRateIndex << 2) | 0;    // AAC-LC, rate, channels high bit
  h[3] = (1 << 6) | ((length >> 11) & 0x03);        // one channel, length high bits
  h[4] = (length >> 3) & 0xFF;
  h[5] = ((length & 0x07) << 5) | 0x1F;             // buffer fullness 0x7FF (variable)
  h[6] = 0xFC;                                      // one raw block per frame
  std::string frame(reinterpret_cast<const char*>(h), sizeof(h));
  frame.append(reinterpret_cast<const char*>(payload), sizeof(payload));
  return frame;
}

// The playing time of an ADTS file in milliseconds; -1 when it holds no valid frame.
int64_t AdtsDurationMs(const std::string& bytes) {
  size_t pos = 0;
  int64_t samples = 0;
  int rate = 0;
  while (pos + 7 <= bytes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    // The mask leaves out the MPEG version bit and the checksum bit, so both versions pass with or
    // without a checksum, while the layer bits must be zero.
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) break;
    const int index = (p[2] >> 2) & 0x0F;
    const size_t length = ((p[3] & 0x03) << 11) | (p[4] << 3) | (p[5] >> 5);
    // A length below the header's own 7 bytes must end the walk: a zero length would never advance
    // pos and the loop would not finish.
    if (index >= 13 || length < 7 || pos + length > bytes.size()) break;
    // The first frame's rate is applied to the whole file; later frames are not compared with it.
    if (rate == 0) rate = kAdtsRates[index];
    // The low two bits of the last header byte hold the number of raw blocks minus one, and each
    // block carries 1024 samples.
    samples += kSamplesPerFrame * ((p[6] & 0x03) + 1);
    pos += length;
  }
  if (rate == 0) return -1;
  return samples * 1000 / rate;
}

// The resource id becomes part of the recording's path, so a separator or ".." could lead out of
// the library's folder. The test for ".." is plain text search: "a..b" is refused too.
bool IsPlainName(const std::string& id) {
  return !id.empty() && id.find('/') == std::string::npos && id.find("..") == std::string::npos;
}

// State shared by the exported calls, the player thread and the worker that delivers callbacks.
// The mutex is not recursive, so ReportPlay, ReportCode and StopPlayer must be called without it.
// The destructor joins the player before it stops the worker, because a file that reaches its
// natural end still posts a callback to that worker.
struct State {
  ~State() {
    StopPlayer();
    worker.Stop();
  }

  // Ends the player thread; true when a file was playing. Needs `mutex` not held.
  bool StopPlayer() {
    bool was_playing;
    std::thread player_thread;
    {
      std::lock_guard<std::mutex> lock(mutex);
      was_playing = playing;
      playing = false;
      // The new generation makes the player's wait condition true, which tells it that it was
      // stopped rather than timed out. Clearing playing alone would not wake it for good.
      ++play_generation;
      play_cv.notify_all();
      // The thread is moved out under the lock but joined after it. The player needs the mutex to
      // leave its wait and to report its end, so joining with the lock held would deadlock. A
      // player that ended by itself is still joinable and is collected here as well.
      player_thread = std::move(player);
    }
    if (player_thread.joinable()) player_thread.join();
    return was_playing;
  }

  Worker worker;
  CallLog calls;

  std::mutex mutex;
  bool started = false;
  std::string folder;
  // Keyed by the name of the registering function. The pointers lose their type here, so whoever
  // reads one must cast it back to the type it was registered with.
  std::map<std::string, void*> regs;
  // Planned failure codes by export name; TakeFailure uses each one once.
  std::map<std::string, int> failures;
  // Negative means that a recording is as long as the clock says; zero or more replaces the
  // measured time.
  int capture_length_ms = -1;
  std::string devices = R"([{"name":"Simulated microphone"}])";

  bool capturing = false;
  std::string capture_sid, capture_rid;
  int capture_max_seconds = 0;
  Clock::time_point capture_start;

  bool playing = false;
  std::string play_file, play_sid, play_mid;
  // Changed by each start and each stop, so a player thread can tell whether the playback it was
  // made for is still the current one.
  uint64_t play_generation = 0;
  std::condition_variable play_cv;
  std::thread player;
};

State& S() {
  static State state;  // destroyed when the library is unloaded, threads with it
  return state;
}

template <typename... T>
void Rec(const char* fn, T... args) {
  S().calls.Record(fn, Args(args...));
}

// Needs S().mutex held.
template <typename Fn>
Fn Reg(const char* name) {
  auto it = S().regs.find(name);
  return it == S().regs.end() ? nullptr : reinterpret_cast<Fn>(it->second);
}

// Needs S().mutex held.
int TakeFailure(const char* name) {
  auto it = S().failures.find(name);
  if (it == S().failures.end()) return 0;
  const int code = it->second;
  S().failures.erase(it);
  return code;
}

// Looks the callback up under the lock, then posts it after the lock is released, so a callback
// may call back into the library. The task captures the texts by value, since the caller's strings
// may be gone when it runs.
void ReportPlay(const char* reg, int code, const std::string& file, const std::string& sid,
                const std::string& mid) {
  nim_rescode_id_cb cb;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    cb = Reg<nim_rescode_id_cb>(reg);
  }
  if (cb) S().worker.Post([=] { cb(code, file.c_str(), sid.c_str(), mid.c_str()); });
}

void ReportCode(const char* reg, int code) {
  nim_rescode_cb cb;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    cb = Reg<nim_rescode_cb>(reg);
  }
  if (cb) S().worker.Post([=] { cb(code); });
}

// A read shorter than the measured size counts as failure, so a file that shrinks in between is
// not played in part.
bool ReadBounded(const std::string& path, std::string& out) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxPlayFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(static_cast<size_t>(size), '\0');
  in.read(&out[0], static_cast<std::streamsize>(size));
  return static_cast<std::uintmax_t>(in.gcount()) == size;
}

}  // namespace

// ---- life ----

NIM_EXPORT bool nim_audio_init_module(const char* user_data_parent_path) {
  Rec("nim_audio_init_module", user_data_parent_path);
  const std::string folder = Text(user_data_parent_path);
  std::lock_guard<std::mutex> lock(S().mutex);
  // An empty folder is refused before anything changes, so a library already started stays started
  // with its old folder.
  if (folder.empty()) return false;
  S().started = true;
  // The stored folder ends in a slash because nim_audio_stop_capture appends the file name
  // directly.
  S().folder = folder.back() == '/' ? folder : folder + "/";
  return true;
}

NIM_EXPORT bool nim_audio_uninit_module(void) {
  Rec("nim_audio_uninit_module");
  // The result is dropped: a file cut off by the shutdown gets no stop callback. The player goes
  // first, as it may still post to the worker stopped next.
  S().StopPlayer();
  S().worker.Stop();  // delivers what is queued, then ends the thread
  // Locked only now, because callbacks delivered during the stop may call functions that take this
  // mutex.
  std::lock_guard<std::mutex> lock(S().mutex);
  const bool was = S().started;
  S().started = false;
  S().capturing = false;
  // Callbacks must be registered again before a later start can report anything. Planned failures,
  // the set capture length and the device list are kept.
  S().regs.clear();
  return was;
}

// ---- registrations ----

#define NIM_AUDIO_REG(name, type)                       \
  NIM_EXPORT void name(type cb) {                       \
    Rec(#name, cb);                                     \
    std::lock_guard<std::mutex> lock(S().mutex);        \
    S().regs[#name] = reinterpret_cast<void*>(cb);      \
  }
// The function's name is also its key in regs, so it must match the text given to Reg and the
// names compared in nim_audio_sim_inject, and the type must match the casts there.
NIM_AUDIO_REG(nim_audio_reg_start_play_cb, nim_rescode_id_cb)
NIM_AUDIO_REG(nim_audio_reg_stop_play_cb, nim_rescode_id_cb)
NIM_AUDIO_REG(nim_audio_reg_start_capture_cb, nim_rescode_cb)
NIM_AUDIO_REG(nim_audio_reg_stop_capture_cb, nim_stop_capture_cb)
NIM_AUDIO_REG(nim_audio_reg_cancel_audio_cb, nim_rescode_cb)
NIM_AUDIO_REG(nim_audio_reg_enum_capture_device_cb, nim_enum_capture_device_cb)
#undef NIM_AUDIO_REG

// ---- playing ----

NIM_EXPORT bool nim_audio_play_audio(const char* file_path, const char* session_id,
                                     const char* message_id, int audio_format) {
  Rec("nim_audio_play_audio", file_path, session_id, message_id, audio_format);
  int failure;
  std::string previous_file, previous_sid, previous_mid;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().started) return false;
    failure = TakeFailure("nim_audio_play_audio");
    // Copied before the stop, so that the stop callback names the old file and ids and not those
    // of this call.
    previous_file = S().play_file;
    previous_sid = S().play_sid;
    previous_mid = S().play_mid;
  }
  // The old file is stopped even if the new one then turns out to be unplayable, and its stop
  // callback is queued ahead of the new start callback.
  if (S().StopPlayer())
    ReportPlay("nim_audio_reg_stop_play_cb", kOk, previous_file, previous_sid, previous_mid);

  const std::string file = Text(file_path), sid = Text(session_id), mid = Text(message_id);
  std::string bytes;
  int64_t duration_ms = -1;
  // The first problem wins: a planned failure, then the format, then reading, then the content.
  // Each is reported through the start callback while the call itself returns true.
  int code = failure;
  if (!code && audio_format != 0) code = kNotAudio;
  if (!code && !ReadBounded(file, bytes)) code = kNoFile;
  if (!code && (duration_ms = AdtsDurationMs(bytes)) < 0) code = kNotAudio;
  if (code) {
    ReportPlay("nim_audio_reg_start_play_cb", code, file, sid, mid);
    return true;
  }

  // Queued before the player thread exists, so even a very short file reports its start before its
  // end.
  ReportPlay("nim_audio_reg_start_play_cb", kOk, file, sid, mid);
  std::lock_guard<std::mutex> lock(S().mutex);
  S().playing = true;
  S().play_file = file;
  S().play_sid = sid;
  S().play_mid = mid;
  const uint64_t generation = ++S().play_generation;
  // The lock is still held here, so the new thread cannot get past its own lock until the
  // generation and the thread handle are stored. StopPlayer above has already emptied player;
  // assigning over a joinable thread would terminate the program.
  S().player = std::thread([=] {
    std::unique_lock<std::mutex> lock(S().mutex);
    // Yields the condition's value even at timeout, so a stop that arrives just as the time runs
    // out still counts as a stop and the end is reported once.
    const bool stopped = S().play_cv.wait_for(lock, std::chrono::milliseconds(duration_ms), [&] {
      return S().play_generation != generation;
    });
    if (stopped) return;  // whoever stopped it reports
    S().playing = false;
    // ReportPlay takes the same mutex, so it must be free by then.
    lock.unlock();
    ReportPlay("nim_audio_reg_stop_play_cb", kOk, file, sid, mid);
  });
  return true;
}

NIM_EXPORT bool nim_audio_stop_play_audio(void) {
  Rec("nim_audio_stop_play_audio");
  std::string file, sid, mid;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    file = S().play_file;
    sid = S().play_sid;
    mid = S().play_mid;
  }
  // False also when the file has just ended by itself; the player thread then reports that end and
  // no second callback follows.
  if (!S().StopPlayer()) return false;
  ReportPlay("nim_audio_reg_stop_play_cb", kOk, file, sid, mid);
  return true;
}

// ---- recording ----

NIM_EXPORT bool nim_audio_start_capture(const char* session_id, const char* resource_id,
                                        int audio_format, int max_seconds, int capture_device) {
  Rec("nim_audio_start_capture", session_id, resource_id, audio_format, max_seconds,
      capture_device);
  const std::string sid = Text(session_id), rid = Text(resource_id);
  int failure;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().started || S().capturing || audio_format != 0 || !IsPlainName(sid) ||
        !IsPlainName(rid))
      return false;
    // Taken only after the checks, so a refused call does not use up a planned failure. With a
    // failure the call still returns true, but no recording is under way and a later stop returns
    // false.
    failure = TakeFailure("nim_audio_start_capture");
    if (!failure) {
      S().capturing = true;
      S().capture_sid = sid;
      S().capture_rid = rid;
      // Only stored here: no timer ends the recording, and the cap is applied to the length when
      // it is stopped.
      S().capture_max_seconds = max_seconds;
      S().capture_start = Clock::now();
    }
  }
  ReportCode("nim_audio_reg_start_capture_cb", failure ? failure : kOk);
  return true;
}

NIM_EXPORT bool nim_audio_stop_capture(void) {
  Rec("nim_audio_stop_capture");
  std::string sid, rid, path;
  int code;
  int64_t length_ms;
  nim_stop_capture_cb cb;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().capturing) return false;
    S().capturing = false;
    sid = S().capture_sid;
    rid = S().capture_rid;
    code = TakeFailure("nim_audio_stop_capture");
    // The set length comes before the clock, and the cap applies to either. With a cap of 2
    // seconds, 3500 ms becomes 2000 ms.
    length_ms = S().capture_length_ms >= 0
                    ? S().capture_length_ms
                    : std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                            S().capture_start)
                          .count();
    if (S().capture_max_seconds > 0)
      length_ms = std::min<int64_t>(length_ms, S().capture_max_seconds * 1000LL);
    path = S().folder + rid + ".aac";
    cb = Reg<nim_stop_capture_cb>("nim_audio_reg_stop_capture_cb");
  }
  int64_t size = 0;
  if (!code) {
    // Whole frames, at least one: the file plays for about the recorded length.
    const int64_t frames =
        std::max<int64_t>(1, (length_ms * kSampleRate / 1000 + kSamplesPerFrame - 1) /
                                 kSamplesPerFrame);
    const std::string frame = SilentAdtsFrame();
    std::error_code ec;
    std::filesystem::create_directories(S().folder, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int64_t i = 0; out && i < frames; ++i) out.write(frame.data(), frame.size());
    out.close();
    size = frames * static_cast<int64_t>(frame.size());
    // Stream errors stick, so this one test after the close covers opening, writing and the final
    // flush. A folder that could not be created shows up here too, as a failed open.
    code = out ? kOk : kWriteFailed;
  }
  if (code != kOk) {
    path.clear();
    size = 0;
    length_ms = 0;
  }
  const int32_t file_size = static_cast<int32_t>(size);
  const int duration = static_cast<int>(length_ms);
  if (cb)
    S().worker.Post([=] {
      cb(code, sid.c_str(), rid.c_str(), path.c_str(), code == kOk ? "aac" : "", file_size,
         duration);
    });
  return true;
}

NIM_EXPORT bool nim_audio_cancel_audio(const char* file_path) {
  Rec("nim_audio_cancel_audio", file_path);
  int failure;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().capturing) return false;
    // Nothing is on disk before a stop, so clearing the flag drops the whole recording. A planned
    // failure changes only the reported code; the recording is gone either way.
    S().capturing = false;
    failure = TakeFailure("nim_audio_cancel_audio");
  }
  ReportCode("nim_audio_reg_cancel_audio_cb", failure ? failure : kOk);
  return true;
}

NIM_EXPORT bool nim_audio_enum_capture_device(void) {
  Rec("nim_audio_enum_capture_device");
  nim_enum_capture_device_cb cb;
  int code;
  std::string list;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().started) return false;
    code = TakeFailure("nim_audio_enum_capture_device");
    // A planned failure comes with an empty JSON array, so the client still gets a list it can
    // parse.
    list = code ? "[]" : S().devices;
    if (!code) code = kOk;
    cb = Reg<nim_enum_capture_device_cb>("nim_audio_reg_enum_capture_device_cb");
  }
  if (cb) S().worker.Post([=] { cb(code, list.c_str()); });
  return true;
}

// ---- test control ----

NIM_EXPORT char* nim_audio_sim_take_calls(void) { return Dup(S().calls.Take()); }

// Takes effect only for the exports that call TakeFailure: play, start, stop and cancel of a
// recording, and the device list. A second code for the same name replaces the first, and 0 plans
// nothing.
NIM_EXPORT void nim_audio_sim_fail_next(const char* name, int code) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().failures[Text(name)] = code;
}

// Stays in force for later recordings until changed; a negative value returns to measured time.
NIM_EXPORT void nim_audio_sim_set_capture_length(int ms) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().capture_length_ms = ms;
}

NIM_EXPORT void nim_audio_sim_set_devices(const char* device_list) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().devices = Text(device_list);
}

// Delivers a callback without any playing or recording behind it and leaves that state alone. The
// two texts become the ids, or the first one the device list; file paths and the extension are
// empty and sizes zero.
NIM_EXPORT bool nim_audio_sim_inject(const char* reg_name, int code, const char* a,
                                     const char* b) {
  const std::string name = Text(reg_name);
  // Kept apart from the texts because a std::string cannot be null. The flags travel inside the
  // two lambdas, which the task copies along with the strings they point into.
  const bool null_a = a == nullptr, null_b = b == nullptr;
  const std::string ta = Text(a), tb = Text(b);
  std::lock_guard<std::mutex> lock(S().mutex);
  auto it = S().regs.find(name);
  if (it == S().regs.end() || !it->second) return false;
  void* fn = it->second;
  // The texts stay null where the test gave null: the client must take that.
  auto first = [null_a](const std::string& s) { return null_a ? nullptr : s.c_str(); };
  auto second = [null_b](const std::string& s) { return null_b ? nullptr : s.c_str(); };
  if (name == "nim_audio_reg_start_play_cb" || name == "nim_audio_reg_stop_play_cb") {
    S().worker.Post([=] { reinterpret_cast<nim_rescode_id_cb>(fn)(code, "", first(ta), second(tb)); });
  } else if (name == "nim_audio_reg_start_capture_cb" || name == "nim_audio_reg_cancel_audio_cb") {
    S().worker.Post([=] { reinterpret_cast<nim_rescode_cb>(fn)(code); });
  } else if (name == "nim_audio_reg_stop_capture_cb") {
    S().worker.Post(
        [=] { reinterpret_cast<nim_stop_capture_cb>(fn)(code, first(ta), second(tb), "", "", 0, 0); });
  } else if (name == "nim_audio_reg_enum_capture_device_cb") {
    S().worker.Post([=] { reinterpret_cast<nim_enum_capture_device_cb>(fn)(code, first(ta)); });
  } else {
    return false;
  }
  return true;
}

// A file still playing has not queued its stop callback yet, so this does not wait for its end.
NIM_EXPORT void nim_audio_sim_wait_idle(void) { S().worker.WaitIdle(); }

NIM_EXPORT bool nim_audio_sim_on_sdk_thread(void) { return S().worker.OnThread(); }
