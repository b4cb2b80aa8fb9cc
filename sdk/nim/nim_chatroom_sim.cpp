// Stand-in of the IM SDK's chat-room library: an in-process simulation of chat rooms
// (enter, exit, messages, members, history, queue) that answers through the client's
// callbacks from a thread of its own.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_chatroom_sdk.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "sdk/nim/sim_support.h"

namespace {

using namespace nim_sim;

constexpr int kOk = 200;
constexpr int kNotInRoom = 13003;
constexpr int kBadParam = 414;
constexpr int kNotInit = 1000;
constexpr size_t kMaxHistory = 1000;  // per room; oldest dropped beyond

// One prepared answer for a coming call. A code of 0 means the code is not overridden, and
// has_text tells a scripted empty text from no scripted text.
struct Script {
  int code = 0;
  bool has_text = false;
  std::string text;
};

// A room may exist here without being entered, because tests can add members beforehand. The
// members map is ordered by account, which makes paging repeatable; history has its oldest message
// in front; queue keeps the order of offering, and its keys are unique only because the offer
// export looks for the key first.
struct Room {
  bool entered = false;
  std::map<std::string, Json::Value> members;  // account -> member record
  std::deque<Json::Value> history;
  std::vector<std::pair<std::string, std::string>> queue;
};

// Holds everything the exports share. Client threads change the state under the lock, while
// callbacks are only ever posted to the worker, so client code never runs with the lock held and
// may call the exports again from inside a callback.
class Sim {
 public:
  // Stops the worker in the destructor body, before the members go. The maps and the lock are
  // declared after worker and so are destroyed before it; a callback still running then would
  // reach destroyed state.
  ~Sim() { worker.Stop(); }

  void Post(std::function<void()> task) { worker.Post(std::move(task)); }
  void Stop() { worker.Stop(); }
  void WaitIdle() { worker.WaitIdle(); }
  bool OnSdkThread() { return worker.OnThread(); }

  Worker worker;
  CallLog calls;

