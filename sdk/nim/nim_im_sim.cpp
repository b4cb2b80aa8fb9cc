// The stand-in's peers: students and class-course groups that write to the logged-in
// account, keep a history the client pages through, answer its sends and read its
// messages. Everything is delivered from the library's thread, as the service would.

#include "sdk/nim/nim_im_sim.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/nim_sim.h"
#include "sdk/nim/nim_sim_core.h"
#include "sdk/nim/nim_team_sim.h"

namespace nim_sim {

namespace {

// Turns JSON texts, from a test control or a demo file, into stored messages, sessions and
// callbacks. ReadMessages checks and completes a whole batch before anything is stored, then Keep
// files each message under its session while the caller holds state_mutex. Texts for callbacks are
// built under that lock and delivered after it is released. Delivering messages, storing history
// and loading a demo need a logged-in account, since it decides which session a message belongs
// to.
constexpr int64_t kMaxDemoBytes = 1 << 20;
constexpr int kOnline = 1, kOffline = 2;  // "feature" of received messages

// The messages of a control's text: one object or an array of at most kMaxBatch, each
// completed (receiver, id, time, attachment text). False for anything else.
bool ReadMessages(const char* text, const std::string& me, bool own_allowed,
                  std::vector<Json::Value>* out) {
  // One bad message refuses the whole batch. On false, out may already hold the messages before
  // it, so callers must drop the list.
  Json::Value root;
  if (!Parse(Text(text), root)) return false;
  if (root.isObject()) {
    Json::Value one = root;
    root = Json::Value(Json::arrayValue);
    root.append(one);
  }
  if (!root.isArray() || root.size() > kMaxBatch) return false;
  // Shared by all calls, so generated client ids do not repeat within a run.
  static std::atomic<uint64_t> next_id{1};
  for (Json::Value msg : root) {
    if (!msg.isObject()) return false;
    const std::string from = Str(msg, "from_id");
    const int64_t type = Int(msg, "to_type");
    if (from.empty() || (type != 0 && type != 1)) return false;
    // Live delivery does not allow the account's own messages; history and demo worlds do, as they
    // hold both sides of a talk.
    if (from == me && !own_allowed) return false;
    if (type == 1 && Str(msg, "to_accid").empty()) return false;
    // A direct message without a receiver is addressed to this account. For a group the receiver
    // names the session, so the line above refuses a message without one.
    if (type == 0 && Str(msg, "to_accid").empty()) msg["to_accid"] = me;
    if (Str(msg, "client_msg_id").empty())
      msg["client_msg_id"] = "sim-peer-" + std::to_string(next_id++);
    if (!msg["time"].isInt64()) msg["time"] = static_cast<Json::Int64>(NowMs());
    // An attachment given as an object is stored as its JSON text; one given as a string stays as
    // it is.
    if (msg["msg_attach"].isObject()) msg["msg_attach"] = Compact(msg["msg_attach"]);
    if (!msg["msg_type"].isInt()) msg["msg_type"] = 0;
    out->push_back(msg);
  }
  return true;
}

// The session a message belongs to, as seen from this account.
std::string PeerOf(const Json::Value& msg, const std::string& me) {
  // For the account t1, a direct message from s1 to t1 and one from t1 to s1 both belong to
  // session s1; a group message belongs to the group whoever sent it.
  if (Int(msg, "to_type") == 1) return Str(msg, "to_accid");
  return Str(msg, "from_id") == me ? Str(msg, "to_accid") : Str(msg, "from_id");
}

// Stores one message (callers hold state_mutex) and, when asked, makes it its session's
// last message; returns the session (null when not updated).
Json::Value Keep(Json::Value& msg, const std::string& me, bool update_session, int unread) {
  Sim& s = S();
  const std::string peer = PeerOf(msg, me);
  // The message is changed in place, so the caller's copy, which later goes into the envelopes,
  // also carries the session and server id. Server ids rise in the order of storing.
  msg["talk_id"] = peer;
  msg["server_msg_id"] = static_cast<Json::Int64>(s.next_server_id++);
  const int type = static_cast<int>(Int(msg, "to_type"));
  // A session is made before its history, so that making room never drops the history
  // just stored.
  Json::Value session;
  if (update_session) session = SessionOf(msg, peer, unread);
  StoreMessage(SessionKey(type, peer), msg);
  return session;
}

std::string Account() {
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // An empty result means not logged in, and callers that need an account refuse on it.
  return S().login_state == 1 ? S().account : std::string();
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which the first test catches; files over 1048576 bytes are refused
  // before memory is set aside for them.
  if (size < 0 || size > kMaxDemoBytes) return false;
  in.seekg(0);
  out->assign(static_cast<size_t>(size), '\0');
  return static_cast<bool>(in.read(&(*out)[0], size));
}

// The demo world of `path` for the account `me`; false, with nothing changed, for a file
// that is not one.
bool LoadDemo(const std::string& path, const std::string& me) {
  std::string text;
  Json::Value demo;
  if (me.empty() || !ReadFile(path, &text)) return false;
  // Pictures and files of the demo live at the service: "${BASE_URL}" stands for it.
  const char* base = std::getenv("KMV_NIM_SIM_BASE_URL");
  const std::string mark = "${BASE_URL}";
  // The search goes on behind the inserted address, so an address containing the mark itself
  // cannot loop. With the variable unset the marks stay in the text.
  for (size_t at = text.find(mark); base && at != std::string::npos;
       at = text.find(mark, at + std::strlen(base)))
    text.replace(at, mark.size(), base);
  if (!Parse(text, demo) || !demo.isObject()) return false;
  const Json::Value& students = demo["students"];
  const Json::Value& groups = demo["groups"];
  const Json::Value& sessions = demo["sessions"];
  const Json::Value& history = demo["history"];
  // A missing list is accepted and simply adds nothing; one of another kind or above kMaxBatch
  // entries refuses the file.
  for (const Json::Value* list : {&students, &groups, &sessions, &history})
    if (!list->isNull() && (!list->isArray() || list->size() > kMaxBatch)) return false;

  // Messages first: a broken one leaves everything as it was.
  const int64_t now = NowMs();
  Json::Value messages(Json::arrayValue);
  std::vector<bool> unread;
  for (const Json::Value& entry : history) {
    if (!entry.isObject()) return false;
    Json::Value msg = entry;
    // These two keys belong to the demo format only and must not reach the stored message. The
    // unread flag moves to a vector that runs parallel to the messages.
    msg.removeMember("minutesAgo");
    msg.removeMember("unread");
    // Times are relative to the load: minutesAgo 5 becomes now minus 300000 ms.
    msg["time"] = static_cast<Json::Int64>(now - Int(entry, "minutesAgo") * 60000);
    messages.append(msg);
    unread.push_back(entry["unread"].asBool());
  }
  std::vector<Json::Value> list;
  if (!ReadMessages(Compact(messages).c_str(), me, true, &list)) return false;

  // Every refusal lies above this point; from here on shared state changes, so a new check belongs
  // before it.
  for (const Json::Value& student : students) {
    if (Str(student, "accId").empty()) continue;
    Json::Value card;
    card["accid"] = Str(student, "accId");
    card["name"] = Str(student, "name");
    std::lock_guard<std::mutex> lock(S().state_mutex);
    S().name_cards[card["accid"].asString()] = card;
  }
  for (const Json::Value& group : groups) {
    if (Str(group, "tid").empty()) continue;
    Json::Value team;
    team["tid"] = Str(group, "tid");
    team["name"] = Str(group, "name");
    team["creator"] = me;
    team["type"] = 1;  // an advanced team
    Json::Value members(Json::arrayValue);
    Json::Value owner;
    owner["accid"] = me;
    owner["type"] = 1;
    members.append(owner);
    // The account is already in as owner, so it is skipped here to avoid a second entry.
    for (const Json::Value& id : group["members"])
      if (id.isString() && id.asString() != me) {
        Json::Value member;
        member["accid"] = id.asString();
        members.append(member);
      }
    nim_sim_team_put(Compact(team).c_str(), Compact(members).c_str());
  }
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // ReadMessages keeps the order and yields one message per entry, so one index fits both lists.
  for (size_t i = 0; i < list.size(); ++i) Keep(list[i], me, true, unread[i] ? 1 : 0);
  // Runs after the messages because they create the sessions; an entry whose session does not
  // exist is ignored.
  for (const Json::Value& entry : sessions) {
    const int type = static_cast<int>(Int(entry, "type"));
    auto it = S().sessions.find(SessionKey(type, Str(entry, "id")));
    if (it != S().sessions.end() && entry["top"].isBool()) it->second["top"] = entry["top"];
  }
  return true;
}

}  // namespace

// At the first login of the run: the demo world of KMV_NIM_SIM_DEMO, when it is this
// account's. A later login finds the world as the user left it.
void LoadDemoAtLogin(const std::string& account) {
  const char* path = std::getenv("KMV_NIM_SIM_DEMO");
  if (!path || !*path) return;
  std::string text;
  Json::Value demo;
  if (!ReadFile(path, &text) || !Parse(text, demo) || !demo.isObject()) return;
  // A demo made for another teacher is passed over silently, while one that is this account's but
  // cannot be loaded is reported below.
  if (Str(demo["teacher"], "accId") != account) return;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    if (S().demo_loaded.count(account)) return;
  }
  if (!LoadDemo(path, account)) {
    std::fprintf(stderr, "libnim: demo world %s not loaded\n", path);
    return;
  }
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Marked only after a successful load, so a broken file is tried again at the next login.
  S().demo_loaded.insert(account);
}

}  // namespace nim_sim

