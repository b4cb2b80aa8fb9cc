// The chat page over the real IM service and the IM stand-in: what a peer's messages do
// once the library hands them in, as in the program. A batch into the open chat, and a
// received picture whose file is already in the session's picture folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "im/im_global_config.h"
#include "im/im_service_fixture.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/image_bubble_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "chat_receive_support.h"
#include "open_chat_test.h"
#include "im_ui_test_util.h"
#include "sdk/nim/nim_im_sim.h"
#include "sdk/nim/nim_sdk.h"
#include "support/declared_png.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"
#include "support/wait_for.h"
#include "ui/flow_layout.h"
#include "widget_test_util.h"

namespace {

using imtest::Sim;

#define IM_SIM(fn) Sim::Get<decltype(&fn)>(#fn)

constexpr int64_t kFirstTime = 1700000000000;
// Nothing listens there: a download the fetch starts fails at once.
constexpr char kNowhere[] = "http://127.0.0.1:1/";

using chat_receive::FrameBuildCounter;
using chat_receive::MessageList;
using chat_receive::PeerPicture;

Json::Value Text(const std::string& from, const std::string& id, int64_t time) {
  return chat_receive::PeerText(from, id, time, "第" + id + "手");
}

// The teacher's chat page wired to the IM service as the program wires it, signed in as
// "teacher1" on the stand-in, with the students "stu1" and "stu2" in the recent sessions
// and "stu1" opened with a click on its row.
class ChatReceiveTest : public imuitest::OpenChatTest {
 protected:
  std::vector<Json::Value> History() const override {
    return {Text("stu2", "old2", kFirstTime - 7200000), Text("stu1", "old1", kFirstTime - 3600000)};
  }
  void SetUp() override {
    OpenChatTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(page->current_list()->GetSessionId(), "stu1");
    log.clear();
  }

  BaseBubbleListForm* list() const { return page->current_list(); }

  // The message ids of the list's frames, top to bottom.
  std::vector<std::string> Column() const {
    std::vector<std::string> ids;
    FlowLayout* column = list()->bubble_column();
    for (int i = 0; i < column->count(); ++i) {
      auto* frame = qobject_cast<BaseChatBubble*>(column->itemAt(i)->widget());
      if (frame) ids.push_back(FrameId(frame));
    }
    return ids;
  }

  std::string FrameId(BaseChatBubble* frame) const {
    for (const std::string& id : delivered_)
      if (list()->chat_bubble(id) == frame) return id;
    return "?";
  }

  // The student's messages reach the library's receive callback: as one delivery (the
  // batch-receive callback), or each on its own.
  void Deliver(const std::vector<Json::Value>& messages, bool batch) {
    for (const Json::Value& m : messages) delivered_.push_back(m["client_msg_id"].asString());
    ASSERT_EQ(IM_SIM(nim_sim_deliver_messages)(MessageList(messages).c_str(), batch),
              int(messages.size()));
    Settle();
  }
  std::vector<std::string> delivered_{"old1"};
};

std::vector<std::string> Ids(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i < to; ++i) ids.push_back("m" + std::to_string(i));
  return ids;
}

