// The chat page over the real IM service and the IM stand-in: what a peer's messages do
// once the library hands them in, as in the program. A batch into the open chat, and a
// received picture whose file is already in the session's picture folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>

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
#include "support/decode_gate.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_segments.h"
#include "support/wait_for.h"
#include "support/inflate_count.h"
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

  // `count` picture messages from "stu1", ids "pic_<stem><i>", each naming its own file
  // "<stem><i>.png" of `bytes`, written into the session's picture folder.
  std::vector<Json::Value> PictureMessages(const std::string& stem, int count,
                                           const QByteArray& bytes, int side) {
    const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
    std::vector<Json::Value> messages;
    for (int i = 0; i < count; ++i) {
      const std::string name = stem + std::to_string(i) + ".png";
      EXPECT_FALSE(hostile::Write(QString::fromStdString(folder + name), bytes).isEmpty());
      messages.push_back(PeerPicture("stu1", "pic_" + stem + std::to_string(i), time_ += 1000,
                                     kNowhere + name, side, bytes.size()));
    }
    return messages;
  }
  ImageBubbleForm* ImageBubble(const std::string& stem, int i) const {
    return dynamic_cast<ImageBubbleForm*>(list()->content_bubble("pic_" + stem + std::to_string(i)));
  }
  int64_t time_ = kFirstTime;

  // Turns the mouse wheel over the list, a notch at a time, until the bubble is in view.
  bool WheelIntoView(ImageBubbleForm* bubble) {
    QWidget* viewport = list()->scroll_area()->viewport();
    for (int notch = 0; notch < 400; ++notch) {
      Settle();
      if (bubble->place() == ImageBubbleForm::Place::kShown) return true;
      const int y = bubble->mapTo(viewport, QPoint(0, 0)).y();
      const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
      QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(),
                        QPoint(0, y < 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
    }
    return false;
  }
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
  // Each picture is decoded once it comes into view: the teacher turns the wheel up
  // through the batch, from its end.
  for (auto m = batch.rbegin(); m != batch.rend(); ++m) {
    const std::string id = (*m)["client_msg_id"].asString();
    auto* bubble = dynamic_cast<ImageBubbleForm*>(list()->content_bubble(id));
    ASSERT_NE(bubble, nullptr) << id;
    ASSERT_TRUE(WheelIntoView(bubble)) << id;
    if (expected[id]) {
      EXPECT_NE(fetched[id], "") << id;
      ASSERT_WAIT_TRUE(!bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(), 60000) << id;
    } else {
      EXPECT_EQ(fetched[id], "") << id << ": refused by the download check";
      EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull()) << id;
    }
  }
  EXPECT_EQ(LargePictureDecodesOnThisThread(), decodes) << "decoded on the UI thread";
}

using decodetest::DecodeGate;
using decodetest::HoldEveryThread;

bool Shown(ImageBubbleForm* bubble) {
  return bubble && !bubble->image_label()->pixmap(Qt::ReturnByValue).isNull();
}

// Three costly pictures (8192 x 8192 each), then a small one: the costly ones take two of
// the decode threads (held here, as a slow decode holds its thread), and the small one
// decodes on the third, before any of them is done. Behind one queue it waited for them.
TEST_F(ChatReceiveTest, ASmallPictureNeverWaitsBehindCostlyOnes) {
  const std::vector<Json::Value> costly = PictureMessages("costly", 3, hostile::RedPng(8192, 8192), 60);
  const std::vector<Json::Value> small = PictureMessages("small", 1, hostile::RedPng(50, 50), 50);
  DecodeGate gate([](const std::wstring& path) {
    return QString::fromStdWString(path).contains("costly");
  });
  Deliver(costly, false);
  ASSERT_WAIT_TRUE(gate.Began().size() >= size_t(kCostlyPictureDecodes), 30000);
  Deliver(small, false);
  ASSERT_WAIT_TRUE(Shown(ImageBubble("small", 0)), 30000);
  EXPECT_EQ(gate.BeganOf("small0.png"), 1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shown(ImageBubble("costly", i))) << "held";
  EXPECT_EQ(gate.Began().size(), size_t(kCostlyPictureDecodes) + 1)
      << "the third costly one waits for a thread of its own";
  gate.Open();
  for (int i = 0; i < 3; ++i) ASSERT_WAIT_TRUE(Shown(ImageBubble("costly", i)), 60000) << i;
}

