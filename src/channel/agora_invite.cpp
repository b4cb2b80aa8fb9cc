/*
 * Takes a call through its steps over Agora: it joins the data channel, joins the media channel
 * once that succeeds, and reports the outcome to CallSession. The two callbacks bound in the
 * constructor link these steps. The methods that invite, answer or end read the channel name and
 * peer accounts from callInfo_, so SetCallInfo or JoinChannels has to come first.
 */
#include "channel/agora_invite.h"

#include <memory>

#include "agora/ag_engine.h"
#include "agora/ag_invite_manager.h"
#include "agora/ag_signalling_channel_manager.h"
#include "agora/agora_device_manager.h"
#include "channel/call_session.h"
#include "channel/join_result.h"
#include "channel/lesson_channel_holder.h"

AgoraInvite::AgoraInvite() {
  onMediaJoined_ = BindResult([this](int32_t code, std::string channel, uint32_t uid,
                                     std::string text) {
    OnMediaChannelJoined(code, std::move(channel), uid, std::move(text));
  });
  onDataJoined_ = BindResult([this](std::string channel, int32_t code) {
    OnDataChannelJoined(std::move(channel), code);
  });
}

void AgoraInvite::SetCallInfo(One2OneCallInfo info) { callInfo_ = std::move(info); }

void AgoraInvite::JoinChannels(One2OneCallInfo info, bool join) {
  callInfo_ = std::move(info);
  // A caller goes on to join even when join is false; only a callee with join false stops here.
  if (!join && !callInfo_.is_caller) return;  // a callee's record, handed over only
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  const int32_t caller = callInfo_.is_caller ? 1 : 0;
  // Both channels are created before the join starts, because OnDataChannelJoined asks the holder
  // for the chat channel. If either is missing, nothing is joined.
  std::shared_ptr<BaseDataChannel> data = holder->CreateDataChannel(callInfo_.data_service, caller);
  std::shared_ptr<BaseChatChannel> chat = holder->CreateChatChannel(callInfo_.audio_service, caller);
  if (!data || !chat) return;
  data->JoinChannel(callInfo_.channel_name, onDataJoined_, std::string());
}

void AgoraInvite::OnDataChannelJoined(std::string channel, int code) {
  // callInfo_ may already describe another call when an answer arrives, so answers for a different
  // channel name are dropped.
  if (channel != callInfo_.channel_name) return;
  if (!IsDataJoinSuccess(code)) {
    CallSession::GetInstance()->SetDataChannelStatus(false);
    return;
  }
  // Agora takes the channel profile before a channel is joined, so this stays ahead of the media
  // join.
  if (AGEngine* engine = AgoraDeviceManager::GetInstance()->GetEngine())
    engine->SetChannelProfile(0);
  if (std::shared_ptr<BaseChatChannel> chat = LessonChannelHolder::GetInstance()->GetChatChannel())
    chat->JoinChannel(onMediaJoined_, static_cast<int64_t>(callInfo_.agora_uid),
                      callInfo_.channel_name, callInfo_.channel_key);
}

void AgoraInvite::OnMediaChannelJoined(int code, std::string channel, uint32_t uid,
                                       std::string /*text*/) {
  if (channel != callInfo_.channel_name) return;
  if (IsChatJoinSuccess(code))
    CallSession::GetInstance()->NotifyJoinMediaSuccess(callInfo_.channel_name,
                                                       static_cast<int>(uid));
  else
    CallSession::GetInstance()->SetMediaChannelStatus(false);
}

void AgoraInvite::Invite() {
  // Read once, so both accounts of the peer receive the same text.
  const std::string extra = CallSession::GetInstance()->GetInviteExtra();
  AGInviteManager* invites = AGInviteManager::GetInstance();
  invites->ChannelInviteUser2(callInfo_.channel_name, callInfo_.peer_agora_user, extra);
  invites->ChannelInviteUser2(callInfo_.channel_name, callInfo_.peer_agora_user2, extra);
}

void AgoraInvite::Reinvite(std::string account) {
  AGInviteManager::GetInstance()->ChannelInviteUser2(
      callInfo_.channel_name, account, CallSession::GetInstance()->GetInviteExtra());
}

// The answer goes to peer_agora_user alone; the second account matters only to Invite and Hangup.
void AgoraInvite::Accept() {
  AGInviteManager::GetInstance()->ChannelInviteAccept(callInfo_.channel_name, callInfo_.peer_agora_user, 0);
}

void AgoraInvite::Refuse() {
  AGInviteManager::GetInstance()->ChannelInviteRefuse(callInfo_.channel_name, callInfo_.peer_agora_user, 0,
                                                      std::string());
}

void AgoraInvite::Hangup() {
  // Leaves through the manager rather than the data channel object, whose observers and state are
  // not touched here.
  AGSignallingChannelManager::GetInstance()->ChannelLeave(callInfo_.channel_name);
  AGInviteManager* invites = AGInviteManager::GetInstance();
  invites->ChannelInviteEnd(callInfo_.channel_name, callInfo_.peer_agora_user, 0);
  invites->ChannelInviteEnd(callInfo_.channel_name, callInfo_.peer_agora_user2, 0);
}

// Ends the invitation of one account; the channel and the other account's invitation stay.
void AgoraInvite::DropInvite(std::string account) {
  AGInviteManager::GetInstance()->ChannelInviteEnd(callInfo_.channel_name, account, 0);
}

void AgoraInvite::End(bool isCaller) {
  // For a callee nothing is sent or left here.
  if (isCaller) Hangup();
}

void AgoraInvite::StopTasks() {}

bool AgoraInvite::GetChannelId(std::string& /*out*/) { return true; }
