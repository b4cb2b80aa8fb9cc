// The frames and the bubble list: heads and heights, time lines, the place of history
// and live records, send results, clearing, pictures and history paging.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

#include "base/base_thread_manager.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/user_cache.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/image_bubble_form.h"
#include "chat_receive_support.h"
#include "im_ui_test_util.h"
#include "support/declared_png.h"
#include "support/test_env.h"
#include "ui/custom_head_form_ex.h"
#include "ui/flow_layout.h"

using namespace imuitest;

namespace {

QWidget* Content(int w, int h) {
  auto* widget = new QWidget;
  widget->setFixedSize(w, h);
  return widget;
}

class FrameTest : public ::testing::Test {
 protected:
  FakeImService service;
  QWidget parent;
};

TEST_F(FrameTest, TeacherAccountsByTheLastCharacter) {
  const struct {
    const char* acc;
    bool teacher;
  } cases[] = {{"10086s", true}, {"10086t", false}, {"", false}, {"s1", false}};
  for (const auto& c : cases) EXPECT_EQ(BaseChatBubble::IsTeacherAccount(c.acc), c.teacher) << c.acc;
}

TEST_F(FrameTest, HeightsAndHeadColumnsByKind) {
  P2PLeftBubble left("stu1", &parent);
  P2PRightBubble right("tea1s", &parent);
  TeamLeftBubbleForm team_left("team1", "stu2", &parent);
  TeamRightBubbleForm team_right("tea1s", &parent);
  EXPECT_EQ(left.height(), BaseChatBubble::kEmptyHeight) << "no content yet";
  left.SetBubbleForm(Content(100, 60));
  right.SetBubbleForm(Content(100, 60));
  team_left.SetBubbleForm(Content(100, 60));
  team_right.SetBubbleForm(Content(100, 60));
  EXPECT_EQ(left.height(), 60);
  EXPECT_EQ(right.height(), 60);
  EXPECT_EQ(team_left.height(), 80) << "the sender's name above the content";
  EXPECT_EQ(team_right.height(), 60);
  EXPECT_EQ(left.head_column()->width(), 35);
  for (HeadChatBubble* frame : std::vector<HeadChatBubble*>{&right, &team_left, &team_right})
    EXPECT_EQ(frame->head_column()->width(), 34);
  for (HeadChatBubble* frame : std::vector<HeadChatBubble*>{&left, &right, &team_left, &team_right})
    EXPECT_EQ(frame->head()->size(), QSize(34, 34));
  ASSERT_NE(team_left.name_label(), nullptr);
  EXPECT_EQ(team_left.name_label()->size(), QSize(90, 18));
  EXPECT_EQ(left.name_label(), nullptr);
}

TEST_F(FrameTest, TeamFrameShowsTheSendersNickWhenItArrives) {
  TeamLeftBubbleForm frame("team1", "stu2", &parent);
  EXPECT_TRUE(frame.name_label()->text().isEmpty());
  service.AnswerProfiles({{"stu2", "一位名字很长很长很长的同学"}});
  EXPECT_EQ(frame.name_label()->text(), QStringLiteral("一位名字很长很长很长的同学"));
  EXPECT_EQ(frame.name_label()->width(), 90) << "a long name is clipped";
}

TEST_F(FrameTest, MiddleFrameTakesItsContentsSize) {
  MiddleBubbleForm frame("", &parent);
  frame.SetBubbleForm(Content(300, 30));
  EXPECT_EQ(frame.size(), QSize(300, 30));
}

class BubbleListTest : public ::testing::Test {
 protected:
  BubbleListTest() : list("stu1", 480) {}

  // The column's items as "B" (history button), "T" (time line) and message ids.
  std::vector<std::string> Column() {
    std::vector<std::string> out;
    FlowLayout* column = list.bubble_column();
    for (int i = 0; i < column->count(); ++i) {
      QWidget* w = column->itemAt(i)->widget();
      if (w == list.history_button()) {
        out.push_back("B");
      } else if (auto* frame = qobject_cast<BaseChatBubble*>(w)) {
        std::string id = "?";
        for (const std::string& candidate : ids)
          if (list.chat_bubble(candidate) == frame) id = candidate;
        out.push_back(id);
      } else {
        out.push_back("T");
      }
    }
    return out;
  }
  void Add(const std::string& id, int64_t time, bool live = false, int side = kBubbleSidePeer) {
    ids.push_back(id);
    list.AddBubble(TextRecord(id, time, "text " + id, side, live));
  }

