// The simulated RTC engine: no media, only the engine's state, its events on a thread of
// its own, device lists from Qt Multimedia, and a moving test picture painted into the
// canvas windows (agora_rtc_sim_render.cpp).

#include <QAudioDeviceInfo>
#include <QByteArray>
#include <QCameraInfo>
#include <QJsonDocument>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/agora/agora_rtc_sdk.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "sdk/agora/agora_rtc_sim_render.h"

namespace agora_rtc_sim {
namespace {

using namespace agora::rtc;
using Clock = std::chrono::steady_clock;

// Declared ahead because Shared keeps a pointer to the current engine, while the class itself
// needs Shared through G().
class Engine;
// Declared ahead because Engine passes its address to WakeRenderer, while its body needs the
// complete Engine. It locks the shared mutex itself, so it must not run under a lock the caller
// already holds.
std::vector<DrawnCanvas> CanvasesToDraw();

// Everything the engines share, guarded by one mutex. Never destroyed: an engine's thread
// may still run while the process ends.
struct Shared {
  std::mutex mutex;
  // Notified after each delivered event and when an engine's thread leaves its loop; WaitDelivered
  // rechecks its condition on it.
  std::condition_variable idle;
  std::vector<Call> calls;
  // Method name to the error code its next call returns; Enter erases the entry as it takes it.
  std::map<std::string, int> failures;
  std::set<int> refused;
  bool fail_create = false;
  // Indexed by DeviceKind. A set flag makes DeviceList answer from override_lists, even when that
  // list is empty.
  bool overrides[3] = {false, false, false};
  std::vector<Device> override_lists[3];
  // The engine the control functions act on: the one created last, or null once that one is
  // released. Not an owning pointer, since an engine deletes itself.
  Engine* current = nullptr;
  int created = 0;
  int released = 0;
  // Incremented before use, so the first uid given out is 50001. Engines share the sequence, and
  // Reset does not restart it.
  uint32_t next_uid = 50000;
  int test_volume = 120;
};

// The static local is initialized once even when several threads arrive together, and the object
// stays on the heap for good.
Shared& G() {
  static Shared* shared = new Shared;
  return *shared;
}

// A null text becomes an empty one, because building a std::string from a null pointer is
// undefined. In the call log the two therefore look alike.
std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

// Call with the mutex held: logs the call and takes its injected failure (0: none).
int Enter(const char* op, std::vector<std::string> args) {
  Shared& g = G();
  g.calls.push_back({op, std::move(args)});
  auto failure = g.failures.find(op);
  if (failure == g.failures.end()) return 0;
  const int code = failure->second;
  // Erased on first use: the same method works normally again on its next call.
  g.failures.erase(failure);
  return code;
}

// Gives at least one device: when the machine offers none with a name, one simulated device of
// that kind stands in, so code that needs a device still runs.
std::vector<Device> ReadMachineDevices(DeviceKind kind) {
  std::vector<Device> devices;
  if (kind == kCamera) {
    for (const QCameraInfo& camera : QCameraInfo::availableCameras())
      if (!camera.deviceName().isEmpty())
        devices.push_back({camera.description().toStdString(), camera.deviceName().toStdString()});
  } else {
    const auto mode = kind == kPlayback ? QAudio::AudioOutput : QAudio::AudioInput;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(mode)) {
      // Without a sound server, the audio plugin lists one nameless device.
      const std::string name = device.deviceName().toStdString();
      if (!name.empty()) devices.push_back({name, name});
    }
  }
  if (devices.empty()) {
    // Both tables are indexed by kind, so their order has to follow the values of DeviceKind.
    static const char* const kNames[] = {"Simulated Speakers", "Simulated Microphone",
                                         "Simulated Camera"};
    static const char* const kIds[] = {"sim-playback-0", "sim-recording-0", "sim-camera-0"};
    devices.push_back({kNames[kind], kIds[kind]});
  }
  return devices;
}

// With the mutex held.
std::vector<Device> DeviceList(DeviceKind kind) {
  // An override is checked at each call, but the machine's list is read once per kind and then
  // kept for the life of the process, so a device plugged in later does not show up. Callers get a
  // copy.
  Shared& g = G();
  if (g.overrides[kind]) return g.override_lists[kind];
  static std::vector<Device> machine[3];
  static std::once_flag once[3];
  std::call_once(once[kind], [kind] { machine[kind] = ReadMachineDevices(kind); });
  return machine[kind];
}

// Cuts the text to fit a buffer of kMaxDeviceIdLength bytes and always terminates it: 600 bytes
// become the first 511 and a NUL. The cut counts bytes, so it may split a UTF-8 character.
void CopyText(const std::string& text, char* out) {
  const size_t n = std::min(text.size(), kMaxDeviceIdLength - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A snapshot that owns its list: later SetDevices calls do not change it, and it stays usable
// after the engine is gone. The private destructor leaves release() as the way to free it, so it
// must be created with new.
class Collection final : public IDeviceCollection {
 public:
  explicit Collection(std::vector<Device> devices) : devices_(std::move(devices)) {}
  int getCount() override { return static_cast<int>(devices_.size()); }
  int getDevice(int index, char name[kMaxDeviceIdLength], char id[kMaxDeviceIdLength]) override {
    // The index is checked before either buffer is written, so a failed call leaves both as they
    // were.
    if (index < 0 || index >= getCount() || !name || !id) return kRtcErrInvalidArgument;
    CopyText(devices_[index].name, name);
    CopyText(devices_[index].id, id);
    return kRtcOk;
  }
  void release() override { delete this; }

 private:
  ~Collection() = default;
  std::vector<Device> devices_;
};

// Heap object handed to the caller, who ends it with release(); pointers from c_str() and data()
// die with it.
class Text final : public IText {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  bool empty() const override { return text_.empty(); }
  const char* c_str() override { return text_.c_str(); }
  const char* data() override { return text_.data(); }
  size_t length() override { return text_.size(); }
  void release() override { delete this; }

 private:
  ~Text() = default;
  std::string text_;
};

// The null test comes first because QByteArray would turn null into an empty text. Arrays and
// malformed JSON fail as well: {"a":1} passes, [1] does not.
bool IsJsonObject(const char* text) {
  return text && QJsonDocument::fromJson(QByteArray(text)).isObject();
}

// Keeps no state: a switch is checked and logged, and its effect is visible in the call log alone.
// Each queryInterface call makes a new object that the caller releases.
class Parameters final : public IRtcEngineParameter {
 public:
  void release() override { delete this; }
  int setParameters(const char* json) override {
    return Checked("setParameters", {Str(json)}, IsJsonObject(json));
  }
  int setBool(const char* key, bool value) override {
    return Checked("setBool", {Str(key), value ? "true" : "false"}, key && *key);
  }
  int setUInt(const char* key, unsigned int value) override {
    return Checked("setUInt", {Str(key), std::to_string(value)}, key && *key);
  }
  int setString(const char* key, const char* value) override {
    return Checked("setString", {Str(key), Str(value)}, key && *key && value);
  }
  int setObject(const char* key, const char* value) override {
    return Checked("setObject", {Str(key), Str(value)}, key && *key && IsJsonObject(value));
  }
  int convertPath(const char* path, IText** value) override {
    const int code = Checked("convertPath", {Str(path)}, path && *path && value);
    // Checked has already rejected a null path or value when it returns kRtcOk, so both can be
    // used here. The path is handed back unchanged.
    if (code == kRtcOk) *value = new Text(path);
    return code;
  }

 private:
  ~Parameters() = default;
  // Shared ending of the setters: the caller works out `valid` beforehand, then the call is logged
  // under the mutex. An injected failure is returned ahead of the argument error.
  static int Checked(const char* op, std::vector<std::string> args, bool valid) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter(op, std::move(args))) return failure;
    return valid ? kRtcOk : kRtcErrInvalidArgument;
  }
};

class Engine final : public IRtcEngine {
 public:
  // Starts the event thread at once. It finds no handler and an empty queue, and waits until
  // initialize and later calls give it work.
  Engine() : thread_([this] { Run(); }) {}

