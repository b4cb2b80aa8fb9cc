#include "classroom/model/classroom_rules.h"

#include "base/string_util.h"
#include "nim/nim_sdk_instance.h"

namespace classroom_rules {

std::string TeacherExtJson(const std::string& nickName, const std::string& portraitUrl,
                           int64_t userId, uint32_t agoraUid) {
  Json::Value ext(Json::objectValue);
  ext["nickName"] = nickName;
  ext["portraitUrl"] = portraitUrl;
  ext["isTeacher"] = true;
  ext["userId"] = static_cast<Json::Int64>(userId);
  ext["identifier"] = 1;
  ext["agora_uid"] = static_cast<Json::UInt>(agoraUid);
  return nim::JsonToCompactString(ext);
}

Json::Value EnterInfo(const std::string& extJson) {
  Json::Value info(Json::objectValue);
  info["ext"] = extJson;
  return info;
}

std::string DataChannelUrl(const std::string& socketHost, const std::string& channelName,
                           int64_t teacherId) {
  return "wss://" + socketHost + "/tablet/socket/channel/" + channelName + "/" +
         StringPrintf("%lld", static_cast<long long>(teacherId));
}

std::string ChannelRecordUrl(const std::string& socketHost, const std::string& channelName) {
  if (socketHost.empty() || channelName.empty()) return std::string();
  return "https://" + socketHost + "/tablet/external/channel/" + channelName + ".gz";
}

HeartbeatVerdict HeartbeatCounter::OnReply(int code, int64_t itemId, int phase,
                                           int64_t lessonItemId) {
  if (code == 0 && itemId == lessonItemId) {
    if (phase == 1) {
      failures_ = 0;
      return HeartbeatVerdict::kRunning;
    }
    return HeartbeatVerdict::kNotRunning;
  }
  ++failures_;
  if (failures_ > kMaxTolerated) return HeartbeatVerdict::kTooManyFailures;
  if (code == -207 || code == -1012) return HeartbeatVerdict::kFatalCode;
  return HeartbeatVerdict::kFailedTolerated;
}

}  // namespace classroom_rules
