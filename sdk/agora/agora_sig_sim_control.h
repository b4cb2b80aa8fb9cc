#pragma once

// Test control of the simulated signalling service: scripted peer accounts (students)
// that join channels, send, invite and answer invitations; injected failures; the log
// of the calls the instance received. Every function may be called from any thread;
// the events it causes reach the client through the instance's event thread.

#include <stdint.h>

#include <string>
#include <vector>

#define AGORA_SIM_EXPORT __attribute__((visibility("default")))

namespace agora_sig_sim {

// One operation the instance received: its name ("login", "channelJoin" ...) and its
// arguments in call order, texts byte for byte with their full length, numbers in
// decimal.
struct Call {
  std::string op;
  std::vector<std::string> args;
};

// What a peer account saw of the client: kind is "channel" (a channel message),
// "instant", "invite", "accept", "refuse", "end", "user_joined" or "user_left".
struct PeerEvent {
  std::string kind;
  std::string channel;
  std::string from;
  std::string text;
};

// How a peer answers an invitation from the client.
enum class Answer { kNone, kAccept, kRefuse };

AGORA_SIM_EXPORT std::vector<Call> Calls();
AGORA_SIM_EXPORT void ClearCalls();

// Back to a fresh service: logged out (no event), no peers, channels, invitations or
// injected failures, no calls logged, queued events dropped. The installed handler and
// the event thread stay.
AGORA_SIM_EXPORT void Reset();

// The uid of the client's current or last login (0 before any).
AGORA_SIM_EXPORT uint32_t ClientUid();

// Peers. A peer is online from AddPeer to RemovePeer; uid 0 gives it one.
AGORA_SIM_EXPORT uint32_t AddPeer(const std::string& account, uint32_t uid = 0);
AGORA_SIM_EXPORT void RemovePeer(const std::string& account);
// Each returns false (and does nothing) when the peer is not online or, for sends, not
// in the channel.
AGORA_SIM_EXPORT bool PeerJoin(const std::string& account, const std::string& channel);
AGORA_SIM_EXPORT bool PeerLeave(const std::string& account, const std::string& channel);
AGORA_SIM_EXPORT bool PeerSendChannel(const std::string& account, const std::string& channel,
                                      const std::string& message);
AGORA_SIM_EXPORT bool PeerSendInstant(const std::string& account, const std::string& message);
// Invites the client (onInviteReceived).
AGORA_SIM_EXPORT bool PeerInvite(const std::string& account, const std::string& channel,
                                 const std::string& extra);
// Answers the client's invitation into `channel`.
AGORA_SIM_EXPORT bool PeerAccept(const std::string& account, const std::string& channel,
                                 const std::string& extra);
AGORA_SIM_EXPORT bool PeerRefuse(const std::string& account, const std::string& channel,
                                 const std::string& extra);
// Ends the invitation between the peer and the client in `channel`, whichever side
// sent it (onInviteEndByPeer).
AGORA_SIM_EXPORT bool PeerEnd(const std::string& account, const std::string& channel,
                              const std::string& extra);
// How the peer answers invitations from now on (kNone: the test answers).
AGORA_SIM_EXPORT void SetPeerAnswer(const std::string& account, Answer answer,
                                    const std::string& extra);
// What the peer has seen, oldest first.
AGORA_SIM_EXPORT std::vector<PeerEvent> PeerInbox(const std::string& account);

// Failures. Each applies to the next such call only.
AGORA_SIM_EXPORT void FailNextLogin(int code);
AGORA_SIM_EXPORT void FailNextJoin(int code);
AGORA_SIM_EXPORT void FailNextSend(int code);
AGORA_SIM_EXPORT void FailNextInvite(int code);
// Ends the client's login from the service's side: onLogout(code), 103 or 201.
AGORA_SIM_EXPORT void Kick(int code);

// Blocks until every queued event has been handed to the handler (or `ms` passed);
// false on time-out.
AGORA_SIM_EXPORT bool WaitDelivered(int ms = 10000);

}  // namespace agora_sig_sim
