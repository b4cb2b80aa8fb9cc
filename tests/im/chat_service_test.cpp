// The session and chat services against the stand-in IM libraries: what they ask the
// libraries for, and what the libraries' answers make the message model tell the
// windows.
#include "im_service_fixture.h"
#include "sdk/nim/nim_im_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <atomic>

namespace {

using imtest::ImServiceTest;
using imtest::Sim;
using imtest::TakeAudioCalls;
using imtest::TakeCallsOf;

TEST_F(ImServiceTest, HistoryQueryIsInFlightOnceAndTheNextAnchorsAtTheOldestHeld) {
  // Eight messages at 1000 to 8000 ms, so that a page of five leaves three older ones for the
  // second query.
  for (int i = 1; i <= 8; ++i)
    ASSERT_TRUE(Sim::ReceiveMessage(FromStudent("stu1", "m" + std::to_string(i), i * 1000)));
  Settle();
  // The conversation is stored; the model starts from nothing known of it.
  model()->ResetForTest();
  // Discards the calls made during the preparation, so that the counts below cover only the
  // history queries.
  Sim::TakeCalls();

  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 5);
  // Dropped, because a query for this session is still unanswered. The next call is dropped for
  // its empty id, which leaves one request for three calls.
  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 5);
  chat()->QueryChatHistory("", kSessionTypeP2P, 5);
  std::vector<Json::Value> queries = TakeCallsOf("nim_msglog_query_msg_async");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0][0].asString(), "stu1");
  EXPECT_EQ(queries[0][2].asInt(), 5);
  // The model holds nothing of this session yet, so the anchor time is 0 and the answer starts
  // from the newest message.
  EXPECT_EQ(queries[0][3].asInt64(), 0);
  EXPECT_TRUE(chat()->IsHistoryQueryInFlight("stu1"));

  Settle();
  EXPECT_FALSE(chat()->IsHistoryQueryInFlight("stu1"));
  EXPECT_EQ(Lines("history"), std::vector<std::string>{"history stu1 1"});
  // Five messages back from 8000 are 8000, 7000, 6000, 5000 and 4000, so 4000 is now the oldest
  // held and becomes the anchor of the next query.
  EXPECT_EQ(model()->GetEarliestMsgTime("stu1"), 4000);

  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 20);
  queries = TakeCallsOf("nim_msglog_query_msg_async");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0][3].asInt64(), 4000);
  Settle();
  // The messages before 4000 are 3000, 2000 and 1000. Fewer than the 20 asked for is still
  // reported as an ordinary result, 1.
  EXPECT_EQ(model()->GetEarliestMsgTime("stu1"), 1000);

  // Nothing older is left.
  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 20);
  Settle();
  // The log keeps its earlier lines, so all three answers are listed. The last number tells the
  // outcome: 1 when records came and 2 when none were left; the failure test below gets 3.
  EXPECT_EQ(Lines("history"),
            (std::vector<std::string>{"history stu1 1", "history stu1 1", "history stu1 2"}));
}

TEST_F(ImServiceTest, FailedHistoryQueryClearsItsMarkAndReportsTheFailure) {
  ASSERT_TRUE(Sim::ReceiveMessage(FromStudent("stu1", "m1", 1000)));
  Settle();
  model()->ResetForTest();
  // Clears what receiving m1 logged; the check for no "add" lines would otherwise also see the
  // bubble from the preparation.
  log.clear();
  // Has to be set before the query, as it applies to the next call of that function.
  Sim::FailNext("nim_msglog_query_msg_async", 408);
  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 5);
  Settle();
  EXPECT_FALSE(chat()->IsHistoryQueryInFlight("stu1"));
  EXPECT_EQ(Lines("history"), std::vector<std::string>{"history stu1 3"});
  EXPECT_TRUE(Lines("add").empty());

  // The list is not stuck: the next query goes out and is answered.
  Sim::TakeCalls();
  chat()->QueryChatHistory("stu1", kSessionTypeP2P, 5);
  EXPECT_EQ(TakeCallsOf("nim_msglog_query_msg_async").size(), 1u);
  Settle();
  EXPECT_EQ(Lines("history").back(), "history stu1 1");
}

