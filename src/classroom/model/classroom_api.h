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

#include "common/classroom_records.h"

class ApiResult;

// ClassroomInfo (the room the teacher has entered; courseId is 0 after a failed enter,
// roomId and itemId unsigned 32-bit at the service) and StartCourseInfo (the lesson that
// has started) are the shared records of common/classroom_records.h.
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
