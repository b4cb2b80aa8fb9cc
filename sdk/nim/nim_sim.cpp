// Stand-in of the IM SDK library: an in-process simulation of one account's IM world
// (login, messages, recent sessions, system messages, history, users, video chat) that
// answers through the callbacks the client registers, from a thread of its own.

#include <dlfcn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_device_sim.h"
#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/nim_sim.h"
#include "sdk/nim/nim_sim_core.h"
#include "sdk/nim/nim_vchat_media_sim.h"

namespace nim_sim {

// Gives the entry points their one shared Sim, built on first use; C++11 makes that construction
// thread-safe even if two threads race to it. A typical entry point notes its arguments with Rec,
// asks Failure whether a test planted an error for its name (0 means none), works on the state
// under state_mutex, and then queues its answer with Post. The mutex is a plain std::mutex, so a
// helper that locks it must not be called by code already holding it.
Sim& S() {
  static Sim sim;  // destroyed when the library is unloaded; its destructor joins the thread
  return sim;
}

}  // namespace nim_sim

namespace {

using namespace nim_sim;

// Hashes in one step with OpenSSL's EVP_Digest, then writes two lowercase digits per byte, high
// half first: 0xAF splits into 10 and 15 and gives "af". MD5 yields 16 bytes, so the result has 32
// characters. The input is taken by size, so zero bytes inside a file's data are hashed too.
std::string Md5Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

namespace nim_sim {

// ---- registered callbacks ----

void DeliverJson(const char* reg, const std::string& text) {
  // The registration is looked up now and copied into the task, so replacing the callback later
  // does not change where an already queued event goes. With no function registered under reg the
  // event is simply dropped.
  Registration r = S().Registered(reg);
  if (!r.fn) return;
  // The capture copies the text, which keeps c_str() valid until the task has run on the other
  // thread. Capturing a pointer to the caller's string would leave it dangling by then.
  S().Post([r, text] { RegFn<nim_json_transport_cb_func>(r)(text.c_str(), r.user_data); });
}

// Takes the same route as DeliverJson, for callbacks with an extension string between the text and
// user_data. Received messages, system messages and name card changes come through here, so their
// callback types must have the same signature as nim_talk_receive_cb_func.
void DeliverTextExt(const char* reg, const std::string& text) {
  Registration r = S().Registered(reg);
  if (!r.fn) return;
  S().Post([r, text] { RegFn<nim_talk_receive_cb_func>(r)(text.c_str(), "", r.user_data); });
}

// Makes room for one more session: the one whose last message is oldest goes, with
// its history and its unread messages.
void DropOldestSessionIfFull() {
  // The caller must hold state_mutex, because sessions, history and unread_total change together
  // here. Below the limit nothing happens. Among equally old sessions the first one met goes,
  // since the comparison is strict.
  Sim& s = S();
  if (s.sessions.size() < kMaxSessions) return;
  auto oldest = s.sessions.begin();
  for (auto it = s.sessions.begin(); it != s.sessions.end(); ++it)
    if (Int(it->second, "msg_time") < Int(oldest->second, "msg_time")) oldest = it;
  // The running total is kept beside the sessions and not recomputed, so a session's share has to
  // be taken off before the session disappears.
  s.unread_total -= Int(oldest->second, "unread_count");
  // History is erased first because oldest->first is read from the session entry, which the next
  // line destroys.
  s.history.erase(oldest->first);
  s.sessions.erase(oldest);
}

// Creates or refreshes the recent session a message belongs to and returns a copy, which the
// caller can pass to DeliverSessionChange after unlocking. Needs state_mutex held. The amount
// unread_add goes to the session and to unread_total alike: nim_sim_receive_message passes 1,
// CompleteSend and the log insertion pass 0.
Json::Value SessionOf(const Json::Value& msg, const std::string& peer, int unread_add) {
  Sim& s = S();
  const int type = static_cast<int>(Int(msg, "to_type"));
  const std::string key = SessionKey(type, peer);
  // Room is made before operator[] adds the entry, so the limit still holds afterwards. The check
  // is skipped for a known key: a further message in an existing session must not push another one
  // out.
  if (s.sessions.count(key) == 0) DropOldestSessionIfFull();
  Json::Value& session = s.sessions[key];
  s.unread_total += unread_add;
  // A key that operator[] has just added holds a null value, which is how a new session is
  // recognised. An existing session keeps its top flag, its extend_data and its count.
  if (!session.isObject()) {
    session = Json::Value(Json::objectValue);
    session["id"] = peer;
    session["type"] = type;
    session["unread_count"] = 0;
    session["top"] = false;
    session["extend_data"] = "";
  }
  // Counted before the early return below, so an older message still raises the unread number
  // though it does not become the last one. With a last message at time 200, one at 150 leaves it
  // in place, while another at 200 replaces it, because the test is strictly less.
  session["unread_count"] = session["unread_count"].asInt() + unread_add;
  // A message older than the session's last one (stored history) leaves it the last.
  if (session.isMember("msg_client_id") && Int(msg, "time") < Int(session, "msg_time"))
    return session;
  session["msg_client_id"] = Str(msg, "client_msg_id");
  session["msg_from_account"] = Str(msg, "from_id");
  session["msg_time"] = static_cast<Json::Int64>(Int(msg, "time"));
  session["msg_type"] = static_cast<int>(Int(msg, "msg_type"));
  session["msg_body"] = Str(msg, "msg_body");
  session["msg_attach"] = Str(msg, "msg_attach");
  session["msg_status"] = static_cast<int>(Int(msg, "log_status"));
  session["msg_sub_status"] = static_cast<int>(Int(msg, "log_sub_status"));
  session["last_updated_msg"] = true;
  session["command"] = 1;
  return session;
}

// Fits the 64-bit total into the int the callbacks take: -2 becomes 0, and 3000000000 becomes
// 2147483647. Read it with state_mutex held, in the same locked section as the change it reports.
int TotalUnread() {
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(S().unread_total, 0), INT32_MAX));
}

// The total comes from the caller, who computed it under the lock together with the session copy.
// Reading it again here could pair the session with a count that another thread has changed since.
void DeliverSessionChange(int code, const Json::Value& session, int total) {
  Registration r = S().Registered("nim_session_reg_change_cb");
  if (!r.fn) return;
  const std::string text = Compact(session);
  S().Post([r, code, text, total] {
    RegFn<nim_session_change_cb_func>(r)(code, text.c_str(), total, "", r.user_data);
  });
}

void StoreMessage(const std::string& key, const Json::Value& msg) {
  // Runs under the caller's state_mutex. Sessions and history share their keys, and the eviction
  // below removes a conversation from both, taking its unread messages off the total. A message
  // for a conversation already stored skips that part and evicts nothing.
  Sim& s = S();
  if (s.history.count(key) == 0 && s.history.size() >= kMaxSessions) {
    // No room for another conversation: the one whose last message is oldest goes, with
    // its session.
    auto oldest = s.history.begin();
    // Recalling or deleting messages can leave a conversation with an empty list. It counts as
    // time 0 here, so it goes before conversations with real timestamps, and back() is not called
    // on an empty deque.
    const auto last = [](const std::deque<Json::Value>& v) {
      return v.empty() ? 0 : Int(v.back(), "time");
    };
    for (auto it = s.history.begin(); it != s.history.end(); ++it)
      if (last(it->second) < last(oldest->second)) oldest = it;
    // A conversation may have history but no session, for instance when a message was inserted
    // without updating the session, so the lookup can fail and then the total stays as it is.
    auto session = s.sessions.find(oldest->first);
    if (session != s.sessions.end()) {
      s.unread_total -= Int(session->second, "unread_count");
      s.sessions.erase(session);
    }
    s.history.erase(oldest);
  }
  // Kept in time order, as the service answers history: a message older than the newest
  // (stored history, a late arrival) goes in its place, after those of the same time.
  auto& list = s.history[key];
  // The usual case is a message no older than the last one, which is appended without a search.
  // Equal times append as well, so messages of the same millisecond keep their order of arrival.
  const int64_t time = Int(msg, "time");
  if (list.empty() || Int(list.back(), "time") <= time) {
    list.push_back(msg);
  } else {
    // A binary search, which relies on the list already being sorted by time. For stored times 10,
    // 20, 20, 30 a new message at 20 gets the position of 30 and so lands after both equal ones.
    const auto at = std::upper_bound(
        list.begin(), list.end(), time,
        [](int64_t t, const Json::Value& m) { return t < Int(m, "time"); });
    list.insert(at, msg);
  }
  // One call adds one message, so removing one is enough to get back to the limit. If the message
  // just inserted is older than the rest of a full list, it is itself the one removed.
  if (list.size() > kMaxHistory) list.pop_front();
}

// Walks through the stored conversations one message at a time and stops at the first match;
// nullptr means not found. The pointer leads into the history, so state_mutex must stay held while
// it is used, and it must not be used after that list has been changed.
Json::Value* FindMessage(const std::string& client_msg_id, std::string* key_out) {
  for (auto& kv : S().history)
    for (auto& m : kv.second)
      if (Str(m, "client_msg_id") == client_msg_id) {
        // The conversation key is written on a match and left untouched otherwise. A caller that
        // wants to erase the message needs it to reach the list that holds it.
        if (key_out) *key_out = kv.first;
        return &m;
      }
  return nullptr;
}

