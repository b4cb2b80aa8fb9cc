#pragma once

#include <functional>
#include <string>

#include "channel/base_chat_channel.h"
#include "channel/base_data_channel.h"
#include "channel/base_invite.h"

// An invitation over Agora signalling. Before the invitation or the acceptance goes out,
// it joins the lesson's data channel and then its media channel through the channel
// holder; the call session's join observers send the invitation (caller) or acceptance
// (callee) once this client sits in the media channel. Both accounts of the peer are
// invited and, on hang-up, ended.
class AgoraInvite : public BaseInvite {
 public:
  AgoraInvite();

  void SetCallInfo(One2OneCallInfo info) override;
  void JoinChannels(One2OneCallInfo info, bool join) override;
  void Invite() override;
  void Reinvite(std::string account) override;
  void Accept() override;
  void Refuse() override;
  void Hangup() override;
  void DropInvite(std::string account) override;
  void End(bool isCaller) override;
  void StopTasks() override;
  bool GetChannelId(std::string& out) override;

 private:
  void OnDataChannelJoined(std::string channel, int code);
  void OnMediaChannelJoined(int code, std::string channel, uint32_t uid, std::string text);

  One2OneCallInfo callInfo_;
  ChatJoinCallback onMediaJoined_;
  DataJoinCallback onDataJoined_;
};
