// NimTalk: the message builders and attachments, and sending, receiving, recalling and
// filtering through the stand-in.
#include "nim/nim_talk.h"

#include <gtest/gtest.h>

#include <atomic>

#include "nim/nim_sdk_instance.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// Session type 0, shared by every builder call in this file.
const auto kP2P = nim::NIMSessionType(0);

// Text messages differ from tips in the roaming default. With roaming unset, a text writes
// roam_msg as 1 and a tip leaves the key out; an explicit 0 wins over the text's default. The time
// follows its own rule: 0 leaves the key out and 1 is written as 1.
TEST(NimTalkBuilders, TextMessageRoamsUnlessTheSettingsSay) {
  nim::MsgSettings settings;
  Json::Value v =
      nim::StringToJsonValue(NimTalk::CreateTextMessage("peer", kP2P, "c1", "hi", settings, 0));
  EXPECT_EQ(v["roam_msg"].asInt(), 1);
  EXPECT_EQ(v["msg_type"].asInt(), 0);
  EXPECT_EQ(v["talk_id"].asString(), "peer");
  EXPECT_FALSE(v.isMember("time"));
  settings.roaming_ = 0;
  v = nim::StringToJsonValue(NimTalk::CreateTextMessage("peer", kP2P, "c1", "hi", settings, 1));
  EXPECT_EQ(v["roam_msg"].asInt(), 0);
  EXPECT_EQ(v["time"].asInt64(), 1);
  EXPECT_FALSE(
      nim::StringToJsonValue(NimTalk::CreateTipMessage("p", kP2P, "c", "t", nim::MsgSettings(), -5))
          .isMember("roam_msg"));
}

TEST(NimTalkBuilders, FileKindsAndTheirKeys) {
  nim::AudioAttach audio;
  audio.duration_ = 3;
  // A file message takes its client id "c" as res_id too. The attachment is a string holding JSON,
  // and an audio record with just a duration writes the single key "dur".
  const Json::Value a = nim::StringToJsonValue(
      NimTalk::CreateAudioMessage("p", kP2P, "c", audio, "/a.aac", nim::MsgSettings()));
  EXPECT_EQ(a["msg_type"].asInt(), 2);
  EXPECT_EQ(a["log_sub_status"].asInt(), 20);
  EXPECT_EQ(a["res_id"].asString(), "c");
  EXPECT_EQ(a["msg_attach"].asString(), R"({"dur":3})");
  nim::LocationAttach where;
  where.description_ = "here";
  // A location has no file behind it, so the two keys that tie a message to a local resource must
  // be missing.
  const Json::Value l = nim::StringToJsonValue(
      NimTalk::CreateLocationMessage("p", kP2P, "c", where, nim::MsgSettings()));
  EXPECT_EQ(l["msg_type"].asInt(), 4);
  EXPECT_FALSE(l.isMember("local_res_path"));
  EXPECT_FALSE(l.isMember("res_id"));
  // The attachment is JSON inside a JSON string, so it has to be parsed a second time before its
  // keys can be read.
  EXPECT_EQ(nim::StringToJsonValue(l["msg_attach"].asString())["title"].asString(), "here");
}

// Each kind has keys it writes even when nothing was set: "name" for a plain file, "h" and "w" for
// an image, and "dur" besides for a video. Size, url, md5 and the name of an image or video appear
// once they hold a value. The exact texts work because jsoncpp sorts the keys.
TEST(NimTalkBuilders, AttachmentWriters) {
  nim::FileAttach file;
  EXPECT_EQ(file.ToJsonString(), R"({"name":""})");
  nim::ImageAttach image;
  EXPECT_EQ(image.ToJsonString(), R"({"h":0,"w":0})");
  image.size_ = 10;
  image.url_ = "u";
  image.md5_ = "m";
  EXPECT_EQ(image.ToJsonString(), R"({"h":0,"md5":"m","size":10,"url":"u","w":0})");
  nim::VideoAttach video;
  video.display_name_ = "v";
  EXPECT_EQ(video.ToJsonString(), R"({"dur":0,"h":0,"name":"v","w":0})");
}