  // ---- the engine ----
  void release(bool sync) override {
    std::unique_lock<std::mutex> lock(G().mutex);
    // The result is ignored because release cannot fail; a failure injected for it is still used
    // up.
    Enter("release", {sync ? "true" : "false"});
    // Releasing an older engine leaves a newer current one in place.
    if (G().current == this) G().current = nullptr;
    ++G().released;
    // Set under the mutex, so Run cannot miss it between testing the flag and starting to wait.
    // Clearing the queue drops events not yet begun.
    stopping_ = true;
    queue_.clear();
    wake_.notify_all();
    // Run needs the mutex to leave its loop, so joining while still holding it would deadlock.
    lock.unlock();
    // The handler hears nothing after this returns, whatever `sync` says: the thread is
    // joined unless this runs on it (inside an event), where it ends after the event.
    if (std::this_thread::get_id() == thread_.get_id()) {
      // A std::thread destroyed while joinable terminates the process, so it is detached before
      // Run deletes the engine that holds it.
      thread_.detach();
      released_on_thread_ = true;  // Run frees the engine once the event returns
      return;
    }
    // Waits for an event in progress to return, so the caller may destroy its handler afterwards.
    thread_.join();
    delete this;
  }

  int initialize(const RtcEngineContext& context) override {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("initialize", {Str(context.appId)})) return failure;
    if (!context.eventHandler || !context.appId || !*context.appId) return kRtcErrInvalidArgument;
    // Neither owned nor copied: the handler must live until release() returns. Other methods take
    // a null handler_ as not initialized.
    handler_ = context.eventHandler;
    app_id_ = context.appId;
    // Counts successful calls only; a repeated initialize is accepted and replaces the handler and
    // id.
    ++init_count_;
    return kRtcOk;
  }

