/*
 * Builds the invitation for a signalling method and lends invitations the call session's lock, so
 * their results and the session's operations exclude each other.
 */
#include "channel/base_invite.h"

#include "channel/agora_invite.h"
#include "channel/call_session.h"
#include "channel/nim_invite.h"

std::unique_lock<std::recursive_mutex> BaseInvite::LockSession() {
  return CallSession::GetInstance()->Lock();
}

std::unique_ptr<BaseInvite> CreateInvite(int method) {
  switch (method) {
    case 0:
      return std::make_unique<NimInvite>();
    case 1:
      return std::make_unique<AgoraInvite>();
    default:
      return nullptr;
  }
}
