// The custom IM message the lesson and call notices use: it reaches the student's
// one-to-one session with its text and attachment, and what cannot be a notice is
// refused before anything is sent.
#include "app/im_custom_message.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "base/base_thread_manager.h"
#include "im_stand_in.h"

namespace {

class ImCustomMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_.StartThreads();
    ASSERT_TRUE(im_.Start());
  }
  void TearDown() override {
    // Stop returns at once when the library never started, so this also holds after a failed
    // SetUp, which still gets its TearDown.
    im_.Stop();
    threads_.StopThreads();
  }

  // A JSON object of exactly `bytes` bytes.
  static std::string ObjectOfSize(size_t bytes) {
    // The frame takes 8 bytes, so a request for 10 adds two 'x' characters. A size below 8 would
    // wrap the unsigned subtraction.
    const std::string frame = R"({"a":""})";
    return R"({"a":")" + std::string(bytes - frame.size(), 'x') + R"("})";
  }

  BaseThreadManager threads_;
  imtest::StandInIm im_;
};

TEST_F(ImCustomMessageTest, TheNoticeReachesTheStudentsSessionWithItsTextAndAttachment) {
  const std::string attachment = R"({"type":4,"data":{"flag":1,"timespan":1325}})";
  ASSERT_TRUE(SendImCustomMessage("student-nim", "online course end", attachment));
  // One at the limit is still a notice.
  const std::string largest = ObjectOfSize(kMaxImCustomAttachmentBytes);
  // The empty text is accepted here, while the other test shows that an empty attachment is
  // refused.
  ASSERT_TRUE(SendImCustomMessage("student-nim", "", largest));

  const std::list<nim::IMMessage> history = im_.History("student-nim");
  ASSERT_EQ(history.size(), 2u);
  const nim::IMMessage& notice = history.back();  // newest first
  EXPECT_EQ(notice.type_, 100);
  EXPECT_EQ(notice.session_type_, 0);
  EXPECT_EQ(notice.receiver_accid_, "student-nim");
  EXPECT_EQ(notice.sender_accid_, imtest::StandInIm::kTeacher);
  EXPECT_EQ(notice.content_, "online course end");
  EXPECT_EQ(notice.attach_, attachment);
  EXPECT_FALSE(notice.client_msg_id_.empty());
  EXPECT_EQ(notice.msg_setting_.need_push_, 0) << "a notice for the client, not the phone";
  EXPECT_EQ(history.front().attach_, largest);
  EXPECT_NE(history.front().client_msg_id_, notice.client_msg_id_);
}

TEST_F(ImCustomMessageTest, WhatCannotBeANoticeIsRefusedAndNothingIsSent) {
  const std::string notice = R"({"type":4})";
  // Each row breaks one rule and keeps its other fields valid, so a wrongly accepted row points to
  // the missing check.
  const struct {
    const char* what;
    std::string session;
    std::string content;
    std::string attachment;
  } cases[] = {
      {"no session", "", "online course end", notice},
      {"empty attachment", "student-nim", "online course end", ""},
      {"attachment over the limit", "student-nim", "x",
       ObjectOfSize(kMaxImCustomAttachmentBytes + 1)},
      {"attachment not JSON", "student-nim", "x", "type=4"},
      {"attachment not an object", "student-nim", "x", "[4]"},
      {"text over the limit", "student-nim", std::string(kMaxImCustomContentBytes + 1, 'x'),
       notice},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(SendImCustomMessage(c.session, c.content, c.attachment)) << c.what;
  // This covers the rows addressed to student-nim; the row without a session is judged by its
  // return value alone.
  EXPECT_TRUE(im_.History("student-nim").empty());
}

}  // namespace