  // ---- simulated state, under state ----
  std::mutex state;
  // Zero means not initialised and makes enter refuse. Init adds one, but a single cleanup sets it
  // back to 0 however many inits came before.
  int init_count = 0;
  // The account of the local user, one for all rooms. Enter replaces it when the token names
  // another.
  std::string account = "teacher1";
  // Shared by sent messages and simulated member entries, so the numbers rise across all rooms and
  // are not restarted by cleanup.
  int64_t next_msg_id = 1;
  std::map<std::string, std::deque<Script>> scripts;
  // Exports whose answers are kept back, and the answers kept, in order.
  std::map<std::string, std::vector<std::function<void()>>> held;
  // Keyed by the full name of the registering export, such as "nim_chatroom_reg_exit_cb"; lookups
  // must use exactly that text.
  std::map<std::string, Registration> regs;
  std::map<int64_t, Room> rooms;

};

Sim& S() {
  static Sim sim;  // destroyed when the library is unloaded; its destructor joins the thread
  return sim;
}

// The client-facing exports call this first, before any check, so a call that is then refused
// still shows in the log. The test controls do not record themselves.
template <typename... T>
void Rec(const char* fn, T... args) {
  S().calls.Record(fn, Args(args...));
}

// Takes the oldest script for the export, or a default one that overrides nothing. It locks the
// state itself, and std::mutex is not recursive, so callers must not hold the lock.
Script TakeScript(const char* name) {
  std::lock_guard<std::mutex> lock(S().state);
  auto it = S().scripts.find(name);
  if (it == S().scripts.end() || it->second.empty()) return Script();
  Script s = it->second.front();
  it->second.pop_front();
  return s;
}

// Overwrites any earlier entry. Registering a null callback in effect unregisters, since the
// senders test fn before they post.
void Register(const char* name, void* fn, const void* user_data) {
  std::lock_guard<std::mutex> lock(S().state);
  S().regs[name] = Registration{fn, user_data};
}

// Returns a copy, so the caller can use it after the lock is released. It must not be called with
// the lock held.
Registration Registered(const std::string& name) {
  std::lock_guard<std::mutex> lock(S().state);
  auto it = S().regs.find(name);
  return it == S().regs.end() ? Registration() : it->second;
}

// The room when entered; needs S().state held.
Room* EnteredRoom(int64_t room_id) {
  // The pointer is good only while the lock stays held: a concurrent exit or cleanup erases the
  // room it points into.
  auto it = S().rooms.find(room_id);
  return it != S().rooms.end() && it->second.entered ? &it->second : nullptr;
}

// Only the id, the name and online_count depend on the room; the rest is fixed. online_count is
// the number of member records, including those that tests added.
Json::Value RoomInfo(int64_t room_id, const Room& room) {
  Json::Value info;
  info["id"] = static_cast<Json::Int64>(room_id);
  info["name"] = "room " + std::to_string(room_id);
  info["announcement"] = "";
  info["broadcast_url"] = "";
  info["creator_id"] = "creator";
  info["valid_flag"] = 1;
  info["ext"] = "";
  info["online_count"] = static_cast<Json::UInt>(room.members.size());
  info["mute_all"] = 0;
  return info;
}

// Answers a query: the scripted code and text when there is one, else `make`'s
// result (code and text) computed under the state lock.
void AnswerText(const char* name, int64_t room_id, nim_chatroom_result_cb_func cb,
                const void* user_data,
                const std::function<std::pair<int, std::string>(Room*)>& make) {
  {
    // Kept back while held: answered (from the room as it is then) once let go.
    std::lock_guard<std::mutex> lock(S().state);
    // A held query stops here before it takes a script or looks at the room. The lambda copies its
    // arguments because it runs after this call has returned; name is kept as a pointer, which
    // works because the callers pass string literals.
    auto it = S().held.find(name);
    if (it != S().held.end()) {
      it->second.push_back([=] { AnswerText(name, room_id, cb, user_data, make); });
      return;
    }
  }
  // Has to stand outside both locked blocks, because TakeScript takes the same lock.
  Script script = TakeScript(name);
  std::pair<int, std::string> answer;
  {
    std::lock_guard<std::mutex> lock(S().state);
    Room* room = EnteredRoom(room_id);
    // make runs under the lock with a room that is never null, so it may change the room but must
    // not call anything that locks the state again.
    answer = room ? make(room) : std::make_pair(kNotInRoom, std::string());
  }
  // The script replaces only what is reported. make has already run, so a poll scripted to fail
  // has still removed its item from the queue.
  if (script.code) answer.first = script.code;
  if (script.has_text) answer.second = script.text;
  const int code = answer.first;
  const std::string text = answer.second;
  // The text is captured by value so that c_str() stays valid until the callback has returned.
  // Without a callback the work is done but nothing is posted.
  if (cb) S().Post([=] { cb(room_id, code, text.c_str(), "", user_data); });
}

// The counterpart of AnswerText for operations without a result text. It does not consult held, so
// these answers cannot be kept back.
void AnswerCode(const char* name, int64_t room_id, nim_chatroom_code_cb_func cb,
                const void* user_data, const std::function<int(Room*)>& op) {
  Script script = TakeScript(name);
  int code;
  {
    std::lock_guard<std::mutex> lock(S().state);
    Room* room = EnteredRoom(room_id);
    // The scripted code wins, then the missing room, then op. Unlike in AnswerText, a scripted
    // code skips op entirely, so a kick scripted to fail leaves the member in place.
    code = script.code ? script.code : room ? op(room) : kNotInRoom;
  }
  if (cb) S().Post([=] { cb(room_id, code, "", user_data); });
}

Json::Value QueueItem(const std::pair<std::string, std::string>& item) {
  Json::Value v;
  v["key"] = item.first;
  v["value"] = item.second;
  return v;
}

}  // namespace

// ---- life ----

NIM_EXPORT bool nim_chatroom_init(const char* ext) {
  Rec("nim_chatroom_init", ext);
  std::lock_guard<std::mutex> lock(S().state);
  ++S().init_count;
  return true;
}

NIM_EXPORT void nim_chatroom_cleanup(const char* ext) {
  Rec("nim_chatroom_cleanup", ext);
  // Waits before taking the lock: a pending callback may call an export that needs the state, and
  // would block for good if the lock were held here.
  S().WaitIdle();
  std::lock_guard<std::mutex> lock(S().state);
  // Scripts, held answers, the account, the message counter and the call log are left as they are,
  // so what a test prepared before a cleanup still applies after the next init.
  S().init_count = 0;
  S().rooms.clear();
  S().regs.clear();
}

