/*
 * Passes signalling calls to the SDK through one process-wide pointer. Instance must first be
 * given a non-empty id: it creates the SDK object, installs the event handler and only then
 * publishes the pointer, which the operations load afresh at each call. Before that, a command
 * returns without effect or report, so its caller cannot tell that nothing was sent. The wrapper
 * object holds no data; the state is in this file's globals.
 */
#include "agora/ag_signalling_api.h"

#include <atomic>
#include <mutex>

#include "agora/callback/ag_signalling_call_back.h"
#include "sdk/agora/agora_sig_sdk.h"

namespace {

using agora_sdk_win::ISignallingInstance;

// Set once, never released: events may arrive until the process ends.
std::atomic<ISignallingInstance*> g_sdk{nullptr};
agora_sdk_win::ICallBack* g_kept_handler = nullptr;

// Pairs with the release store in Instance: a thread that sees the pointer also sees the handler
// set before it.
ISignallingInstance* Sdk() { return g_sdk.load(std::memory_order_acquire); }

}  // namespace

// The wrapper comes back whether or not an SDK instance exists, so callers need no null test. It
// is never deleted and stays usable while statics are destroyed at exit.
AGSignallingApi* AGSignallingApi::Instance(std::string app_id) {
  static AGSignallingApi* wrapper = new AGSignallingApi;
  if (!app_id.empty() && !Sdk()) {
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    // Second test, under the lock: if two threads both found no instance, the first creates it and
    // the second, once let in, finds it and skips creation.
    if (!Sdk()) {
      // A null instance (the SDK refused the id) leaves the wrapper without one, so a later
      // call may try again.
      ISignallingInstance* sdk = getAgoraSDKInstanceWin(app_id.data(), app_id.size());
      if (sdk) {
        sdk->callbackSet(new AGSignallingCallBack);
        g_kept_handler = sdk->callbackGet();
        // Stored last: a pointer published before callbackSet would let another thread log in with
        // no handler there to receive the outcome.
        g_sdk.store(sdk, std::memory_order_release);
      }
    }
  }
  return wrapper;
}

// The pointers handed over reach into this call's own by-value strings, so they are valid only
// until it returns.
void AGSignallingApi::Login(std::string vendor_key, std::string account, std::string token,
                            uint32_t uid, std::string device_id) {
  if (auto* sdk = Sdk())
    sdk->login(vendor_key.data(), vendor_key.size(), account.data(), account.size(),
               token.data(), token.size(), uid, device_id.data(), device_id.size());
}

void AGSignallingApi::Logout() {
  if (auto* sdk = Sdk()) sdk->logout();
}

void AGSignallingApi::ChannelJoin(std::string channel) {
  if (auto* sdk = Sdk()) sdk->channelJoin(channel.data(), channel.size());
}

void AGSignallingApi::ChannelLeave(std::string channel) {
  if (auto* sdk = Sdk()) sdk->channelLeave(channel.data(), channel.size());
}

void AGSignallingApi::ChannelInviteUser2(std::string channel, std::string account,
                                         std::string extra) {
  if (auto* sdk = Sdk())
    sdk->channelInviteUser2(channel.data(), channel.size(), account.data(), account.size(),
                            extra.data(), extra.size());
}

void AGSignallingApi::ChannelInviteAccept(std::string channel, std::string account,
                                          uint32_t uid, std::string extra) {
  if (auto* sdk = Sdk())
    sdk->channelInviteAccept(channel.data(), channel.size(), account.data(), account.size(),
                             uid, extra.data(), extra.size());
}

void AGSignallingApi::ChannelInviteRefuse(std::string channel, std::string account,
                                          uint32_t uid, std::string extra) {
  if (auto* sdk = Sdk())
    sdk->channelInviteRefuse(channel.data(), channel.size(), account.data(), account.size(),
                             uid, extra.data(), extra.size());
}

void AGSignallingApi::ChannelInviteEnd(std::string channel, std::string account,
                                       uint32_t uid) {
  if (auto* sdk = Sdk())
    sdk->channelInviteEnd(channel.data(), channel.size(), account.data(), account.size(), uid);
}

void AGSignallingApi::MessageInstantSend(std::string account, uint32_t uid,
                                         std::string message, std::string message_id) {
  if (auto* sdk = Sdk())
    sdk->messageInstantSend(account.data(), account.size(), uid, message.data(),
                            message.size(), message_id.data(), message_id.size());
}

void AGSignallingApi::MessageChannelSend(std::string channel, std::string message,
                                         std::string message_id) {
  if (auto* sdk = Sdk())
    sdk->messageChannelSend(channel.data(), channel.size(), message.data(), message.size(),
                            message_id.data(), message_id.size());
}

void AGSignallingApi::Start() {
  if (auto* sdk = Sdk()) sdk->start();
}

void AGSignallingApi::Stop() {
  if (auto* sdk = Sdk()) sdk->stop();
}

// False covers both a missing instance and an SDK that is not online.
bool AGSignallingApi::GetStatus() {
  auto* sdk = Sdk();
  return sdk ? sdk->isOnline() : false;
}

int32_t AGSignallingApi::GetState() {
  auto* sdk = Sdk();
  return sdk ? sdk->getStatus() : 0;
}