TEST(NimTalkBuilders, AttachmentReadersCheckTypeAndText) {
  nim::IMMessage m;
  // The message type is checked before the text is used: the attachment is valid image JSON, but
  // type 6 is refused and the caller's record keeps its url.
  m.type_ = 6;
  m.attach_ = R"({"w":5,"url":"u"})";
  nim::ImageAttach image;
  image.url_ = "kept";
  EXPECT_FALSE(NimTalk::ParseImageAttach(m, image));
  EXPECT_EQ(image.url_, "kept");
  m.type_ = 1;
  // A successful read replaces the whole record: the url missing here becomes "", wiping the
  // "kept" from before. The string "12" is converted to the number 12.
  m.attach_ = R"({"w":5,"h":-3,"size":"12"})";
  ASSERT_TRUE(NimTalk::ParseImageAttach(m, image));
  EXPECT_EQ(image.url_, "");
  EXPECT_EQ(image.width_, 5);
  EXPECT_EQ(image.height_, 0);  // out of range reads as 0
  EXPECT_EQ(image.size_, 12);
  // These stand for an empty text, an array, a cut-off object and a bare string; type 1 is still
  // set, so the text alone causes the refusal.
  for (const char* bad : {"", "[]", "{", "\"x\""}) {
    m.attach_ = bad;
    EXPECT_FALSE(NimTalk::ParseImageAttach(m, image)) << bad;
  }
  m.type_ = 4;
  // Latitude comes as a string and longitude as a number, and both must read as doubles. The
  // values 1.5 and 2.25 have exact binary forms, so no rounding enters the comparison.
  m.attach_ = R"({"title":"t","lat":"1.5","lng":2.25})";
  nim::LocationAttach where;
  ASSERT_TRUE(NimTalk::ParseLocationAttach(m, where));
  EXPECT_DOUBLE_EQ(where.latitude_, 1.5);
  EXPECT_DOUBLE_EQ(where.longitude_, 2.25);
}

class NimTalkTest : public NimSdkTest {};

TEST_F(NimTalkTest, SendPassesTheJsonAloneAndTheAckComesBack) {
  LogIn();
  Results<nim::SendMessageArc> acks;
  // The callback is registered before the send, so the acknowledgement cannot arrive ahead of it.
  NimTalk::RegAckCb([&](const nim::SendMessageArc& a) { acks.Add(a); });
  const std::string json =
      NimTalk::CreateTextMessage("student1", kP2P, "c-1", "hello", nim::MsgSettings());
  NimTalk::SendMsg(json, "ignored");
  const Json::Value args = Sim::LastArgs("nim_talk_send_msg");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].asString(), json);
  EXPECT_TRUE(args[1].isNull());  // the extension is not passed on
  // The third argument is false because this call gives no progress callback; compare the file
  // test below, which passes one.
  EXPECT_FALSE(args[2].asBool());
  ASSERT_TRUE(acks.WaitFor(1));
  EXPECT_EQ(acks.at(0).rescode_, 200);
  EXPECT_EQ(acks.at(0).msg_id_, "c-1");
  // The acknowledgement names the receiver as talk_id_, so client id and talk id together locate
  // the message it belongs to.
  EXPECT_EQ(acks.at(0).talk_id_, "student1");
  EXPECT_TRUE(acks.AllOnUiHelper());
}

TEST_F(NimTalkTest, FileProgressReachesThread3BeforeTheAck) {
  LogIn();
  Results<std::pair<int64_t, int64_t>> progress;
  Results<int> acks;
  NimTalk::RegAckCb([&](const nim::SendMessageArc& a) { acks.Add(a.rescode_); });
  // SendMsg takes the progress callback by address, so it needs a named object rather than a
  // lambda written in the call.
  NimTalk::FileUpPrgCallback on_progress = [&](int64_t done, int64_t all) {
    progress.Add({done, all});
  };
  nim::FileAttach file;
  // The size set here is the total that the progress reports carry, hence the final pair (1000,
  // 1000).
  file.size_ = 1000;
  NimTalk::SendMsg(NimTalk::CreateFileMessage("s", kP2P, "f1", file, "/x", nim::MsgSettings()), "",
                   &on_progress);
  ASSERT_TRUE(acks.WaitFor(1));
  // Waiting for the acknowledgement alone would not settle the number of reports. Draining
  // afterwards runs what is still queued, so the count of two is final.
  Sim::Drain();
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.at(1), std::make_pair(int64_t(1000), int64_t(1000)));
  EXPECT_TRUE(progress.AllOnUiHelper());
}