// Follows the usual XDG rule: XDG_DATA_HOME if set and not empty, otherwise .local/share under
// HOME, with /tmp in place of a missing HOME. HOME=/home/u gives /home/u/.local/share/. The path
// is built and not created.
std::string LocalAppData() {
  const char* xdg = getenv("XDG_DATA_HOME");
  std::string dir;
  if (xdg && *xdg) {
    dir = xdg;
  } else {
    const char* home = getenv("HOME");
    dir = std::string(home ? home : "/tmp") + "/.local/share";
  }
  // Callers append folder names directly, so the result must end in a slash. The call to back()
  // needs a non-empty string, which the test for an empty XDG_DATA_HOME above ensures.
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace nim_sim

// ================= global =================

NIM_EXPORT void nim_global_free_buf(void* data) { free(data); }
// Releases with plain free, so strings handed to the client must come from malloc or a relative of
// it, not from new. A null pointer is accepted, as free does nothing with it.
NIM_EXPORT void nim_global_free_str_buf(char* data) { free(data); }
NIM_EXPORT void nim_global_set_proxy(int type, const char* host, int port, const char* user,
                                     const char* password) {
  Rec("nim_global_set_proxy", type, host, port, user, password);
}
NIM_EXPORT void nim_global_reg_sdk_log_cb(const char* ext, nim_global_sdk_log_cb_func cb,
                                          const void* user_data) {
  Rec("nim_global_reg_sdk_log_cb", ext, user_data);
  S().Register("nim_global_reg_sdk_log_cb", reinterpret_cast<void*>(cb), user_data);
}

// ================= client =================

NIM_EXPORT bool nim_client_init(const char* app_data_dir, const char* app_install_dir,
                                const char* json) {
  // Comes before the checks, so an init that is then refused has reset the run as well.
  S().ResetRun();
  Rec("nim_client_init", app_data_dir, app_install_dir, json);
  if (S().Failure("nim_client_init")) return false;
  Json::Value config;
  // The order of these tests matters: looking up a name on a JsonCpp value that is neither an
  // object nor null raises an error, so isObject has to come first. Without a global_config object
  // the call returns false and does not set initialized.
  if (!Parse(Text(json), config) || !config.isObject() || !config["global_config"].isObject())
    return false;
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().initialized = true;
  S().app_key = Str(config, "app_key");
  S().app_data_dir = Text(app_data_dir);
  return true;
}

// Stops the media first and then the queue, both without holding state_mutex. Queued tasks may
// take that lock themselves, as the filter task of nim_sim_inject does, so stopping the queue with
// the lock held could wait forever. The login state is cleared last, after the queued callbacks
// have run.
NIM_EXPORT void nim_client_cleanup(const char* ext) {
  Rec("nim_client_cleanup", ext);
  StopMedia();
  // Everything queued is delivered before the library may be unloaded.
  S().Stop();
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().initialized = false;
  S().login_state = 0;
}

namespace {
// Builds the report for one login step with the fields the client reads. An accepted login sends
// three of these with steps 1 to 3; a refused one sends a single report at step 1 carrying the
// error code.
std::string LoginReport(int code, int step) {
  Json::Value r;
  r["err_code"] = code;
  r["login_step"] = step;
  r["relogin"] = false;
  r["retrying"] = false;
  r["other_clients_pres"] = Json::Value(Json::arrayValue);
  return Compact(r);
}
}  // namespace

// Decides the outcome at once under the lock and then queues the reports. login_state is therefore
// 1 before the client has been told of the first step. Without a callback the state still changes,
// but nothing is reported, no demo data is loaded and no sync event follows.
NIM_EXPORT void nim_client_login(const char* app_key, const char* account, const char* token,
                                 const char* ext, nim_json_transport_cb_func cb,
                                 const void* user_data) {
  Rec("nim_client_login", app_key, account, token, ext, user_data);
  const int failure = S().Failure("nim_client_login");
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Login needs an earlier successful nim_client_init and a non-empty account and token. The
    // token is not compared with anything, so a non-empty one is enough.
    ok = !failure && S().initialized && Text(account).size() && Text(token).size();
    if (ok) {
      S().account = Text(account);
      S().login_state = 1;
    }
  }
  if (!cb) return;
  if (!ok) {
    // A planted failure is reported with its own code; a login refused by the checks above gets
    // 302.
    const std::string r = LoginReport(failure ? failure : 302, 1);
    S().Post([=] { cb(r.c_str(), user_data); });
    return;
  }
  // Three successful reports are queued in step order, so a client that waits for step 3 sees the
  // steps before it go by first.
  for (int step = 1; step <= 3; ++step) {
    const std::string r = LoginReport(kOk, step);
    S().Post([=] { cb(r.c_str(), user_data); });
  }
  // Called after the lock above has been released and after the login reports were queued.
  LoadDemoAtLogin(Text(account));
  // The sync notice is queued last, behind the three login steps, and only if the client
  // registered for it.
  Registration sync = S().Registered("nim_data_sync_reg_complete_cb");
  if (sync.fn)
    S().Post([sync] { RegFn<nim_data_sync_cb_func>(sync)(2, 1, "", sync.user_data); });
}

NIM_EXPORT void nim_client_relogin(const char* ext) {
  Rec("nim_client_relogin", ext);
  // Checked first to avoid building a report nobody would receive. login_state is not touched: the
  // call reports a finished relogin at step 3 and changes nothing.
  Registration r = S().Registered("nim_client_reg_auto_relogin_cb");
  if (!r.fn) return;
  Json::Value report;
  report["err_code"] = kOk;
  report["login_step"] = 3;
  report["relogin"] = true;
  report["retrying"] = false;
  DeliverJson("nim_client_reg_auto_relogin_cb", Compact(report));
}

// A planted failure leaves the account logged in and comes back as err_code; otherwise the state
// drops to 0 before the answer is queued. Messages and sessions stay stored, but the session and
// system message queries answer empty while login_state is not 1.
NIM_EXPORT void nim_client_logout(int logout_type, const char* ext, nim_json_transport_cb_func cb,
                                  const void* user_data) {
  Rec("nim_client_logout", logout_type, ext, user_data);
  const int failure = S().Failure("nim_client_logout");
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    if (!failure) S().login_state = 0;
  }
  Json::Value r;
  r["err_code"] = failure ? failure : kOk;
  const std::string text = Compact(r);
  if (cb) S().Post([=] { cb(text.c_str(), user_data); });
}

NIM_EXPORT void nim_client_kick_other_client(const char* json) {
  Rec("nim_client_kick_other_client", json);
  Json::Value in;
  Parse(Text(json), in);
  Json::Value r;
  r["err_code"] = kOk;
  // Echoes the requested device ids as the ones kicked out. The isObject test guards the lookup by
  // name, and a missing or malformed list is reported as an empty array, so the client finds an
  // array in either case.
  r["device_ids"] = in.isObject() && in["device_ids"].isArray() ? in["device_ids"]
                                                                : Json::Value(Json::arrayValue);
  DeliverJson("nim_client_reg_kickout_other_client_cb", Compact(r));
}

NIM_EXPORT int nim_client_get_login_state(const char* ext) {
  Rec("nim_client_get_login_state", ext);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().login_state;
}

namespace {
// Shared by the set and the get call, which answer alike: the switch value as JSON on success, an
// empty text with the error code otherwise.
void PushAnswer(nim_client_multiport_push_config_cb_func cb, const void* user_data, int code,
                int value) {
  if (!cb) return;
  Json::Value c;
  c["switch_open"] = value;
  const std::string text = code == kOk ? Compact(c) : std::string();
  S().Post([=] { cb(code, text.c_str(), "", user_data); });
}
}  // namespace

NIM_EXPORT void nim_client_set_multiport_push_config(const char* switch_content, const char* ext,
                                                     nim_client_multiport_push_config_cb_func cb,
                                                     const void* user_data) {
  Rec("nim_client_set_multiport_push_config", switch_content, ext, user_data);
  const int failure = S().Failure("nim_client_set_multiport_push_config");
  Json::Value in;
  int value;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // A planted failure, unreadable JSON or a value that is not an integer leaves the stored
    // switch alone. The value is read back in the same locked section, so the answer shows the
    // setting in force and not merely the one requested.
    if (!failure && Parse(Text(switch_content), in) && in.isObject() && in["switch_open"].isInt())
      S().push_switch = in["switch_open"].asInt();
    value = S().push_switch;
  }
  PushAnswer(cb, user_data, failure ? failure : kOk, value);
}

NIM_EXPORT void nim_client_get_multiport_push_config(const char* ext,
                                                     nim_client_multiport_push_config_cb_func cb,
                                                     const void* user_data) {
  Rec("nim_client_get_multiport_push_config", ext, user_data);
  const int failure = S().Failure("nim_client_get_multiport_push_config");
  int value;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    value = S().push_switch;
  }
  PushAnswer(cb, user_data, failure ? failure : kOk, value);
}

// Defines an exported registration function that stores the callback under the function's own
// name. Those names are the keys that Registered, DeliverJson and nim_sim_inject look up, so a
// misspelt one there finds nothing and the event is lost silently. The function pointer is kept as
// void* and must be cast back to its true type through RegFn before a call.
#define SIM_REGISTRATION(name, type)                                               \
  NIM_EXPORT void name(const char* ext, type cb, const void* user_data) {          \
    Rec(#name, ext, user_data);                                                    \
    S().Register(#name, reinterpret_cast<void*>(cb), user_data);                   \
  }

// The type given here must agree with the one used at delivery. The cast to void* hides a mismatch
// from the compiler, and calling through the wrong type is undefined behaviour.
SIM_REGISTRATION(nim_client_reg_disconnect_cb, nim_json_transport_cb_func)
SIM_REGISTRATION(nim_client_reg_kickout_cb, nim_json_transport_cb_func)
SIM_REGISTRATION(nim_client_reg_kickout_other_client_cb, nim_json_transport_cb_func)
SIM_REGISTRATION(nim_client_reg_multispot_login_notify_cb, nim_json_transport_cb_func)
SIM_REGISTRATION(nim_client_reg_auto_relogin_cb, nim_json_transport_cb_func)
SIM_REGISTRATION(nim_client_reg_sync_multiport_push_config_cb,
                 nim_client_multiport_push_config_cb_func)

// ================= talk =================

namespace nim_sim {

// Answers one send with `failure` (0: as the service answers a good message): a stored
// message, its upload progress, the acknowledgement and the session change.
void CompleteSend(const std::string& json_msg, int failure, nim_talk_file_up_prg_cb_func cb,
                  const void* user_data) {
  // Runs without state_mutex held, since a successful send locks it below. The acknowledgement is
  // built in advance and is queued for failed and unreadable messages too; storing, upload
  // progress and the session change are for a readable message that succeeds.
  Json::Value msg;
  const bool parsed = Parse(json_msg, msg) && msg.isObject();
  Json::Value ack;
  ack["talk_id"] = Str(msg, "to_accid");
  ack["msg_id"] = Str(msg, "client_msg_id");
  ack["msg_timetag"] = static_cast<Json::Int64>(NowMs());
  // A planted failure wins over the parse result, so a test sees its own code even for a malformed
  // message; kBadParam appears when no failure was asked for.
  ack["rescode"] = failure ? failure : (parsed ? kOk : kBadParam);
  Json::Value session;
  int total = 0;
  if (parsed && !failure) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    msg["from_id"] = S().account;
    // The stored message takes the time given in the acknowledgement, so the client's copy and a
    // later history query agree on it, whatever time the client had put in.
    msg["time"] = ack["msg_timetag"];
    msg["server_msg_id"] = static_cast<Json::Int64>(S().next_server_id++);
    const std::string peer = Str(msg, "to_accid");
    msg["talk_id"] = peer;
    // Stored before the session is refreshed and inside the same lock, so no query can see a
    // session whose last message is missing from the history. The session gets 0 new unread
    // messages because the account sent this one itself.
    StoreMessage(SessionKey(static_cast<int>(Int(msg, "to_type")), peer), msg);
    session = SessionOf(msg, peer, 0);
    total = TotalUnread();
  }
  const int type = static_cast<int>(Int(msg, "msg_type"));
  if (cb && parsed && !failure && (type == 1 || type == 2 || type == 3 || type == 6)) {
    Json::Value attach;
    Parse(Str(msg, "msg_attach"), attach);
    // The total comes from the attachment's size if that is a positive integer, else 100 is used.
    // A size of 5 reports 2 of 5 and then 5 of 5; without a usable size the reports are 50 and 100
    // of 100. The last report thus has both numbers equal.
    const int64_t all = attach.isObject() && attach["size"].isInt64() && Int(attach, "size") > 0
                            ? Int(attach, "size")
                            : 100;
    S().Post([=] { cb(all / 2, all, "", user_data); });
    S().Post([=] { cb(all, all, "", user_data); });
  }
  // Queued after the progress reports, so the client hears that an upload is complete before it
  // hears that the message was accepted.
  Registration r = S().Registered("nim_talk_reg_ack_cb");
  if (r.fn) {
    const std::string text = Compact(ack);
    S().Post([r, text] { RegFn<nim_talk_ack_cb_func>(r)(text.c_str(), r.user_data); });
  }
  // The session is still null unless the message was stored, so a failed send changes no session
  // and announces none.
  if (session.isObject()) DeliverSessionChange(kOk, session, total);
}

}  // namespace nim_sim

NIM_EXPORT void nim_talk_send_msg(const char* json_msg, const char* ext,
                                  nim_talk_file_up_prg_cb_func cb, const void* user_data) {
  Rec("nim_talk_send_msg", json_msg, ext, user_data);
  // Failures come from two places: one planted for this function's name is taken first, and only
  // without it are the results set by receiver consulted.
  int failure = S().Failure("nim_talk_send_msg");
  if (!failure) {
    // The answer a test set for this receiver, or for every receiver.
    Json::Value msg;
    Parse(Text(json_msg), msg);
    Sim::HeldSend timed_out;
    {
      // The lock ends before CompleteSend is called below, because that function locks the same
      // mutex for a successful send and would deadlock.
      std::lock_guard<std::mutex> lock(S().state_mutex);
      auto& results = S().send_results;
      auto it = results.find(Str(msg, "to_accid"));
      // A receiver's own entry wins over the general one kept under the empty name. With the
      // general entry set to an error and one receiver set to kOk, a message to that receiver
      // still succeeds, since its entry is found first and is not a failure.
      if (it == results.end()) it = results.find("");
      if (it != results.end() && it->second != kOk) failure = it->second;
      if (failure == kHoldSend) {
        auto& held = S().held_sends;
        // Keeps a copy of the JSON, since the client's buffer need not outlive this call, along
        // with the callback and user_data needed to finish the send later. While it waits, neither
        // an acknowledgement nor a session change is queued.
        held.push_back(Sim::HeldSend{Text(json_msg), cb, user_data});
        if (held.size() <= kMaxHeldSends) return;
        timed_out = held.front();  // too many waiting: the oldest times out now
        held.pop_front();
      }
    }
    // Reached when the queue of held sends overflowed. It is the oldest message that is answered
    // with kTimeout, with its own callback and user_data; the message passed to this call stays
    // held.
    if (failure == kHoldSend) {
      CompleteSend(timed_out.json, kTimeout, timed_out.progress, timed_out.user_data);
      return;
    }
  }
  CompleteSend(Text(json_msg), failure, cb, user_data);
}

NIM_EXPORT void nim_talk_stop_send_msg(const char* json_msg, const char* ext) {
  Rec("nim_talk_stop_send_msg", json_msg, ext);
}

NIM_EXPORT void nim_talk_recall_msg(const char* json_msg, const char* notify, const char* ext,
                                    nim_talk_recall_msg_func cb, const void* user_data) {
  Rec("nim_talk_recall_msg", json_msg, notify, ext, user_data);
  const int failure = S().Failure("nim_talk_recall_msg");
  Json::Value msg;
  Parse(Text(json_msg), msg);
  // The answer is a list holding one notice, or an empty list when a failure was planted. The
  // message is removed from the history, while the recent session keeps it as its last message.
  Json::Value list(Json::arrayValue);
  int code = failure ? failure : kOk;
  if (!failure) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    std::string key;
    Json::Value* stored = FindMessage(Str(msg, "client_msg_id"), &key);
    Json::Value n;
    n["from_id"] = Str(msg, "from_id");
    n["to_id"] = Str(msg, "to_accid");
    n["msg_id"] = Str(msg, "client_msg_id");
    n["notify"] = Text(notify);
    n["to_type"] = static_cast<int>(Int(msg, "to_type"));
    n["time"] = static_cast<Json::Int64>(NowMs());
    // The notice is sent even if the message is not stored; this flag and the kNotFound code tell
    // the client so.
    n["msg_exist"] = stored != nullptr;
    n["msg_time"] = static_cast<Json::Int64>(Int(msg, "time"));
    list.append(n);
    if (stored) {
      // FindMessage returns a pointer, but a deque erases by iterator, so the list is searched
      // once more by id. The loop must stop right after the erase, which invalidates the iterator.
      auto& v = S().history[key];
      for (auto it = v.begin(); it != v.end(); ++it)
        if (Str(*it, "client_msg_id") == Str(msg, "client_msg_id")) {
          v.erase(it);
          break;
        }
    } else {
      code = kNotFound;
    }
  }
  const std::string text = Compact(list);
  if (cb) S().Post([=] { cb(code, text.c_str(), "", user_data); });
}

