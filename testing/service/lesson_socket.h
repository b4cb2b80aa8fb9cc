#pragma once

// The service's lesson socket: wss://127.0.0.1:<socket port>/tablet/socket/channel/<room>/<userId>
// over the double's CA. A member who joins hears the greeting
// {"msg":"kmv_1","type":1,"userId":"<its id>"} first, whether or not anyone else is in the
// room (a client counts its channel joined at the first word). Every text (and binary)
// message is relayed to every member of the sender's room, the sender included; pings are
// answered. A Qt event loop of its own
// runs the WebSocket server, so the HTTPS threads reach it only through the calls below.
//
// Test controls (through /__test/socket on the HTTPS port):
//  - Drop(room, user): the member's TCP connection is cut (no close frame).
//  - Block(room, user): as Drop, and the member's new connections are cut as soon as
//    they come, until Unblock(room, user) (a network that stays down for a while).
//  - Silence(room, user): the member's socket goes silent: what it sends is no longer
//    read (so pings get no pong and messages are not relayed) and nothing is relayed to
//    it, until it is dropped or reset.
//  - LoseEcho(room, user): what the member sends is still recorded and relayed to the
//    others, but its echo to him is lost (on his later connections too) until
//    Echo(room, user).
//  - HoldEchoes(room, user): what the member sends is recorded and relayed to the others,
//    but its echoes to him wait, in order, until ReleaseEchoes(room, user) hands them to
//    his connections of that moment (an echo on its way as his link died, late on the
//    new one).
//  - HoldRelays(room, from, to, next): what the member `from` sends is recorded and relayed
//    to the others, but on its way to `to` it waits, in order, until ReleaseRelays(room, from,
//    to) hands it to to's connections of that moment (a message on its way to `to` as his link
//    died, handed late on the new one). `next`: only from's next message, whether `to` is
//    connected or not; otherwise all he sends while `to` is there and heard.
//  - DeliverTwice(room, user): the member's next message is recorded once and relayed as
//    ever, and a second copy of it waits until DeliverAgain(room, user) hands it to the
//    room's other members of that moment (a message delivered twice, the second late).
//  - HoldSends(room, user): what the member sends waits at the service, in order, neither
//    recorded nor relayed (an uplink that lags, or loses it while the socket stays open),
//    until ReleaseSends(room, user) takes it as it would have.
//  - LoseSends(room, user, count): what the member sends is lost at the service, neither
//    recorded nor relayed, while his pings still get their pongs (an uplink that drops his
//    messages): his next `count` lesson messages ("type":0), or (count 0) all until
//    KeepSends(room, user).
//  - LagRecords(room, true): the room's record downloads serve the record as it stands now,
//    until LagRecords(room, false) (a record that lags behind the room).
//  - FailRecords(room, count): the room's next `count` record downloads are refused (503).
//  - CutRecords(room, count): the room's next `count` record downloads are answered with
//    the first half of the gzip only.
//  - HoldRecords(hold): record downloads wait unanswered until they are released.
//  - Handed(room, user, as): for what a member `as` was handed, which of `user`'s
//    connections was handed it too (what a member missed while his link was down or silent).
//  - ChannelRecord(room): what the room's members sent, served gzipped over HTTPS as
//    /tablet/external/channel/<room>.gz, on the HTTPS port and, as a deployment's socket
//    host serves it, on the socket port too (a plain GET before any WebSocket handshake).

#include <json/json.h>

#include <memory>
#include <string>

#include "tls_identity.h"

namespace service_double {

// The gzip (RFC 1952) of data, as the channel records are served.
std::string GzipBytes(const std::string& data);

class LessonSocketWorker;

class LessonSocket {
 public:
  LessonSocket();
  ~LessonSocket();

  // Listens on 127.0.0.1 (port 0: any free port) with the identity's certificate.
  bool Start(const Identity& identity, int port, bool quiet, std::string* error);
  void Stop();
  int Port() const { return port_; }

  // Members affected (0 when none matched). An empty user matches every member of the
  // room; an empty room every room.
  int Drop(const std::string& room, const std::string& user);
  int Block(const std::string& room, const std::string& user);
  // Lifts the blocks set with exactly this room and user; both empty lift every block.
  int Unblock(const std::string& room, const std::string& user);
  int Silence(const std::string& room, const std::string& user);
  // The member's own messages are no longer handed back to him until Echo (1 when set).
  int LoseEcho(const std::string& room, const std::string& user);
  int Echo(const std::string& room, const std::string& user);
  // The member's sending waits until ReleaseSends (1 when set); what waited is then taken
  // in order (how many messages).
  // The member's echoes wait until ReleaseEchoes (1 when set), which hands them to his
  // connections then (how many echoes).
  int HoldEchoes(const std::string& room, const std::string& user);
  int ReleaseEchoes(const std::string& room, const std::string& user);
  // What `from` sends waits on its way to `to` until ReleaseRelays (1 when set), which
  // hands it to to's connections then (how many messages); `from` "" releases any sender's.
  int HoldRelays(const std::string& room, const std::string& from, const std::string& to, bool next);
  int ReleaseRelays(const std::string& room, const std::string& from, const std::string& to);
  // The member's next message is delivered twice, the second copy at DeliverAgain (how
  // many copies it handed).
  int DeliverTwice(const std::string& room, const std::string& user);
  int DeliverAgain(const std::string& room, const std::string& user);
  int HoldSends(const std::string& room, const std::string& user);
  int ReleaseSends(const std::string& room, const std::string& user);
  // The member's next `count` messages are lost, or (count 0) all until KeepSends (1 when
  // set; KeepSends: how many holds it lifted).
  int LoseSends(const std::string& room, const std::string& user, int count);
  int KeepSends(const std::string& room, const std::string& user);
  // lag: record downloads serve the room's record as it stands now; !lag: as it stands.
  void LagRecords(const std::string& room, bool lag);
  // The room's next `count` channel-record downloads are answered 503.
  void FailRecords(const std::string& room, int count);
  // The room's next `count` channel-record downloads get half of the gzip.
  void CutRecords(const std::string& room, int count);
  // hold: record downloads wait unanswered from now on; !hold: those waiting are answered
  // and later ones at once (returns how many were answered).
  int HoldRecords(bool hold);
  int HeldRecords();
  // Drops every member and forgets the channel records and the blocks.
  void Reset();
  // The channel record of a room (uncompressed): one record per lesson message relayed
  // ({"type":0,"msg":M} keeps M), "kmv_1" per member joined and "kmv_0" per member
  // gone; each [u32 LE length with the 8-byte head][u32 LE sequence][payload].
  std::string ChannelRecord(const std::string& room);
  // {"<room>": ["<user>", ...]} of the connected members.
  Json::Value Members();
  // {"handed": [n, ...], "complete": bool}: for each text the room handed to a connection of
  // `as` (greetings, relayed messages, echoes handed late, second copies), in that order, the
  // number (from 1, in the order they joined) of `user`'s connection that took it too, 0 where
  // none did.
  Json::Value Handed(const std::string& room, const std::string& user, const std::string& as);

 private:
  std::unique_ptr<LessonSocketWorker> worker_;
  int port_ = 0;
};

}  // namespace service_double
