// Stand-in of the IM library's real-time sessions: two-party sessions with a simulated
// peer, and named conferences, answered from the library's thread. The peer is driven
// by the test controls of nim_rts_sim.h.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_rts_sim.h"
#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/nim_sim_core.h"

namespace {

using namespace nim_sim;

// nim_rts_create_conf answers with this when the name is taken; the existing conference keeps its
// custom_info and channel id.
constexpr int kConfExists = 417;

// An entry lives from Rts::Open to Rts::Erase. Ending a session removes it, so there is no
// "closed" state to test for: a failed Find means unknown or already ended.
struct Session {
  std::string id;
  int channel_type = 0;
  std::string peer;  // the other account of a two-party session
  std::string conf;  // the conference's name, for a joined conference
  // Comes from the shared counter, except in a joined conference, where the conference's own id
  // replaces it, so several joins of one conference show the same value.
  int64_t channel_id = 0;
  // Decides who may answer: nim_rts_ack takes sessions where this is false, nim_sim_rts_peer_ack
  // those where it is true.
  bool outgoing = false;
  // Set on acceptance and blocks a second answer. A refused session is erased instead of marked.
  bool answered = false;
  // Set by Connect once an accepted session comes up, or directly by a conference join. It is
  // reported by nim_sim_rts_sessions; the commands themselves test only that the session is open.
  bool connected = false;
};

// Conferences stay until Reset. Hanging up a joined session leaves its conference in place and the
// name taken.
struct Conf {
  std::string name;
  std::string custom_info;
  int64_t channel_id = 0;
};

// All state of the simulated sessions, guarded by `mutex`. Find, FindConf, Open and AddClientEvent
// hand out pointers or references into the containers, so they hold only while the lock is kept
// and the container is unchanged. Callers therefore copy what a callback needs before they unlock
// and post it.
struct Rts {
  std::mutex mutex;
  std::vector<Session> sessions;
  std::vector<Conf> confs;
  // One counter numbers sessions and conferences alike. From 1: a start gives rts-1 on channel
  // 9001, a new conference gets channel 9002, and joining it opens rts-3, also on channel 9002.
  // Reset does not rewind it, so ids from before a reset are not handed out again.
  int64_t next = 1;
  // Made an array explicitly, since a default Json::Value is null and an empty take must still
  // give a JSON array.
  Json::Value sent{Json::arrayValue};
  // What this account did to two-party sessions, for the simulated peer to react to.
  std::deque<Json::Value> client_events;

  // Takes the mutex itself, so it must not be called with the mutex held: std::mutex is not
  // recursive.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    sessions.clear();
    confs.clear();
    sent = Json::Value(Json::arrayValue);
    client_events.clear();
  }

  // Under mutex. The oldest events go first once a peer stops reading.
  Json::Value& AddClientEvent(const char* op, const std::string& session_id,
                              const std::string& peer) {
    static constexpr size_t kMaxClientEvents = 1024;
    // Dropping before adding keeps the bound exact: with 1024 queued, the oldest leaves and the
    // new one makes it 1024 again.
    if (client_events.size() >= kMaxClientEvents) client_events.pop_front();
    Json::Value event;
    event["op"] = op;
    event["session_id"] = session_id;
    event["peer"] = peer;
    client_events.push_back(std::move(event));
    // Returned so that the caller can add the fields of its own op; this must happen under the
    // same lock, before another event is added.
    return client_events.back();
  }

  // Under mutex.
  Session* Find(const std::string& id) {
    for (Session& s : sessions)
      if (s.id == id) return &s;
    return nullptr;
  }
  // Under mutex. An unknown id is ignored, which nim_rts_hangup relies on. Pointers from Find are
  // not valid afterwards.
  void Erase(const std::string& id) {
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
      if (it->id == id) {
        sessions.erase(it);
        // The erase has invalidated `it`, so the loop must not go on.
        return;
      }
  }
  Conf* FindConf(const std::string& name) {
    for (Conf& c : confs)
      if (c.name == name) return &c;
    return nullptr;
  }
  // Under mutex. Appends an unanswered, unconnected session. The returned reference points into a
  // vector, which a later Open may reallocate.
  Session& Open(int channel_type, const std::string& peer, bool outgoing) {
    Session s;
    s.id = "rts-" + std::to_string(next);
    s.channel_id = 9000 + next;
    ++next;
    s.channel_type = channel_type;
    s.peer = peer;
    s.outgoing = outgoing;
    sessions.push_back(s);
    return sessions.back();
  }
};

