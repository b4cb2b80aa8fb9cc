#pragma once

#include "sdk/agora/agora_rtc_sdk.h"

// The RTC engine's event handler. On the engine's thread each event the client uses is
// copied and posted to task thread 3, where its lesson-log line is written (where it has
// one) and the event reaches AGVchatManager (the volume indication: AgDeviceCbManager).
// A user going offline with reason 0 is dropped; the connection-interrupted event is
// only logged, on the engine's thread. Without task thread 3 an event is lost.
class AGEngineEventHandler : public agora::rtc::IRtcEngineEventHandler {
 public:
  void onJoinChannelSuccess(const char* channel, uint32_t uid, int elapsed) override;
  void onRejoinChannelSuccess(const char* channel, uint32_t uid, int elapsed) override;
  void onError(int err, const char* msg) override;
  void onAudioQuality(uint32_t uid, int quality, unsigned short delay,
                      unsigned short lost) override;
  void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo* speakers, unsigned int count,
                               int total_volume) override;
  void onLeaveChannel(const agora::rtc::RtcStats& stats) override;
  void onNetworkQuality(uint32_t uid, int tx_quality, int rx_quality) override;
  void onUserJoined(uint32_t uid, int elapsed) override;
  void onUserOffline(uint32_t uid, int reason) override;
  void onConnectionLost() override;
  void onConnectionInterrupted() override;
};
