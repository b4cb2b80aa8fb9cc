/*
 * Turns the signalling SDK's events into closures for task thread 3. While the SDK's call is still
 * running, Copy takes the texts and ToThread3 posts a closure that owns them; on the task thread
 * the closure calls a free function for login and invitation events, or
 * AGSignallingChannelCallback for channel and message events. The handlers keep no state between
 * events and give the SDK no result.
 */
#include "agora/callback/ag_signalling_call_back.h"

#include <cstring>
#include <string>

#include "agora/ag_invite_manager.h"
#include "agora/ag_login_manager.h"
#include "agora/callback/agora_signalling_channel_callback.h"
#include "base/base_thread_manager.h"

namespace {

// The SDK's text up to its first NUL, read no further than the byte count it gives.
std::string Copy(const char* text, size_t size) {
  // A null text must be caught here, as strnlen may not be given one.
  if (!text || size == 0) return std::string();
  // The shorter of the two limits wins: "abcd" with size 2 gives "ab", and "ab", NUL, "cd" with
  // size 5 also gives "ab". The SDK's text therefore needs no terminating NUL.
  return std::string(text, strnlen(text, size));
}

// The single way from the SDK's thread to the task thread. The closure outlives the SDK's call, so
// it must hold values, not pointers or references to the event's arguments.
template <typename Closure>
void ToThread3(Closure closure) {
  PostTask(kThreadUiHelper, closure);
}

}  // namespace

// Reconnection is ignored: nothing is posted, so the login functions hear nothing of these two
// events.
void AGSignallingCallBack::onReconnecting(uint32_t) {}
void AGSignallingCallBack::onReconnected(int) {}

void AGSignallingCallBack::onLoginSuccess(uint32_t uid, int fd) {
  // Both numbers are captured by value; there is no text to copy.
  ToThread3([uid, fd] { OnAgoraLoginSuccess(uid, fd); });
}

void AGSignallingCallBack::onLogout(int ecode) {
  ToThread3([ecode] { OnAgoraLogout(ecode); });
}

void AGSignallingCallBack::onLoginFailed(int ecode) {
  ToThread3([ecode] { OnAgoraLoginFailed(ecode); });
}

void AGSignallingCallBack::onChannelJoined(const char* channel, size_t channel_size) {
  // The capture initializer runs when the closure is made, on the SDK's thread, so the raw pointer
  // is read before this method returns. Calling Copy inside the body instead would read it later,
  // on the task thread.
  ToThread3([ch = Copy(channel, channel_size)] { AGSignallingChannelCallback::OnChannelJoined(ch); });
}

void AGSignallingCallBack::onChannelJoinFailed(const char* channel, size_t channel_size,
                                               int ecode) {
  // The closure is not mutable, so ch is const in its body and the handler's by-value parameter
  // gets a copy of its own, which the handler may move from.
  ToThread3([ch = Copy(channel, channel_size), ecode] {
    AGSignallingChannelCallback::OnChannelJoinFailed(ch, ecode);
  });
}

void AGSignallingCallBack::onChannelLeaved(const char* channel, size_t channel_size,
                                           int ecode) {
  // The code travels with the channel, unlike the joined event, which has none to pass.
  ToThread3([ch = Copy(channel, channel_size), ecode] {
    AGSignallingChannelCallback::OnChannelLeaved(ch, ecode);
  });
}

void AGSignallingCallBack::onChannelUserJoined(const char* account, size_t account_size,
                                               uint32_t uid) {
  // Only the account and uid arrive here; the event names no channel, so the handler cannot tell
  // from its arguments which one was joined.
  ToThread3([acc = Copy(account, account_size), uid] {
    AGSignallingChannelCallback::OnChannelUserJoined(acc, uid);
  });
}

void AGSignallingCallBack::onChannelUserLeaved(const char* account, size_t account_size,
                                               uint32_t uid) {
  ToThread3([acc = Copy(account, account_size), uid] {
    AGSignallingChannelCallback::OnChannelUserLeaved(acc, uid);
  });
}

// Ignored. A handler added here would have to copy each account before posting, since a captured
// char** would still point into the SDK's memory.
void AGSignallingCallBack::onChannelUserList(int, char**, uint32_t*) {}
void AGSignallingCallBack::onChannelQueryUserNumResult(const char*, size_t, int, int) {}

void AGSignallingCallBack::onInviteReceived(const char* channel, size_t channel_size,
                                            const char* account, size_t account_size,
                                            uint32_t uid, const char* extra,
                                            size_t extra_size) {
  // The extra text goes through Copy like the names, so it is cut at its first NUL and binary
  // content would not arrive whole. A null extra arrives as an empty string, which the receiver
  // cannot tell from an empty one.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid,
             ex = Copy(extra, extra_size)] { OnAgoraInviteReceived(ch, acc, uid, ex); });
}