using namespace nim_sim;

NIM_EXPORT int nim_sim_deliver_messages(const char* msgs_json, bool batch) {
  const std::string me = Account();
  std::vector<Json::Value> list;
  if (me.empty() || !ReadMessages(msgs_json, me, false, &list)) return -1;
  // In a batch a later message of a session overwrites the earlier state, so three messages from
  // s1 and one from s2 report two session changes; delivered singly they report four.
  std::map<std::string, Json::Value> touched;  // session key -> its last state
  std::vector<std::pair<Json::Value, int>> changes;
  Json::Value envelopes(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    for (Json::Value& msg : list) {
      Json::Value session = Keep(msg, me, true, 1);
      // Taken right after its message is stored, so each single change reports the unread total as
      // of that message and not of the whole list.
      const int total = TotalUnread();
      if (batch)
        touched[SessionKey(static_cast<int>(Int(msg, "to_type")), PeerOf(msg, me))] = session;
      else
        changes.emplace_back(session, total);
      Json::Value envelope;
      envelope["rescode"] = kOk;
      envelope["feature"] = batch ? kOffline : kOnline;
      envelope["content"] = msg;
      envelopes.append(envelope);
    }
    // Batch changes are collected after all messages are stored, so they all carry the final
    // total.
    for (auto& kv : touched) changes.emplace_back(kv.second, TotalUnread());
  }
  // A batch goes out as one callback with all messages, followed by the session changes. Single
  // delivery sends each message and then its own change, in turn.
  if (batch) {
    DeliverTextExt("nim_talk_reg_receive_msgs_cb", Compact(envelopes));
    for (const auto& change : changes) DeliverSessionChange(kOk, change.first, change.second);
  } else {
    for (Json::ArrayIndex i = 0; i < envelopes.size(); ++i) {
      DeliverTextExt("nim_talk_reg_receive_cb", Compact(envelopes[i]));
      DeliverSessionChange(kOk, changes[i].first, changes[i].second);
    }
  }
  return static_cast<int>(list.size());
}

