#pragma once

#include "sdk/agora/agora_sig_sdk.h"

// The signalling SDK's event handler. On the SDK's thread each event the client uses is
// copied (texts up to their first NUL, never past the byte count the SDK gives; a null
// text is empty) and posted to task thread 3, where the event's handler runs: the login
// ends, AGSignallingChannelCallback, or the invitation ends. Every other event is
// ignored. Without task thread 3 an event is dropped. Stateless; one per process, never
// destroyed.
class AGSignallingCallBack : public agora_sdk_win::ICallBack {
 public:
  void onReconnecting(uint32_t nretry) override;
  void onReconnected(int fd) override;
  void onLoginSuccess(uint32_t uid, int fd) override;
  void onLogout(int ecode) override;
  void onLoginFailed(int ecode) override;
  void onChannelJoined(const char* channel, size_t channel_size) override;
  void onChannelJoinFailed(const char* channel, size_t channel_size, int ecode) override;
  void onChannelLeaved(const char* channel, size_t channel_size, int ecode) override;
  void onChannelUserJoined(const char* account, size_t account_size, uint32_t uid) override;
  void onChannelUserLeaved(const char* account, size_t account_size, uint32_t uid) override;
  void onChannelUserList(int count, char** accounts, uint32_t* uids) override;
  void onChannelQueryUserNumResult(const char* channel, size_t channel_size, int ecode,
                                   int num) override;
  void onInviteReceived(const char* channel, size_t channel_size, const char* account,
                        size_t account_size, uint32_t uid, const char* extra,
                        size_t extra_size) override;
  void onInviteReceivedByPeer(const char* channel, size_t channel_size, const char* account,
                              size_t account_size, uint32_t uid) override;
  void onInviteAcceptedByPeer(const char* channel, size_t channel_size, const char* account,
                              size_t account_size, uint32_t uid, const char* extra,
                              size_t extra_size) override;
  void onInviteRefusedByPeer(const char* channel, size_t channel_size, const char* account,
                             size_t account_size, uint32_t uid, const char* extra,
                             size_t extra_size) override;
  void onInviteFailed(const char* channel, size_t channel_size, const char* account,
                      size_t account_size, uint32_t uid, int ecode, const char* extra,
                      size_t extra_size) override;
  void onInviteEndByPeer(const char* channel, size_t channel_size, const char* account,
                         size_t account_size, uint32_t uid, const char* extra,
                         size_t extra_size) override;
  void onInviteEndByMyself(const char* channel, size_t channel_size, const char* account,
                           size_t account_size, uint32_t uid) override;
  void onMessageSendError(const char* message_id, size_t message_id_size, int ecode) override;
  void onMessageSendSuccess(const char* message_id, size_t message_id_size) override;
  void onMessageAppReceived(const char* msg, size_t msg_size) override;
  void onMessageInstantReceive(const char* account, size_t account_size, uint32_t uid,
                               const char* msg, size_t msg_size) override;
  void onMessageChannelReceive(const char* channel, size_t channel_size, const char* account,
                               size_t account_size, uint32_t uid, const char* msg,
                               size_t msg_size) override;
  void onLog(const char* txt, size_t txt_size) override;
};