SIM_REGISTRATION(nim_talk_reg_receive_cb, nim_talk_receive_cb_func)
SIM_REGISTRATION(nim_talk_reg_receive_msgs_cb, nim_talk_receive_cb_func)
SIM_REGISTRATION(nim_talk_reg_ack_cb, nim_talk_ack_cb_func)
SIM_REGISTRATION(nim_talk_reg_recall_msg_cb, nim_talk_recall_msg_func)
SIM_REGISTRATION(nim_talk_reg_notification_filter_cb, nim_talk_notification_filter_func)

NIM_EXPORT char* nim_talk_create_retweet_msg(const char* src_msg_json, const char* client_msg_id,
                                             int to_type, const char* to_id,
                                             const char* msg_setting, int64_t timetag) {
  Rec("nim_talk_create_retweet_msg", src_msg_json, client_msg_id, to_type, to_id, msg_setting,
      timetag);
  Json::Value msg;
  // An unreadable source gives an empty string, still allocated through Dup, so the caller can
  // free the result the same way in both cases.
  if (!Parse(Text(src_msg_json), msg) || !msg.isObject()) return Dup("");
  msg["client_msg_id"] = Text(client_msg_id);
  msg["to_type"] = to_type;
  msg["to_accid"] = Text(to_id);
  msg["talk_id"] = Text(to_id);
  msg["time"] = static_cast<Json::Int64>(timetag);
  // Settings are copied last and therefore override the source message and the fields set above.
  // Settings that are missing or not an object change nothing.
  Json::Value settings;
  if (Parse(Text(msg_setting), settings) && settings.isObject())
    for (const std::string& key : settings.getMemberNames()) msg[key] = settings[key];
  return Dup(Compact(msg));
}

// ================= system messages =================

NIM_EXPORT void nim_sysmsg_send_custom_notification(const char* json_msg, const char* ext) {
  Rec("nim_sysmsg_send_custom_notification", json_msg, ext);
  // The notification is not stored and produces no system message; its one effect is the
  // acknowledgement. That carries the planted failure if there is one, kBadParam for unreadable
  // JSON, and kOk otherwise.
  const int failure = S().Failure("nim_sysmsg_send_custom_notification");
  Json::Value msg;
  const bool parsed = Parse(Text(json_msg), msg) && msg.isObject();
  Json::Value ack;
  ack["talk_id"] = Str(msg, "to_account");
  ack["msg_id"] = Str(msg, "client_msg_id");
  ack["rescode"] = failure ? failure : (parsed ? kOk : kBadParam);
  ack["msg_timetag"] = static_cast<Json::Int64>(NowMs());
  Registration r = S().Registered("nim_sysmsg_reg_custom_notification_ack_cb");
  if (!r.fn) return;
  const std::string text = Compact(ack);
  S().Post([r, text] { RegFn<nim_custom_sysmsg_ack_cb_func>(r)(text.c_str(), r.user_data); });
}

SIM_REGISTRATION(nim_sysmsg_reg_sysmsg_cb, nim_sysmsg_receive_cb_func)
SIM_REGISTRATION(nim_sysmsg_reg_custom_notification_ack_cb, nim_custom_sysmsg_ack_cb_func)

namespace {
// Counts by walking the list, with log_status 0 meaning unread, so it needs no separate counter to
// keep in step. It does not lock, which lets callers use it inside their own locked section; they
// must hold state_mutex.
int SysUnread() {
  int n = 0;
  for (const auto& m : S().sysmsgs) n += Int(m, "log_status") == 0 ? 1 : 0;
  return n;
}

// Locks state_mutex itself, which is why its callers end their own locked block before they call
// it. The count is taken after their change, so the client gets the number that results.
void SysAnswer(nim_sysmsg_res_cb_func cb, const void* user_data, int code) {
  int unread;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    unread = SysUnread();
  }
  if (cb) S().Post([=] { cb(code, unread, "", user_data); });
}

// Finds one system message by id, applies op to it and answers with the new unread count. The op
// runs under state_mutex, so it must not lock it again. It may set the message to null to ask for
// removal, which lets the status and the delete call share this code.
void SysOperation(const char* name, int64_t msg_id, const std::function<void(Json::Value*)>& op,
                  nim_sysmsg_res_ex_cb_func cb, const void* user_data) {
  int code = S().Failure(name);
  int unread;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    if (!code) {
      // Assumed not found until a match turns it into kOk. With a planted failure the search is
      // skipped and nothing changes, yet the unread count is still reported.
      code = kNotFound;
      for (size_t i = 0; i < S().sysmsgs.size(); ++i)
        if (Int(S().sysmsgs[i], "msg_id") == msg_id) {
          op(&S().sysmsgs[i]);
          code = kOk;
          break;
        }
      // Removal waits until the loop is over, because op has no access to the container. A status
      // change leaves no null values, so then this removes nothing.
      S().sysmsgs.erase(std::remove_if(S().sysmsgs.begin(), S().sysmsgs.end(),
                                       [](const Json::Value& v) { return v.isNull(); }),
                        S().sysmsgs.end());
    }
    unread = SysUnread();
  }
  if (cb) S().Post([=] { cb(code, msg_id, unread, "", user_data); });
}
}  // namespace

NIM_EXPORT void nim_sysmsg_query_msg_async(int limit_count, int64_t last_time, const char* ext,
                                           nim_sysmsg_query_cb_func cb, const void* user_data) {
  Rec("nim_sysmsg_query_msg_async", limit_count, last_time, ext, user_data);
  Json::Value result;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    const bool logged_in = S().login_state == 1;  // nobody logged in has no messages
    // Covers the stored system messages as a whole, not just the page returned, so it can be
    // larger than the number of entries in content.
    result["unread_count"] = logged_in ? SysUnread() : 0;
    result["content"] = Json::Value(Json::arrayValue);
    // New messages are added at the back, so walking backwards answers with the newest first. A
    // limit of 0 or less returns an empty list.
    for (auto it = S().sysmsgs.rbegin(); logged_in && it != S().sysmsgs.rend(); ++it) {
      if (static_cast<int>(result["content"].size()) >= limit_count) break;
      // To page backwards, the client passes the time of the oldest message it has: with times 10,
      // 20, 30 and last_time 30 it gets 20 and 10. Messages at exactly that time are left out, and
      // 0 starts from the newest.
      if (last_time > 0 && Int(*it, "msg_time") >= last_time) continue;
      result["content"].append(*it);
    }
  }
  const int count = static_cast<int>(result["content"].size());
  const std::string text = Compact(result);
  if (cb) S().Post([=] { cb(count, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_sysmsg_query_unread_count(const char* ext, nim_sysmsg_res_cb_func cb,
                                              const void* user_data) {
  Rec("nim_sysmsg_query_unread_count", ext, user_data);
  SysAnswer(cb, user_data, kOk);
}

NIM_EXPORT void nim_sysmsg_set_status_async(int64_t msg_id, int status, const char* ext,
                                            nim_sysmsg_res_ex_cb_func cb, const void* user_data) {
  Rec("nim_sysmsg_set_status_async", msg_id, status, ext, user_data);
  SysOperation("nim_sysmsg_set_status_async", msg_id,
               [status](Json::Value* m) { (*m)["log_status"] = status; }, cb, user_data);
}

NIM_EXPORT void nim_sysmsg_read_all_async(const char* ext, nim_sysmsg_res_cb_func cb,
                                          const void* user_data) {
  Rec("nim_sysmsg_read_all_async", ext, user_data);
  {
    // Locked in a block of its own, which must close before SysAnswer locks the same mutex for its
    // count. Messages already given another status keep it.
    std::lock_guard<std::mutex> lock(S().state_mutex);
    for (auto& m : S().sysmsgs)
      if (Int(m, "log_status") == 0) m["log_status"] = 1;
  }
  SysAnswer(cb, user_data, kOk);
}

NIM_EXPORT void nim_sysmsg_delete_async(int64_t msg_id, const char* ext,
                                        nim_sysmsg_res_ex_cb_func cb, const void* user_data) {
  Rec("nim_sysmsg_delete_async", msg_id, ext, user_data);
  // Setting the message to null marks it for SysOperation, which then takes it out of the list;
  // the count it answers with no longer includes the message.
  SysOperation("nim_sysmsg_delete_async", msg_id, [](Json::Value* m) { *m = Json::Value(); }, cb,
               user_data);
}

NIM_EXPORT void nim_sysmsg_delete_all_async(const char* ext, nim_sysmsg_res_cb_func cb,
                                            const void* user_data) {
  Rec("nim_sysmsg_delete_all_async", ext, user_data);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    S().sysmsgs.clear();
  }
  SysAnswer(cb, user_data, kOk);
}

NIM_EXPORT void nim_sysmsg_set_logs_status_by_type_async(int type, int status, const char* ext,
                                                         nim_sysmsg_res_cb_func cb,
                                                         const void* user_data) {
  Rec("nim_sysmsg_set_logs_status_by_type_async", type, status, ext, user_data);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Applies to messages of the given type whatever their present status, so passing status 0
    // makes read ones unread again.
    for (auto& m : S().sysmsgs)
      if (Int(m, "msg_type") == type) m["log_status"] = status;
  }
  SysAnswer(cb, user_data, kOk);
}

NIM_EXPORT void nim_sysmsg_delete_logs_by_type_async(int type, const char* ext,
                                                     nim_sysmsg_res_cb_func cb,
                                                     const void* user_data) {
  Rec("nim_sysmsg_delete_logs_by_type_async", type, ext, user_data);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    auto& v = S().sysmsgs;
    // remove_if moves the messages to keep to the front, in their old order, and erase cuts off
    // the rest. The time order that the query's backward walk relies on is preserved.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [type](const Json::Value& m) { return Int(m, "msg_type") == type; }),
            v.end());
  }
  SysAnswer(cb, user_data, kOk);
}

