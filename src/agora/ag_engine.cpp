/*
 * Keeps the process's RTC engine, event handler and wrapper in three file-level pointers and turns
 * the wrapper's operations into SDK calls. Some operations call the engine directly; switches and
 * texts pass through SetParameters or SetString into WithParameters, which needs a parameter
 * interface. The SDK answers 0 for success, and the bool methods turn that into true. The
 * remembered video and mute flags change only after the engine has accepted the change.
 */
#include "agora/ag_engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "agora/ag_engine_init_record.h"
#include "agora/ag_parameter_holder.h"
#include "agora/ag_text_holder.h"
#include "agora/ag_video_canvas.h"
#include "agora/callback/engine_callback.h"
#include "base/file_util.h"
#include "base/utf_util.h"

namespace {

using agora::rtc::IRtcEngine;

// Each may be null on its own: GetRtcEngine can create the engine while the wrapper and handler do
// not exist yet.
AGEngine* g_wrapper = nullptr;
IRtcEngine* g_engine = nullptr;
AGEngineEventHandler* g_handler = nullptr;

// The SDK's result when no parameter interface can be had.
constexpr int kNoParameters = -7;

const char* Word(bool value) { return value ? "true" : "false"; }

// printf into the 512-byte buffer the engine's switches are written in.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Cuts at 511 characters plus the terminator, so only fixed texts with short words belong here;
  // keys and paths go through setString instead.
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

// Runs `set` on the current engine's parameter interface; kNoParameters without one.
template <typename Set>
int WithParameters(Set set) {
  AGParameterHolder parameters(g_engine);
  if (!parameters) return kNoParameters;
  return set(parameters);
}

int SetParameters(const std::string& json) {
  return WithParameters([&](AGParameterHolder& p) { return p->setParameters(json.c_str()); });
}

int SetString(const char* key, const std::string& value) {
  return WithParameters([&](AGParameterHolder& p) { return p->setString(key, value.c_str()); });
}

}  // namespace

AGEngine* AGEngine::Instance(std::string app_id) {
  if (!g_wrapper) g_wrapper = new AGEngine;
  if (!g_engine) g_engine = agora_rtc_create_engine();
  if (!app_id.empty()) {
    // The handler must exist before initialize, which receives its address in the context.
    if (!g_handler) g_handler = new AGEngineEventHandler;
    if (g_engine) {
      AGEngineInitRecord context;
      context.eventHandler = g_handler;
      // Points into the by-value parameter, which lives until this function returns and so
      // outlasts the initialize call.
      context.appId = app_id.c_str();
      g_engine->initialize(context);
    }
  }
  return g_wrapper;
}

void AGEngine::Release() {
  // The engine was given the handler's address, so it is released before the handler is freed.
  // Pointers obtained earlier from Instance or GetRtcEngine must not be used after this.
  if (g_engine) g_engine->release(false);
  g_engine = nullptr;
  delete g_wrapper;
  g_wrapper = nullptr;
  delete g_handler;
  g_handler = nullptr;
}

IRtcEngine* GetRtcEngine() {
  // A later Instance call finds this engine and initializes it instead of creating a second one.
  if (!g_engine) g_engine = agora_rtc_create_engine();
  return g_engine;
}

bool AGEngine::EnableVideo(bool on) {
  if (!g_engine) return false;
  const bool ok = (on ? g_engine->enableVideo() : g_engine->disableVideo()) == 0;
  if (ok) video_enabled_ = on;
  return ok;
}

bool AGEngine::EnableLocalVideo(bool on) {
  // One word fills all four switches. MuteLocalVideo writes che.video.local.send too, so the later
  // of the two calls decides that switch.
  const char* word = Word(on);
  return SetParameters(Format("{\"rtc.video.capture\":%s,\"che.video.local.capture\":%s,"
                              "\"che.video.local.render\":%s,\"che.video.local.send\":%s}",
                              word, word, word, word)) == 0;
}

void AGEngine::SetChannelProfile(int profile) {
  if (g_engine) g_engine->setChannelProfile(static_cast<agora::rtc::ChannelProfile>(profile));
}

void AGEngine::SetClientRole(int role, std::string permission_key) {
  if (g_engine)
    g_engine->setClientRole(static_cast<agora::rtc::ClientRole>(role), permission_key.c_str());
}