  int queryInterface(InterfaceId iid, void** inter) override {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("queryInterface", {std::to_string(iid)})) return failure;
    if (!inter) return kRtcErrInvalidArgument;
    if (G().refused.count(iid)) return kRtcErrRefused;
    // The device managers are members of the engine and come back as the same objects each time,
    // while Parameters is new per call. Each is cast to its interface before it becomes a void*,
    // since the caller casts back from void* to that interface.
    switch (iid) {
      case kAudioDeviceManagerId:
        *inter = static_cast<IAudioDeviceManager*>(&audio_);
        return kRtcOk;
      case kVideoDeviceManagerId:
        *inter = static_cast<IVideoDeviceManager*>(&video_);
        return kRtcOk;
      case kParameterId:
        *inter = static_cast<IRtcEngineParameter*>(new Parameters);
        return kRtcOk;
    }
    return kRtcErrInvalidArgument;
  }

  // Join is a separate function so that its lock is gone before WakeRenderer runs: CanvasesToDraw
  // takes the same mutex, which is not recursive.
  int joinChannel(const char* key, const char* name, const char* info, uint32_t uid) override {
    const int code = Join(key, name, info, uid);
    if (code == kRtcOk) WakeRenderer(&CanvasesToDraw);
    return code;
  }

  int Join(const char* key, const char* name, const char* info, uint32_t uid) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("joinChannel", {Str(key), Str(name), info ? info : "(null)",
                                            std::to_string(uid)}))
      return failure;
    if (!handler_) return kRtcErrNotInitialized;
    if (!name || !*name) return kRtcErrInvalidArgument;
    // A non-empty channel_ is what marks the engine as joined, which is why an empty name is
    // refused above.
    if (!channel_.empty()) return kRtcErrJoinedAlready;
    channel_ = name;
    // A uid of 0 asks for one: the first such join gets 50001, the next 50002. Any other uid is
    // used as given.
    local_uid_ = uid ? uid : ++G().next_uid;
    joined_at_ = Clock::now();
    // Copies for the event, which runs later without the mutex, when leaveChannel may already have
    // cleared channel_.
    const std::string channel = channel_;
    const uint32_t local = local_uid_;
    Post([channel, local](IRtcEngineEventHandler* h) {
      h->onJoinChannelSuccess(channel.c_str(), local, 0);
    });
    return kRtcOk;
  }

  int leaveChannel() override {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("leaveChannel", {})) return failure;
    if (!handler_) return kRtcErrNotInitialized;
    // Leaving when not in a channel succeeds without an event, so a caller must not wait for
    // onLeaveChannel then.
    if (channel_.empty()) return kRtcOk;
    // Ends the joined state. local_uid_ and the canvases stay; remote canvases are no longer drawn
    // because CanvasesToDraw tests InChannel.
    channel_.clear();
    remote_users_.clear();
    RtcStats stats{};
    // Whole seconds, rounded down: 2.9 s in the channel is reported as 2. The other counters stay
    // 0.
    stats.duration = static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - joined_at_).count());
    Post([stats](IRtcEngineEventHandler* h) { h->onLeaveChannel(stats); });
    return kRtcOk;
  }

  int setChannelProfile(agora::rtc::ChannelProfile profile) override {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("setChannelProfile", {std::to_string(profile)})) return failure;
    // An enum argument can hold a value outside its enumerators through a cast, so the range is
    // checked. No handler is required, so the profile may be set before initialize.
    if (profile != kProfileCommunication && profile != kProfileLiveBroadcasting)
      return kRtcErrInvalidArgument;
    profile_ = profile;
    return kRtcOk;
  }

  int setClientRole(agora::rtc::ClientRole role, const char* key) override {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter("setClientRole", {std::to_string(role), Str(key)})) return failure;
    if (role != kRoleBroadcaster && role != kRoleAudience) return kRtcErrInvalidArgument;
    role_ = role;
    return kRtcOk;
  }

  int enableVideo() override { return SetVideo("enableVideo", true); }
  int disableVideo() override { return SetVideo("disableVideo", false); }

  int startPreview() override { return SetPreview("startPreview", true); }
  int stopPreview() override { return SetPreview("stopPreview", false); }

  int setupLocalVideo(const VideoCanvas& canvas) override {
    return SetCanvas("setupLocalVideo", canvas, true);
  }
  int setupRemoteVideo(const VideoCanvas& canvas) override {
    return SetCanvas("setupRemoteVideo", canvas, false);
  }

  // ---- control, with the mutex held ----
  void Post(std::function<void(IRtcEngineEventHandler*)> event) {
    if (!handler_ || stopping_) return;
    queue_.push_back(std::move(event));
    wake_.notify_all();
  }
  bool InChannel() const { return !channel_.empty(); }
  // Both tests are needed: Run takes an event off the queue before it delivers it, so an empty
  // queue alone may mean that the handler is still busy.
  bool Idle() const { return queue_.empty() && !delivering_; }

  int init_count_ = 0;
  IRtcEngineEventHandler* handler_ = nullptr;
  std::string app_id_;
  // -1 means not set yet; the control function returns the same value when there is no engine.
  int profile_ = -1;
  int role_ = -1;
  bool video_enabled_ = false;
  bool previewing_ = false;
  std::string channel_;
  uint32_t local_uid_ = 0;
  // Window by uid, with the local user under 0. A stored view is never 0, because SetCanvas erases
  // the entry instead.
  std::map<uint32_t, uintptr_t> canvases_;
  std::set<uint32_t> remote_users_;
  // Chosen device id by DeviceKind; empty means none was chosen, and GetDevice then answers the
  // first of the list.
  std::string current_device_[3];
  bool test_running_ = false;
  int test_interval_ms_ = 0;
  Clock::time_point next_test_tick_;

 private:
  // Private, so an engine ends through release(): either there, or in Run when the release came
  // from inside an event.
  ~Engine() = default;

  // A view of the engine's audio devices: apart from the volumes, its state lives in the engine,
  // and the calls take the shared mutex.
  class AudioDevices final : public IAudioDeviceManager {
   public:
    explicit AudioDevices(Engine* engine) : engine_(engine) {}
    IDeviceCollection* enumeratePlaybackDevices() override {
      return engine_->Enumerate("enumeratePlaybackDevices", kPlayback);
    }
    IDeviceCollection* enumerateRecordingDevices() override {
      return engine_->Enumerate("enumerateRecordingDevices", kRecording);
    }
    int setPlaybackDevice(const char* id) override {
      return engine_->SetDevice("setPlaybackDevice", kPlayback, id);
    }
    int getPlaybackDevice(char id[kMaxDeviceIdLength]) override {
      return engine_->GetDevice("getPlaybackDevice", kPlayback, id);
    }
    int setRecordingDevice(const char* id) override {
      return engine_->SetDevice("setRecordingDevice", kRecording, id);
    }
    int getRecordingDevice(char id[kMaxDeviceIdLength]) override {
      return engine_->GetDevice("getRecordingDevice", kRecording, id);
    }
    int setPlaybackDeviceVolume(int volume) override {
      return SetVolume("setPlaybackDeviceVolume", &playback_volume_, volume);
    }
    int getPlaybackDeviceVolume(int* volume) override {
      return GetVolume("getPlaybackDeviceVolume", playback_volume_, volume);
    }
    int setRecordingDeviceVolume(int volume) override {
      return SetVolume("setRecordingDeviceVolume", &recording_volume_, volume);
    }
    int getRecordingDeviceVolume(int* volume) override {
      return GetVolume("getRecordingDeviceVolume", recording_volume_, volume);
    }
    int startRecordingDeviceTest(int interval) override {
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter("startRecordingDeviceTest", {std::to_string(interval)}))
        return failure;
      // An interval of 0 would leave the next tick due forever, and Run would report without
      // pause.
      if (interval <= 0) return kRtcErrInvalidArgument;
      engine_->test_running_ = true;
      engine_->test_interval_ms_ = interval;
      // Due at once: with an interval of 200, reports come at about 0, 200 and 400 ms after the
      // start.
      engine_->next_test_tick_ = Clock::now();
      // Run may be waiting with no deadline, since no test was running; it has to wake to see the
      // new tick.
      engine_->wake_.notify_all();
      return kRtcOk;
    }
    int stopRecordingDeviceTest() override {
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter("stopRecordingDeviceTest", {})) return failure;
      // No wake-up is needed: Run wakes at the old tick at the latest, finds nothing due and waits
      // on. A report already being delivered still arrives.
      engine_->test_running_ = false;
      return kRtcOk;
    }
    // Owned by the engine.
    void release() override {}

   private:
    static int SetVolume(const char* op, int* field, int volume) {
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter(op, {std::to_string(volume)})) return failure;
      // Out-of-range volumes are refused, not clamped: 255 is stored, 256 leaves the old value.
      if (volume < 0 || volume > 255) return kRtcErrInvalidArgument;
      *field = volume;
      return kRtcOk;
    }
    static int GetVolume(const char* op, int field, int* volume) {
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter(op, {})) return failure;
      if (!volume) return kRtcErrInvalidArgument;
      *volume = field;
      return kRtcOk;
    }
    Engine* engine_;
    int playback_volume_ = 200;
    int recording_volume_ = 200;
  };

  class VideoDevices final : public IVideoDeviceManager {
   public:
    explicit VideoDevices(Engine* engine) : engine_(engine) {}
    IDeviceCollection* enumerateVideoDevices() override {
      return engine_->Enumerate("enumerateVideoDevices", kCamera);
    }
    int setDevice(const char* id) override { return engine_->SetDevice("setDevice", kCamera, id); }
    int getDevice(char id[kMaxDeviceIdLength]) override {
      return engine_->GetDevice("getDevice", kCamera, id);
    }
    void release() override {}

   private:
    Engine* engine_;
  };

  IDeviceCollection* Enumerate(const char* op, DeviceKind kind) {
    std::lock_guard<std::mutex> lock(G().mutex);
    // The interface has no error code here, so an injected failure of any code shows up as null.
    if (Enter(op, {})) return nullptr;
    return new Collection(DeviceList(kind));
  }
  int SetDevice(const char* op, DeviceKind kind, const char* id) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter(op, {Str(id)})) return failure;
    if (!id) return kRtcErrInvalidArgument;
    // The id must match a listed device exactly, and an unknown one leaves the current choice
    // alone. The choice is not checked again if the list changes later.
    for (const Device& device : DeviceList(kind)) {
      if (device.id == id) {
        current_device_[kind] = id;
        return kRtcOk;
      }
    }
    return kRtcErrInvalidArgument;
  }
  int GetDevice(const char* op, DeviceKind kind, char* id) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter(op, {})) return failure;
    if (!id) return kRtcErrInvalidArgument;
    std::string current = current_device_[kind];
    if (current.empty()) {
      const std::vector<Device> devices = DeviceList(kind);
      // Only an override can be empty, as the machine's list has a simulated fallback. SetDevices
      // with no devices thus leads to this error while no device is chosen.
      if (devices.empty()) return kRtcErrFailed;
      current = devices.front().id;
    }
    CopyText(current, id);
    return kRtcOk;
  }
  int SetVideo(const char* op, bool on) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (int failure = Enter(op, {})) return failure;
    if (!handler_) return kRtcErrNotInitialized;
    video_enabled_ = on;
    return kRtcOk;
  }
  int SetPreview(const char* op, bool on) {
    {
      // The inner block ends the lock before WakeRenderer, for the same reason as in joinChannel.
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter(op, {})) return failure;
      if (!handler_) return kRtcErrNotInitialized;
      previewing_ = on;
    }
    WakeRenderer(&CanvasesToDraw);
    return kRtcOk;
  }
  int SetCanvas(const char* op, const VideoCanvas& canvas, bool local) {
    {
      std::lock_guard<std::mutex> lock(G().mutex);
      if (int failure = Enter(op, {std::to_string(canvas.view),
                                   std::to_string(canvas.renderMode),
                                   std::to_string(canvas.uid)}))
        return failure;
      if (!handler_) return kRtcErrNotInitialized;
      // The local canvas goes under 0 whatever uid the caller passed: a local canvas with uid 7 is
      // logged with 7 but stored under 0.
      const uint32_t uid = local ? 0 : canvas.uid;
      // A window id of 0 removes the user's canvas, which stops it being drawn.
      if (canvas.view)
        canvases_[uid] = canvas.view;
      else
        canvases_.erase(uid);
    }
    WakeRenderer(&CanvasesToDraw);
    return kRtcOk;
  }

  // The event thread: queued events in order, and the recording test's volume reports.
  void Run() {
    // The mutex is held throughout except while waiting and while the handler runs.
    std::unique_lock<std::mutex> lock(G().mutex);
    while (!stopping_) {
      auto due = [this] { return test_running_ && Clock::now() >= next_test_tick_; };
      // Sleeps until the next tick when a test runs, otherwise until notified. After any wake-up
      // the loop starts over, so a spurious one, a stop or a changed tick is handled by the same
      // tests.
      if (queue_.empty() && !due()) {
        if (test_running_)
          wake_.wait_until(lock, next_test_tick_);
        else
          wake_.wait(lock);
        continue;
      }
      std::function<void(IRtcEngineEventHandler*)> event;
      // Queued events go ahead of volume reports, so a due report waits until the queue is empty.
      if (!queue_.empty()) {
        event = std::move(queue_.front());
        queue_.pop_front();
      } else {
        // Counted from the planned tick, not from now, so delays do not add up. With an interval
        // of 100, a thread that gets here 250 ms late delivers the ticks for 0, 100 and 200 back
        // to back, then waits for 300.
        next_test_tick_ += std::chrono::milliseconds(test_interval_ms_);
        const int volume = G().test_volume;
        event = [volume](IRtcEngineEventHandler* h) {
          // uid 0 stands for the local user. The struct lives on the stack, so the handler may
          // read it only during the call.
          AudioVolumeInfo speaker{0, static_cast<unsigned>(volume)};
          h->onAudioVolumeIndication(&speaker, 1, volume);
        };
      }
      IRtcEngineEventHandler* handler = handler_;
      // Set before the mutex is let go, so WaitDelivered cannot take the engine for idle between
      // the queue being emptied and the handler returning.
      delivering_ = true;
      // The handler may call back into the engine, even release(); those calls lock the same mutex
      // and would deadlock if it were still held.
      lock.unlock();
      // A recording test can run before initialize; its reports are then dropped here while the
      // ticks go on.
      if (handler) event(handler);
      lock.lock();
      delivering_ = false;
      G().idle.notify_all();
    }
    // Lets WaitDelivered notice that release() has cleared the current engine.
    G().idle.notify_all();
    // release() was called inside an event and has detached the thread, so nobody else will free
    // the engine. Nothing may touch a member after the delete.
    if (released_on_thread_) {
      lock.unlock();
      delete this;
    }
  }

  AudioDevices audio_{this};
  VideoDevices video_{this};
  std::deque<std::function<void(IRtcEngineEventHandler*)>> queue_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool released_on_thread_ = false;  // touched only on the engine's own thread
  bool delivering_ = false;
  Clock::time_point joined_at_;
  // Must stay the last member: members are built in order of declaration, and Run uses the queue,
  // the condition variable and the flags as soon as the thread starts.
  std::thread thread_;
};