// ================= message log =================

namespace {
// Serves the local and the online query from the same stored history; source merely tells the
// client which of the two was asked. An unknown conversation is no error: it gives kOk with an
// empty list.
void AnswerQuery(const char* name, const std::string& id, int to_type, int limit, int64_t anchor,
                 int source, nim_msglog_query_cb_func cb, const void* user_data) {
  const int failure = S().Failure(name);
  Json::Value result;
  result["source"] = source;
  result["content"] = Json::Value(Json::arrayValue);
  if (!failure) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    auto it = S().history.find(SessionKey(to_type, id));
    if (it != S().history.end())
      for (auto m = it->second.rbegin(); m != it->second.rend(); ++m) {
        if (static_cast<int>(result["content"].size()) >= limit) break;
        // The anchor is exclusive and 0 means no bound. With stored times 10, 20, 30, a limit of 2
        // and anchor 30, the answer holds 20 and then 10, newest first.
        if (anchor > 0 && Int(*m, "time") >= anchor) continue;
        result["content"].append(*m);
      }
  }
  result["count"] = result["content"].size();
  const std::string text = Compact(result);
  const int code = failure ? failure : kOk;
  // The id parameter is a reference, yet [=] copies the string it refers to, so the pointer handed
  // to the callback is valid when the task runs.
  if (cb) S().Post([=] { cb(code, id.c_str(), to_type, text.c_str(), "", user_data); });
}

// Applies op to the message with this client id, wherever it is stored, and answers kOk or
// kNotFound. The op runs under state_mutex with a pointer into the history; returning false makes
// the answer kNotFound. A planted failure skips the change altogether.
void MsgAnswer(const char* name, const std::string& msg_id,
               const std::function<bool(Json::Value*)>& op, nim_msglog_res_cb_func cb,
               const void* user_data) {
  int code = S().Failure(name);
  if (!code) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    Json::Value* m = FindMessage(msg_id);
    code = m && op(m) ? kOk : kNotFound;
  }
  if (cb) S().Post([=] { cb(code, msg_id.c_str(), "", user_data); });
}

// Does no locking and just queues the answer, so callers may use it while they hold state_mutex.
// The callback runs on the other thread, after which it can take the lock as soon as they let go.
void SessionAnswer(const std::string& id, int to_type, int code, nim_msglog_res_ex_cb_func cb,
                   const void* user_data) {
  if (cb) S().Post([=] { cb(code, id.c_str(), to_type, "", user_data); });
}

// Does no database work: it answers with the planted failure or with kOk. The export and import
// calls rest on it entirely for their result.
void DbAnswer(const char* name, nim_msglog_modify_res_cb_func cb, const void* user_data) {
  const int failure = S().Failure(name);
  const int code = failure ? failure : kOk;
  if (cb) S().Post([=] { cb(code, "", user_data); });
}
}  // namespace

NIM_EXPORT void nim_msglog_query_msg_async(const char* account_id, int to_type, int limit_count,
                                           int64_t anchor_msg_time, const char* ext,
                                           nim_msglog_query_cb_func cb, const void* user_data) {
  Rec("nim_msglog_query_msg_async", account_id, to_type, limit_count, anchor_msg_time, ext,
      user_data);
  AnswerQuery("nim_msglog_query_msg_async", Text(account_id), to_type, limit_count,
              anchor_msg_time, 0, cb, user_data);
}

NIM_EXPORT void nim_msglog_query_msg_online_async(const char* id, int to_type, int limit_count,
                                                  int64_t from_time, int64_t end_time,
                                                  int64_t end_msg_id, bool reverse,
                                                  bool need_save_to_local, const char* ext,
                                                  nim_msglog_query_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_msglog_query_msg_online_async", id, to_type, limit_count, from_time, end_time,
      end_msg_id, reverse, need_save_to_local, ext, user_data);
  // The end time serves as the anchor, so messages at or after it are left out, and the answer is
  // marked with source 1 where the local query uses 0.
  AnswerQuery("nim_msglog_query_msg_online_async", Text(id), to_type, limit_count, end_time, 1,
              cb, user_data);
}

