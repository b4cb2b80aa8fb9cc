#pragma once

#include <string>

#include "base/weak_callback.h"
#include "channel/base_invite.h"

// An invitation over a NIM real-time session (channel type 5). The caller's Invite
// starts the session and sends the start again every 3 s with the same pending id until
// a result for that id arrives; the callee's Invite takes the ids from the record.
class NimInvite : public BaseInvite {
 public:
  static constexpr int kChannelType = 5;
  static constexpr int64_t kResendMicroseconds = 3000000;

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

  std::string GetSessionId() const { return sessionId_; }

 private:
  void OnStartResult(std::string pendingId, int code, std::string sessionId,
                     std::string channelId);
  void Answer(bool accept, bool withCallback);

  One2OneCallInfo callInfo_;
  std::string sessionId_;
  std::string channelId_;
  nbase::WeakCallbackFlag taskFlag_;
};
