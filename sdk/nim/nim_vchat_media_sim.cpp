// The media threads of the simulated video chat.

#include "sdk/nim/nim_vchat_media_sim.h"

#include <cmath>
#include <vector>

#include "sdk/nim/nim_sim_core.h"

namespace nim_sim {

namespace {

// Plays the camera and microphone of a simulated video chat by calling the registered data
// callbacks from two timer threads, one for frames and one for sound. Device start and end reach a
// single Media object through M(), and it runs one Ticker per device. Each tick copies the
// callbacks under the shared state mutex and the settings under Media's own mutex, then calls out
// with neither held, so a callback may end its device or change the settings. The test exports
// only replace those settings, and a running thread picks them up at its next tick.
constexpr int kCamera = 3;
constexpr int kMicrophone = 0;
constexpr unsigned kDefaultWidth = 640;
constexpr unsigned kDefaultHeight = 480;
constexpr unsigned kMaxSide = 4096;
constexpr unsigned kMaxPcm = 64 * 1024;
constexpr int kSampleRate = 16000;

// A thread that calls `tick` every period until stopped. Each run has its own stop
// flag, so a run stopped from its own thread (a callback ending the device) ends even
// when a new run has started meanwhile.
class Ticker {
 public:
  ~Ticker() { Stop(); }

  // Ends the previous run first. The first tick comes at once, and the period is waited after each
  // tick returns, so the real interval is the period plus the time the tick took.
  void Start(std::chrono::milliseconds period, std::function<void()> tick) {
    Stop();
    auto run = std::make_shared<Run>();
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = run;
    thread_ = std::thread([run, period, tick] {
      std::unique_lock<std::mutex> lock(run->mutex);
      while (!run->stopping) {
        // The tick runs unlocked because it may call Stop, which takes this same mutex to set the
        // flag.
        lock.unlock();
        tick();
        lock.lock();
        run->cv.wait_for(lock, period, [&] { return run->stopping; });
      }
    });
  }

  void Stop() {
    std::thread thread;
    std::shared_ptr<Run> run;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swapping under the lock leaves the thread to one caller. The join below comes after the
      // lock is released, since a tick that calls Start or Stop needs mutex_ to finish.
      thread.swap(thread_);
      run.swap(run_);
    }
    if (run) {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->stopping = true;
      run->cv.notify_all();
    }
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();  // the run ends when its tick returns
    else
      thread.join();
  }

 private:
  // Shared by the Ticker and its thread, so a detached thread still has a valid flag to read.
  struct Run {
    std::mutex mutex;
    std::condition_variable cv;
    bool stopping = false;
  };
  std::mutex mutex_;
  std::thread thread_;
  std::shared_ptr<Run> run_;
};

// 20 ms of a 1 kHz tone at a quarter of full scale.
std::string DefaultPcm() {
  std::string pcm;
  // 16000 / 50 gives 320 samples, or 640 bytes with the low byte first. A cycle takes 16 samples,
  // so the block holds 20 whole cycles and repeats without a jump.
  for (int i = 0; i < kSampleRate / 50; ++i) {
    const auto sample = static_cast<int16_t>(8192 * std::sin(2 * M_PI * 1000 * i / kSampleRate));
    pcm.push_back(static_cast<char>(sample & 0xff));
    pcm.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  return pcm;
}

class Media {
 public:
  ~Media() { Stop(); }

  void Started(int type, int width, int height) {
    if (type == kCamera) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both sides must be usable, or both defaults apply: 1280x0 gives 640x480. Sides are
        // rounded down to even, 641 to 640, because I420 halves them for chroma.
        const bool sized = width > 0 && height > 0 && unsigned(width) <= kMaxSide &&
                           unsigned(height) <= kMaxSide;
        width_ = sized ? unsigned(width) & ~1u : kDefaultWidth;
        height_ = sized ? unsigned(height) & ~1u : kDefaultHeight;
      }
      // Started after mutex_ is released: Start joins the old thread, whose tick may be waiting
      // for that mutex.
      video_.Start(std::chrono::milliseconds(40), [this] { SendFrames(); });
    } else if (type == kMicrophone) {
      audio_.Start(std::chrono::milliseconds(20), [this] { SendPcm(); });
    }
  }

