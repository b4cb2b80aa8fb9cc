/*
 * Sends the classroom's requests to the server and turns the JSON replies into records and plain
 * values. Each request function hands ApiCaller a path and a lambda; the lambda reads the reply
 * and passes the caller's callback the result code, the message and whatever was read. A failed
 * reply reaches the callback too, so the code must be checked before the values are used. The
 * requests share no state here: what one learned, such as the record of the start reply, the
 * caller carries to the next.
 */
#include "classroom/model/classroom_api.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include <json/writer.h>

#include "api/api_caller.h"
#include "api/api_result.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"
#include "game/board_notation.h"

void RegisterClassroomApiMetaTypes() {
  // The initialiser of a function-local static runs once, even with several threads calling, so
  // repeated calls cost nothing. Qt needs the registered names to carry these types through queued
  // signal connections.
  static const bool done = [] {
    qRegisterMetaType<ClassroomInfo>("ClassroomInfo");
    qRegisterMetaType<StartCourseInfo>("StartCourseInfo");
    return true;
  }();
  (void)done;
}

namespace ClassroomApi {

namespace {

std::wstring MessageOf(const ApiResult& result) { return UTF8ToUTF16(result.GetMsg()); }

std::string CoursePath(const std::string& path, int64_t courseId) {
  // The id is appended with no separator, so the path constant has to end exactly where the id
  // begins.
  return path + StringPrintf("%lld", static_cast<long long>(courseId));
}

// A whole non-negative number no greater than max, from a JSON number or decimal text.
int64_t ReadUnsigned(const Json::Value& value, uint64_t max) {
  uint64_t n = 0;
  // JsonCpp accepts any whole number from 0 up here; -1 or 1.5 is no string either and ends as 0.
  if (value.isUInt64()) {
    n = value.asUInt64();
  } else if (value.isString()) {
    const std::string text = value.asString();
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
    // even if it is only padded with zeros.
    if (text.empty() || text.size() > 20) return 0;
    // strtoull alone would accept leading blanks and signs and would wrap "-1" to a huge number,
    // so everything but digits is refused first.
    for (char c : text) {
      if (c < '0' || c > '9') return 0;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number. "99999999999999999999" passes the length check and is caught here.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0) return 0;
    n = parsed;
  } else {
    return 0;
  }
  // The second bound keeps the cast from turning negative: 9223372036854775808 gives 0. A caller
  // cannot tell a refused value from a real 0.
  if (n > max || n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
  return static_cast<int64_t>(n);
}

}  // namespace

// 4294967295 is returned as it is, 4294967296 becomes 0.
int64_t ReadUint32(const Json::Value& value) {
  return ReadUnsigned(value, std::numeric_limits<uint32_t>::max());
}

int64_t ReadUint64(const Json::Value& value) {
  return ReadUnsigned(value, std::numeric_limits<uint64_t>::max());
}

ClassroomInfo ReadEnterReply(int64_t courseId, const ApiResult& result) {
  ClassroomInfo info;
  // On failure even courseId keeps its default, so the record does not show which course was asked
  // for.
  if (!result.IsSuccess()) return info;
  const Json::Value data = result.GetData();
  info.courseId = courseId;
  info.channelName = json_util::GetString(data, "channelName");
  info.curTime = ReadUint64(json_util::Member(data, "curTime"));
  info.dataChannelName = json_util::GetString(data, "dataChannelName");
  info.roomId = ReadUint32(json_util::Member(data, "roomId"));
  info.status = json_util::GetInt(data, "status");
  info.subjectId = json_util::GetInt(data, "subjectId");
  info.title = json_util::GetString(data, "title");
  info.boardSize = ChessRoadSizeFromType(json_util::GetInt(data, "chessBoardType"));
  info.lessonCount = json_util::GetInt(data, "lessonCount");
  info.itemId = ReadUint32(json_util::Member(data, "itemId"));
  const Json::Value& param = json_util::Member(data, "param");
  info.teaId = ReadUint64(json_util::Member(param, "teaId"));
  info.teaNickName = json_util::GetString(param, "teaNickName");
  info.teaPortrait = json_util::GetString(param, "teaPortrait");
  return info;
}

StartCourseInfo ReadStartReply(const ApiResult& result) {
  StartCourseInfo info;
  if (!result.IsSuccess()) return info;
  info.startTime = result.GetDataInt64("startTime");
  info.curTime = result.GetDataInt64("curTime");
  info.lessonId = result.GetDataInt64("lessonId");
  info.maxCourseDragTime = result.GetDataInt64("maxCourseDragTime");
  info.lessonCount = result.GetDataInt("lessonCount");
  return info;
}

void RequestEnterClassRoom(int64_t courseId, EnterCallback callback) {
  ApiCaller().AsyncPost(
      CoursePath(PATH_CLASSROOM_ENTER, courseId), ApiParams(),
      [callback, courseId](const ApiResult& result) {
        const ClassroomInfo info = ReadEnterReply(courseId, result);
        if (callback) callback(result.GetCode(), MessageOf(result), info);
      },
      false);
}

void RequestChatRoomChannelToken(const std::string& channelName, uint32_t uid,
                                 ChannelTokenCallback callback) {
  ApiParams params{
      {"channelName", channelName}, {"channelType", "agora"}, {"extUid", UintToString(uid)}};
  ApiCaller().AsyncGet(
      PATH_IM_EXT_CHANNEL_TOKEN, params,
      [callback](const ApiResult& result) {
        // The key is empty when the request failed.
        const std::string key = result.IsSuccess() ? result.GetDataString("channelKey") : "";
        if (callback) callback(result.GetCode(), MessageOf(result), key);
      },
      false);
}

void RequestClassRoomHeartBeat(int64_t courseId, HeartBeatCallback callback) {
  ApiCaller().AsyncPost(
      CoursePath(PATH_CLASSROOM_HEARTBEAT, courseId), ApiParams(),
      [callback](const ApiResult& result) {
        // Logged before the success check, so failed heartbeats leave their data in the log as
        // well.
        ClassOnlineLogRecord("api/classroom_api", 85)
                .SetLevelAndFormat(CLT_BANKE, L"Classrooom::HeartCheckCourse {0}")
            << UTF8ToUTF16(Json::FastWriter().write(result.GetData()));
        int64_t curTime = 0;
        int64_t itemId = 0;
        int32_t phase = 0;
        if (result.IsSuccess()) {
          const Json::Value& data = result.GetData();
          curTime = ReadUint64(json_util::Member(data, "curTime"));
          itemId = ReadUint64(json_util::Member(data, "itemId"));
          phase = json_util::GetInt(data, "phase");
        }
        if (callback) callback(result.GetCode(), MessageOf(result), curTime, itemId, phase);
      },
      false);
}

void RequestStartClassRoomCourse(int64_t courseId, StartCallback callback) {
  ApiCaller().AsyncPost(
      CoursePath(PATH_CLASSROOM_START, courseId), ApiParams(),
      [callback](const ApiResult& result) {
        const StartCourseInfo info = ReadStartReply(result);
        if (callback) callback(result.GetCode(), MessageOf(result), info);
      },
      false);
}

void RequestStartClassRoomIm(int64_t courseId, const StartCourseInfo& info,
                             StartCallback callback) {
  ApiCaller().AsyncPost(
      CoursePath(PATH_CLASSROOM_START_IM, courseId), ApiParams(),
      [callback, info](const ApiResult& result) {
        // Nothing is read from this reply's data: the record the caller passed in comes back
        // unchanged, on failure too.
        if (callback) callback(result.GetCode(), MessageOf(result), info);
      },
      false);
}

void RequestLeaveClassRoom(int64_t courseId, ResultCallback callback) {
  ApiCaller().AsyncPost(
      CoursePath(PATH_CLASSROOM_LEAVE, courseId), ApiParams(),
      [callback](const ApiResult& result) {
        if (callback) callback(result.GetCode(), MessageOf(result));
      },
      false);
}

}  // namespace ClassroomApi
