/*
 * Builds one peer's messages as JSON and feeds them to the simulated IM library, standing in for
 * another client. The builders all start from Message, which stamps the sender, the conversation
 * and an id, and they only return a value: nothing reaches the library until Send, SendBatch or
 * StoreHistory takes it. The conversation set by OneToOne or InTeam is read while a message is
 * built, so choose it first; a later change leaves built messages as they were. The library's
 * control functions are looked up by name on each call, and a missing one gives a failure result.
 */
#include "testing/student/im_peer.h"

#include <atomic>

#include "common/json_util.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_im_sim.h"

namespace student {

namespace {

template <typename Fn>
Fn Control(const char* name) {
  // The cast checks nothing, so Fn must match the real signature; callers mostly take it by
  // decltype from the declaration. A null address stays null for them to test.
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

std::string Compact(const Json::Value& value) { return json_util::CompactUtf8(value); }

std::string List(const std::vector<Json::Value>& messages) {
  // Typed as an array from the start so that no messages give [] and not null.
  Json::Value list(Json::arrayValue);
  for (const Json::Value& m : messages) list.append(m);
  return Compact(list);
}

}  // namespace

ImPeer& ImPeer::OneToOne() {
  teamId_.clear();
  return *this;
}

ImPeer& ImPeer::InTeam(std::string teamId) {
  teamId_ = std::move(teamId);
  return *this;
}

Json::Value ImPeer::Message(int type, int64_t time) const {
  // One counter for all peers and threads in the process: if kmvstu2001 builds the first message
  // its id ends in -1, and the next peer's ends in -2.
  static std::atomic<uint64_t> next{1};
  Json::Value m;
  m["from_id"] = account_;
  m["to_type"] = teamId_.empty() ? 0 : 1;
  if (!teamId_.empty()) m["to_accid"] = teamId_;
  m["msg_type"] = type;
  m["client_msg_id"] = account_ + "-" + std::to_string(next++);
  // A time of zero or less leaves the field out altogether.
  if (time > 0) m["time"] = static_cast<Json::Int64>(time);
  return m;
}

Json::Value ImPeer::Text(const std::string& text, int64_t time) const {
  Json::Value m = Message(0, time);
  m["msg_body"] = text;
  return m;
}

Json::Value ImPeer::Picture(const std::string& url, int width, int height, int64_t size,
                            const std::string& ext, int64_t time) const {
  Json::Value m = Message(1, time);
  Json::Value a;
  a["url"] = url;
  a["w"] = width;
  a["h"] = height;
  a["size"] = static_cast<Json::Int64>(size);
  a["ext"] = ext;
  a["md5"] = "";
  a["name"] = m["client_msg_id"].asString() + "." + ext;
  // The attachment travels as JSON text inside a string field, not as a nested object.
  m["msg_attach"] = Compact(a);
  return m;
}

Json::Value ImPeer::Voice(const std::string& url, int64_t durationMs, int64_t size,
                          int64_t time) const {
  Json::Value m = Message(2, time);
  Json::Value a;
  a["url"] = url;
  a["dur"] = static_cast<Json::Int64>(durationMs);
  a["size"] = static_cast<Json::Int64>(size);
  a["ext"] = "aac";
  a["md5"] = "";
  m["msg_attach"] = Compact(a);
  return m;
}

Json::Value ImPeer::File(const std::string& url, const std::string& name, int64_t size,
                         int64_t time) const {
  Json::Value m = Message(6, time);
  Json::Value a;
  a["url"] = url;
  a["name"] = name;
  a["size"] = static_cast<Json::Int64>(size);
  const size_t dot = name.rfind('.');
  // The dot is kept: "game.sgf" gives ".sgf", "a.tar.gz" gives ".gz", and a name without a dot
  // gives an empty extension.
  a["ext"] = dot == std::string::npos ? "" : name.substr(dot);
  a["md5"] = "";
  m["msg_attach"] = Compact(a);
  return m;
}

Json::Value ImPeer::CallRecord(int flag, int64_t timespanSeconds, int64_t time) const {
  Json::Value data;
  data["flag"] = flag;
  data["timespan"] = static_cast<Json::Int64>(timespanSeconds);
  Json::Value a;
  a["type"] = 4;
  a["data"] = data;
  return Custom(a, time);
}

Json::Value ImPeer::Custom(const Json::Value& attach, int64_t time) const {
  Json::Value m = Message(100, time);
  m["msg_attach"] = Compact(attach);
  return m;
}

Json::Value ImPeer::TeamNotification(int kind, const std::vector<std::string>& accounts,
                                     int64_t time) const {
  Json::Value m = Message(5, time);
  Json::Value ids(Json::arrayValue), cards(Json::arrayValue);
  for (const std::string& id : accounts) {
    ids.append(id);
    Json::Value card;
    card["accid"] = id;
    cards.append(card);
  }
  Json::Value a;
  a["id"] = kind;
  a["data"]["ids"] = ids;
  a["data"]["name_cards"] = cards;
  m["msg_attach"] = Compact(a);
  return m;
}

bool ImPeer::Send(const Json::Value& message) const {
  auto deliver = Control<decltype(&nim_sim_deliver_messages)>("nim_sim_deliver_messages");
  return deliver && deliver(Compact(message).c_str(), false) == 1;
}

int ImPeer::SendBatch(const std::vector<Json::Value>& messages) const {
  auto deliver = Control<decltype(&nim_sim_deliver_messages)>("nim_sim_deliver_messages");
  // -1 means the function was not found, which a caller can tell from a count of delivered
  // messages.
  return deliver ? deliver(List(messages).c_str(), true) : -1;
}

int ImPeer::StoreHistory(const std::vector<Json::Value>& messages, bool updateSessions) const {
  auto store = Control<decltype(&nim_sim_store_history)>("nim_sim_store_history");
  return store ? store(List(messages).c_str(), updateSessions) : -1;
}

std::vector<Json::Value> ImPeer::Received() const {
  auto history = Control<decltype(&nim_sim_history)>("nim_sim_history");
  auto release = Control<void (*)(void*)>("nim_global_free_buf");
  std::vector<Json::Value> out;
  if (!history) return out;
  // A one-to-one history is looked up by the peer's account, a team's by the team id.
  char* text = teamId_.empty() ? history(0, account_.c_str()) : history(1, teamId_.c_str());
  if (!text) return out;
  Json::Value all;
  json_util::ParseJson(text, all);
  // The buffer goes back through the library's own free function, and only after parsing, since
  // the filter below reads the parsed copy.
  if (release) release(text);
  for (const Json::Value& message : all)
    if (message.isObject() && json_util::GetString(message, "from_id") != account_)
      out.push_back(message);
  return out;
}

bool ImPeer::Read(int64_t timeMs) const {
  auto read = Control<decltype(&nim_sim_peer_read)>("nim_sim_peer_read");
  return read && read(account_.c_str(), timeMs);
}

}  // namespace student