NIM_EXPORT void nim_msglog_query_msg_by_options_async(
    int query_range, const char* ids, int limit_count, int64_t from_time, int64_t end_time,
    const char* end_client_msg_id, int reverse, int msg_type, const char* search_content,
    const char* ext, nim_msglog_query_cb_func cb, const void* user_data) {
  Rec("nim_msglog_query_msg_by_options_async", query_range, ids, limit_count, from_time, end_time,
      end_client_msg_id, reverse, msg_type, search_content, ext, user_data);
  Json::Value result;
  result["source"] = 0;
  result["content"] = Json::Value(Json::arrayValue);
  Json::Value id_list;
  Parse(Text(ids), id_list);
  const std::string search = Text(search_content);
  const int failure = S().Failure("nim_msglog_query_msg_by_options_async");
  if (!failure) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    for (const auto& kv : S().history)
      for (const auto& m : kv.second) {
        // This leaves the inner loop alone. The outer one goes on to the next conversations, but
        // the full result stops each of them at its first message, so the limit holds.
        if (static_cast<int>(result["content"].size()) >= limit_count) break;
        // No ids, or something that is not a list, means that messages of whatever conversation
        // qualify. Otherwise the message's talk_id has to equal one of the listed strings; other
        // kinds of entry are skipped.
        bool listed = !id_list.isArray() || id_list.empty();
        for (const auto& id : id_list.isArray() ? id_list : Json::Value(Json::arrayValue))
          listed |= id.isString() && id.asString() == Str(m, "talk_id");
        // A plain case-sensitive search in the body. Empty search text is found at position 0 of
        // whatever body, so it filters nothing.
        if (listed && Str(m, "msg_body").find(search) != std::string::npos)
          result["content"].append(m);
      }
  }
  result["count"] = result["content"].size();
  const std::string text = Compact(result);
  const int code = failure ? failure : kOk;
  if (cb) S().Post([=] { cb(code, "", 0, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_msglog_query_msg_by_id_async(const char* client_msg_id, const char* ext,
                                                 nim_msglog_query_single_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_msglog_query_msg_by_id_async", client_msg_id, ext, user_data);
  const std::string id = Text(client_msg_id);
  std::string text;
  int code = kNotFound;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // The message is turned into text while the lock is held, because the pointer into the history
    // may become invalid once another thread can change it.
    if (Json::Value* m = FindMessage(id)) {
      text = Compact(*m);
      code = kOk;
    }
  }
  if (cb) S().Post([=] { cb(code, id.c_str(), text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_msglog_batch_status_read_async(const char* account_id, int to_type,
                                                   const char* ext, nim_msglog_res_ex_cb_func cb,
                                                   const void* user_data) {
  Rec("nim_msglog_batch_status_read_async", account_id, to_type, ext, user_data);
  // Held until the function returns, including the call to SessionAnswer, which only queues. The
  // messages get status 4; the session's unread count is separate and stays as it is.
  std::lock_guard<std::mutex> lock(S().state_mutex);
  auto found = S().history.find(SessionKey(to_type, Text(account_id)));
  if (found != S().history.end())
    for (auto& m : found->second) m["log_status"] = 4;
  SessionAnswer(Text(account_id), to_type, kOk, cb, user_data);
}

NIM_EXPORT void nim_msglog_batch_status_delete_async(const char* account_id, int to_type,
                                                     const char* ext,
                                                     nim_msglog_res_ex_cb_func cb,
                                                     const void* user_data) {
  Rec("nim_msglog_batch_status_delete_async", account_id, to_type, ext, user_data);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Removes the conversation's history and leaves its recent session, with its last message and
  // unread count, in place. An unknown conversation is still answered with kOk.
  S().history.erase(SessionKey(to_type, Text(account_id)));
  SessionAnswer(Text(account_id), to_type, kOk, cb, user_data);
}

NIM_EXPORT void nim_msglog_delete_by_session_type_async(int delete_sessions, int to_type,
                                                        const char* ext,
                                                        nim_msglog_res_ex_cb_func cb,
                                                        const void* user_data) {
  Rec("nim_msglog_delete_by_session_type_async", delete_sessions, to_type, ext, user_data);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Conversation keys begin with the type and a colon. Including the colon keeps type 1 from also
  // matching keys of type 10.
  const std::string prefix = std::to_string(to_type) + ":";
  // The loop header does not advance the iterator, because erase already returns the next one;
  // advancing a second time would skip an entry.
  for (auto it = S().history.begin(); it != S().history.end();)
    it = it->first.compare(0, prefix.size(), prefix) == 0 ? S().history.erase(it) : std::next(it);
  SessionAnswer("", to_type, kOk, cb, user_data);
}

NIM_EXPORT void nim_msglog_delete_async(const char* account_id, int to_type, const char* msg_id,
                                        const char* ext, nim_msglog_res_cb_func cb,
                                        const void* user_data) {
  Rec("nim_msglog_delete_async", account_id, to_type, msg_id, ext, user_data);
  const std::string id = Text(msg_id);
  const std::string key = SessionKey(to_type, Text(account_id));
  int code = kNotFound;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    auto found = S().history.find(key);
    // The search is confined to the named conversation, unlike FindMessage, so an id stored under
    // another account or type is answered with kNotFound.
    if (found != S().history.end())
      for (auto it = found->second.begin(); it != found->second.end(); ++it)
        if (Str(*it, "client_msg_id") == id) {
          found->second.erase(it);
          code = kOk;
          break;
        }
  }
  if (cb) S().Post([=] { cb(code, id.c_str(), "", user_data); });
}

NIM_EXPORT void nim_msglog_delete_all_async(bool delete_sessions, const char* ext,
                                            nim_msglog_modify_res_cb_func cb,
                                            const void* user_data) {
  Rec("nim_msglog_delete_all_async", delete_sessions, ext, user_data);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    S().history.clear();
    // The unread total has to be reset along with the sessions that make it up. When the sessions
    // are kept, so are their counts and the total.
    if (delete_sessions) {
      S().sessions.clear();
      S().unread_total = 0;
    }
  }
  DbAnswer("nim_msglog_delete_all_async", cb, user_data);
}

NIM_EXPORT void nim_msglog_set_status_async(const char* msg_id, int status, const char* ext,
                                            nim_msglog_res_cb_func cb, const void* user_data) {
  Rec("nim_msglog_set_status_async", msg_id, status, ext, user_data);
  // The lambda assigns the status and then returns true through the comma operator, telling
  // MsgAnswer that the change was made.
  MsgAnswer("nim_msglog_set_status_async", Text(msg_id),
            [status](Json::Value* m) { return ((*m)["log_status"] = status), true; }, cb,
            user_data);
}

NIM_EXPORT void nim_msglog_set_sub_status_async(const char* msg_id, int status, const char* ext,
                                                nim_msglog_res_cb_func cb,
                                                const void* user_data) {
  Rec("nim_msglog_set_sub_status_async", msg_id, status, ext, user_data);
  MsgAnswer("nim_msglog_set_sub_status_async", Text(msg_id),
            [status](Json::Value* m) { return ((*m)["log_sub_status"] = status), true; }, cb,
            user_data);
}

NIM_EXPORT void nim_msglog_update_localext_async(const char* msg_id, const char* local_ext,
                                                 const char* ext, nim_msglog_res_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_msglog_update_localext_async", msg_id, local_ext, ext, user_data);
  // Copied up front because the lambda captures it by value and the client's buffer is not needed
  // after that.
  const std::string value = Text(local_ext);
  MsgAnswer("nim_msglog_update_localext_async", Text(msg_id),
            [value](Json::Value* m) { return ((*m)["local_ext"] = value), true; }, cb, user_data);
}

NIM_EXPORT void nim_msglog_insert_msglog_async(const char* talk_id, const char* json_msg,
                                               bool need_update_session, const char* ext,
                                               nim_msglog_res_cb_func cb, const void* user_data) {
  Rec("nim_msglog_insert_msglog_async", talk_id, json_msg, need_update_session, ext, user_data);
  Json::Value msg;
  int code = kBadParam;
  // A client id is required since it is the key by which later calls find, change or delete the
  // message. Without one, or with unreadable JSON, nothing is stored and the answer is kBadParam.
  if (Parse(Text(json_msg), msg) && msg.isObject() && !Str(msg, "client_msg_id").empty()) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // The conversation is named by talk_id and the message's own to_type. The message keeps the
    // time it came with, so StoreMessage may place it in the middle of the history.
    StoreMessage(SessionKey(static_cast<int>(Int(msg, "to_type")), Text(talk_id)), msg);
    // Adds no unread messages. If the inserted message is older than the session's last one,
    // SessionOf leaves the last one as it is. No session change is announced to the client from
    // here.
    if (need_update_session) SessionOf(msg, Text(talk_id), 0);
    code = kOk;
  }
  const std::string id = Str(msg, "client_msg_id");
  if (cb) S().Post([=] { cb(code, id.c_str(), "", user_data); });
}

NIM_EXPORT void nim_msglog_export_db_async(const char* dst_path, const char* ext,
                                           nim_msglog_modify_res_cb_func cb,
                                           const void* user_data) {
  Rec("nim_msglog_export_db_async", dst_path, ext, user_data);
  DbAnswer("nim_msglog_export_db_async", cb, user_data);
}

NIM_EXPORT void nim_msglog_import_db_async(const char* src_path, const char* ext,
                                           nim_msglog_modify_res_cb_func res_cb,
                                           const void* res_user_data,
                                           nim_msglog_import_prg_cb_func prg_cb,
                                           const void* prg_user_data) {
  Rec("nim_msglog_import_db_async", src_path, ext, res_user_data, prg_user_data);
  // Two progress reports, 1 of 2 and 2 of 2, are queued ahead of the result, so the client sees
  // the progress finish before the final answer. Progress and result have separate callbacks and
  // separate user_data.
  if (prg_cb) {
    S().Post([=] { prg_cb(1, 2, "", prg_user_data); });
    S().Post([=] { prg_cb(2, 2, "", prg_user_data); });
  }
  DbAnswer("nim_msglog_import_db_async", res_cb, res_user_data);
}

NIM_EXPORT void nim_msglog_send_receipt_async(const char* json_msg, const char* ext,
                                              nim_msglog_status_changed_cb_func cb,
                                              const void* user_data) {
  Rec("nim_msglog_send_receipt_async", json_msg, ext, user_data);
  Json::Value msg;
  Parse(Text(json_msg), msg);
  Json::Value entry;
  entry["talk_id"] = Str(msg, "talk_id");
  entry["msg_timetag"] = static_cast<Json::Int64>(Int(msg, "time"));
  entry["status"] = 4;
  Json::Value list(Json::arrayValue);
  list.append(entry);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Remembered by client message id, which is what nim_msglog_query_receipt_sent looks up.
    // Sending the receipt again just sets the same entry.
    S().receipts_sent[Str(msg, "client_msg_id")] = true;
  }
  const std::string text = Compact(list);
  if (cb) S().Post([=] { cb(kOk, text.c_str(), "", user_data); });
}

NIM_EXPORT bool nim_msglog_query_receipt_sent(const char* json_msg, const char* ext) {
  Rec("nim_msglog_query_receipt_sent", json_msg, ext);
  Json::Value msg;
  Parse(Text(json_msg), msg);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().receipts_sent.count(Str(msg, "client_msg_id")) > 0;
}

NIM_EXPORT bool nim_msglog_query_be_readed(const char* json_msg, const char* ext) {
  Rec("nim_msglog_query_be_readed", json_msg, ext);
  // This account's one-to-one message that its peer has read up to.
  Json::Value msg;
  Parse(Text(json_msg), msg);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Other conversation types and messages written by someone else answer false, because peer_read
  // holds the reading position of the peers this account writes to.
  if (Int(msg, "to_type") != 0 || Str(msg, "from_id") != S().account) return false;
  auto it = S().peer_read.find(Str(msg, "to_accid"));
  // The position is a time, and it covers the messages up to and including it: with a position of
  // 500, a message at 500 counts as read and one at 501 does not. A peer without an entry has read
  // nothing.
  return it != S().peer_read.end() && Int(msg, "time") <= it->second;
}

SIM_REGISTRATION(nim_msglog_reg_status_changed_cb, nim_msglog_status_changed_cb_func)

// ================= video chat =================

namespace {
// Queues a call event for the one video chat callback, which is registered under the name of its
// setter. Without that callback events are dropped, while the calls themselves still return their
// normal results.
void VchatEvent(int type, uint64_t channel, int code, const std::string& json) {
  Registration r = S().Registered("nim_vchat_set_cb_func");
  if (!r.fn) return;
  S().Post([=] { RegFn<nim_vchat_cb_func>(r)(type, channel, code, json.c_str(), r.user_data); });
}

// Event types of the stand-in's call events.
enum SimVchatEvent { kStartRes = 1, kCalleeAckRes = 3, kControlRes = 5, kConnect = 7,
                     kHangupRes = 10 };
}  // namespace

NIM_EXPORT bool nim_vchat_init(const char* json) {
  Rec("nim_vchat_init", json);
  return S().Failure("nim_vchat_init") == 0;
}
NIM_EXPORT void nim_vchat_cleanup(const char* json) {
  Rec("nim_vchat_cleanup", json);
  StopMedia();
}
NIM_EXPORT void nim_vchat_set_cb_func(nim_vchat_cb_func cb, const void* user_data) {
  Rec("nim_vchat_set_cb_func", user_data);
  S().Register("nim_vchat_set_cb_func", reinterpret_cast<void*>(cb), user_data);
}

NIM_EXPORT bool nim_vchat_start(int mode, const char* apns_text, const char* custom_info,
                                const char* json, const void* user_data) {
  Rec("nim_vchat_start", mode, apns_text, custom_info, json, user_data);
  // A planted failure makes the call return false before a channel is taken, and the client gets
  // no event. On success the result comes twice: true at once, and the events later.
  const int failure = S().Failure("nim_vchat_start");
  if (failure) return false;
  uint64_t channel;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Takes the next number and makes it the current channel in one locked step, so two calls
    // cannot get the same one. nim_vchat_end and the injected call events use the current channel
    // afterwards.
    channel = S().channel = S().next_channel++;
  }
  // The start result is followed at once by the connect event, both for the same channel, so a
  // call is connected without a peer having to answer.
  VchatEvent(kStartRes, channel, kOk, "");
  VchatEvent(kConnect, channel, kOk, "");
  return true;
}

NIM_EXPORT bool nim_vchat_callee_ack(uint64_t channel_id, bool accept, const char* json,
                                     const void* user_data) {
  Rec("nim_vchat_callee_ack", channel_id, accept, json, user_data);
  if (S().Failure("nim_vchat_callee_ack")) return false;
  VchatEvent(kCalleeAckRes, channel_id, kOk, "");
  return true;
}

NIM_EXPORT bool nim_vchat_control(uint64_t channel_id, int type, const char* json,
                                  const void* user_data) {
  Rec("nim_vchat_control", channel_id, type, json, user_data);
  if (S().Failure("nim_vchat_control")) return false;
  VchatEvent(kControlRes, channel_id, kOk, "");
  return true;
}

NIM_EXPORT void nim_vchat_end(const char* json) {
  Rec("nim_vchat_end", json);
  uint64_t channel;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // The number is copied before the current channel is cleared, so the hang-up event still names
    // the call that ended while events injected later carry 0.
    channel = S().channel;
    S().channel = 0;
  }
  VchatEvent(kHangupRes, channel, kOk, "");
}

NIM_EXPORT bool nim_vchat_set_talking_mode(int mode, const char* json) {
  Rec("nim_vchat_set_talking_mode", mode, json);
  return S().Failure("nim_vchat_set_talking_mode") == 0;
}
NIM_EXPORT void nim_vchat_set_viewer_mode(bool viewer) {
  Rec("nim_vchat_set_viewer_mode", viewer);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().viewer_mode = viewer;
}
NIM_EXPORT bool nim_vchat_get_viewer_mode(void) {
  Rec("nim_vchat_get_viewer_mode");
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().viewer_mode;
}

NIM_EXPORT void nim_vchat_set_member_in_blacklist(const char* uid, bool add, bool audio,
                                                  const char* json, nim_vchat_opt_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_vchat_set_member_in_blacklist", uid, add, audio, json, user_data);
  const int failure = S().Failure("nim_vchat_set_member_in_blacklist");
  if (cb) S().Post([=] { cb(!failure, failure ? failure : kOk, "", user_data); });
}

NIM_EXPORT void nim_vchat_enum_device_devpath(int type, const char* json,
                                              nim_vchat_enum_device_devpath_sync_cb_func cb,
                                              const void* user_data) {
  Rec("nim_vchat_enum_device_devpath", type, json, user_data);
  const std::string list = DeviceListJson(type);
  // Answered before the call returns: the callers rely on it.
  const bool ok = S().Failure("nim_vchat_enum_device_devpath") == 0;
  // Runs on the caller's thread with no lock held, so the callback may call back into these
  // functions. The list text lives until this function returns, so a callback that needs it longer
  // must copy it. On a planted failure the text is empty.
  if (cb) cb(ok, type, ok ? list.c_str() : "", user_data);
}

NIM_EXPORT void nim_vchat_start_device(int type, const char* device_path, unsigned int fps,
                                       const char* json, nim_vchat_start_device_cb_func cb,
                                       const void* user_data) {
  Rec("nim_vchat_start_device", type, device_path, fps, json, user_data);
  const bool ok = S().Failure("nim_vchat_start_device") == 0;
  // The device is started here and not in the queued task, so it may deliver data before the
  // client hears that it started. With a planted failure it is not started, and the callback
  // reports false.
  if (ok) {
    Json::Value size;
    Parse(Text(json), size);
    MediaDeviceStarted(type, int(Int(size, "width")), int(Int(size, "height")));
  }
  if (cb) S().Post([=] { cb(type, ok, "", user_data); });
}

NIM_EXPORT void nim_vchat_end_device(int type, const char* json) {
  Rec("nim_vchat_end_device", type, json);
  MediaDeviceEnded(type);
}

NIM_EXPORT void nim_vchat_add_device_status_cb(int type, nim_vchat_device_status_cb_func cb,
                                               const void* user_data) {
  Rec("nim_vchat_add_device_status_cb", type, user_data);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Kept by device type, not in the common registrations, so several types can each have a
  // callback; a second one for the same type replaces the first. nim_sim_inject has a separate
  // branch for this map.
  S().device_status[type] = Registration{reinterpret_cast<void*>(cb), user_data};
}