// The settings are only recorded; nothing in the simulation depends on them.
NIM_EXPORT void nim_chatroom_set_proxy(int type, const char* host, int port, const char* user,
                                       const char* password) {
  Rec("nim_chatroom_set_proxy", type, host, port, user, password);
}

// ---- rooms ----

NIM_EXPORT bool nim_chatroom_enter(int64_t room_id, const char* request_enter_data,
                                   const char* enter_info, const char* ext) {
  Rec("nim_chatroom_enter", room_id, request_enter_data, enter_info, ext);
  // Taken before the checks below, so a scripted outcome is used up even by a request that returns
  // false.
  Script script = TakeScript("nim_chatroom_enter");
  Json::Value result;
  Registration r;
  {
    std::lock_guard<std::mutex> lock(S().state);
    if (S().init_count == 0 || Text(request_enter_data).empty()) return false;
    r = S().regs["nim_chatroom_reg_enter_cb"];
    // The enter token names the account that asked for it, after its ':'.
    const std::string token = Text(request_enter_data);
    // Splits at the first colon: "abc:student7" makes the account "student7", while "abc" and
    // "abc:" leave the current account alone.
    const size_t colon = token.find(':');
    if (colon != std::string::npos && colon + 1 < token.size())
      S().account = token.substr(colon + 1);
    // A scripted code keeps the room from being marked as entered. Otherwise an existing entry is
    // reused, so members added by a test before the entry are still there.
    if (!script.code) {
      Room& room = S().rooms[room_id];
      room.entered = true;
      Json::Value me;
      me["room_id"] = static_cast<Json::Int64>(room_id);
      me["account_id"] = S().account;
      me["type"] = 0;
      me["guest_flag"] = 0;
      me["online_state"] = 1;
      Json::Value info;
      Parse(Text(enter_info), info);
      me["ext"] = info.isObject() && info["ext"].isString() ? info["ext"].asString() : "";
      // The own record goes in before RoomInfo counts the members: with two others added
      // beforehand, online_count is 3. Entering again replaces the record.
      room.members[S().account] = me;
      result["room_info"] = RoomInfo(room_id, room);
      result["my_info"] = me;
    }
  }
  // Without an enter callback the request still counts as taken, and the room is already entered.
  if (!r.fn) return true;
  const int final_code = script.code ? script.code : kOk;
  const std::string text = script.has_text ? script.text : Compact(result);
  // Steps 1 to 4 are the library's own progress; the last says where it ended.
  for (int step = 1; step <= 5; ++step) {
    const int code = step < 5 ? kOk : final_code;
    const std::string t = step < 5 ? std::string() : text;
    S().Post([=] {
      RegFn<nim_chatroom_enter_cb_func>(r)(room_id, step, code, t.c_str(), "", r.user_data);
    });
  }
  return true;
}

NIM_EXPORT void nim_chatroom_exit(int64_t room_id, const char* ext) {
  Rec("nim_chatroom_exit", room_id, ext);
  Registration r;
  int code;
  {
    std::lock_guard<std::mutex> lock(S().state);
    // The code is worked out before the erase, which would otherwise make every exit report
    // kNotInRoom.
    code = EnteredRoom(room_id) ? kOk : kNotInRoom;
    // Removes the whole record, with members, history and queue, so a later entry starts from an
    // empty room.
    S().rooms.erase(room_id);
    r = S().regs["nim_chatroom_reg_exit_cb"];
  }
  if (r.fn)
    S().Post([=] { RegFn<nim_chatroom_exit_cb_func>(r)(room_id, code, 0, "", r.user_data); });
}

NIM_EXPORT int nim_chatroom_get_login_state(int64_t room_id, const char* ext) {
  Rec("nim_chatroom_get_login_state", room_id, ext);
  std::lock_guard<std::mutex> lock(S().state);
  return EnteredRoom(room_id) ? 1 : 2;
}