TEST_F(NimTalkTest, ReceivedMessagesAreParsedOnThread3) {
  LogIn();
  Results<nim::IMMessage> received;
  NimTalk::RegReceiveCb([&](const nim::IMMessage& m) { received.Add(m); });
  // The text has neither a result code nor a server id. The 200 and the positive id checked below
  // are added on the way, before the layer parses the message.
  ASSERT_TRUE(Sim::ReceiveMessage(
      R"({"to_type":0,"to_accid":"teacher1","from_id":"s1","msg_type":0,"msg_body":"hi",)"
      R"("client_msg_id":"in-1"})"));
  ASSERT_TRUE(received.WaitFor(1));
  EXPECT_EQ(received.at(0).rescode_, 200);
  EXPECT_EQ(received.at(0).sender_accid_, "s1");
  EXPECT_EQ(received.at(0).content_, "hi");
  EXPECT_GT(received.at(0).readonly_server_id_, 0);
  EXPECT_TRUE(received.AllOnUiHelper());
  // Hostile texts still reach the caller, with the record's defaults.
  Sim::Inject("nim_talk_reg_receive_cb", 0, 0, "[[[[");
  // A null text is delivered like an unreadable one, so the callback count is one real message
  // plus two injected ones, which makes three.
  Sim::Inject("nim_talk_reg_receive_cb", 0, 0, nullptr);
  ASSERT_TRUE(received.WaitFor(3));
  EXPECT_EQ(received.at(1).content_, "");
  EXPECT_EQ(received.at(2).rescode_, 0);
}

// No login is needed, since the texts are injected straight into the registered callback. A text
// that is no array still calls back, with an empty list, so a receiver must cope with a batch of
// none.
TEST_F(NimTalkTest, BatchesOfReceivedMessages) {
  Results<std::list<nim::IMMessage>> batches;
  NimTalk::RegReceiveMsgsCb([&](const std::list<nim::IMMessage>& l) { batches.Add(l); });
  Sim::Inject("nim_talk_reg_receive_msgs_cb", 0, 0,
              R"([{"rescode":200,"content":{"msg_body":"a"}},{"content":{"msg_body":"b"}}])");
  Sim::Inject("nim_talk_reg_receive_msgs_cb", 0, 0, R"({"content":{}})");
  ASSERT_TRUE(batches.WaitFor(2));
  ASSERT_EQ(batches.at(0).size(), 2u);
  EXPECT_EQ(batches.at(0).back().content_, "b");
  EXPECT_TRUE(batches.at(1).empty());
}