bool AGEngine::JoinChannel(const std::wstring& key, const std::wstring& channel, uint32_t uid) {
  if (!g_engine) return false;
  // Whole texts: a key or channel name is never cut to fit a buffer.
  const std::string key_text = UTF16ToUTF8(key);
  const std::string channel_text = UTF16ToUTF8(channel);
  if (g_engine->joinChannel(key_text.c_str(), channel_text.c_str(), nullptr, uid) != 0)
    return false;
  // A refused join has returned above, so the earlier channel's name stays.
  channel_name_ = channel;
  return true;
}

bool AGEngine::LeaveChannel() {
  if (!g_engine) return false;
  g_engine->stopPreview();
  local_window_ = 0;
  return g_engine->leaveChannel() == 0;
}

bool AGEngine::ShowLocalVideo(WId window, bool show, bool dual_stream) {
  // Showing without an engine falls through to the hiding steps, whose last line then returns
  // false.
  if (show && g_engine) {
    AGVideoCanvas canvas;
    canvas.view = window;
    MuteLocalVideo(false);
    SetLocalVideoMirror(false);
    g_engine->setupLocalVideo(canvas);
    EnableDualStream(dual_stream);
    // Recorded before the preview starts, so the window is remembered even when startPreview
    // fails.
    local_window_ = window;
    return g_engine->startPreview() == 0;
  }
  MuteLocalVideo(true);
  local_window_ = 0;
  return g_engine && g_engine->stopPreview() == 0;
}

bool AGEngine::SetupRemoteVideo(WId window, uint32_t uid) {
  if (!g_engine) return false;
  AGVideoCanvas canvas;
  canvas.view = window;
  canvas.uid = uid;
  return g_engine->setupRemoteVideo(canvas) == 0;
}

bool AGEngine::MuteLocalVideo(bool mute) {
  // The switches are opposites: muting writes mute_me true and send false.
  const bool ok = SetParameters(Format("{\"rtc.video.mute_me\":%s,\"che.video.local.send\":%s}",
                                       Word(mute), Word(!mute))) == 0;
  if (ok) local_video_muted_ = mute;
  return ok;
}

bool AGEngine::MuteLocalAudio(bool mute) {
  const bool ok = SetParameters(Format("{\"rtc.audio.mute_me\":%s,\"che.audio.mute_me\":%s}",
                                       Word(mute), Word(mute))) == 0;
  if (ok) local_audio_muted_ = mute;
  return ok;
}

void AGEngine::EnableDualStream(bool on) {
  // The first switch takes a JSON boolean, the second a number: on gives true and 1, off gives
  // false and 0.
  SetParameters(Format("{\"rtc.dual_stream_mode\":%s,\"che.video.enableLowBitRateStream\":%d}",
                       Word(on), on ? 1 : 0));
}

bool AGEngine::SetLocalVideoMirror(bool on) { return SetLocalVideoMirrorMode(on ? 1 : 2) == 0; }

int AGEngine::SetLocalVideoMirrorMode(int mode) {
  static const char* const kModes[] = {"default", "forceMirror", "disableMirror"};
  // Must precede the lookup, since mode indexes kModes; SetLocalVideoMirror sends 1 for
  // forceMirror and 2 for disableMirror.
  if (mode < 0 || mode > 2) return -2;
  return SetString("che.video.localViewMirrorSetting", kModes[mode]);
}

bool AGEngine::SetLogFile(const std::wstring& path) {
  std::wstring folder = GetAppDirectory();
  if (!PathEndsWithSeparator(folder)) folder += L'/';
  // With folder "C:/app/" and nothing at path, this gives "C:/app/AgoraSDK.log".
  std::wstring chosen = PathExists(path) ? path : folder + L"AgoraSDK.log";
  std::replace(chosen.begin(), chosen.end(), L'\\', L'/');
  // The whole path: a long one is never cut into another file's name.
  const std::string utf8 = UTF16ToUTF8(chosen);
  return WithParameters([&](AGParameterHolder& p) {
           AGTextHolder converted;
           // Out() is filled before empty() is tested; a failed or empty conversion falls back to
           // the plain UTF-8 path.
           const bool ok = p->convertPath(utf8.c_str(), converted.Out()) == 0 && !converted.empty();
           return p->setString("rtc.log_file", ok ? converted.c_str() : utf8.c_str());
         }) == 0;
}

int AGEngine::StartRecordingService(std::string recording_key) {
  return SetString("rtc.api.start_recording_service", recording_key);
}

int AGEngine::StopRecordingService(std::string recording_key) {
  return SetString("rtc.api.stop_recording_service", recording_key);
}
