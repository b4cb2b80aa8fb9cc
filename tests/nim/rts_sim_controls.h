/*
 * Lets a test play the far side of an RTS session. PeerStart opens an incoming session and returns
 * its id, which the other calls take to answer, change members, send control or data, or hang up.
 * Each call looks up an export by its name through Sim::Get, with the pointer type taken from the
 * declaration. The name in quotes is not checked against that type by the compiler, so the two
 * must be changed together. Text that comes back goes through Take, which copies and frees it.
 */
#pragma once

// The stand-in's simulated RTS peer, for the tests of the RTS wrapper and manager.

#include <json/value.h>

#include <initializer_list>
#include <string>

#include "nim/nim_sdk_instance.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_rts_sim.h"

namespace nimtest {

// One event as "part|part|...", so that a whole sequence compares at once.
inline std::string Ev(std::initializer_list<std::string> parts) {
  std::string out;
  // The bar goes in only once out holds something: {"ack", "s1"} gives "ack|s1". An empty first
  // part therefore leaves no trace, and {"", "a"} gives just "a".
  for (const std::string& part : parts) out += (out.empty() ? "" : "|") + part;
  return out;
}

struct RtsSim {
  // The new incoming session's id; a null ext lets the stand-in write its own.
  static std::string PeerStart(int channel_type, const std::string& uid,
                               const char* ext = nullptr) {
    return Take(Sim::Get<decltype(&nim_sim_rts_peer_start)>("nim_sim_rts_peer_start")(
        channel_type, uid.c_str(), ext));
  }
  static bool PeerAck(const std::string& session_id, bool accept) {
    return Sim::Get<decltype(&nim_sim_rts_peer_ack)>("nim_sim_rts_peer_ack")(session_id.c_str(),
                                                                              accept);
  }
  static bool SyncAck(const std::string& session_id, bool accept, const std::string& ext) {
    return Sim::Get<decltype(&nim_sim_rts_sync_ack)>("nim_sim_rts_sync_ack")(
        session_id.c_str(), accept, ext.c_str());
  }
  static bool MemberChange(const std::string& session_id, const std::string& uid, int type) {
    return Sim::Get<decltype(&nim_sim_rts_member_change)>("nim_sim_rts_member_change")(
        session_id.c_str(), uid.c_str(), type);
  }
  static bool PeerControl(const std::string& session_id, const std::string& uid,
                          const std::string& info) {
    return Sim::Get<decltype(&nim_sim_rts_peer_control)>("nim_sim_rts_peer_control")(
        session_id.c_str(), uid.c_str(), info.c_str());
  }
  static bool PeerSendData(const std::string& session_id, const std::string& uid,
                           const std::string& data) {
    // The data goes with its length, so zero bytes inside it arrive; the ids are C strings and
    // would end at one.
    return Sim::Get<decltype(&nim_sim_rts_peer_send_data)>("nim_sim_rts_peer_send_data")(
        session_id.c_str(), uid.c_str(), data.data(), static_cast<unsigned>(data.size()));
  }
  static bool PeerHangup(const std::string& session_id, const std::string& uid) {
    return Sim::Get<decltype(&nim_sim_rts_peer_hangup)>("nim_sim_rts_peer_hangup")(
        session_id.c_str(), uid.c_str());
  }
  // [{"session_id", "channel_type", "data" (hex), "ext"}], forgotten afterwards.
  static Json::Value TakeSentData() {
    return nim::StringToJsonValue(
        Take(Sim::Get<decltype(&nim_sim_rts_take_sent_data)>("nim_sim_rts_take_sent_data")()));
  }
  static Json::Value Sessions() {
    auto sessions = Sim::Get<decltype(&nim_sim_rts_sessions)>("nim_sim_rts_sessions");
    return nim::StringToJsonValue(Take(sessions()));
  }

 private:
  // Takes over a text that the library allocated. It must be copied before it is freed, and freed
  // by the library's own function, not by free or delete. Null becomes "", since a std::string
  // must not be built from a null pointer.
  static std::string Take(char* text) {
    std::string out = text ? text : "";
    Sim::Get<decltype(&nim_global_free_buf)>("nim_global_free_buf")(text);
    return out;
  }
};

}  // namespace nimtest
