#pragma once

#include <cstdint>
#include <string>

// The task-thread-3 handlers of the signalling channel and message events: each writes
// its lesson-log line (where the event has one) and notifies AGSignallingChannelManager.
class AGSignallingChannelCallback {
 public:
  static void OnChannelJoined(std::string channel);
  static void OnChannelUserJoined(std::string account, uint32_t uid);
  static void OnChannelUserLeaved(std::string account, uint32_t uid);
  static void OnChannelLeaved(std::string channel, int32_t ecode);
  static void OnMessageInstantReceive(std::string account, uint32_t uid, std::string message);
  static void OnMessageChannelReceive(std::string channel, std::string account, uint32_t uid,
                                      std::string message);
  static void OnChannelJoinFailed(std::string channel, int32_t ecode);
  static void OnMessageSendError(std::string message_id, int32_t ecode);
  static void OnMessageSendSuccess(std::string message_id);
};
