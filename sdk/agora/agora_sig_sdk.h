#pragma once

// Signalling SDK: login of one account, named channels with channel messages, messages
// to one account, and call invitations. One instance per process, made by
// getAgoraSDKInstanceWin.
//
// Every operation returns at once; its outcome arrives later as an event of the
// installed ICallBack. Events are delivered by the thread that runs start(), never
// inside an operation, in the order they happened. Operations may be called from any
// thread. Every text is a pointer and a byte count; the bytes are read during the call
// only. Texts handed to events are NUL-terminated in addition to their byte count.

#include <stddef.h>
#include <stdint.h>

namespace agora_sdk_win {

// Codes of the events. 0 is success; the login and logout codes the client tells apart
// are the first five.
enum SignallingCode : int {
  kSigOk = 0,
  kSigLogoutElsewhere = 103,    // logout: the account logged in elsewhere
  kSigNetworkError = 201,       // login failed / logout: the network
  kSigLoginElsewhere = 207,     // login failed: the account is logged in elsewhere
  kSigNotLoggedIn = 102,        // channel, message or invitation without a login
  kSigInvalidArgument = 104,    // an empty channel, account or message
  kSigNotInChannel = 105,       // a channel message to a channel not joined
  kSigPeerOffline = 106,        // a message or invitation to an account not online
  kSigMessageTooLong = 107,     // a message above kSigMaxMessageBytes
};

// The longest message the service carries.
constexpr size_t kSigMaxMessageBytes = 32 * 1024;

// The events, in this fixed order. Every one has an empty default.
class ICallBack {
 public:
  // Connection.
  virtual void onReconnecting(uint32_t nretry) { (void)nretry; }
  virtual void onReconnected(int fd) { (void)fd; }
  virtual void onLoginSuccess(uint32_t uid, int fd) { (void)uid, (void)fd; }
  virtual void onLogout(int ecode) { (void)ecode; }
  virtual void onLoginFailed(int ecode) { (void)ecode; }
  // Channels.
  virtual void onChannelJoined(const char* channel, size_t channel_size) {
    (void)channel, (void)channel_size;
  }
  virtual void onChannelJoinFailed(const char* channel, size_t channel_size, int ecode) {
    (void)channel, (void)channel_size, (void)ecode;
  }
  virtual void onChannelLeaved(const char* channel, size_t channel_size, int ecode) {
    (void)channel, (void)channel_size, (void)ecode;
  }
  virtual void onChannelUserJoined(const char* account, size_t account_size, uint32_t uid) {
    (void)account, (void)account_size, (void)uid;
  }
  virtual void onChannelUserLeaved(const char* account, size_t account_size, uint32_t uid) {
    (void)account, (void)account_size, (void)uid;
  }
  virtual void onChannelUserList(int count, char** accounts, uint32_t* uids) {
    (void)count, (void)accounts, (void)uids;
  }
  virtual void onChannelQueryUserNumResult(const char* channel, size_t channel_size,
                                           int ecode, int num) {
    (void)channel, (void)channel_size, (void)ecode, (void)num;
  }
  virtual void onChannelQueryUserIsIn(const char* channel, size_t channel_size,
                                      const char* account, size_t account_size, int is_in) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)is_in;
  }
  virtual void onChannelAttrUpdated(const char* channel, size_t channel_size, const char* name,
                                    size_t name_size, const char* value, size_t value_size,
                                    const char* type, size_t type_size) {
    (void)channel, (void)channel_size, (void)name, (void)name_size, (void)value,
        (void)value_size, (void)type, (void)type_size;
  }
  // Invitations.
  virtual void onInviteReceived(const char* channel, size_t channel_size, const char* account,
                                size_t account_size, uint32_t uid, const char* extra,
                                size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)extra, (void)extra_size;
  }
  virtual void onInviteReceivedByPeer(const char* channel, size_t channel_size,
                                      const char* account, size_t account_size, uint32_t uid) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid;
  }
  virtual void onInviteAcceptedByPeer(const char* channel, size_t channel_size,
                                      const char* account, size_t account_size, uint32_t uid,
                                      const char* extra, size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)extra, (void)extra_size;
  }
  virtual void onInviteRefusedByPeer(const char* channel, size_t channel_size,
                                     const char* account, size_t account_size, uint32_t uid,
                                     const char* extra, size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)extra, (void)extra_size;
  }
  virtual void onInviteFailed(const char* channel, size_t channel_size, const char* account,
                              size_t account_size, uint32_t uid, int ecode, const char* extra,
                              size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)ecode, (void)extra, (void)extra_size;
  }
  virtual void onInviteEndByPeer(const char* channel, size_t channel_size, const char* account,
                                 size_t account_size, uint32_t uid, const char* extra,
                                 size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)extra, (void)extra_size;
  }
  virtual void onInviteEndByMyself(const char* channel, size_t channel_size,
                                   const char* account, size_t account_size, uint32_t uid) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid;
  }
  virtual void onInviteMsg(const char* channel, size_t channel_size, const char* account,
                           size_t account_size, uint32_t uid, const char* msg_type,
                           size_t msg_type_size, const char* msg_data, size_t msg_data_size,
                           const char* extra, size_t extra_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)msg_type, (void)msg_type_size, (void)msg_data, (void)msg_data_size, (void)extra,
        (void)extra_size;
  }
  // Messages.
  virtual void onMessageSendError(const char* message_id, size_t message_id_size, int ecode) {
    (void)message_id, (void)message_id_size, (void)ecode;
  }
  virtual void onMessageSendProgress(const char* account, size_t account_size,
                                     const char* message_id, size_t message_id_size,
                                     const char* type, size_t type_size, const char* info,
                                     size_t info_size) {
    (void)account, (void)account_size, (void)message_id, (void)message_id_size, (void)type,
        (void)type_size, (void)info, (void)info_size;
  }
  virtual void onMessageSendSuccess(const char* message_id, size_t message_id_size) {
    (void)message_id, (void)message_id_size;
  }
  virtual void onMessageAppReceived(const char* msg, size_t msg_size) {
    (void)msg, (void)msg_size;
  }
  virtual void onMessageInstantReceive(const char* account, size_t account_size, uint32_t uid,
                                       const char* msg, size_t msg_size) {
    (void)account, (void)account_size, (void)uid, (void)msg, (void)msg_size;
  }
  virtual void onMessageChannelReceive(const char* channel, size_t channel_size,
                                       const char* account, size_t account_size, uint32_t uid,
                                       const char* msg, size_t msg_size) {
    (void)channel, (void)channel_size, (void)account, (void)account_size, (void)uid,
        (void)msg, (void)msg_size;
  }
  // Other.
  virtual void onLog(const char* txt, size_t txt_size) { (void)txt, (void)txt_size; }
  virtual void onInvokeRet(const char* call_id, size_t call_id_size, const char* err,
                           size_t err_size, const char* resp, size_t resp_size) {
    (void)call_id, (void)call_id_size, (void)err, (void)err_size, (void)resp, (void)resp_size;
  }
  virtual void onMsg(const char* from, size_t from_size, const char* type, size_t type_size,
                     const char* msg, size_t msg_size) {
    (void)from, (void)from_size, (void)type, (void)type_size, (void)msg, (void)msg_size;
  }
  virtual void onUserAttrResult(const char* account, size_t account_size, const char* name,
                                size_t name_size, const char* value, size_t value_size) {
    (void)account, (void)account_size, (void)name, (void)name_size, (void)value,
        (void)value_size;
  }
  virtual void onUserAttrAllResult(const char* account, size_t account_size, const char* value,
                                   size_t value_size) {
    (void)account, (void)account_size, (void)value, (void)value_size;
  }
  virtual void onError(const char* name, size_t name_size, int ecode, const char* desc,
                       size_t desc_size) {
    (void)name, (void)name_size, (void)ecode, (void)desc, (void)desc_size;
  }
  virtual void onQueryUserStatusResult(const char* name, size_t name_size, const char* status,
                                       size_t status_size) {
    (void)name, (void)name_size, (void)status, (void)status_size;
  }
  virtual void onDbg(const char* a, size_t a_size, const char* b, size_t b_size) {
    (void)a, (void)a_size, (void)b, (void)b_size;
  }
  virtual void onBCCall_result(const char* reason, size_t reason_size, const char* json_ret,
                               size_t json_ret_size, const char* call_id,
                               size_t call_id_size) {
    (void)reason, (void)reason_size, (void)json_ret, (void)json_ret_size, (void)call_id,
        (void)call_id_size;
  }
};