void AGSignallingCallBack::onInviteReceivedByPeer(const char* channel, size_t channel_size,
                                                  const char* account, size_t account_size,
                                                  uint32_t uid) {
  // This event carries no extra text, so its function takes three arguments where the received
  // invitation takes four.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid] {
    OnAgoraInviteReceivedByPeer(ch, acc, uid);
  });
}

void AGSignallingCallBack::onInviteAcceptedByPeer(const char* channel, size_t channel_size,
                                                  const char* account, size_t account_size,
                                                  uint32_t uid, const char* extra,
                                                  size_t extra_size) {
  // Accepted, refused and ended by the peer pass the same four arguments in the same order. Only
  // the function called tells them apart, so a mix-up between them would still compile if the
  // signatures match.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid,
             ex = Copy(extra, extra_size)] { OnAgoraInviteAcceptedByPeer(ch, acc, uid, ex); });
}

void AGSignallingCallBack::onInviteRefusedByPeer(const char* channel, size_t channel_size,
                                                 const char* account, size_t account_size,
                                                 uint32_t uid, const char* extra,
                                                 size_t extra_size) {
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid,
             ex = Copy(extra, extra_size)] { OnAgoraInviteRefusedByPeer(ch, acc, uid, ex); });
}

void AGSignallingCallBack::onInviteFailed(const char* channel, size_t channel_size,
                                          const char* account, size_t account_size,
                                          uint32_t uid, int ecode, const char* extra,
                                          size_t extra_size) {
  // The uid goes before the error code. Both are integers that convert into each other silently,
  // so a swap here would not be rejected by the compiler.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid, ecode,
             ex = Copy(extra, extra_size)] { OnAgoraInviteFailed(ch, acc, uid, ecode, ex); });
}

void AGSignallingCallBack::onInviteEndByPeer(const char* channel, size_t channel_size,
                                             const char* account, size_t account_size,
                                             uint32_t uid, const char* extra,
                                             size_t extra_size) {
  // The peer's ending brings its extra text along, while an ending by this side, below, has none.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid,
             ex = Copy(extra, extra_size)] { OnAgoraInviteEndByPeer(ch, acc, uid, ex); });
}

void AGSignallingCallBack::onInviteEndByMyself(const char* channel, size_t channel_size,
                                               const char* account, size_t account_size,
                                               uint32_t uid) {
  // Channel and account are both strings; keep the channel first, as in the other invitation
  // calls.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid] {
    OnAgoraInviteEndByMyself(ch, acc, uid);
  });
}

void AGSignallingCallBack::onMessageSendError(const char* message_id, size_t message_id_size,
                                              int ecode) {
  // The message id is copied as text, since the SDK's pointer is not kept beyond this call.
  ToThread3([id = Copy(message_id, message_id_size), ecode] {
    AGSignallingChannelCallback::OnMessageSendError(id, ecode);
  });
}

void AGSignallingCallBack::onMessageSendSuccess(const char* message_id,
                                                size_t message_id_size) {
  // Success has no code, so the id alone is posted.
  ToThread3([id = Copy(message_id, message_id_size)] {
    AGSignallingChannelCallback::OnMessageSendSuccess(id);
  });
}

// Ignored without copying the text.
void AGSignallingCallBack::onMessageAppReceived(const char*, size_t) {}

void AGSignallingCallBack::onMessageInstantReceive(const char* account, size_t account_size,
                                                   uint32_t uid, const char* msg,
                                                   size_t msg_size) {
  // An instant message belongs to no channel, so only the sender's account, the uid and the text
  // are passed.
  ToThread3([acc = Copy(account, account_size), uid, text = Copy(msg, msg_size)] {
    AGSignallingChannelCallback::OnMessageInstantReceive(acc, uid, text);
  });
}

void AGSignallingCallBack::onMessageChannelReceive(const char* channel, size_t channel_size,
                                                   const char* account, size_t account_size,
                                                   uint32_t uid, const char* msg,
                                                   size_t msg_size) {
  // Three strings and a number are captured; the strings must stay in the order channel, account,
  // message, because the compiler cannot notice two of them swapped.
  ToThread3([ch = Copy(channel, channel_size), acc = Copy(account, account_size), uid,
             text = Copy(msg, msg_size)] {
    AGSignallingChannelCallback::OnMessageChannelReceive(ch, acc, uid, text);
  });
}

// The SDK's log lines are dropped here, so they add no tasks to the task thread.
void AGSignallingCallBack::onLog(const char*, size_t) {}
