// The teacher's chat-room extension, the lesson addresses and the heartbeat's verdicts.
#include <gtest/gtest.h>

#include <vector>

#include "classroom/model/classroom_rules.h"
#include "nim/nim_sdk_instance.h"

namespace {

using classroom_rules::HeartbeatCounter;
using classroom_rules::HeartbeatVerdict;

TEST(ClassroomRulesTest, TeacherExtensionIsCompactWithTypedValues) {
  const std::string ext =
      classroom_rules::TeacherExtJson("王老师", "https://h/p.png", 4294967297LL, 4000000000u);
  EXPECT_EQ(ext,
            "{\"agora_uid\":4000000000,\"identifier\":1,\"isTeacher\":true,\"nickName\":\"王老师\","
            "\"portraitUrl\":\"https://h/p.png\",\"userId\":4294967297}");
  const Json::Value info = classroom_rules::EnterInfo(ext);
  ASSERT_EQ(info.getMemberNames().size(), 1u);
  EXPECT_TRUE(info["ext"].isString());
  EXPECT_EQ(info["ext"].asString(), ext);
}

TEST(ClassroomRulesTest, Addresses) {
  EXPECT_EQ(classroom_rules::DataChannelUrl("127.0.0.1:4443", "class_9", 4294967297LL),
            "wss://127.0.0.1:4443/tablet/socket/channel/class_9/4294967297");
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("127.0.0.1:4443", "class_9"),
            "https://127.0.0.1:4443/tablet/external/channel/class_9.gz");
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("", "class_9"), "");
  EXPECT_EQ(classroom_rules::ChannelRecordUrl("h", ""), "");
}

TEST(ClassroomRulesTest, HeartbeatVerdicts) {
  constexpr int64_t kItem = 2500000001LL;
  const struct {
    int code;
    int64_t item;
    int phase;
    HeartbeatVerdict verdict;
  } single[] = {
      {0, kItem, 1, HeartbeatVerdict::kRunning},
      {0, kItem, 2, HeartbeatVerdict::kNotRunning},
      {0, kItem, 0, HeartbeatVerdict::kNotRunning},
      {0, kItem + 1, 1, HeartbeatVerdict::kFailedTolerated},
      {-1, 0, 0, HeartbeatVerdict::kFailedTolerated},
      {-207, 0, 0, HeartbeatVerdict::kFatalCode},
      {-1012, 0, 0, HeartbeatVerdict::kFatalCode},
  };
  for (const auto& c : single) {
    HeartbeatCounter counter;
    EXPECT_EQ(counter.OnReply(c.code, c.item, c.phase, kItem), c.verdict) << c.code;
  }

  // Twelve failures in a row are tolerated and a success forgets them; the 13th closes.
  HeartbeatCounter counter;
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(counter.OnReply(-1, 0, 0, kItem), HeartbeatVerdict::kFailedTolerated);
  EXPECT_EQ(counter.OnReply(0, kItem, 1, kItem), HeartbeatVerdict::kRunning);
  EXPECT_EQ(counter.failures(), 0);
  for (int i = 0; i < 12; ++i) counter.OnReply(0, kItem + 1, 1, kItem);
  EXPECT_EQ(counter.OnReply(-1, 0, 0, kItem), HeartbeatVerdict::kTooManyFailures);
}

}  // namespace