  FakeImService service;
  P2PBubbleListForm list;
  std::vector<std::string> ids;
};

TEST_F(BubbleListTest, TimeLinesGoWhereNeighboursAreFiveMinutesApart) {
  const int64_t t0 = 1700000000000;
  Add("a", t0);
  Add("b", t0 + 299999);
  Add("c", t0 + 299999 + 300000);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "a", "b", "T", "c"}));
}

TEST_F(BubbleListTest, HistoryGoesToItsPlaceAndLiveMessagesToTheEnd) {
  const int64_t t0 = 1700000000000;
  Add("mid", t0, true);
  Add("old", t0 - 600000);  // older than all, five minutes or more before "mid"
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "old", "T", "mid"}));
  Add("same_time", t0);  // equal times go after the existing frame
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "old", "T", "mid", "same_time"}));
  // A frame slid in above a time line: the line stays with the newer frame it announces,
  // and goes once the gap it marks is closed.
  Add("older", t0 - 599000);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "old", "older", "T", "mid", "same_time"}));
  Add("just_before_mid", t0 - 1000);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "old", "older", "T", "just_before_mid",
                                                "mid", "same_time"}));
  Add("live_but_older", t0 - 900000, true);
  EXPECT_EQ(Column().back(), "live_but_older");
}

TEST_F(BubbleListTest, AnIdIsShownOnceEvenAfterAClear) {
  Add("a", 1000);
  Add("a", 999999999);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "a"}));
  list.ClearBubbles();
  EXPECT_EQ(Column(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(list.chat_bubble("a"), nullptr);
  Add("a", 1000);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B"}));
  // Results and pictures for cleared ids reach nothing.
  list.UpdateSendStatus("a", 1, 5);
  emit list.SignalDownLoadImageSuccess(WritePicture(4, 4).toStdString(), "a");
  Add("b", 2000);
  EXPECT_EQ(Column(), (std::vector<std::string>{"B", "b"}));
}

TEST_F(BubbleListTest, SendFailuresMarkTheFrameAndAckSetsTheTime) {
  Add("own", 5000, true, kBubbleSideOwn);
  BaseChatBubble* frame = list.chat_bubble("own");
  ASSERT_NE(frame, nullptr);
  auto marks = [&] { return frame->findChildren<QLabel*>("lb_resend").size(); };
  list.UpdateSendStatus("own", 0, -1);
  EXPECT_EQ(frame->msg_time(), 5000) << "time -1 keeps it";
  EXPECT_EQ(marks(), 0);
  list.UpdateSendStatus("own", 1, -1);
  list.UpdateSendStatus("own", 2, -1);
  ASSERT_EQ(marks(), 2);
  auto found = frame->findChildren<QLabel*>("lb_resend");
  EXPECT_EQ(found[0]->pos(), found[1]->pos());
  list.UpdateSendStatus("own", 0, 7000);
  EXPECT_EQ(frame->msg_time(), 7000);
  list.UpdateSendStatus("unknown", 1, 7000);  // ignored
}

TEST_F(BubbleListTest, PicturesComeFromTheDownloadOrTheLocalFile) {
  ids = {"url", "local", "none"};
  list.resize(480, 400);
  list.show();  // a picture is decoded once its bubble is in view
  list.AddBubble(ImageRecord("url", 1, 100, 80, "https://img.example/a.png"));
  list.AddBubble(ImageRecord("local", 2, 100, 80, "", WritePicture(10, 10).toStdWString()));
  list.AddBubble(ImageRecord("none", 3, 100, 80, ""));
  ASSERT_EQ(service.images.size(), 1u);
  EXPECT_EQ(service.images[0].url, "https://img.example/a.png");
  EXPECT_NE(service.images[0].folder.find("stu1"), std::string::npos);

  auto* local = dynamic_cast<ImageBubbleForm*>(list.content_bubble("local"));
  ASSERT_NE(local, nullptr);
  // Decoded off the UI thread: the bubble shows it when it arrives.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return !local->image_label()->pixmap(Qt::ReturnByValue).isNull(); }));
  EXPECT_EQ(local->image_label()->pixmap(Qt::ReturnByValue).size(), QSize(100, 80));

  EXPECT_EQ(list.content_bubble("none"), nullptr) << "a later send result cannot reach it";
  EXPECT_NE(list.chat_bubble("none"), nullptr);

  auto* remote = dynamic_cast<ImageBubbleForm*>(list.content_bubble("url"));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(remote->image_label()->pixmap(Qt::ReturnByValue).isNull());
  // The completion comes on another thread.
  const std::string path = WritePicture(20, 20).toStdString();
  FetchCompletion completion = service.images[0].completion;
  std::thread([completion, path] { completion(path); }).join();
  ASSERT_TRUE(uitest::WaitUntil([&] { return remote->image_label()->pixmap(Qt::ReturnByValue).isNull() == false; }));
}

// A received picture: its download is decoded away from the UI thread at the size the
// bubble shows, and a click opens the download in the viewer.
TEST_F(BubbleListTest, AReceivedPictureIsDecodedAwayFromTheUiThreadAndEnlargesFromItsDownload) {
  BaseThreadManager::GetInstance().StartThreads();
  list.show();
  list.AddBubble(ImageRecord("got", 1, 260, 200, "https://img.example/big.png"));
  ASSERT_EQ(service.images.size(), 1u);
  const QString big = testenv::MakeTempDir("pic") + "big.png";
  ASSERT_TRUE(testenv::WriteBlackPng(big, 4000, 3000));
  auto* bubble = dynamic_cast<ImageBubbleForm*>(list.content_bubble("got"));
  ASSERT_NE(bubble, nullptr);
  // The download ends while the UI thread runs: it only hands the file on.
  service.images[0].completion(big.toStdString());
  EXPECT_TRUE(bubble->image_label()->pixmap(Qt::ReturnByValue).isNull())
      << "decoded on the UI thread";
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return !bubble->image_label()->pixmap(Qt::ReturnByValue).isNull(); }));
  EXPECT_EQ(bubble->image_label()->pixmap(Qt::ReturnByValue).size(), QSize(260, 200));
  BaseThreadManager::GetInstance().StopThreads();

  Click(bubble);
  EXPECT_EQ(service.shown_images, std::vector<std::wstring>{big.toStdWString()});
}