// The instance's operations that the client reaches.
class ISignallingInstance {
 public:
  // The handler of every later event; null stops the delivery.
  virtual void callbackSet(ICallBack* handler) = 0;
  virtual ICallBack* callbackGet() = 0;

  // Answered by onLoginSuccess (uid, connection number) or onLoginFailed (201, 207 ...).
  // A login that ends later is reported by onLogout.
  virtual void login(const char* vendor_key, size_t vendor_key_size, const char* account,
                     size_t account_size, const char* token, size_t token_size, uint32_t uid,
                     const char* device_id, size_t device_id_size) = 0;
  // Answered by onLogout(0) when logged in; nothing otherwise.
  virtual void logout() = 0;

  // Answered by onChannelJoined or onChannelJoinFailed; the channel text of the events is
  // byte for byte the joined one. Members already in it are not announced; members that
  // join or leave later are (onChannelUserJoined / onChannelUserLeaved).
  virtual void channelJoin(const char* channel, size_t channel_size) = 0;
  // Answered by onChannelLeaved(channel, 0) when joined; nothing otherwise.
  virtual void channelLeave(const char* channel, size_t channel_size) = 0;

  // Invitations: the invited account gets onInviteReceived; its answers come back as
  // onInviteReceivedByPeer, onInviteAcceptedByPeer, onInviteRefusedByPeer,
  // onInviteEndByPeer; onInviteFailed when it cannot be reached.
  virtual void channelInviteUser2(const char* channel, size_t channel_size,
                                  const char* account, size_t account_size, const char* extra,
                                  size_t extra_size) = 0;
  virtual void channelInviteAccept(const char* channel, size_t channel_size,
                                   const char* account, size_t account_size, uint32_t uid,
                                   const char* extra, size_t extra_size) = 0;
  virtual void channelInviteRefuse(const char* channel, size_t channel_size,
                                   const char* account, size_t account_size, uint32_t uid,
                                   const char* extra, size_t extra_size) = 0;
  // Answered by onInviteEndByMyself; the other side gets onInviteEndByPeer.
  virtual void channelInviteEnd(const char* channel, size_t channel_size, const char* account,
                                size_t account_size, uint32_t uid) = 0;