// Runs `fn` on the current engine with the mutex held; nothing without one.
template <typename Fn>
void WithEngine(Fn fn) {
  // `fn` may read fields and call Post, but not a method that locks the mutex itself, which would
  // deadlock.
  std::lock_guard<std::mutex> lock(G().mutex);
  if (G().current) fn(*G().current);
}

// Returns by value, so the result is copied under the mutex and stays valid if the engine changes
// or goes away.
template <typename T, typename Fn>
T ReadEngine(T fallback, Fn fn) {
  std::lock_guard<std::mutex> lock(G().mutex);
  return G().current ? fn(*G().current) : fallback;
}

// What the renderer draws: the local camera while the preview runs, each remote canvas
// while the engine is in a channel (the stand-in has no media: every user it plays shows
// the test picture).
std::vector<DrawnCanvas> CanvasesToDraw() {
  std::lock_guard<std::mutex> lock(G().mutex);
  std::vector<DrawnCanvas> drawn;
  Engine* engine = G().current;
  // Before initialize there is nothing to draw.
  if (!engine || !engine->handler_) return drawn;
  // Entry 0 depends on the preview, the others on the channel. With canvases for 0 and 7, preview
  // on and no channel joined, only 0 is returned.
  for (const auto& canvas : engine->canvases_)
    if (canvas.first == 0 ? engine->previewing_ : engine->InChannel())
      drawn.push_back({canvas.second, canvas.first});
  return drawn;
}

}  // namespace

