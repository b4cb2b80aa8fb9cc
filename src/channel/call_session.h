#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agora/ag_invite_manager.h"
#include "agora/ag_login_manager.h"
#include "agora/ag_signalling_channel_manager.h"
#include "agora/ag_vchat_manager.h"
#include "common/call_records.h"
#include "nim/manager/rts_manager.h"

class BaseInvite;

// The state of the current one-to-one call: the call record, the current invitation,
// three status flags (invitation, data channel, media channel: all false at first, all
// set true by the steps that end normally, each cleared only by its own setter), the two
// NIM result callbacks and the media-joined observers. Every operation either changes
// these or forwards to the invitation, the channel holder or an Agora/NIM manager; with
// no invitation the forwarding operations do nothing.
//
// The calls subsystem and the windows call it from the UI thread while the invitation's
// results and every manager event reach it on task thread 3, so one re-entrant lock
// guards it. Invitation results take the same lock before they look at their
// invitation, so an invitation is never deleted under a result that is running.
//
// The Reg* operations register with the managers and keep the unregister closures for
// the life of the process; nothing removes those registrations.
class CallSession {
 public:
  using StartResultCallback = std::function<void(int code)>;
  using AnswerCallback =
      std::function<void(int code, std::string sessionId, int channelType, bool accepted)>;
  using JoinObserver = std::function<void(std::string channelName, int uid)>;
  using SessionIdCallback = std::function<void(std::string sessionId)>;
  using RestartCallback = std::function<void()>;

  static CallSession* GetInstance();

  // The session's lock, for the invitations' results (see above).
  std::unique_lock<std::recursive_mutex> Lock() {
    return std::unique_lock<std::recursive_mutex>(mutex_);
  }

  void SetCallInfo(const One2OneCallInfo& info);
  void JoinChannels();
  void Accept();
  void SendAccept();
  void SendInvite();
  void CancelInvite();
  void Refuse();
  void Hangup();
  void Reinvite(std::string account);
  void DropInvite(std::string account);
  void Close();
  void Reset();
  void LeaveChannels();
  void ReleaseChannels();
  void MarkFinished();

  void SetInviteStatus(bool ok);
  void SetDataChannelStatus(bool ok);
  void SetMediaChannelStatus(bool ok);
  // "1"/"0" for the invitation, data channel and media channel flags, in that order.
  std::string FormatStatusFlags();

  std::string GetInviteExtra();
  // Stores the NIM session id of the call and tells the session-id callback.
  void SetRtsSessionId(std::string id);
  One2OneCallInfo GetCallInfo();
  // Whether there is a current invitation (for the calls and for tests).
  bool HasInvite();

  void SetResultCallback(StartResultCallback callback);
  void SetAckCallback(AnswerCallback callback);
  void NotifyStartResult(int code);
  void NotifyAckResult(int code, std::string sessionId, int channelType, bool accepted);
  void AddJoinObserver(JoinObserver observer);
  void SetSessionIdCallback(SessionIdCallback callback);
  // The call asks for a new start request (a new server call for the same peer).
  void SetRestartCallback(RestartCallback callback);
  void NotifyRestart();
  void NotifyJoinMediaSuccess(std::string channelName, int uid);

  // agora: an Agora instant message to (target account, uid); otherwise a control
  // message in the NIM session named by target. Needs no invitation.
  void SendControlMessage(bool agora, std::string target, uint32_t uid, std::string text);

  void RegVchatErrorCb(const AGVchatManager::ErrorCallback& cb);
  void RegVchatConnectionLostCb(const AGVchatManager::EventCallback& cb);
  void RegVchatRejoinChannelSuccessCb(const AGVchatManager::JoinCallback& cb);
  void RegVchatUserOfflineCb(const AGVchatManager::UserOfflineCallback& cb);
  void RegChannelJoinedCb(const AGSignallingChannelManager::ChannelCallback& cb);
  void RegChannelJoinFailedCb(const AGSignallingChannelManager::ChannelCodeCallback& cb);
  void RegChannelLeavedCb(const AGSignallingChannelManager::ChannelCodeCallback& cb);
  void RegMessageChannelReceiveCb(const AGSignallingChannelManager::ChannelMessageCallback& cb);
  void RegMessageInstantReceiveCb(const AGSignallingChannelManager::InstantMessageCallback& cb);
  void RegMessageSendErrorCb(const AGSignallingChannelManager::SendErrorCallback& cb);
  void RegChannelUserLeavedCb(const AGSignallingChannelManager::UserCallback& cb);
  void RegInviteAcceptedByPeerCb(const AGInviteManager::InviteCallback& cb);
  void RegInviteEndByPeerCb(const AGInviteManager::InviteCallback& cb);
  void RegInviteFailedCb(const AGInviteManager::InviteFailedCallback& cb);
  void RegInviteReceivedByPeerCb(const AGInviteManager::InvitePeerCallback& cb);
  void RegInviteReceivedCb(const AGInviteManager::InviteCallback& cb);
  void RegInviteRefusedByPeerCb(const AGInviteManager::InviteCallback& cb);
  void RegAgoraLogoutCb(const AGLoginManager::LogoutCallback& cb);
  void RegRtsAckNotifyCb(const nim_comp::RtsAckNotifyCb& cb);
  void RegRtsConnectNotifyCb(const nim_comp::RtsConnectNotifyCb& cb);
  void RegRtsControlNotifyCb(const nim_comp::RtsControlNotifyCb& cb);
  void RegRtsHangupNotifyCb(const nim_comp::RtsHangupNotifyCb& cb);
  void RegRtsMemberChangeCb(const nim_comp::RtsMemberChangeCb& cb);
  void RegRtsRecDataCb(const nim_comp::RtsRecDataCb& cb);
  void RegRtsStartNotifyCb(const nim_comp::RtsStartNotifyCb& cb);
  void RegRtsSyncAckNotifyCb(const nim_comp::RtsAckNotifyCb& cb);

  // The number of registrations made through the session (for tests).
  size_t RegistrationCount();

  // Back to a new session: no invitation, flags false, callbacks and observers gone.
  // The managers' registrations made so far stay. For tests only.
  void ResetForTesting();

 private:
  CallSession();
  ~CallSession();

  void DropInviteObject();
  void SetAllFlags();
  void Keep(std::function<void()> unregister);

  std::recursive_mutex mutex_;
  bool inviteStatus_ = false;
  bool dataChannelStatus_ = false;
  bool mediaChannelStatus_ = false;
  One2OneCallInfo callInfo_;
  std::unique_ptr<BaseInvite> invite_;
  StartResultCallback startResultCallback_;
  AnswerCallback answerCallback_;
  SessionIdCallback sessionIdCallback_;
  RestartCallback restartCallback_;
  std::vector<JoinObserver> joinObservers_;
  std::vector<std::function<void()>> unregisterClosures_;
};