NIM_EXPORT void nim_vchat_remove_device_status_cb(int type) {
  Rec("nim_vchat_remove_device_status_cb", type);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().device_status.erase(type);
}

NIM_EXPORT void nim_vchat_set_video_data_cb(bool capture, const char* json,
                                            nim_vchat_video_data_cb_func cb,
                                            const void* user_data) {
  Rec("nim_vchat_set_video_data_cb", capture, json, user_data);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Slot 1 holds the callback for captured pictures and slot 0 the one for the other direction.
  // nim_sim_send_video_frames picks from them by the same rule.
  S().video_cb[capture ? 1 : 0] = Registration{reinterpret_cast<void*>(cb), user_data};
}

NIM_EXPORT void nim_vchat_set_audio_data_cb(bool capture, const char* json,
                                            nim_vchat_audio_data_cb_func cb,
                                            const void* user_data) {
  Rec("nim_vchat_set_audio_data_cb", capture, json, user_data);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().audio_cb = Registration{reinterpret_cast<void*>(cb), user_data};
}

NIM_EXPORT bool nim_vchat_custom_video_data(uint64_t time, const char* data, unsigned int size,
                                            unsigned int width, unsigned int height,
                                            const char* json) {
  // The picture is raw bytes without a terminating zero, so a fixed word is recorded in its place.
  // Recording the pointer as text would read past the end of the buffer.
  Rec("nim_vchat_custom_video_data", time, data ? "data" : nullptr, size, width, height, json);
  // An I420 frame holds w*h luma bytes and two quarter-size chroma planes.
  const uint64_t need = static_cast<uint64_t>(width) * height * 3 / 2;
  // Checks the arguments and does nothing else with the picture. A buffer larger than needed is
  // accepted.
  return data && width && height && size >= need;
}

NIM_EXPORT void nim_vchat_set_audio_volumn(unsigned char volumn, bool capture) {
  Rec("nim_vchat_set_audio_volumn", volumn, capture);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Capture and playback volumes are held in separate slots, chosen the same way as in
  // nim_vchat_get_audio_volumn.
  S().volumn[capture ? 1 : 0] = volumn;
}
NIM_EXPORT unsigned char nim_vchat_get_audio_volumn(bool capture) {
  Rec("nim_vchat_get_audio_volumn", capture);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().volumn[capture ? 1 : 0];
}
NIM_EXPORT void nim_vchat_set_audio_mute(bool mute) {
  Rec("nim_vchat_set_audio_mute", mute);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().audio_mute = mute;
}
NIM_EXPORT bool nim_vchat_audio_mute_enabled(void) {
  Rec("nim_vchat_audio_mute_enabled");
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().audio_mute;
}
NIM_EXPORT void nim_vchat_set_audio_input_auto_volumn(bool auto_volumn) {
  Rec("nim_vchat_set_audio_input_auto_volumn", auto_volumn);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().auto_volumn = auto_volumn;
}
NIM_EXPORT bool nim_vchat_get_audio_input_auto_volumn(void) {
  Rec("nim_vchat_get_audio_input_auto_volumn");
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().auto_volumn;
}
NIM_EXPORT void nim_vchat_set_audio_process_info(bool aec, bool ns, bool vad) {
  Rec("nim_vchat_set_audio_process_info", aec, ns, vad);
}

// Defines a setting call that records its value and reports success. The value is not stored, so a
// test checks it through the recorded calls; whether a callback was passed is recorded as a word,
// since its address would differ from run to run.
#define SIM_VIDEO_SETTING(name)                                                           \
  NIM_EXPORT void name(int value, const char* json, nim_vchat_opt_cb_func cb,            \
                       const void* user_data) {                                          \
    Rec(#name, value, json, cb ? "cb" : nullptr, user_data);                             \
    if (cb) S().Post([=] { cb(true, kOk, "", user_data); });                             \
  }
SIM_VIDEO_SETTING(nim_vchat_set_frame_rate)
SIM_VIDEO_SETTING(nim_vchat_set_video_bitrate)
SIM_VIDEO_SETTING(nim_vchat_set_video_quality)

NIM_EXPORT void nim_vchat_set_custom_data(bool custom_audio, bool custom_video, const char* json,
                                          nim_vchat_opt_cb_func cb, const void* user_data) {
  Rec("nim_vchat_set_custom_data", custom_audio, custom_video, json, cb ? "cb" : nullptr,
      user_data);
  if (cb) S().Post([=] { cb(true, kOk, "", user_data); });
}

NIM_EXPORT void nim_vchat_set_rotate_remote_video(bool rotate) {
  Rec("nim_vchat_set_rotate_remote_video", rotate);
  std::lock_guard<std::mutex> lock(S().state_mutex);
  S().rotate = rotate;
}
NIM_EXPORT bool nim_vchat_rotate_remote_video_enabled(void) {
  Rec("nim_vchat_rotate_remote_video_enabled");
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().rotate;
}

NIM_EXPORT void nim_vchat_create_room(const char* room_name, const char* custom_info,
                                      const char* json, nim_vchat_opt2_cb_func cb,
                                      const void* user_data) {
  Rec("nim_vchat_create_room", room_name, custom_info, json, user_data);
  const int failure = S().Failure("nim_vchat_create_room");
  const int code = failure ? failure : kOk;
  if (cb) S().Post([=] { cb(code, 0, "", user_data); });
}

NIM_EXPORT bool nim_vchat_join_room(int mode, const char* room_name, const char* json,
                                    nim_vchat_opt2_cb_func cb, const void* user_data) {
  Rec("nim_vchat_join_room", mode, room_name, json, user_data);
  // There are two ways to make this call fail. A failure planted under the function's name returns
  // false with no callback; one planted under nim_vchat_join_room_result, asked for below, returns
  // true and reports the error through the callback.
  const int failure = S().Failure("nim_vchat_join_room");
  if (failure) return false;
  int64_t channel;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Becomes the current channel, as in nim_vchat_start, even if the result reported later is a
    // failure.
    channel = static_cast<int64_t>(S().channel = S().next_channel++);
  }
  const std::string text = "{\"room\":\"" + Text(room_name) + "\"}";
  const int result_failure = S().Failure("nim_vchat_join_room_result");
  const int code = result_failure ? result_failure : kOk;
  if (cb) S().Post([=] { cb(code, channel, text.c_str(), user_data); });
  return true;
}

NIM_EXPORT void nim_vchat_start_record(const char* path, const char* json,
                                       nim_vchat_mp4_record_opt_cb_func cb,
                                       const void* user_data) {
  Rec("nim_vchat_start_record", path, json, user_data);
  // No file is written. The path is remembered so that nim_vchat_stop_record can tell whether a
  // recording is under way and name its file; a second start replaces the path.
  const std::string file = Text(path);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    S().record_path = file;
  }
  if (cb) S().Post([=] { cb(true, kOk, file.c_str(), 0, "", user_data); });
}

NIM_EXPORT void nim_vchat_stop_record(const char* json, nim_vchat_mp4_record_opt_cb_func cb,
                                      const void* user_data) {
  Rec("nim_vchat_stop_record", json, user_data);
  std::string file;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Swapping with an empty string takes the path and clears it in one step. A second stop
    // therefore finds nothing and is answered with false and kNotFound.
    file.swap(S().record_path);
  }
  const bool ok = !file.empty();
  if (cb) S().Post([=] { cb(ok, ok ? kOk : kNotFound, file.c_str(), 1000, "", user_data); });
}

NIM_EXPORT void nim_vchat_update_rtmp_url(const char* rtmp_url, const char* json,
                                          nim_vchat_opt_cb_func cb, const void* user_data) {
  Rec("nim_vchat_update_rtmp_url", rtmp_url, json, user_data);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the rest of the address. It is case-sensitive.
  const bool ok = Text(rtmp_url).rfind("rtmp://", 0) == 0;
  if (cb) S().Post([=] { cb(ok, ok ? kOk : kBadParam, "", user_data); });
}

// ================= recent sessions =================

namespace {
// Applies op to one recent session and answers with the result. The op runs under state_mutex and
// may set the session to null to have it removed. The change is reported through this call's own
// callback, not through the registered session change callback.
void SessionChangeAnswer(const char* name, int to_type, const std::string& id,
                         const std::function<void(Json::Value&)>& op,
                         nim_session_change_cb_func cb, const void* user_data) {
  int code = S().Failure(name);
  Json::Value session;
  int total;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    auto it = S().sessions.find(SessionKey(to_type, id));
    // A planted failure is kept as the code, and then the session is neither read nor changed. The
    // later steps depend on kOk, which also guarantees that the iterator points to a session.
    if (!code) code = it == S().sessions.end() ? kNotFound : kOk;
    if (code == kOk) {
      // The session's share is taken off the total before op and the new share is added after it,
      // so op need not know about the total. With a total of 7 and 3 unread here, setting the
      // count to zero gives 7 - 3 + 0 = 4, and so does removing the session.
      S().unread_total -= Int(it->second, "unread_count");
      op(it->second);
      session = it->second;
      // The test is made on the copy, and a removed session adds nothing back to the total.
      if (session.isNull())
        S().sessions.erase(it);
      else
        S().unread_total += Int(session, "unread_count");
    }
    total = TotalUnread();
  }
  // The answer says what became of the session, as the client's model reads it:
  // 9 updated (top flag, unread count), 1 removed.
  if (session.isNull()) {
    session["id"] = id;
    session["type"] = to_type;
    if (code == kOk) session["command"] = 1;
  } else {
    // Written to the copy after the lock is released, so the stored session does not carry this
    // value.
    session["command"] = 9;
  }
  const std::string text = Compact(session);
  if (cb) S().Post([=] { cb(code, text.c_str(), total, "", user_data); });
}
}  // namespace

