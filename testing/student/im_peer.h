#pragma once

// A student (or a class-course group member) writing to the teacher over the IM
// stand-in (sdk/nim): it builds messages of every kind the chat shows, as a student's
// client sends them, and hands them to the stand-in, which delivers them to the
// teacher's client from the SDK's own thread. Tests and the demo use it; any thread
// may call it. Building a message needs no loaded library; delivering does (false or
// -1 without it, or while nobody is logged in).

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

namespace student {

class ImPeer {
 public:
  explicit ImPeer(std::string account) : account_(std::move(account)) {}

  const std::string& account() const { return account_; }

  // Where the following messages go: the one-to-one session with the teacher (the
  // start) or a team.
  ImPeer& OneToOne();
  ImPeer& InTeam(std::string teamId);

  // Messages, not yet delivered. `time` ms, 0 for the moment of delivery.
  Json::Value Text(const std::string& text, int64_t time = 0) const;  // "[微笑]" emoji tags
  Json::Value Picture(const std::string& url, int width, int height, int64_t size,
                      const std::string& ext = "png", int64_t time = 0) const;
  Json::Value Voice(const std::string& url, int64_t durationMs, int64_t size,
                    int64_t time = 0) const;
  Json::Value File(const std::string& url, const std::string& name, int64_t size,
                   int64_t time = 0) const;
  // A call record ("flag" 1 answered with "timespan" seconds, 2.. missed, refused, ...).
  Json::Value CallRecord(int flag, int64_t timespanSeconds, int64_t time = 0) const;
  Json::Value Custom(const Json::Value& attach, int64_t time = 0) const;
  // A team notification (kind "id": 0 invited, 1 removed, ...) naming the accounts.
  Json::Value TeamNotification(int kind, const std::vector<std::string>& accounts,
                               int64_t time = 0) const;

  // Delivers one message now (receive callback); true when it arrived.
  bool Send(const Json::Value& message) const;
  bool SendText(const std::string& text) const { return Send(Text(text)); }
  // Delivers messages as one batch (offline messages); how many, -1 when refused.
  int SendBatch(const std::vector<Json::Value>& messages) const;
  // Stores messages as history the teacher's client pages through (nothing delivered);
  // with `updateSessions` they become the sessions' last messages.
  int StoreHistory(const std::vector<Json::Value>& messages, bool updateSessions) const;
  // What this peer's side received: the messages of its session (one-to-one, or the
  // team of InTeam) that others sent, oldest first, as the service keeps them; empty
  // without the library.
  std::vector<Json::Value> Received() const;
  // The student has read the teacher's messages up to `timeMs`.
  bool Read(int64_t timeMs) const;

 private:
  Json::Value Message(int type, int64_t time) const;

  std::string account_;
  std::string teamId_;  // empty: one-to-one
};

}  // namespace student