// A reconnect's backlog of 1,000 messages arrives in the open chat as one batch: the list
// builds only the newest 200 it keeps, in their order, and nothing is lost: the library
// holds every message, and the history button pages back from the oldest one kept.
TEST_F(ChatReceiveTest, ABatchIntoTheOpenChatBuildsOnlyTheBubblesItKeeps) {
  const int batch = 1000;
  const int window = BaseBubbleListForm::kMaxBubbles;
  std::vector<Json::Value> messages;
  for (int i = 0; i < batch; ++i)
    messages.push_back(Text("stu1", "m" + std::to_string(i), kFirstTime + int64_t(i) * 1000));
  FrameBuildCounter counter(list());
  Deliver(messages, true);

  EXPECT_LE(counter.built, window) << "frames built and dropped again";
  EXPECT_EQ(list()->frame_count(), window);
  EXPECT_EQ(Column(), Ids(batch - window, batch));
  char* history = IM_SIM(nim_sim_history)(0, "stu1");
  Json::Value stored;
  nim::ParseJsonString(history ? history : "", stored);
  IM_SIM(nim_global_free_buf)(history);
  EXPECT_EQ(stored.size(), Json::ArrayIndex(batch + 1));
  SessionItemForm* row = page->session_list()->FindRow("stu1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->last_message_label()->text(), QStringLiteral("第m999手"));

  // The page older than the window comes back whole, right above it; the window then lets
  // its newest frames go.
  imuitest::Click(list()->history_button());
  Settle();
  const int page_size = BaseBubbleListForm::kHistoryPage;
  EXPECT_EQ(Column(), Ids(batch - window - page_size, batch - page_size));
}

// The first messages of many new students in one delivery (a reconnect's backlog), a few
// from each and interleaved, one with an older message delivered last, beside the open
// chat's student and a pinned session: the chat page ends as if they had come one by one.
// Every session has its row, below the pinned one, the one whose last message came last
// first; each row shows its newest message and counts what it received; every message is
// in the library and kept for its session.
TEST_F(ChatReceiveTest, ABatchFromManyNewStudentsEndsAsIfTheyCameOneByOne) {
  GetImUiHooks().setSessionTop("stu2", kSessionTypeP2P, true);
  Settle();
  ASSERT_TRUE(page->session_list()->FindRow("stu2")->IsTop());
  ASSERT_EQ(page->session_list()->Order().front(), "stu2");

  const int students = 150;
  struct Sent {
    int count = 0;
    int64_t newest = 0;
    std::string newest_text;
  };
  std::map<std::string, Sent> sent;
  std::vector<std::string> last_order;  // each session once, where its last message came
  std::vector<Json::Value> messages;
  int64_t time = kFirstTime;
  const auto send = [&](const std::string& from, int64_t at) {
    const std::string text = "q" + std::to_string(messages.size());
    messages.push_back(chat_receive::PeerText(from, from + "-" + text, at, text));
    Sent& s = sent[from];
    ++s.count;
    if (at >= s.newest) {
      s.newest = at;
      s.newest_text = text;
    }
    last_order.erase(std::remove(last_order.begin(), last_order.end(), from), last_order.end());
    last_order.push_back(from);
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < students; ++i)
      if (i % 3 >= round) send("new" + std::to_string(i), time += 1000);
    if (round == 1) send("stu1", time += 1000);
  }
  // Older than its others, delivered last: it comes first, and shows its newest.
  send("new7", kFirstTime);
  Deliver(messages, true);

  SessionListForm* rows = page->session_list();
  std::vector<std::string> expected{"stu2"};
  expected.insert(expected.end(), last_order.rbegin(), last_order.rend());
  EXPECT_EQ(rows->Order(), expected);
  int unread = 0;
  for (const auto& entry : sent) {
    const std::string& id = entry.first;
    SessionItemForm* row = rows->FindRow(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->last_message_label()->text(), QString::fromStdString(entry.second.newest_text))
        << id;
    // The open chat's student is read as his messages come.
    const int count = id == "stu1" ? 0 : entry.second.count;
    EXPECT_EQ(row->session().unreadCount, count) << id;
    unread += count;
    char* history = IM_SIM(nim_sim_history)(0, id.c_str());
    Json::Value stored;
    nim::ParseJsonString(history ? history : "", stored);
    IM_SIM(nim_global_free_buf)(history);
    EXPECT_EQ(stored.size(), Json::ArrayIndex(entry.second.count + (id == "stu1" ? 1 : 0))) << id;
  }
  EXPECT_TRUE(rows->count_label()->text().contains(QString::number(unread)))
      << rows->count_label()->text().toStdString();
  for (const Json::Value& m : messages) {
    const std::string id = m["client_msg_id"].asString();
    EXPECT_TRUE(page->knows_record(m["from_id"].asString(), id)) << id;
  }
  EXPECT_EQ(page->current_list()->GetSessionId(), "stu1");
  EXPECT_NE(page->current_list()->chat_bubble("stu1-" + sent["stu1"].newest_text), nullptr);
}

