/*
 * Gives call code one place to send invitation requests and to listen for what becomes of them.
 * The request methods return nothing, so results are learned from the events, which reach
 * observers through seven tables. Four events carry an extra text and share one callback and table
 * type, two carry none and use the peer types, and the failure event adds an error code. For each
 * event the callback type, the table's argument list and the Notify parameters must agree, so
 * change them together.
 */
#pragma once

#include <cstdint>
#include <string>

#include "agora/ag_observer_table.h"

// Call invitations over signalling: invite, accept, refuse and end forwarded to the SDK,
// and one observer table per invitation event, notified on task thread 3. Keeps no call
// state; the extra text (the lesson's description) is passed through untouched.
class AGInviteManager : public AgObserverManager {
 public:
  using InviteCallback = std::function<void(std::string channel, std::string account,
                                            uint32_t uid, std::string extra)>;
  using InvitePeerCallback =
      std::function<void(std::string channel, std::string account, uint32_t uid)>;
  using InviteFailedCallback = std::function<void(std::string channel, std::string account,
                                                  uint32_t uid, int32_t ecode,
                                                  std::string extra)>;

  static AGInviteManager* GetInstance();

  // Takes no uid, unlike the other three requests.
  void ChannelInviteUser2(std::string channel, std::string account, std::string extra);
  // An acceptance always carries an empty extra text.
  void ChannelInviteAccept(std::string channel, std::string account, uint32_t uid);
  // The extra text reaches the SDK unchanged, which an acceptance does not offer.
  void ChannelInviteRefuse(std::string channel, std::string account, uint32_t uid,
                           std::string extra);
  void ChannelInviteEnd(std::string channel, std::string account, uint32_t uid);

  // The manager is a static object, so an observer that captures something shorter-lived needs the
  // returned AgUnregisterCallback to withdraw in time.
  AgUnregisterCallback RegInviteReceivedCb(const InviteCallback& callback);
  AgUnregisterCallback RegInviteReceivedByPeerCb(const InvitePeerCallback& callback);
  AgUnregisterCallback RegInviteAcceptedByPeerCb(const InviteCallback& callback);
  AgUnregisterCallback RegInviteRefusedByPeerCb(const InviteCallback& callback);
  AgUnregisterCallback RegInviteEndByPeerCb(const InviteCallback& callback);
  AgUnregisterCallback RegInviteFailedCb(const InviteFailedCallback& callback);
  AgUnregisterCallback RegInviteEndByMyselfCb(const InvitePeerCallback& callback);

  // Task thread 3 only.
  void NotifyInviteReceived(std::string channel, std::string account, uint32_t uid,
                            std::string extra);
  // Without an extra text, so it feeds a PeerTable.
  void NotifyInviteReceivedByPeer(std::string channel, std::string account, uint32_t uid);
  void NotifyInviteAcceptedByPeer(std::string channel, std::string account, uint32_t uid,
                                  std::string extra);
  void NotifyInviteRefusedByPeer(std::string channel, std::string account, uint32_t uid,
                                 std::string extra);
  void NotifyInviteEndByPeer(std::string channel, std::string account, uint32_t uid,
                             std::string extra);
  void NotifyInviteFailed(std::string channel, std::string account, uint32_t uid,
                          int32_t ecode, std::string extra);
  void NotifyInviteEndByMyself(std::string channel, std::string account, uint32_t uid);

 private:
  // Private, so that GetInstance's object is the only one and requests, registrations and events
  // all meet in the same tables.
  AGInviteManager() = default;

  using InviteTable = AgObserverTable<std::string, std::string, uint32_t, std::string>;
  using PeerTable = AgObserverTable<std::string, std::string, uint32_t>;

  InviteTable invite_received_;
  PeerTable invite_received_by_peer_;
  InviteTable invite_accepted_by_peer_;
  InviteTable invite_refused_by_peer_;
  InviteTable invite_end_by_peer_;
  // Spelled out because no other table has an int32_t between uid and the extra text.
  AgObserverTable<std::string, std::string, uint32_t, int32_t, std::string> invite_failed_;
  PeerTable invite_end_by_myself_;
};

// The thread-3 ends of the SDK's invitation events.
void OnAgoraInviteReceived(std::string channel, std::string account, uint32_t uid,
                           std::string extra);
void OnAgoraInviteReceivedByPeer(std::string channel, std::string account, uint32_t uid);
// Has the same parameter types as the received, refused and ended-by-peer functions, so the
// compiler cannot catch an event forwarded to the wrong Notify method.
void OnAgoraInviteAcceptedByPeer(std::string channel, std::string account, uint32_t uid,
                                 std::string extra);
void OnAgoraInviteRefusedByPeer(std::string channel, std::string account, uint32_t uid,
                                std::string extra);
void OnAgoraInviteFailed(std::string channel, std::string account, uint32_t uid, int32_t ecode,
                         std::string extra);
void OnAgoraInviteEndByPeer(std::string channel, std::string account, uint32_t uid,
                            std::string extra);
void OnAgoraInviteEndByMyself(std::string channel, std::string account, uint32_t uid);