// Built on first use, so it is ready whichever static initialiser or exported call comes first.
Rts& R() {
  static Rts rts;
  return rts;
}

// Gives the simulation core the hook that clears this module's state; R() is resolved when the
// hook runs, not when it is registered.
const ModuleRegistrar kRegistrar([] { R().Reset(); }, nullptr);

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a plain char may be negative, and c >> 4 would then index before
  // the table. Byte 0x1f gives "1f".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string ChannelExt(int64_t channel_id) {
  Json::Value ext;
  // The cast selects jsoncpp's 64-bit integer type, whatever type int64_t is on the platform.
  ext["channel_id"] = static_cast<Json::Int64>(channel_id);
  return Compact(ext);
}

// Posts `deliver(callback, user_data)` to the callback registered through `reg`, if any.
template <typename Fn, typename Deliver>
void Notify(const char* reg, Deliver deliver) {
  // The registration is read now, not at delivery, so a callback replaced later does not affect a
  // notification already posted. With none registered the notification is dropped, while the
  // caller's state change stands.
  const Registration r = S().Registered(reg);
  if (!r.fn) return;
  // The task runs after Notify has returned, so it holds copies. `deliver` must likewise own its
  // strings, which is why the callers capture by value.
  S().Post([r, deliver] { deliver(RegFn<Fn>(r), r.user_data); });
}

// After a session was accepted: its channel connects, or a scripted failure ends it.
void Connect(const std::string& session_id, int channel_type) {
  // Zero means no scripted failure. The caller must have released R().mutex, as both branches lock
  // it, and must have posted its own callback first so that the answer precedes the connect
  // notification.
  const int failure = S().Failure("rts_connect");
  if (failure) {
    std::lock_guard<std::mutex> lock(R().mutex);
    R().Erase(session_id);
  } else {
    std::lock_guard<std::mutex> lock(R().mutex);
    // Looked up again because the lock was released after the caller's check and the session may
    // have ended since.
    if (Session* s = R().Find(session_id)) s->connected = true;
  }
  const int code = failure ? failure : kOk;
  Notify<nim_rts_connect_notify_cb_func>(
      "nim_rts_set_connect_notify_cb_func", [=](auto cb, const void* ud) {
        cb(session_id.c_str(), channel_type, code, "", ud);
      });
}

}  // namespace

// ================= commands =================

NIM_EXPORT void nim_rts_start(int channel_type, const char* uid, const char* json_extension,
                              nim_rts_start_cb_func cb, const void* user_data) {
  Rec("nim_rts_start", channel_type, uid, json_extension, cb, user_data);
  const std::string peer = Text(uid);
  Json::Value options;
  // While `code` is 0 nothing has gone wrong; kOk is filled in only at the end. A scripted failure
  // comes first, so it skips the parameter checks and opens no session.
  int code = S().Failure("nim_rts_start");
  // The order counts, as `options` is filled by Parse before its type is tested. A text such as []
  // parses but is refused, since members are read by name below.
  if (!code && (peer.empty() || !Parse(Text(json_extension), options) || !options.isObject()))
    code = kBadParam;
  std::string session_id, ext;
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    // The reference is good only under this lock, so the id and the channel's JSON are copied out
    // for the callback.
    const Session& s = R().Open(channel_type, peer, true);
    session_id = s.id;
    ext = ChannelExt(s.channel_id);
    Json::Value& event = R().AddClientEvent("start", session_id, peer);
    event["channel_type"] = channel_type;
    // A missing custom_info, or one that is not a string, is reported to the peer as an empty
    // string.
    event["custom_info"] = options.isMember("custom_info") && options["custom_info"].isString()
                               ? options["custom_info"].asString()
                               : std::string();
  }
  if (!code) code = kOk;
  if (cb)
    S().Post([=] {
      // The captured copies keep these pointers valid on the library's thread. After a failure the
      // session id and extension are empty, while the peer is still passed back.
      cb(code, session_id.c_str(), channel_type, peer.c_str(), ext.c_str(), user_data);
    });
}

