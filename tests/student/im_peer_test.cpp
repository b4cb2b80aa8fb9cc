// A student's chat messages as the teacher's IM layer reads them: every kind the chat
// shows, one by one, in a batch, as stored history, and the student's read receipt.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "nim/nim_msglog.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_talk.h"
#include "testing/student/im_peer.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using student::ImPeer;

class ImPeerTest : public NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    LogIn("teacher1");
    NimTalk::RegReceiveCb([this](const nim::IMMessage& m) { received_.Add(m); });
    NimTalk::RegReceiveMsgsCb(
        [this](const std::list<nim::IMMessage>& list) { batches_.Add(list); });
  }
  void TearDown() override {
    NimTalk::RegReceiveCb(nullptr);
    NimTalk::RegReceiveMsgsCb(nullptr);
    NimSdkTest::TearDown();
  }

  Results<nim::IMMessage> received_;
  Results<std::list<nim::IMMessage>> batches_;
};

// Each kind arrives in the student's or the group's session with the attachment the
// layer's readers take apart.
TEST_F(ImPeerTest, EveryKindReadsBackThroughTheLayer) {
  ImPeer peer("stu1");
  struct Case {
    const char* name;
    Json::Value message;
    int type;
    std::string session;
  };
  const Case cases[] = {
      {"text", peer.Text("老师好[微笑]"), 0, "stu1"},
      {"picture", peer.Picture("https://h/p.png", 64, 48, 2048), 1, "stu1"},
      {"voice", peer.Voice("https://h/v.aac", 3500, 900), 2, "stu1"},
      {"file", peer.File("https://h/f", "讲义.pdf", 4096), 6, "stu1"},
      {"call record", peer.CallRecord(1, 75), 100, "stu1"},
      {"group text", ImPeer("stu2").InTeam("team9").Text("大家好"), 0, "team9"},
      {"group notification",
       ImPeer("stu2").InTeam("team9").TeamNotification(0, {"stu3", "stu4"}), 5, "team9"},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(peer.Send(c.message));
    ASSERT_TRUE(received_.WaitFor(i + 1));
    const nim::IMMessage m = received_.at(i);
    EXPECT_EQ(m.type_, c.type);
    EXPECT_EQ(m.local_talk_id_, c.session);
    EXPECT_EQ(m.session_type_, c.session == "team9" ? 1 : 0);
    EXPECT_EQ(m.client_msg_id_, c.message["client_msg_id"].asString());
  }
  EXPECT_TRUE(received_.AllOnUiHelper());

  nim::ImageAttach image;
  ASSERT_TRUE(NimTalk::ParseImageAttach(received_.at(1), image));
  EXPECT_EQ(image.url_, "https://h/p.png");
  EXPECT_EQ(image.width_, 64);
  EXPECT_EQ(image.height_, 48);
  EXPECT_EQ(image.size_, 2048);
  nim::AudioAttach voice;
  ASSERT_TRUE(NimTalk::ParseAudioAttach(received_.at(2), voice));
  EXPECT_EQ(voice.duration_, 3500);
  nim::FileAttach file;
  ASSERT_TRUE(NimTalk::ParseFileAttach(received_.at(3), file));
  EXPECT_EQ(file.display_name_, "讲义.pdf");
  EXPECT_EQ(file.file_extension_, ".pdf");
  EXPECT_EQ(file.size_, 4096);
  Json::Value call, notice;
  nim::ParseJsonString(received_.at(4).attach_, call);
  EXPECT_EQ(call["type"].asInt(), 4);
  EXPECT_EQ(call["data"]["flag"].asInt(), 1);
  EXPECT_EQ(call["data"]["timespan"].asInt(), 75);
  nim::ParseJsonString(received_.at(6).attach_, notice);
  EXPECT_EQ(notice["data"]["ids"][1].asString(), "stu4");
  EXPECT_EQ(notice["data"]["name_cards"][0]["accid"].asString(), "stu3");
}

// A batch comes as one list; stored history is paged, newest first, by the layer's query.
TEST_F(ImPeerTest, BatchesAndHistory) {
  ImPeer peer("stu1");
  ASSERT_EQ(peer.SendBatch({peer.Text("a"), peer.Text("b")}), 2);
  ASSERT_TRUE(batches_.WaitFor(1));
  ASSERT_EQ(batches_.at(0).size(), 2u);
  EXPECT_EQ(batches_.at(0).back().content_, "b");

  ASSERT_EQ(peer.StoreHistory({peer.Text("old", 1000), peer.Text("older", 900)}, false), 2);
  Results<std::vector<std::string>> pages;
  NimMsgLog::QueryMsgAsync("stu1", nim::NIMSessionType(0), 3, 0,
                           [&](nim::NIMResCode, const std::string&, nim::NIMSessionType,
                               const nim::QueryMsglogResult& result) {
                             std::vector<std::string> bodies;
                             for (const auto& m : result.msglogs_) bodies.push_back(m.content_);
                             pages.Add(bodies);
                           });
  ASSERT_TRUE(pages.WaitFor(1));
  // The delivered ones are the newest; the stored ones come after, newest first.
  EXPECT_EQ(pages.at(0), (std::vector<std::string>{"b", "a", "old"}));
}

// Once the teacher has logged out nothing is delivered.
TEST_F(ImPeerTest, NothingArrivesForNobody) {
  NimClient::Logout(1, nullptr);
  nimtest::Sim::Drain();
  ImPeer peer("stu1");
  EXPECT_FALSE(peer.SendText("hi"));
  EXPECT_EQ(peer.SendBatch({peer.Text("x")}), -1);
  EXPECT_FALSE(peer.Read(1));
}

}  // namespace