  void Ended(int type) {
    if (type == kCamera) video_.Stop();
    if (type == kMicrophone) audio_.Stop();
  }

  void Stop() {
    video_.Stop();
    audio_.Stop();
  }

  void Reset() {
    // Stops before taking the lock for the same reason as in Started. The frame size stays as it
    // was.
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    pcm_ = DefaultPcm();
    peers_.clear();
    frame_number_ = 0;
  }

  void SetPcm(const char* data, unsigned size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Longer data is cut, so 70000 bytes leave the first 65536.
    pcm_ = data && size ? std::string(data, size < kMaxPcm ? size : kMaxPcm) : DefaultPcm();
  }

  void SetPeers(std::vector<std::string> peers) {
    std::lock_guard<std::mutex> lock(mutex_);
    peers_ = std::move(peers);
  }

 private:
  void SendFrames() {
    Registration own, received;
    {
      std::lock_guard<std::mutex> lock(S().state_mutex);
      own = S().video_cb[1];
      received = S().video_cb[0];
    }
    unsigned w, h, n;
    std::vector<std::string> peers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      w = width_;
      h = height_;
      n = frame_number_++;
      peers = peers_;
    }
    // A diagonal luma ramp that moves with the frame number, grey chroma.
    std::vector<char> frame(size_t(w) * h * 3 / 2, static_cast<char>(128));
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x)
        frame[size_t(y) * w + x] = static_cast<char>((x + y + n) & 0xff);
    const auto size = static_cast<unsigned>(frame.size());
    if (own.fn)
      RegFn<nim_vchat_video_data_cb_func>(own)(uint64_t(NowMs()), frame.data(), size, w, h, "",
                                               own.user_data);
    if (!received.fn) return;
    // Each peer gets the same picture as the own camera; only the account in the JSON differs.
    // That text lives just for the call.
    for (const std::string& peer : peers) {
      Json::Value ext;
      ext["account"] = peer;
      RegFn<nim_vchat_video_data_cb_func>(received)(uint64_t(NowMs()), frame.data(), size, w, h,
                                                    Compact(ext).c_str(), received.user_data);
    }
  }

  void SendPcm() {
    Registration r;
    {
      std::lock_guard<std::mutex> lock(S().state_mutex);
      r = S().audio_cb;
    }
    if (!r.fn) return;
    std::string pcm;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pcm = pcm_;
    }
    RegFn<nim_vchat_audio_data_cb_func>(r)(uint64_t(NowMs()), pcm.data(),
                                           static_cast<unsigned>(pcm.size()),
                                           "{\"sample_rate\":16000}", r.user_data);
  }

  // Guards the size, frame number, PCM block and peers; the tickers have locks of their own.
  std::mutex mutex_;
  unsigned width_ = kDefaultWidth, height_ = kDefaultHeight;
  unsigned frame_number_ = 0;
  std::string pcm_ = DefaultPcm();
  std::vector<std::string> peers_;
  Ticker video_;
  Ticker audio_;
};

Media& M() {
  // Built on first use, so the registrar below needs no Media while statics are still being
  // initialised.
  static Media media;
  return media;
}

ModuleRegistrar registrar([] { M().Reset(); }, nullptr);

}  // namespace

void MediaDeviceStarted(int type, int width, int height) { M().Started(type, width, height); }
void MediaDeviceEnded(int type) { M().Ended(type); }
void StopMedia() { M().Stop(); }

}  // namespace nim_sim

NIM_EXPORT void nim_sim_set_capture_pcm(const char* data, unsigned int size) {
  nim_sim::M().SetPcm(data, size);
}

NIM_EXPORT void nim_sim_set_media_peers(const char* accounts_json) {
  Json::Value list;
  std::vector<std::string> peers;
  // Text that is no JSON array clears the peers. Entries that are not strings are skipped, and the
  // list ends at 16: ["a",5,"b"] gives a and b.
  if (nim_sim::Parse(nim_sim::Text(accounts_json), list) && list.isArray()) {
    for (const Json::Value& account : list)
      if (account.isString() && peers.size() < 16) peers.push_back(account.asString());
  }
  nim_sim::M().SetPeers(std::move(peers));
}