// Answers an incoming session. Outgoing, already answered and joined conference sessions all give
// kNotFound, the last because a join marks them answered.
NIM_EXPORT void nim_rts_ack(const char* session_id, int channel_type, bool accept,
                            const char* json_extension, nim_rts_ack_res_cb_func cb,
                            const void* user_data) {
  Rec("nim_rts_ack", session_id, channel_type, accept, json_extension, cb, user_data);
  const std::string id = Text(session_id);
  int code = S().Failure("nim_rts_ack");
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    Session* s = R().Find(id);
    if (!s || s->outgoing || s->answered) {
      code = kNotFound;
    } else {
      // Recorded before the Erase below, which destroys the session that s->peer is read from.
      R().AddClientEvent("ack", id, s->peer)["accept"] = accept;
      if (accept)
        s->answered = true;
      else
        R().Erase(id);
    }
  }
  // Must be worked out while 0 still means success; the next line turns 0 into kOk.
  const bool accepted = !code && accept;
  if (!code) code = kOk;
  if (cb) S().Post([=] { cb(code, id.c_str(), channel_type, accept, "", user_data); });
  // Runs outside the lock, which Connect takes itself, and after the answer's own callback was
  // posted.
  if (accepted) Connect(id, channel_type);
}

NIM_EXPORT void nim_rts_control(const char* session_id, const char* info,
                                const char* json_extension, nim_rts_control_res_cb_func cb,
                                const void* user_data) {
  Rec("nim_rts_control", session_id, info, json_extension, cb, user_data);
  const std::string id = Text(session_id), text = Text(info);
  int code = S().Failure("nim_rts_control");
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    const Session* s = R().Find(id);
    code = s ? kOk : kNotFound;
    // Works before the session is answered too. For a conference session the event's peer is
    // empty.
    if (s) R().AddClientEvent("control", id, s->peer)["info"] = text;
  }
  if (cb) S().Post([=] { cb(code, id.c_str(), text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_rts_create_conf(const char* name, const char* custom_info,
                                    const char* json_extension,
                                    nim_rts_create_conf_res_cb_func cb, const void* user_data) {
  Rec("nim_rts_create_conf", name, custom_info, json_extension, cb, user_data);
  const std::string conf = Text(name);
  int code = S().Failure("nim_rts_create_conf");
  if (!code && conf.empty()) code = kBadParam;
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    // The check and the insertion share one lock, so two calls with the same name cannot both
    // create it.
    if (R().FindConf(conf)) {
      code = kConfExists;
    } else {
      R().confs.push_back(Conf{conf, Text(custom_info), 9000 + R().next++});
      code = kOk;
    }
  }
  if (cb) S().Post([=] { cb(code, "", user_data); });
}

NIM_EXPORT void nim_rts_join_conf(const char* name, const char* json_extension,
                                  nim_rts_join_conf_res_cb_func cb, const void* user_data) {
  Rec("nim_rts_join_conf", name, json_extension, cb, user_data);
  const std::string conf = Text(name);
  int code = S().Failure("nim_rts_join_conf");
  std::string session_id, ext;
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    const Conf* c = R().FindConf(conf);
    if (!c) {
      code = kNotFound;
    } else {
      const Conf joined = *c;
      // A conference has no single peer and gets channel type 0. Open also assigns a fresh channel
      // id, which the conference's own id replaces below.
      Session& s = R().Open(0, "", false);
      s.conf = joined.name;
      s.channel_id = joined.channel_id;
      // Joining completes at once without Connect, so no connect notification follows and neither
      // ack function accepts this session.
      s.answered = s.connected = true;
      session_id = s.id;
      Json::Value v;
      v["channel_id"] = static_cast<Json::Int64>(joined.channel_id);
      v["custom_info"] = joined.custom_info;
      ext = Compact(v);
      code = kOk;
    }
  }
  if (cb) S().Post([=] { cb(code, session_id.c_str(), ext.c_str(), user_data); });
}

NIM_EXPORT void nim_rts_hangup(const char* session_id, const char* json_extension,
                               nim_rts_hangup_res_cb_func cb, const void* user_data) {
  Rec("nim_rts_hangup", session_id, json_extension, cb, user_data);
  const std::string id = Text(session_id);
  int code = S().Failure("nim_rts_hangup");
  if (!code) {
    std::lock_guard<std::mutex> lock(R().mutex);
    const Session* s = R().Find(id);
    code = s ? kOk : kNotFound;
    // The event reads the session's peer, so it has to come before the Erase.
    if (s) R().AddClientEvent("hangup", id, s->peer);
    R().Erase(id);
  }
  if (cb) S().Post([=] { cb(code, id.c_str(), "", user_data); });
}

// Has no callback, so a dropped send shows only as a missing entry in nim_sim_rts_take_sent_data.
// Data is dropped on a scripted failure, on null data with a nonzero size, and when the session is
// not open.
NIM_EXPORT void nim_rts_send_data(const char* session_id, int channel_type, const char* data,
                                  unsigned int size, const char* json_extension) {
  Rec("nim_rts_send_data", session_id, channel_type, static_cast<const void*>(data), size,
      json_extension);
  if (S().Failure("nim_rts_send_data") || (!data && size > 0)) return;
  Json::Value sent;
  sent["session_id"] = Text(session_id);
  sent["channel_type"] = channel_type;
  // Null with size 0 counts as an empty message; "" stands in because std::string must not be
  // built from a null pointer. Hex keeps zero bytes readable in JSON.
  sent["data"] = Hex(std::string(data ? data : "", size));
  sent["ext"] = Text(json_extension);
  std::lock_guard<std::mutex> lock(R().mutex);
  if (R().Find(Text(session_id))) R().sent.append(sent);
}

// ================= notification registrations =================

#define RTS_SETTER(name, type)                                \
  NIM_EXPORT void name(type cb, const void* user_data) {      \
    Rec(#name, cb, user_data);                                \
    S().Register(#name, reinterpret_cast<void*>(cb), user_data); \
  }

// The setter's own name is the registration key, and Notify looks callbacks up by that same
// string. A new notification needs a setter here and exactly that name in its Notify call.
RTS_SETTER(nim_rts_set_start_notify_cb_func, nim_rts_start_notify_cb_func)
RTS_SETTER(nim_rts_set_ack_notify_cb_func, nim_rts_ack_notify_cb_func)
RTS_SETTER(nim_rts_set_sync_ack_notify_cb_func, nim_rts_sync_ack_notify_cb_func)
RTS_SETTER(nim_rts_set_connect_notify_cb_func, nim_rts_connect_notify_cb_func)
RTS_SETTER(nim_rts_set_member_change_cb_func, nim_rts_member_change_cb_func)
RTS_SETTER(nim_rts_set_control_notify_cb_func, nim_rts_control_notify_cb_func)
RTS_SETTER(nim_rts_set_hangup_notify_cb_func, nim_rts_hangup_notify_cb_func)
RTS_SETTER(nim_rts_set_rec_data_cb_func, nim_rts_rec_data_cb_func)

#undef RTS_SETTER

// ================= test control =================

namespace {

// The open session's channel type, or false when `id` is not open.
bool OpenSession(const std::string& id, int* channel_type) {
  // The lock ends with this function, so the session may close before the caller's notification is
  // delivered. On false, *channel_type is left untouched.
  std::lock_guard<std::mutex> lock(R().mutex);
  const Session* s = R().Find(id);
  if (!s) return false;
  *channel_type = s->channel_type;
  return true;
}

}  // namespace

NIM_EXPORT char* nim_sim_rts_peer_start(int channel_type, const char* uid,
                                        const char* json_extension) {
  const std::string peer = Text(uid);
  std::string id, ext;
  {
    std::lock_guard<std::mutex> lock(R().mutex);
    const Session& s = R().Open(channel_type, peer, false);
    id = s.id;
    // Only null brings the default JSON; an empty text is passed on as it is. The lambda reads
    // `s`, so it has to run under the lock.
    ext = json_extension ? std::string(json_extension) : [&] {
      Json::Value v;
      v["channel_id"] = static_cast<Json::Int64>(s.channel_id);
      v["custom_info"] = "";
      return Compact(v);
    }();
  }
  Notify<nim_rts_start_notify_cb_func>(
      "nim_rts_set_start_notify_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), channel_type, peer.c_str(), ext.c_str(), ud);
      });
  return Dup(id);
}

NIM_EXPORT bool nim_sim_rts_peer_ack(const char* session_id, bool accept) {
  const std::string id = Text(session_id);
  int channel_type = 0;
  std::string peer;
  {
    std::lock_guard<std::mutex> lock(R().mutex);
    Session* s = R().Find(id);
    if (!s || !s->outgoing || s->answered) return false;
    channel_type = s->channel_type;
    // Copied out before a refusal erases the session.
    peer = s->peer;
    if (accept)
      s->answered = true;
    else
      R().Erase(id);
  }
  Notify<nim_rts_ack_notify_cb_func>(
      "nim_rts_set_ack_notify_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), channel_type, accept, peer.c_str(), "", ud);
      });
  if (accept) Connect(id, channel_type);
  return true;
}

// Accepting and refusing both remove the session here, and Connect is not called, as the session
// goes on elsewhere if at all.
NIM_EXPORT bool nim_sim_rts_sync_ack(const char* session_id, bool accept,
                                     const char* json_extension) {
  const std::string id = Text(session_id), ext = Text(json_extension);
  int channel_type = 0;
  {
    std::lock_guard<std::mutex> lock(R().mutex);
    Session* s = R().Find(id);
    if (!s || s->outgoing || s->answered) return false;
    channel_type = s->channel_type;
    R().Erase(id);
  }
  Notify<nim_rts_sync_ack_notify_cb_func>(
      "nim_rts_set_sync_ack_notify_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), channel_type, accept, ext.c_str(), ud);
      });
  return true;
}

