/*
 * Passes channel and message events on to AGSignallingChannelManager. Each handler owns its
 * by-value strings and moves them into the matching Notify call; where an event is logged, that
 * happens first.
 */
#include "agora/callback/agora_signalling_channel_callback.h"

#include "agora/ag_signalling_channel_manager.h"
#include "common/log.h"

namespace {

// Asked for again at each event, so no pointer to the manager is kept here.
AGSignallingChannelManager* Manager() { return AGSignallingChannelManager::GetInstance(); }

}  // namespace

void AGSignallingChannelCallback::OnChannelJoined(std::string channel) {
  // The log line must come before the notification: std::move lets the callee empty the string,
  // and a later log could show no channel.
  CLOG_O2O(L"AGSignallingChannelCallback::OnChannelJoined channelId: {0}") << channel;
  Manager()->NotifyChannelJoined(std::move(channel));
}

void AGSignallingChannelCallback::OnChannelUserJoined(std::string account, uint32_t uid) {
  // The values are streamed in the order of the placeholders, account then uid.
  CLOG_O2O(L"AGSignallingChannelCallback::OnChannelUserJoined user account: {0},uid: {1}")
      << account << uid;
  Manager()->NotifyChannelUserJoined(std::move(account), uid);
}

void AGSignallingChannelCallback::OnChannelUserLeaved(std::string account, uint32_t uid) {
  CLOG_O2O(L"AGSignallingChannelCallback::OnChannelUserLeaved user account: {0},uid: {1}")
      << account << uid;
  Manager()->NotifyChannelUserLeaved(std::move(account), uid);
}

void AGSignallingChannelCallback::OnChannelLeaved(std::string channel, int32_t ecode) {
  // The error code is logged whatever its value, so a line here does not by itself mean a failure.
  CLOG_O2O(L"AGSignallingChannelCallback::OnChannelLeaved user channel_id: {0},error code: {1}")
      << channel << ecode;
  Manager()->NotifyChannelLeaved(std::move(channel), ecode);
}

void AGSignallingChannelCallback::OnMessageInstantReceive(std::string account, uint32_t uid,
                                                          std::string message) {
  // No log line is written, so neither the sender nor the message text reaches the log from here.
  Manager()->NotifyMessageInstantReceive(std::move(account), uid, std::move(message));
}

void AGSignallingChannelCallback::OnMessageChannelReceive(std::string channel,
                                                          std::string account, uint32_t uid,
                                                          std::string message) {
  // Each string is moved exactly once and not read afterwards; the channel message is not logged
  // either.
  Manager()->NotifyMessageChannelReceive(std::move(channel), std::move(account), uid,
                                         std::move(message));
}

void AGSignallingChannelCallback::OnChannelJoinFailed(std::string channel, int32_t ecode) {
  CLOG_O2O(L"AGSignallingChannelCallback::OnChannelJoinFailed channelId: {0},error code: {1}")
      << channel << ecode;
  Manager()->NotifyChannelJoinFailed(std::move(channel), ecode);
}

void AGSignallingChannelCallback::OnMessageSendError(std::string message_id, int32_t ecode) {
  // Failures are logged with their id, while a successful send is only notified.
  CLOG_O2O(L"AGSignallingChannelCallback::OnMessageSendError message_id: {0},error code: {1}")
      << message_id << ecode;
  Manager()->NotifyMessageSendError(std::move(message_id), ecode);
}

void AGSignallingChannelCallback::OnMessageSendSuccess(std::string message_id) {
  Manager()->NotifyMessageSendSuccess(std::move(message_id));
}
