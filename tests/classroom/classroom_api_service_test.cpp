// The classroom requests against the local service double: the paths and fields the
// service receives, the records each callback gets, and the heartbeat's failure codes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>

#include "api/endpoint_table.h"
#include "classroom/model/classroom_api.h"
#include "support/answer.h"
#include "support/service_suite.h"

namespace {

using testenv::Answer;

using EnterAnswer = Answer<int, const std::wstring&, const ClassroomInfo&>;
using StartAnswer = Answer<int, const std::wstring&, const StartCourseInfo&>;
using BeatAnswer = Answer<int, const std::wstring&, int64_t, int64_t, int32_t>;
using LeaveAnswer = Answer<int, const std::wstring&>;

// Cut to 32 bits this would be 1705032827, so a narrowing anywhere on the way shows up in the
// request path, the record and the channel name.
constexpr int64_t kCourseId = 6000000123LL;  // above 32 bits

// Each request helper blocks in Wait() until the callback has delivered, so a test reads as a
// plain sequence. What a room has been through is kept by the service, so the order of Enter,
// Start, Beat and Control matters.
class ClassroomApiServiceTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the base set-up has to be called here before the
    // client is pointed at the service.
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }
  // The query goes out as given, so values must already be percent-encoded. A failed ASSERT leaves
  // only this function; the calling test runs on with the failure recorded.
  static void Control(const std::string& query) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/classroom?" + query).status, 200);
  }
  // The record is returned even if the code check fails. Tests that want a refused entry call the
  // API directly.
  static ClassroomInfo Enter(int64_t courseId = kCourseId) {
    EnterAnswer answer;
    ClassroomApi::RequestEnterClassRoom(courseId, answer.Callback());
    const auto [code, msg, info] = answer.Wait();
    EXPECT_EQ(code, 0) << QString::fromStdWString(msg).toStdString();
    return info;
  }
  // The code is handed back unchecked, because callers also expect failing beats.
  static std::tuple<int, std::wstring, int64_t, int64_t, int32_t> Beat() {
    BeatAnswer answer;
    ClassroomApi::RequestClassRoomHeartBeat(kCourseId, answer.Callback());
    return answer.Wait();
  }
  // Runs both steps of a start: the record from the course request is passed into the IM request,
  // and that first record is what the caller gets.
  static StartCourseInfo Start() {
    StartAnswer started;
    ClassroomApi::RequestStartClassRoomCourse(kCourseId, started.Callback());
    const auto [code, msg, info] = started.Wait();
    EXPECT_EQ(code, 0);
    StartAnswer im;
    ClassroomApi::RequestStartClassRoomIm(kCourseId, info, im.Callback());
    EXPECT_EQ(std::get<0>(im.Wait()), 0);
    return info;
  }
};

TEST_F(ClassroomApiServiceTest, EnterFillsTheRoomRecord) {
  const ClassroomInfo info = Enter();
  EXPECT_EQ(info.courseId, kCourseId);
  // The chat-room id lies above 31 bits and stays positive.
  EXPECT_GT(info.roomId, 2147483647LL);
  EXPECT_GT(info.itemId, 0);
  EXPECT_EQ(info.dataChannelName, "class_6000000123");
  EXPECT_EQ(info.subjectId, 1047);
  EXPECT_EQ(info.boardSize, 19);
  // This is 2^32 + 1, which would arrive as 1 if it were cut to 32 bits.
  EXPECT_EQ(info.teaId, 4294967297LL);
  EXPECT_EQ(info.teaNickName, "王老师");
  EXPECT_EQ(info.title, "围棋提高班");
  // The lookup path ends in the course id, so finding the request here also proves the id was sent
  // whole.
  const Json::Value sent =
      Service().Requests(PATH_CLASSROOM_ENTER + std::to_string(kCourseId));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "POST");
}

TEST_F(ClassroomApiServiceTest, BoardTypeBecomesLineCount) {
  const struct {
    int type;
    // Types 0, 1 and 2 map to real boards; anything else, negative included, must give 0.
    int lines;
  } cases[] = {{0, 9}, {1, 13}, {2, 19}, {3, 0}, {7, 0}, {-1, 0}};
  int64_t course = 100;
  for (const auto& c : cases) {
    Control("action=config&chessBoardType=" + std::to_string(c.type));
    // The increment comes first, so the cases use courses 101 to 106 and none reuses a room
    // entered under an earlier type.
    EXPECT_EQ(Enter(++course).boardSize, c.lines) << c.type;
  }
}