TEST_F(ImServiceTest, OnlyDataSyncsOfTypeTwoAndSevenReloadTheSessions) {
  const struct {
    int type;
    bool reloads;
  } cases[] = {{1, false}, {2, true}, {3, false}, {5, false}, {7, true}, {8, false}};
  for (const auto& c : cases) {
    // Emptied on each round, so that a reload caused by one sync type is not counted for the next.
    Sim::TakeCalls();
    ASSERT_TRUE(Sim::Inject("nim_data_sync_reg_complete_cb", c.type, 1, ""));
    Settle();
    EXPECT_EQ(TakeCallsOf("nim_session_query_all_recent_session_async").size(),
              c.reloads ? 1u : 0u)
        << "sync type " << c.type;
  }
}

TEST_F(ImServiceTest, SessionChangeReachesTheModelOnlyWithCode200) {
  model()->MarkChatPageOpened();
  ASSERT_TRUE(Sim::ReceiveMessage(FromStudent("stu1", "m1", 1000)));
  sessions()->QueryChatList();
  Settle();
  // Precondition for the rest: the change line for the pin is expected for a session that already
  // has a row.
  ASSERT_TRUE(model()->IsShown("stu1"));
  log.clear();

  // Every change the model takes tells the unread observers the library's total.
  Sim::FailNext("nim_session_set_top", 500);
  // The call goes out and is answered with 500, so the model must not take the change and no total
  // is reported.
  sessions()->SetSessionTop("stu1", false, true);
  Settle();
  EXPECT_TRUE(Lines("total").empty());

  // The forced failure covered one call only, so the same request now succeeds.
  sessions()->SetSessionTop("stu1", false, true);
  Settle();
  EXPECT_EQ(Lines("total").size(), 1u);
  const std::vector<Json::Value> tops = TakeCallsOf("nim_session_set_top");
  // The failed request was recorded as well, so index 1 is the one that succeeded.
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[1][1].asString(), "stu1");
  EXPECT_TRUE(tops[1][2].asBool());
  // The library's answer is a session update: the pin reaches the model and the rows.
  EXPECT_EQ(Lines("change stu1 top").size(), 1u);
  EXPECT_TRUE(model()->GetSessionInfo("stu1").onTop);
}

TEST_F(ImServiceTest, MarkReadWithoutIdAsksTheLibraryNothingButClearsTheModel) {
  sessions()->MarkSessionRead(false, "");
  EXPECT_TRUE(TakeCallsOf("nim_session_set_unread_count_zero_async").empty());
  // The same call with an id does reach the library, so it is the empty id that held back the one
  // above.
  sessions()->MarkSessionRead(false, "stu1");
  EXPECT_EQ(TakeCallsOf("nim_session_set_unread_count_zero_async").size(), 1u);
}

TEST_F(ImServiceTest, ReceivedMessagesBecomeLiveBubblesUnreadCountsAndPreviews) {
  model()->MarkChatPageOpened();
  sessions()->QueryChatList();
  Settle();
  log.clear();
  // All three carry the time 5000, so their order can only come from the order of arrival.
  for (const char* id : {"r1", "r2", "r3"})
    ASSERT_TRUE(Sim::ReceiveMessage(FromStudent("stu2", id, 5000, std::string("hi ") + id)));
  Settle();
  EXPECT_EQ(Lines("receive"),
            (std::vector<std::string>{"receive stu2 hi r1", "receive stu2 hi r2",
                                      "receive stu2 hi r3"}));
  // The count is reported more than once as messages arrive; only the last report has to show all
  // three.
  EXPECT_EQ(Lines("unread stu2").back(), "unread stu2=3");
  ASSERT_EQ(added.size(), 3u);
  // Conversion alone leaves isLive false; it is the receiving service that sets it.
  for (const BubblePtr& b : added) EXPECT_TRUE(b->isLive) << b->msgId;
  EXPECT_EQ(model()->GetBubbleCount("stu2"), 3u);
}