std::vector<Call> Calls() {
  std::lock_guard<std::mutex> lock(G().mutex);
  return G().calls;
}
void ClearCalls() {
  std::lock_guard<std::mutex> lock(G().mutex);
  G().calls.clear();
}
int EnginesCreated() {
  std::lock_guard<std::mutex> lock(G().mutex);
  return G().created;
}
int EnginesReleased() {
  std::lock_guard<std::mutex> lock(G().mutex);
  return G().released;
}
bool HasEngine() { return ReadEngine(false, [](Engine&) { return true; }); }
int InitializeCount() { return ReadEngine(0, [](Engine& e) { return e.init_count_; }); }
const void* Handler() {
  // The type is named because T deduced from nullptr would be nullptr_t, which cannot hold the
  // handler's address.
  return ReadEngine<const void*>(nullptr, [](Engine& e) { return e.handler_; });
}
std::string AppId() { return ReadEngine(std::string(), [](Engine& e) { return e.app_id_; }); }
int ChannelProfile() { return ReadEngine(-1, [](Engine& e) { return e.profile_; }); }
int ClientRole() { return ReadEngine(-1, [](Engine& e) { return e.role_; }); }
bool VideoEnabled() { return ReadEngine(false, [](Engine& e) { return e.video_enabled_; }); }
bool Previewing() { return ReadEngine(false, [](Engine& e) { return e.previewing_; }); }
std::string Channel() { return ReadEngine(std::string(), [](Engine& e) { return e.channel_; }); }
uint32_t LocalUid() { return ReadEngine(0u, [](Engine& e) { return e.local_uid_; }); }
std::map<uint32_t, uintptr_t> Canvases() {
  return ReadEngine(std::map<uint32_t, uintptr_t>(), [](Engine& e) { return e.canvases_; });
}
bool RecordingTestRunning() {
  return ReadEngine(false, [](Engine& e) { return e.test_running_; });
}
std::string CurrentDevice(DeviceKind kind) {
  return ReadEngine(std::string(), [kind](Engine& e) { return e.current_device_[kind]; });
}