NIM_EXPORT void nim_chatroom_send_msg(int64_t room_id, const char* msg, const char* ext) {
  Rec("nim_chatroom_send_msg", room_id, msg, ext);
  Script script = TakeScript("nim_chatroom_send_msg");
  Json::Value message;
  // Codes are settled in order: script, malformed message, room not entered, success. Malformed
  // text sent to a room that was not entered therefore reports 414 and not 13003.
  int code = script.code;
  Registration r;
  {
    std::lock_guard<std::mutex> lock(S().state);
    Room* room = EnteredRoom(room_id);
    if (!Parse(Text(msg), message) || !message.isObject()) {
      // Replaced by an empty object so that the fields set below have somewhere to go, and the
      // acknowledgement carries an object even for malformed input.
      message = Json::Value(Json::objectValue);
      if (!code) code = kBadParam;
    }
    if (!code && !room) code = kNotInRoom;
    if (!code) code = kOk;
    message["room_id"] = static_cast<Json::Int64>(room_id);
    message["from_id"] = S().account;
    // Every send uses up an id, also a refused one, so ids in the history can have gaps. The
    // library's values overwrite any room_id, from_id or msg_id the client put in.
    message["msg_id"] = static_cast<Json::Int64>(S().next_msg_id++);
    if (code == kOk) {
      room->history.push_back(message);
      if (room->history.size() > kMaxHistory) room->history.pop_front();
    }
    r = S().regs["nim_chatroom_reg_send_msg_ack_cb"];
  }
  const std::string text = script.has_text ? script.text : Compact(message);
  if (r.fn)
    S().Post([=] {
      RegFn<nim_chatroom_send_msg_ack_cb_func>(r)(room_id, code, text.c_str(), "", r.user_data);
    });
}

// ---- queries ----

NIM_EXPORT void nim_chatroom_get_info_async(int64_t room_id, const char* ext,
                                            nim_chatroom_result_cb_func cb,
                                            const void* user_data) {
  Rec("nim_chatroom_get_info_async", room_id, ext, cb, user_data);
  AnswerText("nim_chatroom_get_info_async", room_id, cb, user_data, [room_id](Room* room) {
    return std::make_pair(kOk, Compact(RoomInfo(room_id, *room)));
  });
}

NIM_EXPORT void nim_chatroom_get_members_online_async(int64_t room_id, const char* query,
                                                      const char* ext,
                                                      nim_chatroom_result_cb_func cb,
                                                      const void* user_data) {
  Rec("nim_chatroom_get_members_online_async", room_id, query, ext, cb, user_data);
  Json::Value q;
  Parse(Text(query), q);
  // A missing or non-integer value falls back to the default, offset 0 or limit 100.
  const int64_t offset = q.isObject() && q["offset"].isInt64() ? q["offset"].asInt64() : 0;
  const int64_t limit = q.isObject() && q["limit"].isInt64() ? q["limit"].asInt64() : 100;
  AnswerText("nim_chatroom_get_members_online_async", room_id, cb, user_data,
             [offset, limit](Room* room) {
               Json::Value list(Json::arrayValue);
               int64_t i = 0;
               for (const auto& m : room->members) {
                 // Skips the first offset members in account order. With accounts a to e, offset 1
                 // and limit 2 give b and c; an offset past the end gives an empty array.
                 if (i++ < offset) continue;
                 // A limit of 0 or less asks for the library's own page: every member.
                 if (limit > 0 && static_cast<int64_t>(list.size()) >= limit) break;
                 list.append(m.second);
               }
               return std::make_pair(kOk, Compact(list));
             });
}

NIM_EXPORT void nim_chatroom_get_members_by_ids_online_async(int64_t room_id, const char* ids,
                                                             const char* ext,
                                                             nim_chatroom_result_cb_func cb,
                                                             const void* user_data) {
  Rec("nim_chatroom_get_members_by_ids_online_async", room_id, ids, ext, cb, user_data);
  Json::Value wanted;
  Parse(Text(ids), wanted);
  AnswerText("nim_chatroom_get_members_by_ids_online_async", room_id, cb, user_data,
             [wanted](Room* room) {
               if (!wanted.isArray()) return std::make_pair(kBadParam, std::string("[]"));
               Json::Value list(Json::arrayValue);
               // The answer follows the order of the ids asked for. Unknown accounts are left out
               // without an error, and an id listed twice is answered twice.
               for (const Json::Value& id : wanted) {
                 auto it = room->members.find(id.isString() ? id.asString() : "");
                 if (it != room->members.end()) list.append(it->second);
               }
               return std::make_pair(kOk, Compact(list));
             });
}

