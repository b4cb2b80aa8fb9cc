/*
 * Carries signalling traffic in two separate directions. Commands move their texts into the
 * AGSignallingApi wrapper and return nothing, so an outcome has to come back as an event. Events
 * enter through the Notify methods, and each hands its arguments to the table whose Reg method has
 * the matching name. Nothing here links a command to its event; observers do that by channel or
 * message id.
 */
#include "agora/ag_signalling_channel_manager.h"

#include "agora/ag_signalling_api.h"

namespace {

// The wrapper as it is: the channel manager never creates the SDK instance.
AGSignallingApi* Api() { return AGSignallingApi::Instance(std::string()); }

}  // namespace

AGSignallingChannelManager* AGSignallingChannelManager::GetInstance() {
  static AGSignallingChannelManager instance;
  return &instance;
}

void AGSignallingChannelManager::ChannelJoin(std::string channel) {
  Api()->ChannelJoin(std::move(channel));
}

void AGSignallingChannelManager::ChannelLeave(std::string channel) {
  Api()->ChannelLeave(std::move(channel));
}

// The texts are moved on, so these parameters must not be read after the call.
void AGSignallingChannelManager::MessageChannelSend(std::string channel, std::string message,
                                                    std::string message_id) {
  Api()->MessageChannelSend(std::move(channel), std::move(message), std::move(message_id));
}

void AGSignallingChannelManager::MessageInstantSend(std::string account, uint32_t uid,
                                                    std::string message,
                                                    std::string message_id) {
  Api()->MessageInstantSend(std::move(account), uid, std::move(message), std::move(message_id));
}

// Register stores the callback under a new id and returns a closure that removes just that id. An
// empty callback is not stored and gets a closure that does nothing.
AgUnregisterCallback AGSignallingChannelManager::RegChannelJoinedCb(const ChannelCallback& cb) {
  return Register(channel_joined_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegChannelUserJoinedCb(const UserCallback& cb) {
  return Register(channel_user_joined_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegChannelUserLeavedCb(const UserCallback& cb) {
  return Register(channel_user_leaved_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegChannelLeavedCb(
    const ChannelCodeCallback& cb) {
  return Register(channel_leaved_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegMessageInstantReceiveCb(
    const InstantMessageCallback& cb) {
  return Register(message_instant_receive_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegMessageChannelReceiveCb(
    const ChannelMessageCallback& cb) {
  return Register(message_channel_receive_, cb);
}
// Shares its callback type with RegChannelLeavedCb but not its table: a callback meant for both
// must be registered twice, and its arguments do not tell which event called it.
AgUnregisterCallback AGSignallingChannelManager::RegChannelJoinFailedCb(
    const ChannelCodeCallback& cb) {
  return Register(channel_join_failed_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegMessageSendErrorCb(
    const SendErrorCallback& cb) {
  return Register(message_send_error_, cb);
}
AgUnregisterCallback AGSignallingChannelManager::RegMessageSendSuccessCb(
    const SendSuccessCallback& cb) {
  return Register(message_send_success_, cb);
}

// Observers run one after another on the calling thread before this returns, so a slow one holds
// up the rest and whatever comes next on that thread.
void AGSignallingChannelManager::NotifyChannelJoined(std::string channel) {
  channel_joined_.Notify(channel);
}
// No channel comes with this event, so an observer cannot tell from the arguments which channel
// the user joined.
void AGSignallingChannelManager::NotifyChannelUserJoined(std::string account, uint32_t uid) {
  channel_user_joined_.Notify(account, uid);
}
void AGSignallingChannelManager::NotifyChannelUserLeaved(std::string account, uint32_t uid) {
  channel_user_leaved_.Notify(account, uid);
}
void AGSignallingChannelManager::NotifyChannelLeaved(std::string channel, int32_t ecode) {
  channel_leaved_.Notify(channel, ecode);
}
void AGSignallingChannelManager::NotifyMessageInstantReceive(std::string account, uint32_t uid,
                                                             std::string message) {
  message_instant_receive_.Notify(account, uid, message);
}
void AGSignallingChannelManager::NotifyMessageChannelReceive(std::string channel,
                                                             std::string account, uint32_t uid,
                                                             std::string message) {
  message_channel_receive_.Notify(channel, account, uid, message);
}
void AGSignallingChannelManager::NotifyChannelJoinFailed(std::string channel, int32_t ecode) {
  channel_join_failed_.Notify(channel, ecode);
}
// message_id is the only argument that can tie the failure to a send; neither channel nor account
// comes with it.
void AGSignallingChannelManager::NotifyMessageSendError(std::string message_id, int32_t ecode) {
  message_send_error_.Notify(message_id, ecode);
}
void AGSignallingChannelManager::NotifyMessageSendSuccess(std::string message_id) {
  message_send_success_.Notify(message_id);
}