NIM_EXPORT bool nim_sim_rts_member_change(const char* session_id, const char* uid, int type) {
  const std::string id = Text(session_id), member = Text(uid);
  int channel_type = 0;
  // Only checks that the session is open and fetches its channel type; no member list is kept, so
  // the session list does not change.
  if (!OpenSession(id, &channel_type)) return false;
  Notify<nim_rts_member_change_cb_func>(
      "nim_rts_set_member_change_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), channel_type, type, member.c_str(), "", ud);
      });
  return true;
}

NIM_EXPORT bool nim_sim_rts_peer_control(const char* session_id, const char* uid,
                                         const char* info) {
  const std::string id = Text(session_id), member = Text(uid), text = Text(info);
  int channel_type = 0;
  // The control notification carries no channel type; the call serves as the test that the session
  // is open.
  if (!OpenSession(id, &channel_type)) return false;
  Notify<nim_rts_control_notify_cb_func>(
      "nim_rts_set_control_notify_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), text.c_str(), member.c_str(), "", ud);
      });
  return true;
}

NIM_EXPORT bool nim_sim_rts_peer_send_data(const char* session_id, const char* uid,
                                           const char* data, unsigned int size) {
  const std::string id = Text(session_id), member = Text(uid);
  // Null data gives an empty message whatever `size` says, so the size delivered below comes from
  // `bytes`. The explicit length keeps zero bytes.
  const std::string bytes = data ? std::string(data, size) : std::string();
  int channel_type = 0;
  if (!OpenSession(id, &channel_type)) return false;
  Notify<nim_rts_rec_data_cb_func>(
      "nim_rts_set_rec_data_cb_func", [=](auto cb, const void* ud) {
        cb(id.c_str(), channel_type, member.c_str(), bytes.data(),
           static_cast<unsigned int>(bytes.size()), "", ud);
      });
  return true;
}