TEST_F(ClassroomApiServiceTest, FailedEnterGivesTheDefaultRecord) {
  Control("action=config&enterCode=40401&enterMsg=%E6%95%99%E5%AE%A4%E5%B7%B2%E5%85%B3%E9%97%AD");
  EnterAnswer answer;
  ClassroomApi::RequestEnterClassRoom(kCourseId, answer.Callback());
  const auto [code, msg, info] = answer.Wait();
  EXPECT_EQ(code, 40401);
  EXPECT_EQ(msg, L"教室已关闭");
  // The id stays 0 although the request named a real course: nothing from the request leaks into a
  // failed record.
  EXPECT_EQ(info.courseId, 0);
  EXPECT_EQ(info.roomId, 0);
}

TEST_F(ClassroomApiServiceTest, HeartbeatReportsTheRunningLessonAndScriptedFailures) {
  const ClassroomInfo room = Enter();
  {
    const auto [code, msg, curTime, itemId, phase] = Beat();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(itemId, room.itemId);
    EXPECT_EQ(phase, 0);  // not started yet
    EXPECT_GT(curTime, 0);
  }
  const StartCourseInfo started = Start();
  EXPECT_GT(started.lessonId, 0);
  EXPECT_GT(started.startTime, 0);
  EXPECT_EQ(started.lessonCount, 1);
  // Each beat uses up one step, in order. Five steps serve six expected rows: "item" gives a
  // different item id in phase 1, "idle" the room's own item in phase 2, and the sixth beat, with
  // no step left, reports the running lesson again.
  Control("action=script&steps=-207,item,idle,-1012,5");
  const struct {
    int code;
    bool sameItem;
    int phase;
  } expected[] = {{-207, false, 0}, {0, false, 1}, {0, true, 2}, {-1012, false, 0},
                  {5, false, 0},    {0, true, 1}};
  for (const auto& e : expected) {
    const auto [code, msg, curTime, itemId, phase] = Beat();
    EXPECT_EQ(code, e.code);
    // Failing rows expect a mismatch, so a failed beat must not carry the room's item id.
    EXPECT_EQ(itemId == room.itemId, e.sameItem) << e.code;
    EXPECT_EQ(phase, e.phase) << e.code;
    if (code != 0) {
      EXPECT_EQ(curTime, 0);
    }
  }
}

TEST_F(ClassroomApiServiceTest, StartImGivesBackTheGivenRecordWhateverTheReply) {
  Enter();
  StartCourseInfo given;
  // Three different values, so swapped fields would be noticed as well as lost ones.
  given.lessonId = 77;
  given.startTime = 1234;
  given.lessonCount = 3;
  // Before the start the service refuses; the record comes back unchanged.
  StartAnswer refused;
  ClassroomApi::RequestStartClassRoomIm(kCourseId, given, refused.Callback());
  const auto [code, msg, info] = refused.Wait();
  EXPECT_NE(code, 0);
  EXPECT_EQ(info.lessonId, 77);
  EXPECT_EQ(info.startTime, 1234);
  EXPECT_EQ(info.lessonCount, 3);
}

TEST_F(ClassroomApiServiceTest, ChannelTokenAsksForAnAgoraKey) {
  Answer<int, const std::wstring&, const std::string&> answer;
  // The uid is above the signed 32-bit range; handled as signed it would be sent as -294967296.
  ClassroomApi::RequestChatRoomChannelToken("class_9", 4000000000u, answer.Callback());
  const auto [code, msg, key] = answer.Wait();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(key, "channel-key-class_9-4000000000");
  const Json::Value sent = Service().Requests(PATH_IM_EXT_CHANNEL_TOKEN);
  ASSERT_EQ(sent.size(), 1u);
  // The caller never passes a channel type, so this field is added by the client itself.
  EXPECT_EQ(sent[0]["fields"]["channelType"].asString(), "agora");
  EXPECT_EQ(sent[0]["fields"]["extUid"].asString(), "4000000000");
}

TEST_F(ClassroomApiServiceTest, LeaveEndsTheRoomOnce) {
  Enter();
  LeaveAnswer left;
  ClassroomApi::RequestLeaveClassRoom(kCourseId, left.Callback());
  EXPECT_EQ(std::get<0>(left.Wait()), 0);
  // The state is read from the service's own view of its rooms, keyed by the id as text, so the
  // check doesn't rest on the callback's code alone.
  const Json::Value rooms = FetchJson("/__test/classroom")["rooms"];
  EXPECT_EQ(rooms[std::to_string(kCourseId)]["state"].asString(), "ended");
  // An unknown room is refused with the service's code.
  LeaveAnswer unknown;
  ClassroomApi::RequestLeaveClassRoom(42, unknown.Callback());
  EXPECT_EQ(std::get<0>(unknown.Wait()), 30004);
}

}  // namespace