// A received picture whose URL names a file already in the session's picture folder. A
// whole picture is used as it stands, however large, and decoded for its bubble on a task
// thread, never on the UI thread; a bad file is not taken but fetched again (in vain here:
// nothing serves it), and the bubble shows no picture.
TEST_F(ChatReceiveTest, AKnownPictureIsCheckedWithoutADecodeOnTheUiThread) {
  const auto picture = [](int side, int cut_percent, const char* format) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb(x * 7, y * 13, (x ^ y) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.left(bytes.size() * cut_percent / 100);
  };
  struct Case {
    const char* name;
    std::function<bool(const QString& path)> write;
    bool shown;
  };
  const auto bytes = [](QByteArray content) {
    return [content](const QString& path) {
      QFile file(path);
      return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
  };
  const Case cases[] = {
      {"whole_vast", [](const QString& path) { return testenv::WriteBlackPng(path, 4096, 4096); },
       true},
      {"whole_small", bytes(picture(64, 100, "PNG")), true},
      {"cut_png", bytes(picture(64, 60, "PNG")), false},
      {"cut_jpeg", bytes(picture(64, 90, "JPG")), false},
      {"web_page", bytes("<html><body>404 not found</body></html>"), false},
      {"empty", bytes(QByteArray()), false},
      {"declares_too_many_pixels",
       [](const QString& path) { return testenv::WriteBlackPng(path, 9000, 9000); }, false},
  };
  const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
  std::map<std::string, std::string> fetched;  // msg id -> the path the bubble was given
  QObject::connect(list(), &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });
  int64_t time = kFirstTime;
  for (const Case& c : cases) {
    const std::string file = folder + c.name + ".png";
    ASSERT_TRUE(c.write(QString::fromStdString(file))) << c.name;
    const std::string id = std::string("pic_") + c.name;
    const int64_t decodes = LargePictureDecodesOnThisThread();
    Deliver({PeerPicture("stu1", id, time += 1000, kNowhere + std::string(c.name) + ".png", 8192,
                         30000)},
            false);
    ASSERT_WAIT_TRUE(fetched.count(id) != 0, 60000) << c.name;
    EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << c.name << ": decoded on the UI thread";
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list()->content_bubble(id));
    ASSERT_NE(bubble, nullptr) << c.name;
    if (c.shown) {
      EXPECT_EQ(fetched[id], file) << c.name << ": the file in the folder is used";
      ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(),
                       60000)
          << c.name;
    } else {
      EXPECT_EQ(fetched[id], "") << c.name << ": a bad file is fetched again";
      EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull())
          << c.name;
    }
    EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << c.name << ": decoded on the UI thread";
  }
}

// A batch of pictures from a peer, each already in the session's folder: files made to
// cost their decoders far more than their bytes, and their honest controls. Every bubble
// comes up without the UI thread decoding; a refused file leaves its bubble without a
// picture, an honest one shows. Without the intake the compressed text alone (inflated
// by every header read, of which the batch makes dozens) would hold the UI thread for
// minutes, and the repeated scans the decode's thread.
TEST_F(ChatReceiveTest, ABatchOfHostilePicturesLeavesHonestOnesShown) {
  const QByteArray progressive = hostile::SlideJpeg(640, 480);
  const struct {
    const char* name;
    QByteArray bytes;
    int bubbles;  // how many messages of the batch name the file
    bool shown;
  } cases[] = {
      {"compressed_text", hostile::RedPng(64, 48, hostile::CompressedText(100, 8 << 20)), 20,
       true},
      {"plain_text", hostile::RedPng(64, 48, hostile::PngChunk("tEXt", QByteArray("Comment\0", 8) +
                                                                       QByteArray(1 << 20, 'a'))),
       20, true},
      {"repeated_scans", hostile::RepeatLastScan(progressive, 1000), 5, false},
      {"progressive", progressive, 5, true},
      {"gif_screen", hostile::Gif(16000, 16000, 1), 3, false},
      {"icon_holding_more", hostile::Icon(16, hostile::BlackPng(16000, 16000)), 3, false},
      {"svgz", hostile::Svg(16000, true), 3, false},
      {"deep_pixels", hostile::Png(8192, 8192, 16, 6, QByteArray("\x10\x00\x80\x00\xF0\x00\xFF\xFF", 8)),
       1, true},
  };
  const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
  std::vector<Json::Value> batch;
  std::map<std::string, bool> expected;  // msg id -> shown
  int64_t time = kFirstTime;
  for (const auto& c : cases) {
    ASSERT_FALSE(hostile::Write(QString::fromStdString(folder + c.name + ".png"), c.bytes).isEmpty());
    for (int i = 0; i < c.bubbles; ++i) {
      const std::string id = std::string("pic_") + c.name + std::to_string(i);
      batch.push_back(PeerPicture("stu1", id, time += 1000, kNowhere + std::string(c.name) + ".png",
                                  120, c.bytes.size()));
      expected[id] = c.shown;
    }
  }
  std::map<std::string, std::string> fetched;
  QObject::connect(list(), &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });
  const int64_t decodes = LargePictureDecodesOnThisThread();
  Deliver(batch, false);
  ASSERT_WAIT_TRUE(fetched.size() == expected.size(), 60000);
  for (const auto& entry : expected) {
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list()->content_bubble(entry.first));
    ASSERT_NE(bubble, nullptr) << entry.first;
    if (entry.second) {
      EXPECT_NE(fetched[entry.first], "") << entry.first;
      ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(), 60000)
          << entry.first;
    } else {
      EXPECT_EQ(fetched[entry.first], "") << entry.first << ": refused by the download check";
      EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull()) << entry.first;
    }
  }
  EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << "decoded on the UI thread";
}

