#pragma once

// The REST requests of a classroom lesson. Each sends one signed request and returns at
// once; its callback runs exactly once, on the HTTP completion thread, also when the
// request fails (code -1 "连接服务器失败" without a reply). The payload is read from
// "data" only on success, with lenient readers: a value of the wrong type or out of
// range reads as 0 or empty, and nothing in a reply can throw. No state is kept.

#include <QMetaType>

#include <cstdint>
#include <functional>
#include <string>

#include <json/value.h>

class ApiResult;

// The room the teacher has entered.
struct ClassroomInfo {
  int64_t courseId = 0;  // the class-course id of the request; 0 when it failed
  int64_t curTime = 0;
  int64_t roomId = 0;    // the chat-room id (unsigned 32-bit at the service)
  int64_t itemId = 0;    // unsigned 32-bit at the service
  std::string dataChannelName;
  std::string channelName;
  int32_t status = 0;
  int32_t subjectId = 0;  // 1047 Go, 1048 chess
  int32_t boardSize = 0;  // Go board lines (9, 13, 19), 0 when unknown
  int64_t teaId = 0;
  std::string teaNickName;
  std::string teaPortrait;
  std::string title;
  int32_t lessonCount = 0;
};

// The lesson that has started.
struct StartCourseInfo {
  int64_t curTime = 0;
  int64_t lessonId = 0;
  int64_t startTime = 0;
  int64_t maxCourseDragTime = 0;
  int32_t lessonCount = 0;
};

Q_DECLARE_METATYPE(ClassroomInfo)
Q_DECLARE_METATYPE(StartCourseInfo)

void RegisterClassroomApiMetaTypes();

namespace ClassroomApi {

using EnterCallback =
    std::function<void(int code, const std::wstring& msg, const ClassroomInfo& info)>;
using ChannelTokenCallback =
    std::function<void(int code, const std::wstring& msg, const std::string& channelKey)>;
using HeartBeatCallback = std::function<void(int code, const std::wstring& msg,
                                             int64_t curTime, int64_t itemId, int32_t phase)>;
using StartCallback =
    std::function<void(int code, const std::wstring& msg, const StartCourseInfo& info)>;
using ResultCallback = std::function<void(int code, const std::wstring& msg)>;

void RequestEnterClassRoom(int64_t courseId, EnterCallback callback);
// The key of the Agora channel; "channelType" is always "agora".
void RequestChatRoomChannelToken(const std::string& channelName, uint32_t uid,
                                 ChannelTokenCallback callback);
// Every reply, failed or not, is written to the lesson log first.
void RequestClassRoomHeartBeat(int64_t courseId, HeartBeatCallback callback);
void RequestStartClassRoomCourse(int64_t courseId, StartCallback callback);
// The callback gets back the very record given here, whatever the reply.
void RequestStartClassRoomIm(int64_t courseId, const StartCourseInfo& info,
                             StartCallback callback);
void RequestLeaveClassRoom(int64_t courseId, ResultCallback callback);

// The readers of the replies, for the requests above and their tests.
ClassroomInfo ReadEnterReply(int64_t courseId, const ApiResult& result);
StartCourseInfo ReadStartReply(const ApiResult& result);
// Unsigned readings of reply values: a negative or out-of-range number, or anything that
// is not a whole number or a decimal string of one, reads as 0.
int64_t ReadUint32(const Json::Value& value);
int64_t ReadUint64(const Json::Value& value);

}  // namespace ClassroomApi