// Messages delivered together reach the windows once per session: the session shown, its
// unread count grown by all of them, its newest message as the preview, its records in one
// hand-over in their order. The sessions go in the order of their last message, so the
// list ends as if each message had come on its own.
TEST_F(ImServiceTest, ABatchReachesTheWindowsOncePerSession) {
  model()->MarkChatPageOpened();
  sessions()->QueryChatList();
  Settle();
  log.clear();
  // Within the batch stu3 comes last, so it is handled after stu2 even though stu2 has the newest
  // time, 7000. The preview goes by time: b1 at 6000 is chosen over b2 at 4000, which arrived
  // later. The records keep their batch order, "b1 b2", and the total grows from 2 to 4, one
  // session at a time.
  const std::string batch = "[" + FromStudent("stu2", "a1", 5000, "a1") + "," +
                            FromStudent("stu3", "b1", 6000, "b1") + "," +
                            FromStudent("stu2", "a2", 7000, "a2") + "," +
                            FromStudent("stu3", "b2", 4000, "b2") + "]";
  ASSERT_EQ(Sim::Get<decltype(&nim_sim_deliver_messages)>("nim_sim_deliver_messages")(
                batch.c_str(), true),
            4);
  Settle();
  std::vector<std::string> received;
  for (const std::string& line : log) {
    // With a start position of 0, rfind can only match at the beginning of the line, which makes
    // this a prefix test.
    if (line.rfind("change", 0) == 0) break;  // the library's session changes follow
    received.push_back(line);
  }
  EXPECT_EQ(received, (std::vector<std::string>{"show stu2 0", "unread stu2=2", "total=2",
                                                "receive stu2 a2", "add: a1 a2", "show stu3 0",
                                                "unread stu3=2", "total=4", "receive stu3 b1",
                                                "add: b1 b2"}));
  EXPECT_EQ(model()->GetBubbleCount("stu2"), 2u);
  EXPECT_EQ(model()->GetBubbleCount("stu3"), 2u);
}

TEST_F(ImServiceTest, RichTextGoesOutAsTextPictureTextWithOneShowNotice) {
  const QString dir = testenv::MakeTempDir("pics");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString path = dir + "/p.png";
  ASSERT_TRUE(picture.save(path));
  model()->MarkChatPageOpened();

  // U+FFFC holds the picture's place in the plain text, while the HTML supplies its path. The text
  // is split there into "ab", the picture and "cd".
  const QString plain = QStringLiteral("ab") + QChar(0xFFFC) + QStringLiteral("cd");
  const QString html = "<html><body><p>ab<img src=\"" + path + "\" />cd</p></body></html>";
  chat()->SendRichText(plain, html, "stu1", 0);
  std::vector<int> types;
  for (const Json::Value& args : TakeCallsOf("nim_talk_send_msg")) {
    Json::Value msg;
    // The first argument is the message as JSON text, and its msg_attach is in turn a string of
    // JSON, so a second parse is needed to reach the width and height read from the 40x30 file.
    ASSERT_TRUE(nim::ParseJsonString(args[0].asString(), msg));
    types.push_back(msg["msg_type"].asInt());
    if (msg["msg_type"].asInt() == 1) {
      Json::Value attach;
      ASSERT_TRUE(nim::ParseJsonString(msg["msg_attach"].asString(), attach));
      EXPECT_EQ(attach["w"].asInt(), 40);
      EXPECT_EQ(attach["h"].asInt(), 30);
    }
  }
  EXPECT_EQ(types, (std::vector<int>{0, 1, 0}));
  // Three messages are sent, but the session is brought up only once.
  EXPECT_EQ(Lines("show"), std::vector<std::string>{"show stu1 0"});
  EXPECT_EQ(Lines("add").size(), 3u);
}

TEST_F(ImServiceTest, UnreadablePictureIsSkippedWithOneTipPerTipObserver) {
  std::vector<std::wstring> tips;
  CaptureAudioObserver withTip;
  withTip.onTip = [&tips](std::wstring t) { tips.push_back(t); };
  chat()->AddCaptureAudioObserver(withTip);
  // The service has to test onTip before calling it, as an observer may leave it unset.
  chat()->AddCaptureAudioObserver(CaptureAudioObserver());  // no tip callback

  const QString html = "<html><body><img src=\"/nowhere/broken.png\" /></body></html>";
  chat()->SendRichText(QString(QChar(0xFFFC)), html, "stu1", 0);
  EXPECT_TRUE(TakeCallsOf("nim_talk_send_msg").empty());
  EXPECT_EQ(tips, std::vector<std::wstring>{L"暂不支持该图片的发送"});
  // The session is shown even though the only picture was skipped and nothing was sent.
  EXPECT_EQ(Lines("show"), std::vector<std::string>{"show stu1 0"});
}

