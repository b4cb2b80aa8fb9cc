/*
 * Relays the RTC engine's events to task thread 3. Values and copied texts are captured on the
 * engine's thread, and the posted closure writes the log line, if any, before it calls the event's
 * function. No state is kept between events.
 */
#include "agora/callback/engine_callback.h"

#include <string>

#include "agora/ag_device_cb_manager.h"
#include "agora/ag_vchat_manager.h"
#include "base/base_thread_manager.h"
#include "common/log.h"

namespace {

// Building a std::string from null is undefined, so null becomes empty. No size is given, so the
// text must end in a NUL.
std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

template <typename Closure>
void ToThread3(Closure closure) {
  // The closure runs after the engine's call may have returned, so it must own what it uses.
  PostTask(kThreadUiHelper, closure);
}

}  // namespace

void AGEngineEventHandler::onJoinChannelSuccess(const char* channel, uint32_t uid,
                                                int elapsed) {
  // The copy is made here, on the engine's thread; logging and handling then use the same copy.
  ToThread3([ch = Copy(channel), uid, elapsed] {
    CLOG_O2O(L"AGEngineEventHandler::onJoinChannelSuccess channelId: {0},uid: {1},elapsed: {2}")
        << ch << uid << elapsed;
    OnAgoraJoinChannelSuccess(ch, uid, elapsed);
  });
}

void AGEngineEventHandler::onRejoinChannelSuccess(const char* channel, uint32_t uid,
                                                  int elapsed) {
  ToThread3([ch = Copy(channel), uid, elapsed] {
    CLOG_O2O(L"AGEngineEventHandler::onRejoinChannelSuccess channelId: {0},uid: {1},elapsed: {2}")
        << ch << uid << elapsed;
    OnAgoraRejoinChannelSuccess(ch, uid, elapsed);
  });
}

void AGEngineEventHandler::onError(int err, const char* msg) {
  ToThread3([err, text = Copy(msg)] {
    // Only the code is logged; the message text goes to OnAgoraError alone.
    CLOG_O2O(L"AGEngineEventHandler::OnError error code: {0}") << err;
    OnAgoraError(err, text);
  });
}

void AGEngineEventHandler::onAudioQuality(uint32_t uid, int quality, unsigned short delay,
                                          unsigned short lost) {
  ToThread3([uid, quality, delay, lost] {
    CLOG_O2O(L"AGEngineEventHandler::OnAudioQuality uid: {0}, quality: {1},delay: {2},lost: {3}")
        << uid << quality << delay << lost;
    OnAgoraAudioQuality(uid, quality, delay, lost);
  });
}

void AGEngineEventHandler::onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo*,
                                                   unsigned int, int total_volume) {
  // The list of speakers is not relayed, so its pointer is never captured.
  ToThread3([total_volume] { OnAgoraAudioVolumeIndication(total_volume); });
}

void AGEngineEventHandler::onLeaveChannel(const agora::rtc::RtcStats&) {
  // The statistics are left out, and with them a reference into the engine's data.
  ToThread3([] {
    CLOG_O2O(L"AGEngineEventHandler::onLeaveChannel");
    OnAgoraLeaveChannel();
  });
}

void AGEngineEventHandler::onNetworkQuality(uint32_t uid, int tx_quality, int rx_quality) {
  ToThread3([uid, tx_quality, rx_quality] { OnAgoraNetworkQuality(uid, tx_quality, rx_quality); });
}

// Relayed with its values, so that the user-joined table has its events.
void AGEngineEventHandler::onUserJoined(uint32_t uid, int elapsed) {
  ToThread3([uid, elapsed] { OnAgoraUserJoined(uid, elapsed); });
}

void AGEngineEventHandler::onUserOffline(uint32_t uid, int reason) {
  // Checked before posting, so reason 0 costs no task. Other reasons post the uid alone, and the
  // receiver does not learn which it was.
  if (reason == 0) return;
  ToThread3([uid] { OnAgoraUserOffline(uid); });
}

void AGEngineEventHandler::onConnectionLost() {
  ToThread3([] {
    CLOG_O2O(L"AGEngineEventHandler::onConnectionLost");
    OnAgoraConnectionLost();
  });
}

void AGEngineEventHandler::onConnectionInterrupted() {
  CLOG_O2O(L"AGEngineEventHandler::onConnectionInterrupted");
}