NIM_EXPORT void nim_chatroom_get_msg_history_online_async(int64_t room_id, const char* query,
                                                          const char* ext,
                                                          nim_chatroom_result_cb_func cb,
                                                          const void* user_data) {
  Rec("nim_chatroom_get_msg_history_online_async", room_id, query, ext, cb, user_data);
  Json::Value q;
  Parse(Text(query), q);
  const int64_t limit = q.isObject() && q["limit"].isInt64() ? q["limit"].asInt64() : 100;
  AnswerText("nim_chatroom_get_msg_history_online_async", room_id, cb, user_data,
             [limit](Room* room) {
               Json::Value list(Json::arrayValue);
               // Walks back from the newest message: with three messages and a limit of 2, the
               // third comes first, then the second. A limit of 0 or less gives an empty array
               // here, whereas the member query then gives everyone.
               for (auto it = room->history.rbegin();
                    it != room->history.rend() && static_cast<int64_t>(list.size()) < limit;
                    ++it)
                 list.append(*it);
               return std::make_pair(kOk, Compact(list));
             });
}

// ---- management ----

NIM_EXPORT void nim_chatroom_kick_member_async(int64_t room_id, const char* account_id,
                                               const char* notify_ext, const char* ext,
                                               nim_chatroom_code_cb_func cb,
                                               const void* user_data) {
  Rec("nim_chatroom_kick_member_async", room_id, account_id, notify_ext, ext, cb, user_data);
  const std::string id = Text(account_id);
  // erase returns how many records went, so an account that is not in the room gives kBadParam. No
  // exit or notification callback is posted for the removed member.
  AnswerCode("nim_chatroom_kick_member_async", room_id, cb, user_data,
             [id](Room* room) { return room->members.erase(id) ? kOk : kBadParam; });
}

NIM_EXPORT void nim_chatroom_set_member_attribute_async(int64_t room_id, const char* change,
                                                        const char* ext,
                                                        nim_chatroom_result_cb_func cb,
                                                        const void* user_data) {
  Rec("nim_chatroom_set_member_attribute_async", room_id, change, ext, cb, user_data);
  Json::Value c;
  Parse(Text(change), c);
  AnswerText("nim_chatroom_set_member_attribute_async", room_id, cb, user_data, [c](Room* room) {
    auto it = room->members.find(c.isObject() && c["account_id"].isString()
                                     ? c["account_id"].asString()
                                     : std::string());
    if (it == room->members.end()) return std::make_pair(kBadParam, std::string());
    // With "opt" true and "attribute" 2 the member's type becomes 2. With "opt" false, or without
    // a whole number, it goes back to 0, the type that an entering account starts with.
    it->second["type"] = c["opt"].isBool() && c["opt"].asBool() && c["attribute"].isInt()
                             ? c["attribute"].asInt()
                             : 0;
    return std::make_pair(kOk, Compact(it->second));
  });
}

NIM_EXPORT void nim_chatroom_temp_mute_member_async(int64_t room_id, const char* account_id,
                                                    int64_t duration, bool notify,
                                                    const char* notify_ext, const char* ext,
                                                    nim_chatroom_result_cb_func cb,
                                                    const void* user_data) {
  Rec("nim_chatroom_temp_mute_member_async", room_id, account_id, duration, notify, notify_ext,
      ext, cb, user_data);
  const std::string id = Text(account_id);
  AnswerText("nim_chatroom_temp_mute_member_async", room_id, cb, user_data,
             [id, duration](Room* room) {
               auto it = room->members.find(id);
               if (it == room->members.end()) return std::make_pair(kBadParam, std::string());
               // A duration of 30 gives temp_mute 1 and a rest of 30; a duration of 0 lifts the
               // mute. The rest is stored as given and does not count down.
               it->second["temp_mute"] = duration > 0 ? 1 : 0;
               it->second["temp_mute_rest_duration"] = static_cast<Json::Int64>(duration);
               return std::make_pair(kOk, Compact(it->second));
             });
}