TEST_F(BubbleListTest, ListDestroyedBeforeTheDownloadEnds) {
  auto team = std::make_unique<TeamBubbleListForm>("team1", 480);
  team->AddBubble(ImageRecord("url", 1, 100, 80, "https://img.example/b.png"));
  ASSERT_EQ(service.images.size(), 1u);
  FetchCompletion completion = service.images[0].completion;
  team.reset();
  const std::string path = WritePicture(20, 20).toStdString();
  std::thread([completion, path] { completion(path); }).join();
  QCoreApplication::processEvents();
  SUCCEED();
}

TEST_F(BubbleListTest, HistoryButtonAsksOncePerPageUntilAllIsLoaded) {
  list.show();
  QPushButton* button = list.history_button();
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(service.history.size(), 1u);
  EXPECT_EQ(service.history[0].sessionId, "stu1");
  EXPECT_EQ(service.history[0].type, 0);
  EXPECT_EQ(service.history[0].count, 20);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(service.history.size(), 1u) << "a query is running";
  list.SetHistoryLoadingStatus(kHistoryLoadMore);
  EXPECT_EQ(button->text(), QStringLiteral("点击加载历史消息"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(service.history.size(), 2u);
  list.SetHistoryLoadingStatus(kHistoryLoadedAll);
  EXPECT_EQ(button->text(), QStringLiteral("已加载全部历史消息"));
  EXPECT_FALSE(button->isEnabled());
  list.SetHistoryLoadingStatus(7);
  EXPECT_EQ(button->text(), QStringLiteral("已加载全部历史消息"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(service.history.size(), 2u);
}

TEST_F(BubbleListTest, ScrollingToTheTopLoadsTheNextPageAndKeepsTheView) {
  TeamBubbleListForm team("team1", 480);
  team.resize(480, 300);
  team.show();
  for (int i = 0; i < 20; ++i) {
    RichTextBubbleInfo info = TextRecord("n" + std::to_string(i), 1000000 + i, "line", 0, true);
    info.sessionId = "team1";
    team.AddBubble(info);
  }
  QScrollBar* bar = team.scroll_area()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
      << "the view follows the end";
  QTest::keyClick(bar, Qt::Key_Home);
  ASSERT_EQ(service.history.size(), 1u);
  EXPECT_EQ(service.history[0].type, 1);
  QTest::keyClick(bar, Qt::Key_PageDown);
  const int shown = bar->value();
  const int max_before = bar->maximum();
  for (int i = 0; i < 10; ++i) {
    RichTextBubbleInfo info = TextRecord("h" + std::to_string(i), 1000 + i, "older", 0, false);
    info.sessionId = "team1";
    team.AddBubble(info);
  }
  team.SetHistoryLoadingStatus(kHistoryLoadMore);
  ASSERT_TRUE(uitest::WaitUntil([&] { return bar->maximum() > max_before; }));
  EXPECT_EQ(bar->value(), shown + bar->maximum() - max_before)
      << "the content that was shown stays in view";
}

// A peer declares a picture's size: a tall one cannot stretch the list past what Qt can
// place, and the messages after it can still be scrolled to.
TEST_F(BubbleListTest, ATallPictureLeavesLaterMessagesReachable) {
  list.resize(480, 420);
  list.show();
  ids = {"tall", "after"};
  list.AddBubble(ImageRecord("tall", 1000, 260, 100000000, ""));
  Add("after", 2000, true);
  BaseChatBubble* tall = list.chat_bubble("tall");
  ASSERT_NE(tall, nullptr);
  EXPECT_LE(tall->height(), ImageBubbleInfo::kMaxDisplayHeight + 100);
  QScrollBar* bar = list.scroll_area()->verticalScrollBar();
  QWidget* viewport = list.scroll_area()->viewport();
  BaseChatBubble* after = list.chat_bubble("after");
  ASSERT_TRUE(uitest::WaitUntil([&] {
    const int top = after->mapTo(viewport, QPoint(0, 0)).y();
    return bar->value() == bar->maximum() && top >= 0 && top + after->height() <= viewport->height();
  })) << "the message after the picture is in view at the end";
}

// A flood: the list holds a bounded window of frames. Live messages drop the oldest, which
// the history pages back from the oldest frame kept; older pages past the window drop the
// newest, and the end comes back with the newest page or the next message.
TEST_F(BubbleListTest, AFloodKeepsABoundedWindowPagedBackFromItsOldestFrame) {
  list.resize(480, 420);
  list.show();
  list.SetHistoryLoadingStatus(kHistoryLoadedAll);
  const int64_t t0 = 1700000000000;
  const int window = BaseBubbleListForm::kMaxBubbles;
  // Half a window past it: each frame costs a rich-text layout, dear under the sanitizers.
  const int flood = window + window / 2;
  for (int i = 0; i < flood; ++i) Add("n" + std::to_string(i), t0 + i * 1000, true);
  EXPECT_EQ(list.frame_count(), window);
  EXPECT_EQ(list.bubble_column()->count(), window + 1) << "no time line, the button";
  EXPECT_FALSE(list.knows("n0"));
  EXPECT_FALSE(list.knows("n" + std::to_string(flood - window - 1)));
  EXPECT_TRUE(list.knows("n" + std::to_string(flood - window)));
  EXPECT_TRUE(list.knows("n" + std::to_string(flood - 1)));
  EXPECT_EQ(list.loading_status(), kHistoryLoadMore) << "the dropped ones can be paged back";
  ASSERT_FALSE(service.anchors.empty());
  EXPECT_EQ(service.anchors.back(),
            std::make_pair(std::string("stu1"), t0 + int64_t(flood - window) * 1000));

  // The oldest page comes back above; the window drops its newest frames for it.
  std::vector<RichTextBubbleInfo> page;
  for (int i = flood - window - 20; i < flood - window; ++i)
    page.push_back(TextRecord("n" + std::to_string(i), t0 + i * 1000, "older"));
  std::vector<const BaseBubbleInfo*> infos;
  for (const RichTextBubbleInfo& info : page) infos.push_back(&info);
  list.AddBubbles(infos);
  EXPECT_EQ(list.frame_count(), window);
  EXPECT_TRUE(list.knows("n" + std::to_string(flood - window - 20)));
  EXPECT_FALSE(list.knows("n" + std::to_string(flood - 1)));

  // Back at the end: the newest page is asked for again, from the newest message.
  const size_t asked = service.history.size();
  list.SetHistoryLoadingStatus(kHistoryLoadMore);
  QScrollBar* bar = list.scroll_area()->verticalScrollBar();
  ASSERT_TRUE(uitest::WaitUntil([&] { return bar->maximum() > 0; }));
  QTest::keyClick(bar, Qt::Key_PageUp);
  EXPECT_EQ(service.history.size(), asked) << "not at the top";
  QTest::keyClick(bar, Qt::Key_End);
  ASSERT_GT(service.history.size(), asked);
  EXPECT_EQ(service.anchors.back(), std::make_pair(std::string("stu1"), int64_t(0)));
  EXPECT_EQ(list.frame_count(), 0);

  // A live message while older pages fill the window starts it again at the end.
  for (int i = 0; i < window; ++i) Add("o" + std::to_string(i), t0 - 100000 + i, true);
  page.clear();
  infos.clear();
  for (int i = 0; i < 5; ++i) page.push_back(TextRecord("p" + std::to_string(i), t0 - 200000 + i, "older"));
  for (const RichTextBubbleInfo& info : page) infos.push_back(&info);
  list.AddBubbles(infos);
  Add("latest", t0 + 5000000, true);
  EXPECT_EQ(list.frame_count(), 1);
  EXPECT_NE(list.chat_bubble("latest"), nullptr);
  EXPECT_EQ(list.loading_status(), kHistoryLoadMore);
}

using chat_receive::FrameBuildCounter;

// The column as message ids and "T" for time lines, without the history button.
std::vector<std::string> Ids(BaseBubbleListForm& list, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  FlowLayout* column = list.bubble_column();
  for (int i = 0; i < column->count(); ++i) {
    QWidget* w = column->itemAt(i)->widget();
    if (w == list.history_button()) continue;
    std::string id = "T";
    for (const std::string& candidate : ids)
      if (list.chat_bubble(candidate) == w) id = candidate;
    out.push_back(id);
  }
  return out;
}

// A batch longer than the window builds only the frames the window keeps, and ends as
// the same records added one by one would. One test per case: each frame added one by one
// costs a rich-text layout, dear under the sanitizers.
struct BatchCase {
  const char* name;
  int shown;  // live frames in the list before the batch
  bool live;  // the batch: live messages, or a history page
  bool newest_first;
  int gap_ms;
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class BatchTest : public ::testing::TestWithParam<BatchCase> {
 protected:
  FakeImService service;
};

TEST_P(BatchTest, ABatchBuildsOnlyTheFramesTheWindowKeeps) {
  const BatchCase& c = GetParam();
  const int window = BaseBubbleListForm::kMaxBubbles;
  // Half a window past it: some of the batch is dropped whatever the frames shown before
  // it. The chat bench sends batches of 1,000 and 10,000.
  const int batch_size = window + window / 2;
  const int64_t t0 = 1700000000000;
  std::vector<std::string> ids;
  std::vector<RichTextBubbleInfo> shown;
  std::vector<RichTextBubbleInfo> batch;
  for (int i = 0; i < c.shown; ++i) {
    ids.push_back("s" + std::to_string(i));
    shown.push_back(TextRecord(ids.back(), t0 + 1000000 + i, "shown", kBubbleSidePeer, true));
  }
  for (int i = 0; i < batch_size; ++i) {
    const int k = c.newest_first ? batch_size - 1 - i : i;
    ids.push_back("b" + std::to_string(k));
    batch.push_back(TextRecord(ids.back(), t0 + int64_t(k) * c.gap_ms, "b", kBubbleSidePeer, c.live));
  }
  std::vector<const BaseBubbleInfo*> infos;
  for (const RichTextBubbleInfo& info : batch) infos.push_back(&info);

  P2PBubbleListForm one_by_one("stu1", 480);
  P2PBubbleListForm batched("stu1", 480);
  for (const RichTextBubbleInfo& info : shown) {
    one_by_one.AddBubble(info);
    batched.AddBubble(info);
  }
  one_by_one.SetHistoryLoadingStatus(kHistoryLoadedAll);
  batched.SetHistoryLoadingStatus(kHistoryLoadedAll);
  for (const BaseBubbleInfo* info : infos) one_by_one.AddBubble(*info);
  const std::vector<std::pair<std::string, int64_t>> anchors = service.anchors;
  service.anchors.clear();
  FrameBuildCounter counter(&batched);
  batched.AddBubbles(infos);

  EXPECT_LE(counter.built, window);
  EXPECT_EQ(batched.frame_count(), window);
  EXPECT_EQ(Ids(batched, ids), Ids(one_by_one, ids));
  EXPECT_EQ(batched.loading_status(), one_by_one.loading_status());
  if (!anchors.empty()) {
    ASSERT_FALSE(service.anchors.empty());
    EXPECT_EQ(service.anchors.back(), anchors.back());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTest,
    ::testing::Values(BatchCase{"LiveIntoAnEmptyList", 0, true, false, 1000},
                      BatchCase{"LiveBehindShownFrames", 50, true, false, 400000},
                      BatchCase{"HistoryPageNewestFirst", 0, false, true, 1000},
                      BatchCase{"HistoryPageOldestFirstBehindShownFrames", 30, false, false, 1000}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });



// A batch of one student's messages: her head picture is asked of the download service
// once, and every bubble of the batch shows it; a later batch finds the file without
// asking, and asks anew once the file was removed under the program's feet.
TEST(BubbleListHeads, OneAccountsBatchAsksForItsHeadPictureOnceAndAllShowIt) {
  FakeImService service;
  std::vector<std::pair<std::string, std::function<void(std::string)>>> fetches;
  CustomHeadFormEx::SetFetchFunction(
      [&](const std::string& url, const std::string&, std::function<void(std::string)> done,
          bool) {
        fetches.emplace_back(url, std::move(done));
        return 1;
      });
  MemberInfo student;
  student.accId = "stu7";
  student.portraitUrl = "https://img.example.com/u/stu7.png";
  UserCache::GetInstance()->SetOwnProfile(student);
  const QString file = testenv::MakeTempDir("heads") + "stu7.png";
  QImage picture(60, 60, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(file));

  P2PBubbleListForm list("stu7", BaseBubbleListForm::kWidth);
  list.SetOpen(true);
  list.show();
  const auto batch = [](const std::string& prefix, int count) {
    std::vector<std::shared_ptr<BaseBubbleInfo>> records;
    for (int i = 0; i < count; ++i) {
      records.push_back(std::make_shared<RichTextBubbleInfo>(
          TextRecord(prefix + std::to_string(i), 1700000000000 + i * 1000, "hi", kBubbleSidePeer,
                     true)));
    }
    return records;
  };
  const auto heads = [&list](const std::string& prefix, int count) {
    std::vector<CustomHeadFormEx*> out;
    for (int i = 0; i < count; ++i) {
      auto* frame = dynamic_cast<HeadChatBubble*>(list.chat_bubble(prefix + std::to_string(i)));
      if (frame) out.push_back(frame->head());
    }
    return out;
  };
  const auto allShow = [&](const std::string& prefix, int count) {
    const std::vector<CustomHeadFormEx*> shown = heads(prefix, count);
    if (int(shown.size()) != count) return false;
    for (CustomHeadFormEx* head : shown)
      if (head->head_path() != file.toStdWString()) return false;
    return true;
  };

  list.AddRecords(batch("a", 50));
  ASSERT_TRUE(uitest::WaitUntil([&] { return heads("a", 50).size() == 50 && !fetches.empty(); }));
  // Every head's profile answer has run: each head asked what it would ask.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].first, student.portraitUrl + "?imageView2/2/w/300");
  fetches[0].second(file.toStdString());
  EXPECT_TRUE(uitest::WaitUntil([&] { return allShow("a", 50); }));

  list.AddRecords(batch("b", 50));
  EXPECT_TRUE(uitest::WaitUntil([&] { return allShow("b", 50); }));
  EXPECT_EQ(fetches.size(), 1u) << "the file is there: no second download";

  ASSERT_TRUE(QFile::remove(file));
  list.AddRecords(batch("c", 3));
  ASSERT_TRUE(uitest::WaitUntil([&] { return fetches.size() >= 2; }));
  ASSERT_EQ(fetches.size(), 2u) << "the file went: fetched anew";
  ASSERT_TRUE(picture.save(file));
  fetches[1].second(file.toStdString());
  EXPECT_TRUE(uitest::WaitUntil([&] { return allShow("c", 3); }));
  CustomHeadFormEx::SetFetchFunction(nullptr);
}

}  // namespace