void UserJoined(uint32_t uid, int elapsed) {
  WithEngine([=](Engine& e) {
    // Outside a channel the call does nothing, so a test has to join first. The event captures its
    // values by copy, as it runs after this function has returned.
    if (!e.InChannel()) return;
    e.remote_users_.insert(uid);
    e.Post([=](IRtcEngineEventHandler* h) { h->onUserJoined(uid, elapsed); });
  });
}
void UserOffline(uint32_t uid, int reason) {
  WithEngine([=](Engine& e) {
    if (!e.InChannel()) return;
    e.remote_users_.erase(uid);
    e.Post([=](IRtcEngineEventHandler* h) { h->onUserOffline(uid, reason); });
  });
}
void ConnectionLost() {
  WithEngine([](Engine& e) {
    if (e.InChannel()) e.Post([](IRtcEngineEventHandler* h) { h->onConnectionLost(); });
  });
}
void ConnectionInterrupted() {
  WithEngine([](Engine& e) {
    if (e.InChannel()) e.Post([](IRtcEngineEventHandler* h) { h->onConnectionInterrupted(); });
  });
}
void Rejoin(int elapsed) {
  WithEngine([=](Engine& e) {
    // Only the event is simulated: channel, uid and join time stay as they were.
    if (!e.InChannel()) return;
    const std::string channel = e.channel_;
    const uint32_t uid = e.local_uid_;
    e.Post([=](IRtcEngineEventHandler* h) { h->onRejoinChannelSuccess(channel.c_str(), uid, elapsed); });
  });
}
void Error(int code, const char* msg) {
  // Kept apart from the text so that a null msg reaches the handler as null and an empty one as
  // empty. The text is copied because the caller's buffer may be gone by the time of delivery.
  const bool has_msg = msg != nullptr;
  const std::string text = Str(msg);
  WithEngine([=](Engine& e) {
    // Unlike the user and connection events, this needs no channel, only an initialized engine.
    e.Post([=](IRtcEngineEventHandler* h) { h->onError(code, has_msg ? text.c_str() : nullptr); });
  });
}
void AudioQuality(uint32_t uid, int quality, unsigned short delay, unsigned short lost) {
  WithEngine([=](Engine& e) {
    e.Post([=](IRtcEngineEventHandler* h) { h->onAudioQuality(uid, quality, delay, lost); });
  });
}
void NetworkQuality(uint32_t uid, int tx, int rx) {
  WithEngine([=](Engine& e) {
    e.Post([=](IRtcEngineEventHandler* h) { h->onNetworkQuality(uid, tx, rx); });
  });
}
void VolumeIndication(int total) {
  WithEngine([=](Engine& e) {
    e.Post([=](IRtcEngineEventHandler* h) {
      AudioVolumeInfo speaker{0, static_cast<unsigned>(total)};
      h->onAudioVolumeIndication(&speaker, 1, total);
    });
  });
}
void SetTestVolume(int volume) {
  std::lock_guard<std::mutex> lock(G().mutex);
  // Read at each tick, so a running test uses the new value from its next report on.
  G().test_volume = volume;
}