NIM_EXPORT void nim_chatroom_update_my_role_async(int64_t room_id, const char* info, bool notify,
                                                  const char* notify_ext, const char* ext,
                                                  nim_chatroom_code_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_chatroom_update_my_role_async", room_id, info, notify, notify_ext, ext, cb, user_data);
  Json::Value v;
  const bool ok = Parse(Text(info), v) && v.isObject();
  AnswerCode("nim_chatroom_update_my_role_async", room_id, cb, user_data, [ok, v](Room* room) {
    if (!ok) return kBadParam;
    // The account is read when the operation runs, under the lock that AnswerCode holds, so it
    // must not be locked again here.
    Json::Value& me = room->members[S().account];
    // Only these three texts are taken over. A field that is absent or not a string keeps its old
    // value, while an empty string does replace it.
    for (const char* key : {"nick", "avatar", "ext"})
      if (v[key].isString()) me[key] = v[key];
    return kOk;
  });
}

NIM_EXPORT void nim_chatroom_update_room_info_async(int64_t room_id, const char* info,
                                                    bool notify, const char* notify_ext,
                                                    const char* ext, nim_chatroom_code_cb_func cb,
                                                    const void* user_data) {
  Rec("nim_chatroom_update_room_info_async", room_id, info, notify, notify_ext, ext, cb,
      user_data);
  Json::Value v;
  const bool ok = Parse(Text(info), v) && v.isObject();
  AnswerCode("nim_chatroom_update_room_info_async", room_id, cb, user_data,
             [ok](Room*) { return ok ? kOk : kBadParam; });
}

// ---- queue ----

NIM_EXPORT void nim_chatroom_queue_offer_async(int64_t room_id, const char* key,
                                               const char* value, const char* ext,
                                               nim_chatroom_code_cb_func cb,
                                               const void* user_data) {
  Rec("nim_chatroom_queue_offer_async", room_id, key, value, ext, cb, user_data);
  const std::string k = Text(key), v = Text(value);
  AnswerCode("nim_chatroom_queue_offer_async", room_id, cb, user_data, [k, v](Room* room) {
    if (k.empty()) return kBadParam;
    // Looks for the key before appending. With a and b queued, offering a again changes its value
    // and leaves it at the head.
    for (auto& item : room->queue)
      if (item.first == k) {
        item.second = v;
        return kOk;
      }
    room->queue.emplace_back(k, v);
    return kOk;
  });
}

NIM_EXPORT void nim_chatroom_queue_poll_async(int64_t room_id, const char* key, const char* ext,
                                              nim_chatroom_result_cb_func cb,
                                              const void* user_data) {
  Rec("nim_chatroom_queue_poll_async", room_id, key, ext, cb, user_data);
  const std::string k = Text(key);
  AnswerText("nim_chatroom_queue_poll_async", room_id, cb, user_data, [k](Room* room) {
    for (auto it = room->queue.begin(); it != room->queue.end(); ++it)
      if (k.empty() || it->first == k) {
        // The text is made before the erase, which invalidates the iterator. An empty queue or an
        // unknown key ends in kBadParam with an empty text.
        const std::string text = Compact(QueueItem(*it));
        room->queue.erase(it);
        return std::make_pair(kOk, text);
      }
    return std::make_pair(kBadParam, std::string());
  });
}

NIM_EXPORT void nim_chatroom_queue_list_async(int64_t room_id, const char* ext,
                                              nim_chatroom_result_cb_func cb,
                                              const void* user_data) {
  Rec("nim_chatroom_queue_list_async", room_id, ext, cb, user_data);
  AnswerText("nim_chatroom_queue_list_async", room_id, cb, user_data, [](Room* room) {
    Json::Value list(Json::arrayValue);
    for (const auto& item : room->queue) list.append(QueueItem(item));
    return std::make_pair(kOk, Compact(list));
  });
}

NIM_EXPORT void nim_chatroom_queue_drop_async(int64_t room_id, const char* ext,
                                              nim_chatroom_code_cb_func cb,
                                              const void* user_data) {
  Rec("nim_chatroom_queue_drop_async", room_id, ext, cb, user_data);
  AnswerCode("nim_chatroom_queue_drop_async", room_id, cb, user_data, [](Room* room) {
    room->queue.clear();
    return kOk;
  });
}

// ---- registrations ----

