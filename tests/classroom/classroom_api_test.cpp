// The classroom API's reply readers on hostile replies: values of the wrong type or out
// of range read as 0 or empty, and nothing throws.
#include <gtest/gtest.h>

#include <json/json.h>

#include "api/api_result.h"
#include "classroom/model/classroom_api.h"

namespace {

// Parses JSON text with JsonCpp and checks what ClassroomApi's static readers make of it: single
// values through ReadUint32 and ReadUint64, then whole enter and start replies wrapped by Reply in
// an ApiResult. Text that does not parse fails the test without stopping it, so the readers still
// run on whatever root was left.
ApiResult Reply(const std::string& json) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(json, root)) << json;
  return ApiResult(root);
}

TEST(ClassroomApiReaderTest, UnsignedReadingsTakeOnlyWholeNumbersInRange) {
  // Signed 64-bit expectations hold 4294967295 unchanged; 4294967296, one past the 32-bit range,
  // must read as 0 in as32 but whole in as64. 18446744073709551615 is refused even by the 64-bit
  // reading.
  const struct {
    const char* value;
    int64_t as32;
    int64_t as64;
  } cases[] = {
      {"5", 5, 5},
      {"4294967295", 4294967295LL, 4294967295LL},
      {"4294967296", 0, 4294967296LL},
      {"-1", 0, 0},
      {"1.5", 0, 0},
      {"\"123\"", 123, 123},
      {"\"12x\"", 0, 0},
      {"\"-3\"", 0, 0},
      {"18446744073709551615", 0, 0},
      {"true", 0, 0},
      {"null", 0, 0},
      {"[1]", 0, 0},
      {"{\"a\":1}", 0, 0},
  };
  for (const auto& c : cases) {
    Json::Value v;
    // The array gives scalars such as true and null a container root; v[0] reads the value back.
    ASSERT_TRUE(Json::Reader().parse(std::string("[") + c.value + "]", v));
    EXPECT_EQ(ClassroomApi::ReadUint32(v[0]), c.as32) << c.value;
    EXPECT_EQ(ClassroomApi::ReadUint64(v[0]), c.as64) << c.value;
  }
}

TEST(ClassroomApiReaderTest, HostileEnterReplyReadsAsDefaults) {
  const ClassroomInfo info = ClassroomApi::ReadEnterReply(
      7, Reply("{\"code\":0,\"data\":{\"roomId\":-5,\"itemId\":\"x\",\"curTime\":[],"
               "\"status\":\"2\",\"subjectId\":{},\"chessBoardType\":\"1\",\"title\":7,"
               "\"param\":\"oops\",\"dataChannelName\":null}}"));
  // The course id comes from the argument, so malformed data cannot disturb it.
  EXPECT_EQ(info.courseId, 7);
  EXPECT_EQ(info.roomId, 0);
  EXPECT_EQ(info.itemId, 0);
  EXPECT_EQ(info.curTime, 0);
  EXPECT_EQ(info.status, 2);
  EXPECT_EQ(info.subjectId, 0);
  // The quoted type "1" is still read as a number and selects the 13-line board.
  EXPECT_EQ(info.boardSize, 13);
  EXPECT_EQ(info.title, "7");
  EXPECT_EQ(info.teaId, 0);
  EXPECT_EQ(info.dataChannelName, "");
  // data that is not an object at all
  const ClassroomInfo bare = ClassroomApi::ReadEnterReply(7, Reply("{\"code\":0,\"data\":5}"));
  EXPECT_EQ(bare.courseId, 7);
  EXPECT_EQ(bare.roomId, 0);
}

TEST(ClassroomApiReaderTest, FailedRepliesKeepTheDefaults) {
  const ClassroomInfo info = ClassroomApi::ReadEnterReply(
      7, Reply("{\"code\":3,\"msg\":\"x\",\"data\":{\"roomId\":5}}"));
  // A nonzero code leaves even the passed course id 7 unset, unlike a successful reply whose data
  // is unusable.
  EXPECT_EQ(info.courseId, 0);
  EXPECT_EQ(info.roomId, 0);
  const StartCourseInfo start =
      ClassroomApi::ReadStartReply(Reply("{\"code\":-1,\"data\":{\"lessonId\":9}}"));
  EXPECT_EQ(start.lessonId, 0);
  const StartCourseInfo ok = ClassroomApi::ReadStartReply(
      Reply("{\"code\":0,\"data\":{\"lessonId\":9000000000,\"startTime\":\"12\","
            "\"lessonCount\":2,\"maxCourseDragTime\":600,\"curTime\":13}}"));
  // Nine billion exceeds 32 bits, so a narrower lesson id would fail here.
  EXPECT_EQ(ok.lessonId, 9000000000LL);
  EXPECT_EQ(ok.startTime, 12);
  EXPECT_EQ(ok.lessonCount, 2);
}

}  // namespace