  // Answered by onMessageSendSuccess or onMessageSendError with the message id. A message
  // to a channel reaches every member, the sender too (onMessageChannelReceive).
  virtual void messageInstantSend(const char* account, size_t account_size, uint32_t uid,
                                  const char* msg, size_t msg_size, const char* message_id,
                                  size_t message_id_size) = 0;
  virtual void messageChannelSend(const char* channel, size_t channel_size, const char* msg,
                                  size_t msg_size, const char* message_id,
                                  size_t message_id_size) = 0;

  // Delivers the events until stop(); returns at once when another thread already does.
  virtual void start() = 0;
  // Makes start() return once the event in hand is delivered; events still queued wait
  // for the next start().
  virtual void stop() = 0;
  // True while logged in (not while a login is under way).
  virtual bool isOnline() = 0;
  // 0 logged out, 1 logging in, 2 logged in.
  virtual int getStatus() = 0;

 protected:
  ~ISignallingInstance() = default;
};

}  // namespace agora_sdk_win

// The process's one instance for the application id (later calls return the same one,
// whatever id they give); null for an empty id.
extern "C" __attribute__((visibility("default"))) agora_sdk_win::ISignallingInstance*
getAgoraSDKInstanceWin(const char* vendor_key, size_t vendor_key_size);