TEST_F(NimTalkTest, RecallResultAndNoticesAlwaysWith200) {
  LogIn();
  NimTalk::SendMsg(NimTalk::CreateTextMessage("s", kP2P, "r-1", "oops", nim::MsgSettings()));
  Sim::Drain();
  nim::IMMessage msg;
  msg.client_msg_id_ = "r-1";
  msg.receiver_accid_ = "s";
  // Set so that the check below can tell which JSON form the recall uses: the sender's nickname
  // shows up there as "from_nick".
  msg.readonly_sender_nickname_ = "me";
  Results<std::pair<int, size_t>> results;
  NimTalk::RecallMsg(msg, "recalled", [&](nim::NIMResCode c, const std::list<nim::RecallMsgNotify>& l) {
    results.Add({c, l.size()});
  });
  const Json::Value args = Sim::LastArgs("nim_talk_recall_msg");
  EXPECT_EQ(nim::StringToJsonValue(args[0].asString())["from_nick"].asString(),
            "me");  // the full form
  EXPECT_EQ(args[1].asString(), "recalled");
  ASSERT_TRUE(results.WaitFor(1));
  // One message recalled gives code 200 and a list with one notice.
  EXPECT_EQ(results.at(0), std::make_pair(200, size_t(1)));

  Results<int> notices;
  NimTalk::RegRecallMsgCb([&](nim::NIMResCode c, const std::list<nim::RecallMsgNotify>&) {
    notices.Add(c);
  });
  // The SDK side reports 508, yet the registered callback receives 200. A receiver therefore
  // learns nothing about the SDK's code from this argument.
  Sim::Inject("nim_talk_reg_recall_msg_cb", 508, 0, "[]");
  ASSERT_TRUE(notices.WaitFor(1));
  EXPECT_EQ(notices.at(0), 200);
}

TEST_F(NimTalkTest, TheFilterAnswersTheSdkOnItsOwnThread) {
  Sim::Inject("nim_talk_reg_notification_filter_cb", 0, 0, "{}");
  Sim::Drain();
  EXPECT_EQ(Sim::LastFilterAnswer(), -1);  // nothing registered through the layer yet
  // Registering an empty function still installs the layer's own callback with the SDK. That is
  // why the answer changes from -1, meaning that nobody answered, to 0.
  NimTalk::RegNotificationFilterCb(nullptr);
  Sim::Inject("nim_talk_reg_notification_filter_cb", 0, 0, "{}");
  Sim::Drain();
  EXPECT_EQ(Sim::LastFilterAnswer(), 0);  // no function answers false
  // Atomic because the filter writes it on the SDK's thread while the test reads it on its own.
  std::atomic<bool> on_sdk_thread{false};
  // Unlike the other callbacks, this one cannot be posted to thread 3: the SDK needs the returned
  // value at once. The function therefore runs inside the SDK's call and must not depend on state
  // owned by another thread.
  NimTalk::RegNotificationFilterCb([&](const nim::IMMessage& m) {
    on_sdk_thread = Sim::OnSdkThread();
    return m.content_ == "drop";
  });
  Sim::Inject("nim_talk_reg_notification_filter_cb", 0, 0, R"({"content":{"msg_body":"drop"}})");
  Sim::Drain();
  EXPECT_EQ(Sim::LastFilterAnswer(), 1);
  EXPECT_TRUE(on_sdk_thread);
}

TEST_F(NimTalkTest, StopAndRetweet) {
  // An empty client id is refused before the export is reached; the same type with an id goes
  // through.
  EXPECT_FALSE(NimTalk::StopSendMsg("", 6));
  EXPECT_TRUE(Sim::LastArgs("nim_talk_stop_send_msg").isNull());
  EXPECT_TRUE(NimTalk::StopSendMsg("c9", 6));
  EXPECT_EQ(Sim::LastArgs("nim_talk_stop_send_msg")[0].asString(),
            R"({"client_msg_id":"c9","msg_type":6})");
  // The copy keeps the body of the source text but takes a new client id and receiver, so "x"
  // becomes "y". The result is returned directly, without a callback.
  const std::string copy = NimTalk::CreateRetweetMsg(R"({"msg_body":"b","to_accid":"x"})", "c2",
                                                     kP2P, "y", nim::MsgSettings(), 77);
  const Json::Value args = Sim::LastArgs("nim_talk_create_retweet_msg");
  // With no setting set, the settings value stays a JSON null, and its text form is the word null
  // rather than an empty object.
  EXPECT_EQ(args[4].asString(), "null");  // no setting set
  EXPECT_EQ(args[5].asInt64(), 77);
  const Json::Value v = nim::StringToJsonValue(copy);
  EXPECT_EQ(v["to_accid"].asString(), "y");
  EXPECT_EQ(v["client_msg_id"].asString(), "c2");
  EXPECT_EQ(v["msg_body"].asString(), "b");
}

}  // namespace