// A peer's picture whose pixel data goes on past its rows with 64 MiB more, named by a
// batch of bubbles: each bubble shows the picture, and every decode the batch makes
// inflates the picture's rows and nothing past them (without the bound, 64 MiB each).
TEST_F(ChatReceiveTest, APictureWhoseDataGoesOnPastItsRowsCostsOnlyItsRows) {
  const QByteArray bomb = hostile::PngBomb(64, 48, 8, 2, QByteArray("\xFF\x00\x00", 3), 64 << 20);
  const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
  ASSERT_FALSE(hostile::Write(QString::fromStdString(folder + "bomb.png"), bomb).isEmpty());
  constexpr int kBubbles = 5;
  std::vector<Json::Value> batch;
  for (int i = 0; i < kBubbles; ++i)
    batch.push_back(PeerPicture("stu1", "pic_bomb" + std::to_string(i), kFirstTime + 1000 * (i + 1),
                                kNowhere + std::string("bomb.png"), 120, bomb.size()));
  std::map<std::string, std::string> fetched;
  QObject::connect(list(), &BaseBubbleListForm::SignalDownLoadImageSuccess,
                   [&fetched](std::string path, std::string id) { fetched[id] = path; });
  const int64_t before = testenv::InflatedBytes();
  Deliver(batch, false);
  ASSERT_WAIT_TRUE(fetched.size() == size_t(kBubbles), 60000);
  for (int i = 0; i < kBubbles; ++i) {
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list()->content_bubble("pic_bomb" + std::to_string(i)));
    ASSERT_NE(bubble, nullptr) << i;
    ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(), 60000) << i;
    const QImage shown = bubble->image_label()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::red)) << i;
  }
  // 64 x 48 rows are 9 KiB a decode.
  EXPECT_LT(testenv::InflatedBytes() - before, 1 << 20);
}

// One slow decode (held here until the test lets it go) does not hold back the pictures
// after it: a later bubble's picture shows while it runs.
TEST_F(ChatReceiveTest, OneSlowPictureDoesNotHoldBackTheNext) {
  std::promise<void> release;
  std::shared_future<void> hold = release.get_future().share();
  PostPictureDecode([hold] { hold.wait(); });
  struct Release {
    std::promise<void>& promise;
    ~Release() { promise.set_value(); }
  } release_at_end{release};
  const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
  ASSERT_FALSE(hostile::Write(QString::fromStdString(folder + "after.png"), hostile::RedPng(50, 50))
                   .isEmpty());
  Deliver({PeerPicture("stu1", "pic_after", kFirstTime + 1000, kNowhere + std::string("after.png"),
                       50, 100)},
          false);
  auto* bubble = dynamic_cast<ImageBubbleForm*>(list()->content_bubble("pic_after"));
  ASSERT_NE(bubble, nullptr);
  ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(), 30000);
}

}  // namespace