// The pictures of a chat the teacher leaves before they are decoded are not decoded: its
// list is hidden, its decodes are dropped. Back in the chat, they are decoded and shown.
TEST_F(ChatReceiveTest, ThePicturesOfAChatLeftAreNotDecoded) {
  const std::vector<Json::Value> messages = PictureMessages("left", 3, hostile::RedPng(40, 40), 40);
  {
    DecodeGate gate(decodetest::NothingButEmpty());
    HoldEveryThread(gate);
    Deliver(messages, false);
    imuitest::Click(page->session_list()->FindRow("stu2"));
    Settle();
    ASSERT_EQ(page->current_list()->GetSessionId(), "stu2");
    gate.Open();
    WaitForIdlePictureDecodesForTesting();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gate.BeganOf("left" + std::to_string(i) + ".png"), 0);
  }
  imuitest::Click(page->session_list()->FindRow("stu1"));
  Settle();
  for (int i = 0; i < 3; ++i) ASSERT_WAIT_TRUE(Shown(ImageBubble("left", i)), 30000) << i;
}

// A chat of many pictures, all waiting for busy decode threads: the teacher turns the
// wheel up to the first ones before any is decoded. The newest, scrolled away, are dropped
// and not decoded; those in view are. Back down at the end, the newest are decoded then.
TEST_F(ChatReceiveTest, PicturesScrolledAwayAreNotDecodedUntilTheyComeBack) {
  const int count = 14;
  const std::vector<Json::Value> messages =
      PictureMessages("many", count, hostile::RedPng(200, 200), 200);
  const auto bubble = [this](int i) { return ImageBubble("many", i); };
  {
    DecodeGate gate(decodetest::NothingButEmpty());
    HoldEveryThread(gate);
    Deliver(messages, false);
    ASSERT_NE(bubble(count - 1), nullptr);
    ASSERT_EQ(bubble(count - 1)->place(), ImageBubbleForm::Place::kShown) << "the view follows the end";
    ASSERT_EQ(bubble(0)->place(), ImageBubbleForm::Place::kAway);
    ASSERT_TRUE(bubble(count - 1)->picture_pending());
    ASSERT_TRUE(WheelIntoView(bubble(0)));
    ASSERT_EQ(bubble(count - 1)->place(), ImageBubbleForm::Place::kAway);
    gate.Open();
    WaitForIdlePictureDecodesForTesting();
    Settle();
    EXPECT_EQ(gate.BeganOf("many" + std::to_string(count - 1) + ".png"), 0)
        << "scrolled away before its turn";
    EXPECT_EQ(gate.BeganOf("many0.png"), 1);
    EXPECT_TRUE(Shown(bubble(0)));
    EXPECT_FALSE(Shown(bubble(count - 1)));
  }
  ASSERT_TRUE(WheelIntoView(bubble(count - 1)));
  ASSERT_WAIT_TRUE(Shown(bubble(count - 1)), 30000);
}

// Photos a student's phone took on its side, upside down or mirrored (its front camera)
// show upright in their bubbles.
TEST_F(ChatReceiveTest, PhotosShowUprightInTheirBubbles) {
  const std::string folder = UTF16ToUTF8(GetUserImageDir("stu1"));
  std::vector<Json::Value> messages;
  int64_t time = kFirstTime;
  const int orientations[] = {3, 6, 8, 2, 7};
  for (const int o : orientations) {
    const std::string name = "photo" + std::to_string(o) + ".jpg";
    ASSERT_FALSE(hostile::Write(QString::fromStdString(folder + name),
                                jpegtest::OrientedQuarters(o, 240, 160)).isEmpty());
    // The phone declares the size it shows the photo at.
    messages.push_back(chat_receive::PeerPictureOf("stu1", "pic_photo" + std::to_string(o),
                                                   time += 1000, kNowhere + name, 120, 80, 5000));
  }
  Deliver(messages, false);
  for (const int o : orientations) {
    auto* bubble =
        dynamic_cast<ImageBubbleForm*>(list()->content_bubble("pic_photo" + std::to_string(o)));
    ASSERT_NE(bubble, nullptr) << o;
    ASSERT_TRUE(WheelIntoView(bubble)) << o;
    ASSERT_WAIT_TRUE(Shown(bubble), 30000) << o;
    const QImage shown = bubble->image_label()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.size(), QSize(120, 80)) << o;
    EXPECT_TRUE(jpegtest::ShowsQuartersUpright(shown)) << o;
  }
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

}  // namespace
