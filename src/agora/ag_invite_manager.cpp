/*
 * Passes invitation requests out to the signalling wrapper and invitation events back to
 * observers. A request goes from a Channel method through Api() straight to the SDK wrapper, and
 * nothing about it is remembered here. An event enters at one of the OnAgora functions, goes
 * through Manager() to the matching Notify method, and from there to the table that the Reg method
 * of the same name fills. The strings travel by value and are moved along until the Notify method
 * hands them to its table.
 */
#include "agora/ag_invite_manager.h"

#include "agora/ag_signalling_api.h"

namespace {

// The wrapper as it is: the invitation manager never creates the SDK instance.
AGSignallingApi* Api() { return AGSignallingApi::Instance(std::string()); }

// Gives the free functions at the end their way to the tables; the first use creates the manager.
AGInviteManager* Manager() { return AGInviteManager::GetInstance(); }

}  // namespace

AGInviteManager* AGInviteManager::GetInstance() {
  // Built on the first call; C++11 guarantees a single construction even when several threads
  // arrive together. It lives until the program ends.
  static AGInviteManager instance;
  return &instance;
}

void AGInviteManager::ChannelInviteUser2(std::string channel, std::string account,
                                         std::string extra) {
  // The parameters are this call's own copies, so they are moved on and must not be read
  // afterwards.
  Api()->ChannelInviteUser2(std::move(channel), std::move(account), std::move(extra));
}

void AGInviteManager::ChannelInviteAccept(std::string channel, std::string account,
                                          uint32_t uid) {
  // The empty string stands in the position where ChannelInviteRefuse passes its extra text.
  Api()->ChannelInviteAccept(std::move(channel), std::move(account), uid, std::string());
}

void AGInviteManager::ChannelInviteRefuse(std::string channel, std::string account,
                                          uint32_t uid, std::string extra) {
  Api()->ChannelInviteRefuse(std::move(channel), std::move(account), uid, std::move(extra));
}

void AGInviteManager::ChannelInviteEnd(std::string channel, std::string account,
                                       uint32_t uid) {
  Api()->ChannelInviteEnd(std::move(channel), std::move(account), uid);
}

AgUnregisterCallback AGInviteManager::RegInviteReceivedCb(const InviteCallback& cb) {
  // The table named here must be the one the matching Notify method uses. Several tables share a
  // type, so a mix-up would compile and the observer would hear a different event.
  return Register(invite_received_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteReceivedByPeerCb(const InvitePeerCallback& cb) {
  // A three-argument callback, because this event brings no extra text.
  return Register(invite_received_by_peer_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteAcceptedByPeerCb(const InviteCallback& cb) {
  return Register(invite_accepted_by_peer_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteRefusedByPeerCb(const InviteCallback& cb) {
  return Register(invite_refused_by_peer_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteEndByPeerCb(const InviteCallback& cb) {
  return Register(invite_end_by_peer_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteFailedCb(const InviteFailedCallback& cb) {
  // The code sits between uid and the extra text, in the callback, the table and
  // NotifyInviteFailed alike.
  return Register(invite_failed_, cb);
}
AgUnregisterCallback AGInviteManager::RegInviteEndByMyselfCb(const InvitePeerCallback& cb) {
  return Register(invite_end_by_myself_, cb);
}

void AGInviteManager::NotifyInviteReceived(std::string channel, std::string account,
                                           uint32_t uid, std::string extra) {
  // Channel and account are both strings, so swapping them would compile; the order has to match
  // InviteCallback.
  invite_received_.Notify(channel, account, uid, extra);
}
void AGInviteManager::NotifyInviteReceivedByPeer(std::string channel, std::string account,
                                                 uint32_t uid) {
  invite_received_by_peer_.Notify(channel, account, uid);
}
void AGInviteManager::NotifyInviteAcceptedByPeer(std::string channel, std::string account,
                                                 uint32_t uid, std::string extra) {
  invite_accepted_by_peer_.Notify(channel, account, uid, extra);
}
void AGInviteManager::NotifyInviteRefusedByPeer(std::string channel, std::string account,
                                                uint32_t uid, std::string extra) {
  invite_refused_by_peer_.Notify(channel, account, uid, extra);
}
void AGInviteManager::NotifyInviteEndByPeer(std::string channel, std::string account,
                                            uint32_t uid, std::string extra) {
  invite_end_by_peer_.Notify(channel, account, uid, extra);
}
void AGInviteManager::NotifyInviteFailed(std::string channel, std::string account, uint32_t uid,
                                         int32_t ecode, std::string extra) {
  // Passes five values where the other events pass three or four, hence a table type of its own.
  invite_failed_.Notify(channel, account, uid, ecode, extra);
}
void AGInviteManager::NotifyInviteEndByMyself(std::string channel, std::string account,
                                              uint32_t uid) {
  invite_end_by_myself_.Notify(channel, account, uid);
}

void OnAgoraInviteReceived(std::string channel, std::string account, uint32_t uid,
                           std::string extra) {
  // The strings belong to this call and are moved; uid is a plain number and is copied.
  Manager()->NotifyInviteReceived(std::move(channel), std::move(account), uid, std::move(extra));
}
void OnAgoraInviteReceivedByPeer(std::string channel, std::string account, uint32_t uid) {
  Manager()->NotifyInviteReceivedByPeer(std::move(channel), std::move(account), uid);
}
void OnAgoraInviteAcceptedByPeer(std::string channel, std::string account, uint32_t uid,
                                 std::string extra) {
  Manager()->NotifyInviteAcceptedByPeer(std::move(channel), std::move(account), uid,
                                        std::move(extra));
}
void OnAgoraInviteRefusedByPeer(std::string channel, std::string account, uint32_t uid,
                                std::string extra) {
  Manager()->NotifyInviteRefusedByPeer(std::move(channel), std::move(account), uid,
                                       std::move(extra));
}
void OnAgoraInviteFailed(std::string channel, std::string account, uint32_t uid, int32_t ecode,
                         std::string extra) {
  Manager()->NotifyInviteFailed(std::move(channel), std::move(account), uid, ecode,
                                std::move(extra));
}
// An end by the peer carries an extra text, while OnAgoraInviteEndByMyself has none and so uses
// the shorter table type.
void OnAgoraInviteEndByPeer(std::string channel, std::string account, uint32_t uid,
                            std::string extra) {
  Manager()->NotifyInviteEndByPeer(std::move(channel), std::move(account), uid,
                                   std::move(extra));
}
void OnAgoraInviteEndByMyself(std::string channel, std::string account, uint32_t uid) {
  Manager()->NotifyInviteEndByMyself(std::move(channel), std::move(account), uid);
}
