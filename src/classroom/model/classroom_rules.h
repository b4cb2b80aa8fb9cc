#pragma once

// The classroom's fixed rules: what the teacher tells the chat room about himself, where
// the lesson's data channel and channel record live, and what a lesson heartbeat reply
// means for the lesson.

#include <cstdint>
#include <string>

#include <json/value.h>

namespace classroom_rules {

// The chat-room extension of the teacher: {"agora_uid","identifier":1,"isTeacher":true,
// "nickName","portraitUrl","userId"} as one compact JSON text.
std::string TeacherExtJson(const std::string& nickName, const std::string& portraitUrl,
                           int64_t userId, uint32_t agoraUid);
// The enter information: {"ext": <the extension as a JSON string>}.
Json::Value EnterInfo(const std::string& extJson);

// "wss://<host>/tablet/socket/channel/<name>/<teacher id>".
std::string DataChannelUrl(const std::string& socketHost, const std::string& channelName,
                           int64_t teacherId);
// The channel record of a data channel, over the deployment's https.
std::string ChannelRecordUrl(const std::string& socketHost, const std::string& channelName);

// What one lesson heartbeat reply asks of the window.
enum class HeartbeatVerdict {
  kRunning,         // the lesson runs: the failures are forgotten, the clock updated
  kNotRunning,      // the service has the lesson item but not running: close at once
  kFailedTolerated, // counted; the clock is updated
  kTooManyFailures, // the 13th failure in a row: close
  kFatalCode,       // -207 or -1012: close at once
};

// Counts consecutive heartbeat replies that did not report the running lesson.
class HeartbeatCounter {
 public:
  static constexpr int kMaxTolerated = 12;

  HeartbeatVerdict OnReply(int code, int64_t itemId, int phase, int64_t lessonItemId);
  int failures() const { return failures_; }
  void Reset() { failures_ = 0; }

 private:
  int failures_ = 0;
};

}  // namespace classroom_rules