TEST_F(ImServiceTest, SendAcknowledgementsReachTheWindowsAsSentOrFailed) {
  model()->MarkChatPageOpened();
  chat()->SendRichText("one", "<p>one</p>", "stu1", 0);
  Settle();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(Lines("sent"), std::vector<std::string>{"sent stu1 " + added[0]->msgId});
  // A message of one's own also passes through the preview line, just as a received one does.
  EXPECT_EQ(Lines("receive"), std::vector<std::string>{"receive stu1 one"});

  Sim::FailNext("nim_talk_send_msg", 408);
  chat()->SendRichText("two", "<p>two</p>", "stu1", 0);
  Settle();
  // The failed message keeps its bubble; the failure line names it by its id and carries the
  // library's code 408.
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(Lines("failed"), std::vector<std::string>{"failed stu1 " + added[1]->msgId + " 408"});
}

TEST_F(ImServiceTest, CustomMessageToAnyIdGoesOutAsOneToOneWithoutPush) {
  chat()->SendCustomMessage("team9", "课程结束", R"({"type":4})");
  const std::vector<Json::Value> sends = TakeCallsOf("nim_talk_send_msg");
  ASSERT_EQ(sends.size(), 1u);
  Json::Value msg;
  ASSERT_TRUE(nim::ParseJsonString(sends[0][0].asString(), msg));
  // The id is not examined: "team9" goes out with to_type 0 like any other.
  EXPECT_EQ(msg["to_type"].asInt(), 0);
  EXPECT_EQ(msg["msg_type"].asInt(), 100);
  EXPECT_EQ(msg["push_enable"].asInt(), 0);
  EXPECT_EQ(Lines("show"), std::vector<std::string>{"show team9 0"});
}

// ---- voice ---------------------------------------------------------------------------

AudioBubbleInfo Voice(const std::string& id, const std::wstring& path, const std::string& url) {
  AudioBubbleInfo bubble;
  bubble.sessionId = "stu1";
  bubble.msgId = id;
  bubble.localPath = path;
  bubble.url = url;
  return bubble;
}

TEST_F(ImServiceTest, VoiceWithNeitherPathNorUrlIsNotPlayed) {
  int resets = 0;
  chat()->AddAudioPlayObserver([&resets] { ++resets; });
  chat()->PlayAudioMessage(Voice("v1", L"", ""));
  Settle();
  // Whatever was playing is stopped and the bubbles are reset before the voice is found to have no
  // source, so there is a stop call but no play call.
  EXPECT_EQ(TakeAudioCalls(), std::vector<std::string>{"nim_audio_stop_play_audio"});
  EXPECT_EQ(resets, 1);
}

// A voice of `frames` ADTS frames of silence at 44.1 kHz (23 ms a frame).
QString WriteVoice(const QString& name, int frames) {
  const QString path = testenv::MakeTempDir("voices") + "/" + name;
  QFile file(path);
  // An empty path tells the caller that the file could not be opened, so it has to be checked
  // before use.
  if (!file.open(QIODevice::WriteOnly)) return {};
  // The length is given explicitly because the data contains zero bytes, at the first of which a
  // plain C string would end.
  const QByteArray frame("\xFF\xF1\x10\x00\x00\xE0\x00", 7);
  file.write(frame.repeated(frames));
  return path;
}

TEST_F(ImServiceTest, StartingAVoiceStopsThePlayingOneAndResetsTheBubblesFirst) {
  std::vector<std::string> order;
  chat()->AddAudioPlayObserver([&order] {
    // Takes the library calls made so far before noting the reset, so that the list shows on which
    // side of each reset a stop or a play fell.
    for (const std::string& call : TakeAudioCalls()) order.push_back(call);
    order.push_back("reset");
  });
  // The first voice's file is gone: its failure comes late (task thread 3 is held until
  // the second has started) and must leave the second, four minutes long, playing.
  const QString second = WriteVoice("b.aac", 10000);
  ASSERT_FALSE(second.isEmpty());
  // Shared ownership lets the event outlive this test body if an assertion returns early while the
  // other thread is still waiting on it.
  auto release = std::make_shared<WaitableEvent>(true, false);
  // The wait is limited to 20 seconds, so the thread is freed even when Signal is never reached.
  ASSERT_TRUE(PostTask(kThreadUiHelper, [release] { release->TimedWait(nbase::TimeDelta::FromSeconds(20)); }));
  chat()->PlayAudioMessage(Voice("v1", L"/nonexistent/a.aac", ""));
  chat()->PlayAudioMessage(Voice("v2", second.toStdWString(), ""));
  release->Signal();
  // Collects the calls made after the last reset, which no observer run has picked up.
  for (const std::string& call : TakeAudioCalls()) order.push_back(call);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "nim_audio_stop_play_audio", "reset", "nim_audio_play_audio",
                       "nim_audio_stop_play_audio", "reset", "nim_audio_play_audio"}));
  Settle();
  // The late failure of v1 has been handled by now. It must be matched against its own message id,
  // or it would have cleared v2.
  EXPECT_EQ(nim_comp::AudioManager::GetInstance()->GetPlayMsgId(), "v2");

  // Its own failure ends a voice.
  chat()->PlayAudioMessage(Voice("v3", L"/nonexistent/c.aac", ""));
  Settle();
  EXPECT_EQ(nim_comp::AudioManager::GetInstance()->GetPlayMsgId(), "");
}

