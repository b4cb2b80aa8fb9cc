/*
 * Holds what chat channels have in common: a channel id and a session id behind one mutex, and a
 * release flag that is set once.
 */
#include "channel/base_chat_channel.h"

BaseChatChannel::BaseChatChannel(int32_t callerFlag) : isCaller(callerFlag) {}

BaseChatChannel::~BaseChatChannel() = default;

std::string BaseChatChannel::GetChannelId() const {
  std::lock_guard<std::mutex> lock(idMutex_);
  return channelId_;
}

void BaseChatChannel::SetChannelId(std::string id) {
  std::lock_guard<std::mutex> lock(idMutex_);
  channelId_ = std::move(id);
}

std::string BaseChatChannel::GetSessionId() const {
  std::lock_guard<std::mutex> lock(idMutex_);
  return sessionId_;
}

void BaseChatChannel::SetSessionId(std::string id) {
  std::lock_guard<std::mutex> lock(idMutex_);
  sessionId_ = std::move(id);
}

void BaseChatChannel::MarkReleased() {
  // exchange returns the previous value, so if several threads call this, only the first sees
  // false and runs OnReleased.
  if (!released_.exchange(true, std::memory_order_acq_rel)) OnReleased();
}

void BaseChatChannel::OnReleased() {}
