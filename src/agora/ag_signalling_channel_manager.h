#pragma once

#include <cstdint>
#include <string>

#include "agora/ag_observer_table.h"

// Signalling channels and messages: joins, leaves and sends forwarded to the SDK, and one
// observer table per channel or message event, notified on task thread 3 by
// AGSignallingChannelCallback. Keeps no channel state and filters nothing: an observer
// that cares about one channel compares the event's channel text, which is byte for byte
// the one given to ChannelJoin. A message to a channel comes back to its sender too.
class AGSignallingChannelManager : public AgObserverManager {
 public:
  using ChannelCallback = std::function<void(std::string channel)>;
  using ChannelCodeCallback = std::function<void(std::string channel, int32_t ecode)>;
  using UserCallback = std::function<void(std::string account, uint32_t uid)>;
  using InstantMessageCallback =
      std::function<void(std::string account, uint32_t uid, std::string message)>;
  using ChannelMessageCallback = std::function<void(std::string channel, std::string account,
                                                    uint32_t uid, std::string message)>;
  using SendErrorCallback = std::function<void(std::string message_id, int32_t ecode)>;
  using SendSuccessCallback = std::function<void(std::string message_id)>;

  static AGSignallingChannelManager* GetInstance();

  void ChannelJoin(std::string channel);
  void ChannelLeave(std::string channel);
  void MessageChannelSend(std::string channel, std::string message, std::string message_id);
  void MessageInstantSend(std::string account, uint32_t uid, std::string message,
                          std::string message_id);

  AgUnregisterCallback RegChannelJoinedCb(const ChannelCallback& callback);
  AgUnregisterCallback RegChannelUserJoinedCb(const UserCallback& callback);
  AgUnregisterCallback RegChannelUserLeavedCb(const UserCallback& callback);
  AgUnregisterCallback RegChannelLeavedCb(const ChannelCodeCallback& callback);
  AgUnregisterCallback RegMessageInstantReceiveCb(const InstantMessageCallback& callback);
  AgUnregisterCallback RegMessageChannelReceiveCb(const ChannelMessageCallback& callback);
  AgUnregisterCallback RegChannelJoinFailedCb(const ChannelCodeCallback& callback);
  AgUnregisterCallback RegMessageSendErrorCb(const SendErrorCallback& callback);
  AgUnregisterCallback RegMessageSendSuccessCb(const SendSuccessCallback& callback);

  // Task thread 3 only.
  void NotifyChannelJoined(std::string channel);
  void NotifyChannelUserJoined(std::string account, uint32_t uid);
  void NotifyChannelUserLeaved(std::string account, uint32_t uid);
  void NotifyChannelLeaved(std::string channel, int32_t ecode);
  void NotifyMessageInstantReceive(std::string account, uint32_t uid, std::string message);
  void NotifyMessageChannelReceive(std::string channel, std::string account, uint32_t uid,
                                   std::string message);
  void NotifyChannelJoinFailed(std::string channel, int32_t ecode);
  void NotifyMessageSendError(std::string message_id, int32_t ecode);
  void NotifyMessageSendSuccess(std::string message_id);

 private:
  AGSignallingChannelManager() = default;

  AgObserverTable<std::string> channel_joined_;
  AgObserverTable<std::string, uint32_t> channel_user_joined_;
  AgObserverTable<std::string, uint32_t> channel_user_leaved_;
  AgObserverTable<std::string, int32_t> channel_leaved_;
  AgObserverTable<std::string, uint32_t, std::string> message_instant_receive_;
  AgObserverTable<std::string, std::string, uint32_t, std::string> message_channel_receive_;
  AgObserverTable<std::string, int32_t> channel_join_failed_;
  AgObserverTable<std::string, int32_t> message_send_error_;
  AgObserverTable<std::string> message_send_success_;
};