// Keyed by the method's name as logged: FailNext("joinChannel", -5) makes the next join return -5
// without changing any state, and the one after it works. A second call for the same name replaces
// the code, and a code of 0 means no failure.
void FailNext(const std::string& op, int code) {
  std::lock_guard<std::mutex> lock(G().mutex);
  G().failures[op] = code;
}
// Unlike FailNext, this lasts until it is lifted or Reset is called.
void RefuseInterface(int iid, bool refuse) {
  std::lock_guard<std::mutex> lock(G().mutex);
  if (refuse)
    G().refused.insert(iid);
  else
    G().refused.erase(iid);
}
void FailNextCreate() {
  std::lock_guard<std::mutex> lock(G().mutex);
  G().fail_create = true;
}

void SetDevices(DeviceKind kind, const std::vector<Device>& devices) {
  std::lock_guard<std::mutex> lock(G().mutex);
  // The flag, not the list's content, selects the override, so an empty list simulates a machine
  // without devices.
  G().overrides[kind] = true;
  G().override_lists[kind] = devices;
}
void UseMachineDevices() {
  std::lock_guard<std::mutex> lock(G().mutex);
  for (bool& flag : G().overrides) flag = false;
}
std::vector<Device> MachineDevices(DeviceKind kind) {
  std::lock_guard<std::mutex> lock(G().mutex);
  // Lifts the override just long enough to read the real list; the mutex is held all the while, so
  // no other thread sees the change.
  const bool saved = G().overrides[kind];
  G().overrides[kind] = false;
  std::vector<Device> devices = DeviceList(kind);
  G().overrides[kind] = saved;
  return devices;
}