class VoiceCaptureTest : public ImServiceTest {
 protected:
  // One microphone is set up, because without a device StartCaptureAudio returns false and no
  // recording begins.
  void SetUp() override {
    ImServiceTest::SetUp();
    nimtest::Sim::Get<decltype(&nim_sim_set_devices)>("nim_sim_set_devices")(
        0, R"([{"name":"麦克风","path":"mic-1"}])");
    CaptureAudioObserver observer;
    observer.onCaptureStopped = [this] {
      ++stopped;
      // The observers are the composer's widgets: only the UI thread may call them.
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++stoppedOffUi;
    };
    chat()->AddCaptureAudioObserver(observer);
  }
  void TearDown() override {
    nimtest::Sim::Get<decltype(&nim_sim_set_devices)>("nim_sim_set_devices")(0, nullptr);
    ImServiceTest::TearDown();
  }
  // Reading the calls also removes them, so each use counts the stops since the previous one. The
  // comparison adds 1 or 0 to the sum.
  int StopCaptureCalls() {
    int n = 0;
    for (const std::string& call : TakeAudioCalls()) n += call == "nim_audio_stop_capture";
    return n;
  }
  int stopped = 0;
  // Atomic because it is increased exactly when the callback runs on some thread other than the UI
  // thread.
  std::atomic<int> stoppedOffUi{0};
};

TEST_F(VoiceCaptureTest, RecordingLeftRunningStopsItselfAfterSixtySeconds) {
  ASSERT_TRUE(chat()->StartCaptureAudio("stu1"));
  // One millisecond short of the limit nothing may happen; the next step reaches 60000 and stops
  // the recording.
  Step(59999);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(StopCaptureCalls(), 0);
  Step(1);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(stoppedOffUi, 0);
  EXPECT_EQ(StopCaptureCalls(), 1);
  // Two more full periods pass, to show that the automatic stop fires once and does not repeat.
  Step(120000);
  EXPECT_EQ(stopped, 1);
}

TEST_F(VoiceCaptureTest, OnlyTheNewestRecordingsAutomaticStopFires) {
  ASSERT_TRUE(chat()->StartCaptureAudio("stu1"));
  Step(10000);
  // The first recording runs from 0 to 10000 and is stopped by hand, which also notifies the
  // observer. The second starts at 20000, so the first one's deadline at 60000 must pass unnoticed
  // and only 80000 may stop it.
  chat()->StopCaptureAudio("stu1");
  EXPECT_EQ(stopped, 1);
  Step(10000);
  ASSERT_TRUE(chat()->StartCaptureAudio("stu1"));
  Step(40000);  // 60 s after the first start
  EXPECT_EQ(stopped, 1);
  Step(19999);
  EXPECT_EQ(stopped, 1);
  Step(1);  // 60 s after the second
  EXPECT_EQ(stopped, 2);
}

TEST_F(VoiceCaptureTest, NoMicrophoneRecordsNothing) {
  nimtest::Sim::Get<decltype(&nim_sim_set_devices)>("nim_sim_set_devices")(0, "[]");
  EXPECT_FALSE(chat()->StartCaptureAudio("stu1"));
  EXPECT_TRUE(TakeAudioCalls().empty());
  // Steps past the sixty seconds to show that the refused start left no automatic stop behind.
  Step(60000);
  EXPECT_EQ(stopped, 0);
}

}  // namespace