NIM_EXPORT int nim_sim_store_history(const char* msgs_json, bool update_sessions) {
  const std::string me = Account();
  std::vector<Json::Value> list;
  if (me.empty() || !ReadMessages(msgs_json, me, true, &list)) return -1;
  Json::Value raw;
  // Parsed again to read the "unread" flags by index; a single object is wrapped as in
  // ReadMessages so that the positions match.
  Parse(Text(msgs_json), raw);
  if (raw.isObject()) {
    Json::Value one = raw;
    raw = Json::Value(Json::arrayValue);
    raw.append(one);
  }
  std::lock_guard<std::mutex> lock(S().state_mutex);
  for (size_t i = 0; i < list.size(); ++i) {
    const bool unread = raw[static_cast<Json::ArrayIndex>(i)]["unread"].asBool();
    // The flag is an instruction to this control, so it is taken out before the message is stored.
    list[i].removeMember("unread");
    // Without update_sessions the message only enters the history and its unread flag has no
    // effect.
    Keep(list[i], me, update_sessions, unread ? 1 : 0);
  }
  return static_cast<int>(list.size());
}

NIM_EXPORT char* nim_sim_history(int to_type, const char* id) {
  Json::Value out(Json::arrayValue);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  auto it = S().history.find(SessionKey(to_type, Text(id)));
  // An unknown session gives an empty array, not null.
  if (it != S().history.end())
    for (const Json::Value& m : it->second) out.append(m);
  return Dup(Compact(out));
}

