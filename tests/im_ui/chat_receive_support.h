#pragma once
// What the chat's receive tests and the chat burst bench share: a peer's messages in the
// IM stand-in's shape, and a count of the frames a bubble list builds.

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "common/json_util.h"

namespace chat_receive {

// A one-to-one message from `from` to the signed-in account.
inline Json::Value PeerMessage(const std::string& from, const std::string& id, int64_t time) {
  Json::Value m;
  m["from_id"] = from;
  m["to_type"] = 0;
  m["client_msg_id"] = id;
  m["time"] = Json::Int64(time);
  return m;
}

inline Json::Value PeerText(const std::string& from, const std::string& id, int64_t time,
                            const std::string& body) {
  Json::Value m = PeerMessage(from, id, time);
  m["msg_type"] = 0;
  m["msg_body"] = body;
  return m;
}

// A picture of width x height pixels at `url`, as the sender's attachment declares it.
inline Json::Value PeerPictureOf(const std::string& from, const std::string& id, int64_t time,
                                 const std::string& url, int width, int height, int64_t size) {
  Json::Value m = PeerMessage(from, id, time);
  m["msg_type"] = 1;
  Json::Value a;
  a["url"] = url;
  a["w"] = width;
  a["h"] = height;
  a["size"] = Json::Int64(size);
  a["ext"] = "png";
  a["name"] = id + ".png";
  m["msg_attach"] = json_util::CompactUtf8(a);
  return m;
}

// A square PNG picture of `side` pixels at `url`.
inline Json::Value PeerPicture(const std::string& from, const std::string& id, int64_t time,
                               const std::string& url, int side, int64_t size) {
  return PeerPictureOf(from, id, time, url, side, side, size);
}

// The messages as the JSON array one delivery takes.
inline std::string MessageList(const std::vector<Json::Value>& messages) {
  Json::Value list(Json::arrayValue);
  for (const Json::Value& m : messages) list.append(m);
  return json_util::CompactUtf8(list);
}

// Counts the frames a list builds: each is made a child of the list before its column
// takes it.
class FrameBuildCounter : public QObject {
 public:
  explicit FrameBuildCounter(QWidget* list) {
    if (list) list->installEventFilter(this);
  }
  int built = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) ++built;
    return false;
  }
};

}  // namespace chat_receive