bool WaitDelivered(int ms) {
  std::unique_lock<std::mutex> lock(G().mutex);
  // True once the queue is empty and no handler is running, or when there is no engine; false on
  // timeout. Called from inside a handler it would wait out the full time, because that event
  // still counts as being delivered.
  return G().idle.wait_for(lock, std::chrono::milliseconds(ms),
                           [] { return !G().current || G().current->Idle(); });
}

// Clears the log, injected failures and overrides between tests. The current engine, the created
// and released counts and the uid sequence carry on, so compare counts with their earlier values.
void Reset() {
  std::lock_guard<std::mutex> lock(G().mutex);
  Shared& g = G();
  g.calls.clear();
  g.failures.clear();
  g.refused.clear();
  g.fail_create = false;
  for (bool& flag : g.overrides) flag = false;
  g.test_volume = 120;
}

}  // namespace agora_rtc_sim

extern "C" agora::rtc::IRtcEngine* agora_rtc_create_engine() {
  using namespace agora_rtc_sim;
  {
    std::lock_guard<std::mutex> lock(G().mutex);
    G().calls.push_back({"createEngine", {}});
    // A failed creation is logged but not counted, and the flag clears itself, so the next attempt
    // succeeds.
    if (G().fail_create) {
      G().fail_create = false;
      return nullptr;
    }
  }
  auto* engine = new Engine;
  std::lock_guard<std::mutex> lock(G().mutex);
  // The newest engine takes over the control functions. An earlier one keeps running, and does not
  // become current again when this one is released.
  G().current = engine;
  ++G().created;
  return engine;
}

extern "C" const char* agora_rtc_sdk_version(int* build) {
  if (build) *build = 1;
  return "sim-1.0";
}