NIM_EXPORT bool nim_sim_put_session(const char* session_json) {
  Json::Value given;
  if (!Parse(Text(session_json), given) || !given.isObject() || Str(given, "id").empty())
    return false;
  const int type = static_cast<int>(Int(given, "type"));
  const std::string key = SessionKey(type, Str(given, "id"));
  std::lock_guard<std::mutex> lock(S().state_mutex);
  Sim& s = S();
  auto it = s.sessions.find(key);
  if (it == s.sessions.end()) {
    // Room is made before the insertion. The defaults set next are then overwritten by the given
    // keys, which also supply the id.
    DropOldestSessionIfFull();
    Json::Value session(Json::objectValue);
    session["type"] = type;
    session["unread_count"] = 0;
    session["top"] = false;
    session["extend_data"] = "";
    session["msg_time"] = 0;
    it = s.sessions.emplace(key, session).first;
  }
  // unread_total is a running sum, so the old count is taken out before the merge and the new one
  // added after it: with a total of 7, a session going from 3 to 5 gives 4, then 9. A negative
  // count becomes 0 before it is added.
  s.unread_total -= Int(it->second, "unread_count");
  for (const std::string& name : given.getMemberNames()) it->second[name] = given[name];
  if (Int(it->second, "unread_count") < 0) it->second["unread_count"] = 0;
  s.unread_total += Int(it->second, "unread_count");
  return true;
}

NIM_EXPORT bool nim_sim_set_send_result(const char* to_accid, int code) {
  const std::string id = Text(to_accid);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  auto& results = S().send_results;
  if (code == 0) {
    results.erase(id);
    return true;
  }
  // The limit refuses only new receivers; a result already set can still be changed when the table
  // is full.
  if (results.count(id) == 0 && results.size() >= kMaxSendResults) return false;
  results[id] = code;
  return true;
}

NIM_EXPORT int nim_sim_answer_held_sends(int code) {
  std::deque<Sim::HeldSend> held;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Swapping empties the queue in one step, so the sends are completed without the lock, and one
    // held meanwhile waits for the next call.
    held.swap(S().held_sends);
  }
  for (const Sim::HeldSend& send : held)
    CompleteSend(send.json, code == kOk ? 0 : code, send.progress, send.user_data);
  return static_cast<int>(held.size());
}

NIM_EXPORT bool nim_sim_peer_read(const char* peer_accid, int64_t time_ms) {
  const std::string peer = Text(peer_accid);
  if (peer.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    if (S().login_state != 1) return false;
    auto& reads = S().peer_read;
    // Room is made only for a new peer; one already known is updated without dropping another.
    if (reads.count(peer) == 0 && reads.size() >= kMaxSessions) reads.erase(reads.begin());
    int64_t& upto = reads[peer];
    // The stored mark does not move back: after 500, a call with 300 leaves 500, while the
    // notification still carries 300.
    upto = std::max(upto, time_ms);
  }
  Json::Value entry;
  entry["talk_id"] = peer;
  entry["msg_timetag"] = static_cast<Json::Int64>(time_ms);
  entry["status"] = 4;
  Json::Value list(Json::arrayValue);
  list.append(entry);
  const Registration r = S().Registered("nim_msglog_reg_status_changed_cb");
  // The read mark is kept and true returned even when no callback is registered.
  if (r.fn) {
    const std::string text = Compact(list);
    S().Post([r, text] {
      RegFn<nim_msglog_status_changed_cb_func>(r)(kOk, text.c_str(), "", r.user_data);
    });
  }
  return true;
}

// Unlike the load at login, this does not compare the file's teacher with the account and does not
// mark the demo as loaded. Without a login it returns false.
NIM_EXPORT bool nim_sim_load_demo(const char* path) { return LoadDemo(Text(path), Account()); }