#define NIM_CHATROOM_REG(name, type)                                         \
  NIM_EXPORT void name(const char* ext, type cb, const void* user_data) {    \
    Rec(#name, ext, cb, user_data);                                          \
    Register(#name, reinterpret_cast<void*>(cb), user_data);                 \
  }
// The macro turns the export's own name into the key in regs. The callback is stored as void* and
// cast back at the call, so the type given here must match the one used with RegFn for the same
// name.
NIM_CHATROOM_REG(nim_chatroom_reg_enter_cb, nim_chatroom_enter_cb_func)
NIM_CHATROOM_REG(nim_chatroom_reg_exit_cb, nim_chatroom_exit_cb_func)
NIM_CHATROOM_REG(nim_chatroom_reg_send_msg_ack_cb, nim_chatroom_send_msg_ack_cb_func)
NIM_CHATROOM_REG(nim_chatroom_reg_receive_msg_cb, nim_chatroom_receive_msg_cb_func)
NIM_CHATROOM_REG(nim_chatroom_reg_receive_notification_cb,
                 nim_chatroom_receive_notification_cb_func)
NIM_CHATROOM_REG(nim_chatroom_reg_link_condition_cb, nim_chatroom_link_condition_cb_func)
#undef NIM_CHATROOM_REG

// ---- test control ----

NIM_EXPORT char* nim_chatroom_sim_take_calls(void) {
  return Dup(S().calls.Take());
}

// Scripts for one export queue up and are used one per call, oldest first. A null text leaves the
// normal answer text in place, while an empty one replaces it; code 0 with a text changes only the
// text.
NIM_EXPORT void nim_chatroom_sim_script_next(const char* name, int code, const char* text) {
  std::lock_guard<std::mutex> lock(S().state);
  S().scripts[Text(name)].push_back(Script{code, text != nullptr, Text(text)});
}

// Works for the exports that answer through AnswerText. Holding twice keeps what is already
// stored, and letting go of a name that is not held does nothing.
NIM_EXPORT void nim_chatroom_sim_hold_answers(const char* name, bool held) {
  std::vector<std::function<void()>> kept;
  {
    std::lock_guard<std::mutex> lock(S().state);
    auto it = S().held.find(Text(name));
    if (held) {
      if (it == S().held.end()) S().held[Text(name)];
      return;
    }
    if (it == S().held.end()) return;
    // The entry is removed before the answers run, or AnswerText would find it and store them
    // again. They run after the block because AnswerText takes the lock itself.
    kept.swap(it->second);
    S().held.erase(it);
  }
  for (auto& answer : kept) answer();
}

// Puts a member in place silently, creating the room as not entered when it is new. Input that is
// no object or has no text account_id is ignored.
NIM_EXPORT void nim_chatroom_sim_add_member(int64_t room_id, const char* member_json) {
  Json::Value member;
  if (!Parse(Text(member_json), member) || !member.isObject() ||
      !member["account_id"].isString())
    return;
  member["room_id"] = static_cast<Json::Int64>(room_id);
  std::lock_guard<std::mutex> lock(S().state);
  S().rooms[room_id].members[member["account_id"].asString()] = member;
}

NIM_EXPORT void nim_chatroom_sim_remove_member(int64_t room_id, const char* account) {
  std::lock_guard<std::mutex> lock(S().state);
  auto room = S().rooms.find(room_id);
  if (room != S().rooms.end()) room->second.members.erase(Text(account));
}

// Simulates another user coming in: stores the member, then delivers the notification message a
// client would receive. True means that a callback was posted.
NIM_EXPORT bool nim_chatroom_sim_member_enters(int64_t room_id, const char* member_json) {
  Json::Value member;
  if (!Parse(Text(member_json), member) || !member.isObject() ||
      !member["account_id"].isString())
    return false;
  const std::string account = member["account_id"].asString();
  member["room_id"] = static_cast<Json::Int64>(room_id);
  Json::Value attach;
  attach["id"] = 301;  // member entered
  attach["data"]["target"].append(account);
  attach["data"]["tarNick"].append(member["nick"].isString() ? member["nick"].asString() : "");
  attach["data"]["operator"] = account;
  Json::Value msg;
  msg["room_id"] = static_cast<Json::Int64>(room_id);
  msg["from_id"] = account;
  msg["from_nick"] = member["nick"].isString() ? member["nick"].asString() : "";
  msg["from_ext"] = member["ext"].isString() ? member["ext"].asString() : "";
  msg["from_client_type"] = 1;
  msg["msg_type"] = 5;  // notification
  // The attachment is itself a JSON text inside the message, so a reader has to parse twice.
  msg["msg_attach"] = Compact(attach);
  // Looked up before the block below, because Registered takes the lock that the block holds.
  Registration r = Registered("nim_chatroom_reg_receive_msg_cb");
  std::string text;
  {
    std::lock_guard<std::mutex> lock(S().state);
    Room& room = S().rooms[room_id];
    room.members[account] = member;
    // The member stays recorded even when false is returned. In that case no message enters the
    // history and no number is used up.
    if (!room.entered || !r.fn) return false;
    // Time and id come from the same counter value, which only the next line advances: at 7 the
    // time is 1700000000007 and the id "entered-7". Later entries so get later times, independent
    // of the clock.
    msg["time"] = static_cast<Json::Int64>(1700000000000 + S().next_msg_id);
    msg["client_msg_id"] = "entered-" + std::to_string(S().next_msg_id++);
    room.history.push_back(msg);
    if (room.history.size() > kMaxHistory) room.history.pop_front();
    text = Compact(msg);
  }
  S().Post([=] { RegFn<nim_chatroom_receive_msg_cb_func>(r)(room_id, text.c_str(), "", r.user_data); });
  return true;
}

// What a and b mean depends on the callback: step and code for enter, code and reason for exit;
// the acknowledgement takes a as its code and the link callback as its condition. Injecting an
// enter or exit calls the client but does not change whether the room counts as entered.
NIM_EXPORT bool nim_chatroom_sim_inject(const char* reg_name, int64_t room_id, int a, int b,
                                        const char* text) {
  const std::string name = Text(reg_name);
  Registration r = Registered(name);
  if (!r.fn) return false;
  const bool null_text = text == nullptr;
  const std::string t = Text(text);
  // Lets a test deliver a real null pointer as distinct from an empty text. The string passed in
  // must be the lambda's own copy, since the pointer refers into it.
  auto pick = [null_text](const std::string& s) { return null_text ? nullptr : s.c_str(); };
  if (name == "nim_chatroom_reg_enter_cb") {
    S().Post([=] {
      RegFn<nim_chatroom_enter_cb_func>(r)(room_id, a, b, pick(t), "", r.user_data);
    });
  } else if (name == "nim_chatroom_reg_exit_cb") {
    S().Post([=] { RegFn<nim_chatroom_exit_cb_func>(r)(room_id, a, b, "", r.user_data); });
  } else if (name == "nim_chatroom_reg_send_msg_ack_cb") {
    S().Post([=] {
      RegFn<nim_chatroom_send_msg_ack_cb_func>(r)(room_id, a, pick(t), "", r.user_data);
    });
  } else if (name == "nim_chatroom_reg_receive_msg_cb" ||
             name == "nim_chatroom_reg_receive_notification_cb") {
    // A received message also goes into the history, so a later history query finds it, but only
    // for an entered room and an object text. Delivery below happens either way; notifications are
    // not kept.
    if (name == "nim_chatroom_reg_receive_msg_cb") {
      Json::Value msg;
      if (Parse(t, msg) && msg.isObject()) {
        std::lock_guard<std::mutex> lock(S().state);
        if (Room* room = EnteredRoom(room_id)) {
          room->history.push_back(msg);
          if (room->history.size() > kMaxHistory) room->history.pop_front();
        }
      }
    }
    // One call serves both registrations, because their callback types have the same signature.
    S().Post([=] {
      RegFn<nim_chatroom_receive_msg_cb_func>(r)(room_id, pick(t), "", r.user_data);
    });
  } else if (name == "nim_chatroom_reg_link_condition_cb") {
    S().Post([=] {
      RegFn<nim_chatroom_link_condition_cb_func>(r)(room_id, a, "", r.user_data);
    });
  } else {
    return false;
  }
  return true;
}

// Answers kept back by nim_chatroom_sim_hold_answers have not been posted yet, so they are not
// waited for.
NIM_EXPORT void nim_chatroom_sim_wait_idle(void) { S().WaitIdle(); }

NIM_EXPORT bool nim_chatroom_sim_on_sdk_thread(void) { return S().OnSdkThread(); }