NIM_EXPORT void nim_session_query_all_recent_session_async(
    const char* ext, nim_session_query_recent_session_cb_func cb, const void* user_data) {
  Rec("nim_session_query_all_recent_session_async", ext, user_data);
  Json::Value result;
  int total;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    std::vector<Json::Value> list;
    // Nobody logged in has no sessions.
    if (S().login_state == 1)
      for (const auto& kv : S().sessions) list.push_back(kv.second);
    // Newest first, as a session list shows them; stable_sort keeps sessions with equal times in
    // their stored order. The sort works on copies, so the stored sessions are not rearranged.
    std::stable_sort(list.begin(), list.end(), [](const Json::Value& a, const Json::Value& b) {
      return Int(a, "msg_time") > Int(b, "msg_time");
    });
    result["content"] = Json::Value(Json::arrayValue);
    for (auto& s : list) result["content"].append(s);
    // Taken under the same lock as the list, so the count agrees with the sessions answered. It
    // goes into the JSON and is also passed as the callback's own argument.
    total = S().login_state == 1 ? TotalUnread() : 0;
    result["count"] = static_cast<int>(list.size());
    result["unread_counts"] = total;
  }
  const std::string text = Compact(result);
  if (cb) S().Post([=] { cb(total, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_session_delete_recent_session_async(int to_type, const char* id,
                                                        const char* ext,
                                                        nim_session_change_cb_func cb,
                                                        const void* user_data) {
  Rec("nim_session_delete_recent_session_async", to_type, id, ext, user_data);
  SessionChangeAnswer("nim_session_delete_recent_session_async", to_type, Text(id),
                      [](Json::Value& s) { s = Json::Value(); },
                      cb, user_data);
}

NIM_EXPORT void nim_session_delete_all_recent_session_async(const char* ext,
                                                            nim_session_change_cb_func cb,
                                                            const void* user_data) {
  Rec("nim_session_delete_all_recent_session_async", ext, user_data);
  const int failure = S().Failure("nim_session_delete_all_recent_session_async");
  if (!failure) {
    // Sessions and their total go together; the message history is kept. The registered change
    // callback is not called for the sessions removed.
    std::lock_guard<std::mutex> lock(S().state_mutex);
    S().sessions.clear();
    S().unread_total = 0;
  }
  const int code = failure ? failure : kOk;
  if (cb) S().Post([=] { cb(code, "", 0, "", user_data); });
}

NIM_EXPORT void nim_session_set_unread_count_zero_async(int to_type, const char* id,
                                                        const char* ext,
                                                        nim_session_change_cb_func cb,
                                                        const void* user_data) {
  Rec("nim_session_set_unread_count_zero_async", to_type, id, ext, user_data);
  SessionChangeAnswer("nim_session_set_unread_count_zero_async", to_type, Text(id),
                      [](Json::Value& s) { s["unread_count"] = 0; }, cb, user_data);
}

NIM_EXPORT void nim_session_set_top(int to_type, const char* id, bool top, const char* ext,
                                    nim_session_change_cb_func cb, const void* user_data) {
  Rec("nim_session_set_top", to_type, id, top, ext, user_data);
  SessionChangeAnswer("nim_session_set_top", to_type, Text(id),
                      [top](Json::Value& s) { s["top"] = top; }, cb, user_data);
}

NIM_EXPORT void nim_session_set_extend_data(int to_type, const char* id, const char* data,
                                            const char* ext, nim_session_change_cb_func cb,
                                            const void* user_data) {
  Rec("nim_session_set_extend_data", to_type, id, data, ext, user_data);
  const std::string value = Text(data);
  SessionChangeAnswer("nim_session_set_extend_data", to_type, Text(id),
                      [value](Json::Value& s) { s["extend_data"] = value; }, cb, user_data);
}

SIM_REGISTRATION(nim_session_reg_change_cb, nim_session_change_cb_func)

// ================= users =================

namespace {
// Answers with the cards that are known, in the order asked for. Unknown accounts and entries that
// are not strings are left out, so the client may get fewer cards than it asked for and must match
// them by accid, not by position.
void AnswerCards(const char* accids, nim_user_name_card_cb_func cb, const void* user_data) {
  Json::Value ids;
  Parse(Text(accids), ids);
  Json::Value cards(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Anything but an array is replaced with an empty one before the loop, so a malformed request
    // is answered with an empty list.
    for (const auto& id : ids.isArray() ? ids : Json::Value(Json::arrayValue)) {
      if (!id.isString()) continue;
      auto it = S().name_cards.find(id.asString());
      if (it != S().name_cards.end()) cards.append(it->second);
    }
  }
  const std::string text = Compact(cards);
  if (cb) S().Post([=] { cb(text.c_str(), "", user_data); });
}

// Sets one flag, black or mute, on the relation with an account. The caller's answer is queued
// first and the change notice after it. With a planted failure nothing is stored and no notice is
// sent.
void SetRelation(const char* name, const char* flag, int change_type, const char* accid,
                 bool on, nim_user_opt_cb_func cb, const void* user_data) {
  const int failure = S().Failure(name);
  const std::string id = Text(accid);
  if (!failure) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Black and mute live in one record per account, and setting one leaves the other alone.
    // Clearing a flag stores false and keeps the record, so nim_user_get_mute_blacklist still
    // lists that account.
    Json::Value& r = S().relations[id];
    r["accid"] = id;
    r[flag] = on;
    r["update_timetag"] = static_cast<Json::Int64>(NowMs());
    // The creation time is set with the first flag and then kept, so at first both times are equal
    // and later only the update time moves on.
    if (!r.isMember("create_timetag")) r["create_timetag"] = r["update_timetag"];
  }
  const int code = failure ? failure : kOk;
  if (cb) S().Post([=] { cb(code, id.c_str(), on, "", user_data); });
  Registration reg = S().Registered("nim_user_reg_special_relationship_changed_cb");
  if (failure || !reg.fn) return;
  Json::Value change;
  change["accid"] = id;
  // Type 1 reports the black flag and other types the mute flag, so the change_type passed has to
  // match the stored flag: the callers pair 1 with is_black and 2 with is_mute.
  change[change_type == 1 ? "black" : "mute"] = on;
  const std::string text = Compact(change);
  S().Post([reg, change_type, text] {
    RegFn<nim_user_special_relationship_change_cb_func>(reg)(change_type, text.c_str(), "",
                                                              reg.user_data);
  });
}
}  // namespace

NIM_EXPORT void nim_user_get_user_name_card(const char* accids, const char* ext,
                                            nim_user_name_card_cb_func cb,
                                            const void* user_data) {
  Rec("nim_user_get_user_name_card", accids, ext, user_data);
  AnswerCards(accids, cb, user_data);
}

NIM_EXPORT void nim_user_get_user_name_card_online(const char* accids, const char* ext,
                                                   nim_user_name_card_cb_func cb,
                                                   const void* user_data) {
  Rec("nim_user_get_user_name_card_online", accids, ext, user_data);
  AnswerCards(accids, cb, user_data);
}

NIM_EXPORT void nim_user_update_my_user_name_card(const char* info_json, const char* ext,
                                                  nim_user_update_my_name_card_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_user_update_my_user_name_card", info_json, ext, user_data);
  Json::Value card;
  int code = kBadParam;
  if (Parse(Text(info_json), card) && card.isObject()) {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Only the logged-in account's own card may be changed here; a card for another accid is
    // answered with kBadParam and nothing is stored.
    if (Str(card, "accid") == S().account) {
      Json::Value& stored = S().name_cards[S().account];
      // Merges field by field, so a card that names just the accid and a new nickname keeps the
      // other fields as they were.
      for (const std::string& key : card.getMemberNames()) stored[key] = card[key];
      // The change notice below must carry the full card and not just the changed fields, and the
      // copy is made while the lock still protects it.
      card = stored;
      code = kOk;
    }
  }
  if (cb) S().Post([=] { cb(code, "", user_data); });
  // Queued after the caller's own answer, so the client learns that its update succeeded before it
  // gets the changed card.
  if (code == kOk) {
    Json::Value list(Json::arrayValue);
    list.append(card);
    DeliverTextExt("nim_user_reg_user_name_card_changed_cb", Compact(list));
  }
}

NIM_EXPORT void nim_user_get_mute_blacklist(const char* ext,
                                            nim_user_sync_muteandblacklist_cb_func cb,
                                            const void* user_data) {
  Rec("nim_user_get_mute_blacklist", ext, user_data);
  Json::Value list(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // Lists the relation records as stored, including those whose flags have both been set back to
    // false, so the client has to look at the flags and not just at the presence of an account.
    for (const auto& kv : S().relations) list.append(kv.second);
  }
  const std::string text = Compact(list);
  if (cb) S().Post([=] { cb(kOk, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_user_set_black(const char* accid, bool set_black, const char* ext,
                                   nim_user_opt_cb_func cb, const void* user_data) {
  Rec("nim_user_set_black", accid, set_black, ext, user_data);
  SetRelation("nim_user_set_black", "is_black", 1, accid, set_black, cb, user_data);
}

NIM_EXPORT void nim_user_set_mute(const char* accid, bool set_mute, const char* ext,
                                  nim_user_opt_cb_func cb, const void* user_data) {
  Rec("nim_user_set_mute", accid, set_mute, ext, user_data);
  SetRelation("nim_user_set_mute", "is_mute", 2, accid, set_mute, cb, user_data);
}

SIM_REGISTRATION(nim_user_reg_special_relationship_changed_cb,
                 nim_user_special_relationship_change_cb_func)
SIM_REGISTRATION(nim_user_reg_user_name_card_changed_cb, nim_user_name_card_cb_func)

// ================= tools =================

NIM_EXPORT char* nim_tool_get_uuid(void) {
  Rec("nim_tool_get_uuid");
  // The generator has a lock of its own, because drawing a number changes its state and the
  // function may be called from several threads. It is seeded once, on the first call.
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  uint64_t a, b;
  {
    std::lock_guard<std::mutex> lock(mutex);
    a = random();
    b = random();
  }
  char text[40];
  // Produces the usual 36-character form of a random UUID. The fixed 4 marks version 4, and
  // setting the top bit while masking the next one makes the fourth group start with 8, 9, a or b.
  // With its terminating zero the text takes 37 of the 40 bytes.
  snprintf(text, sizeof(text), "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
           static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
           static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
           static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return Dup(text);
}

NIM_EXPORT char* nim_tool_get_cur_module_dir(void) {
  Rec("nim_tool_get_cur_module_dir");
  Dl_info info;
  std::string path;
  // Asks the dynamic loader which module contains this very function, so the result is the
  // library's own folder and not that of the program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&nim_tool_get_cur_module_dir), &info) && info.dli_fname)
    path = info.dli_fname;
  // Keeps the final slash: /opt/app/libx.so gives /opt/app/. Without a slash in the path, or with
  // no path at all, rfind returns npos, adding 1 wraps it to 0, and the result is empty.
  return Dup(path.substr(0, path.rfind('/') + 1));
}

NIM_EXPORT char* nim_tool_get_local_appdata_dir(void) {
  Rec("nim_tool_get_local_appdata_dir");
  return Dup(LocalAppData());
}

NIM_EXPORT char* nim_tool_get_user_appdata_dir(const char* app_account) {
  Rec("nim_tool_get_user_appdata_dir", app_account);
  std::string folder;
  {
    // The folder is copied under the lock, so the rest can run without it while another thread
    // calls nim_client_init.
    std::lock_guard<std::mutex> lock(S().state_mutex);
    folder = S().app_data_dir;
  }
  std::string account = Text(app_account);
  // The account names a folder: keep it one path element.
  for (char& c : account)
    if (c == '/' || c == '\0') c = '_';
  // These names contain no slash and so pass the loop above, but "." would mean the parent folder
  // itself and ".." the one above it, and an empty name would give two accounts the same path as
  // their parent.
  if (account.empty() || account == "." || account == "..") account = "_";
  // With app data folder App and account a/b, the path ends in App/a_b/. Without an app data
  // folder that part is skipped together with its slash. The folders are not created here.
  return Dup(LocalAppData() + (folder.empty() ? "" : folder + "/") + account + "/");
}

NIM_EXPORT char* nim_tool_get_md5(const char* input) {
  Rec("nim_tool_get_md5", input);
  return Dup(Md5Hex(Text(input)));
}

NIM_EXPORT char* nim_tool_get_file_md5(const char* file_path) {
  Rec("nim_tool_get_file_md5", file_path);
  // Binary mode, so the hash covers the exact bytes. A file that cannot be opened gives an empty
  // string, which a caller can tell from a hash, since that has 32 characters.
  std::ifstream in(Text(file_path), std::ios::binary);
  if (!in) return Dup("");
  std::ostringstream data;
  // Reads the whole file into memory before hashing. For an empty file this sets the failure flag
  // on the string stream, which does no harm: its text is empty and the hash is that of empty
  // input.
  data << in.rdbuf();
  return Dup(Md5Hex(data.str()));
}

NIM_EXPORT void nim_tool_get_audio_text_async(const char* json_audio_info, const char* ext,
                                              nim_tool_get_audio_text_cb_func cb,
                                              const void* user_data) {
  Rec("nim_tool_get_audio_text_async", json_audio_info, ext, user_data);
  const int failure = S().Failure("nim_tool_get_audio_text_async");
  const int code = failure ? failure : kOk;
  const std::string text = failure ? "" : "simulated transcript";
  if (cb) S().Post([=] { cb(code, text.c_str(), "", user_data); });
}

// ================= data sync and chat-room plug-in =================

NIM_EXPORT void nim_data_sync_reg_complete_cb(nim_data_sync_cb_func cb, const void* user_data) {
  Rec("nim_data_sync_reg_complete_cb", user_data);
  S().Register("nim_data_sync_reg_complete_cb", reinterpret_cast<void*>(cb), user_data);
}

NIM_EXPORT void nim_plugin_chatroom_request_enter_async(
    int64_t room_id, const char* ext, nim_plugin_chatroom_request_enter_cb_func cb,
    const void* user_data) {
  Rec("nim_plugin_chatroom_request_enter_async", room_id, ext, user_data);
  const int failure = S().Failure("nim_plugin_chatroom_request_enter_async");
  const int code = failure ? failure : kOk;
  std::string account;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // The stored account may outlast a logout, which resets just the login state, so the state is
    // checked before the account is used. Room 42 gives room-token-42:alice for a logged-in alice
    // and room-token-42 when nobody is logged in.
    if (S().login_state == 1) account = S().account;
  }
  // The token names who asked, as the service's does: the chat room enters that account.
  const std::string token =
      failure ? "" : "room-token-" + std::to_string(room_id) + (account.empty() ? "" : ":" + account);
  if (cb) S().Post([=] { cb(code, token.c_str(), "", user_data); });
}

// ================= test control =================

NIM_EXPORT char* nim_sim_take_calls(void) { return Dup(S().TakeCalls()); }

NIM_EXPORT void nim_sim_record_calls(bool on) { S().SetCallRecording(on); }

NIM_EXPORT void nim_sim_fail_next(const char* name, int code) {
  S().FailNext(Text(name), code);
}

// Calls a registered callback with values a test chooses, to stand for an event from the service.
// The name selects the signature, and a, b and text fill its arguments. True means that the call
// was queued, not that it has run; a name with no callback registered gives false.
NIM_EXPORT bool nim_sim_inject(const char* reg_name, int64_t a, int64_t b, const char* text) {
  const std::string name = Text(reg_name);
  const bool null_text = text == nullptr;
  const std::string t = Text(text);
  // Lets a test deliver a real null pointer, which a std::string cannot hold. It is called inside
  // the task, so the pointer it returns refers to the task's own copy of the text.
  const char* (*pick)(const std::string&, bool) = [](const std::string& s, bool null) {
    return null ? static_cast<const char*>(nullptr) : s.c_str();
  };
  const int ia = static_cast<int>(a), ib = static_cast<int>(b);
  // Handled before the common lookup because device callbacks are stored by type in device_status,
  // where Registered does not find them. The type comes in a and the status in b.
  if (name == "nim_vchat_add_device_status_cb") {
    Registration r;
    {
      std::lock_guard<std::mutex> lock(S().state_mutex);
      auto it = S().device_status.find(ia);
      if (it == S().device_status.end()) return false;
      r = it->second;
    }
    S().Post([=] {
      RegFn<nim_vchat_device_status_cb_func>(r)(ia, static_cast<unsigned>(ib), pick(t, null_text),
                                                "", r.user_data);
    });
    return true;
  }
  Registration r = S().Registered(name);
  if (!r.fn) return false;
  const auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name == n) return true;
    return false;
  };
  // The callbacks of a group are called through one member's type, so a name may join a group only
  // if its callback takes the same arguments in the same order.
  if (is({"nim_client_reg_disconnect_cb", "nim_client_reg_kickout_cb",
          "nim_client_reg_kickout_other_client_cb", "nim_client_reg_multispot_login_notify_cb",
          "nim_client_reg_auto_relogin_cb", "nim_talk_reg_ack_cb",
          "nim_sysmsg_reg_custom_notification_ack_cb"})) {
    S().Post([=] { RegFn<nim_json_transport_cb_func>(r)(pick(t, null_text), r.user_data); });
  } else if (is({"nim_talk_reg_receive_cb", "nim_talk_reg_receive_msgs_cb",
                 "nim_sysmsg_reg_sysmsg_cb", "nim_user_reg_user_name_card_changed_cb"})) {
    S().Post([=] { RegFn<nim_talk_receive_cb_func>(r)(pick(t, null_text), "", r.user_data); });
  } else if (name == "nim_talk_reg_notification_filter_cb") {
    S().Post([=] {
      const bool answer =
          RegFn<nim_talk_notification_filter_func>(r)(pick(t, null_text), "", r.user_data);
      // Locked after the callback has returned, so the client may call functions that take
      // state_mutex from within its filter. The answer is kept for nim_sim_last_filter_answer.
      std::lock_guard<std::mutex> lock(S().state_mutex);
      S().filter_answer = answer ? 1 : 0;
    });
  } else if (is({"nim_talk_reg_recall_msg_cb", "nim_msglog_reg_status_changed_cb",
                 "nim_user_reg_special_relationship_changed_cb"})) {
    S().Post([=] {
      RegFn<nim_talk_recall_msg_func>(r)(ia, pick(t, null_text), "", r.user_data);
    });
  } else if (name == "nim_client_reg_sync_multiport_push_config_cb") {
    S().Post([=] {
      RegFn<nim_client_multiport_push_config_cb_func>(r)(ia, pick(t, null_text), "",
                                                          r.user_data);
    });
  } else if (name == "nim_session_reg_change_cb") {
    S().Post([=] {
      RegFn<nim_session_change_cb_func>(r)(ia, pick(t, null_text), ib, "", r.user_data);
    });
  } else if (name == "nim_data_sync_reg_complete_cb") {
    S().Post([=] { RegFn<nim_data_sync_cb_func>(r)(ia, ib, pick(t, null_text), r.user_data); });
  } else if (name == "nim_global_reg_sdk_log_cb") {
    S().Post([=] { RegFn<nim_global_sdk_log_cb_func>(r)(ia, pick(t, null_text), r.user_data); });
  } else if (name == "nim_vchat_set_cb_func") {
    uint64_t channel;
    {
      std::lock_guard<std::mutex> lock(S().state_mutex);
      // The channel is read when the event is injected, so the event still belongs to this call if
      // the call ends before the task runs.
      channel = S().channel;
    }
    S().Post([=] {
      RegFn<nim_vchat_cb_func>(r)(ia, channel, ib, pick(t, null_text), r.user_data);
    });
  } else {
    // Names not handled above are passed on with the registration found and the original
    // arguments, and the outcome there decides the return value.
    return S().InjectIntoModules(name, r, a, b, text);
  }
  return true;
}

// Plays the arrival of a message: it is stored, counted as unread in its session, and then
// announced by two events. Unreadable JSON returns false and changes nothing. The events are
// queued after unlocking, the message first and the session change second.
NIM_EXPORT bool nim_sim_receive_message(const char* msg_json) {
  Json::Value msg;
  if (!Parse(Text(msg_json), msg) || !msg.isObject()) return false;
  Json::Value session;
  int total;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // A time given by the test is kept, which allows late messages; StoreMessage then sorts them
    // in. The server id, on the other hand, is assigned here and replaces one supplied in the
    // JSON.
    if (!msg.isMember("time")) msg["time"] = static_cast<Json::Int64>(NowMs());
    msg["server_msg_id"] = static_cast<Json::Int64>(S().next_server_id++);
    // A peer's message belongs to the session named after the peer.
    const std::string peer = Int(msg, "to_type") == 0 ? Str(msg, "from_id") : Str(msg, "to_accid");
    // Overwrites the field with the conversation's name as this account sees it: the sender for
    // to_type 0, the receiver for other types. A message from bob to alice is stored under bob.
    msg["talk_id"] = peer;
    StoreMessage(SessionKey(static_cast<int>(Int(msg, "to_type")), peer), msg);
    session = SessionOf(msg, peer, 1);
    total = TotalUnread();
  }
  Json::Value envelope;
  envelope["rescode"] = kOk;
  envelope["feature"] = 1;
  envelope["content"] = msg;
  DeliverTextExt("nim_talk_reg_receive_cb", Compact(envelope));
  DeliverSessionChange(kOk, session, total);
  return true;
}

NIM_EXPORT bool nim_sim_receive_sysmsg(const char* sysmsg_json) {
  Json::Value msg;
  if (!Parse(Text(sysmsg_json), msg) || !msg.isObject()) return false;
  Json::Value envelope;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    // The id is assigned here and replaces one in the JSON, so SysOperation can rely on the
    // counter giving each message its own. The status is likewise reset to 0, since a message that
    // just arrived is unread.
    msg["msg_id"] = static_cast<Json::Int64>(S().next_sysmsg_id++);
    if (!msg.isMember("msg_time")) msg["msg_time"] = static_cast<Json::Int64>(NowMs());
    msg["log_status"] = 0;
    S().sysmsgs.push_back(msg);
    // The oldest arrival is dropped once the limit is passed. The unread count is taken after
    // that, so a dropped message is not counted.
    if (S().sysmsgs.size() > kMaxSysmsgs) S().sysmsgs.pop_front();
    envelope["unread_count"] = SysUnread();
  }
  envelope["rescode"] = kOk;
  envelope["feature"] = 1;
  envelope["content"] = msg;
  DeliverTextExt("nim_sysmsg_reg_sysmsg_cb", Compact(envelope));
  return true;
}

// Queues made-up pictures for the video callback of the chosen direction. The callback is looked
// up once, before the loop, so the frames of one call go to the same one even if it is replaced
// meanwhile.
NIM_EXPORT void nim_sim_send_video_frames(bool capture, unsigned int width, unsigned int height,
                                          int count) {
  Registration r;
  {
    std::lock_guard<std::mutex> lock(S().state_mutex);
    r = S().video_cb[capture ? 1 : 0];
  }
  // Sizes out of range are ignored without an error. At the limit of 4096 by 4096 a frame takes
  // 25165824 bytes, and the size arithmetic stays far within 32 bits.
  if (!r.fn || width == 0 || height == 0 || width > 4096 || height > 4096) return;
  for (int i = 0; i < count; ++i) {
    // The picture is built inside the task, so waiting frames take up a few numbers in the queue
    // and not a full buffer for each.
    S().Post([=] {
      // A grey picture whose luma rises with the frame number, so frames differ.
      const size_t luma = static_cast<size_t>(width) * height;
      // The chroma planes round odd sizes up, so a 5 by 3 picture has 15 luma bytes and two planes
      // of 3 by 2, 27 bytes in total. The value 128 is neutral chroma, which makes the picture
      // grey.
      std::vector<char> frame(luma + 2 * (((width + 1) / 2) * ((height + 1) / 2)),
                              static_cast<char>(128));
      std::fill(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(luma),
                static_cast<char>(16 + i));
      // The buffer is freed when the task ends, so a client that wants to keep the picture must
      // copy it during the callback.
      RegFn<nim_vchat_video_data_cb_func>(r)(static_cast<uint64_t>(NowMs()), frame.data(),
                                             static_cast<unsigned>(frame.size()), width, height,
                                             "", r.user_data);
    });
  }
}

NIM_EXPORT void nim_sim_set_name_card(const char* card_json) {
  Json::Value card;
  // A card without an accid could not be stored or found, so it is ignored like unreadable JSON,
  // with no report to the caller.
  if (!Parse(Text(card_json), card) || !card.isObject() || Str(card, "accid").empty()) return;
  std::lock_guard<std::mutex> lock(S().state_mutex);
  // Replaces the whole card, unlike nim_user_update_my_user_name_card, which merges fields, and
  // announces no change to the client.
  S().name_cards[Str(card, "accid")] = card;
}

NIM_EXPORT void nim_sim_wait_idle(void) { S().WaitIdle(); }

NIM_EXPORT bool nim_sim_on_sdk_thread(void) { return S().OnSdkThread(); }

// The answer is written by a queued task, so a test must let the queue finish, for instance with
// nim_sim_wait_idle, before it reads it. The value is 1 if the filter returned true and 0 if it
// returned false.
NIM_EXPORT int nim_sim_last_filter_answer(void) {
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().filter_answer;
}