NIM_EXPORT bool nim_sim_rts_peer_hangup(const char* session_id, const char* uid) {
  const std::string id = Text(session_id), member = Text(uid);
  {
    std::lock_guard<std::mutex> lock(R().mutex);
    // Any open session qualifies, answered or not. Testing and erasing under one lock means that
    // two hang-ups of one session give one notification.
    if (!R().Find(id)) return false;
    R().Erase(id);
  }
  Notify<nim_rts_hangup_notify_cb_func>(
      "nim_rts_set_hangup_notify_cb_func",
      [=](auto cb, const void* ud) { cb(id.c_str(), member.c_str(), "", ud); });
  return true;
}

NIM_EXPORT char* nim_sim_rts_take_sent_data(void) {
  std::lock_guard<std::mutex> lock(R().mutex);
  const std::string out = Compact(R().sent);
  // Emptied under the same lock as the read, so data sent from another thread is neither lost nor
  // returned twice.
  R().sent = Json::Value(Json::arrayValue);
  return Dup(out);
}

NIM_EXPORT char* nim_sim_rts_sessions(void) {
  std::lock_guard<std::mutex> lock(R().mutex);
  Json::Value list(Json::arrayValue);
  // The order is that of opening, since Open appends and Erase keeps the rest in order. `answered`
  // is not listed.
  for (const Session& s : R().sessions) {
    Json::Value v;
    v["session_id"] = s.id;
    v["channel_type"] = s.channel_type;
    v["peer"] = s.peer;
    v["conf"] = s.conf;
    v["channel_id"] = static_cast<Json::Int64>(s.channel_id);
    v["outgoing"] = s.outgoing;
    v["connected"] = s.connected;
    list.append(v);
  }
  return Dup(Compact(list));
}

NIM_EXPORT char* nim_sim_rts_take_client_events(void) {
  std::lock_guard<std::mutex> lock(R().mutex);
  Json::Value list(Json::arrayValue);
  // Moving leaves emptied values in the queue, so it is cleared before the lock ends.
  for (Json::Value& event : R().client_events) list.append(std::move(event));
  R().client_events.clear();
  return Dup(Compact(list));
}
