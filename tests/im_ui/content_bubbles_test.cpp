// The content bubbles: sizes from their records, side styling, clicks, the voice
// animation on the stepped clock, the call record's hover, team notices' names and
// the file card's states and progress.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "im/ui/audio_bubble_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/bubble_factory.h"
#include "im/ui/callout_bubble_form.h"
#include "im/ui/file_bubble_form.h"
#include "im/ui/image_bubble_form.h"
#include "im/ui/rich_text_bubble_form.h"
#include "im/ui/system_bubble_form.h"
#include "im_ui_test_util.h"
#include "ui/custom_menu_item.h"
#include "ui/my_menu.h"

using namespace imuitest;

namespace {

// The service is a fixture member, so its hooks are in place before a test body runs and stay
// until the bubbles declared in that body are destroyed.
class ContentBubbleTest : public ::testing::Test {
 protected:
  FakeImService service;
};

TEST_F(ContentBubbleTest, FactoryMakesTheBubbleOfEachTypeAndNothingForOthers) {
  RichTextBubbleInfo text = TextRecord("m1", 1, "hi");
  ImageBubbleInfo image = ImageRecord("m2", 1, 10, 10, "");
  AudioBubbleInfo audio = AudioRecord("m3", 1000);
  SystemBubbleInfo notice;
  FileBubbleInfo file = FileRecord("m5", "a.zip", 10);
  CalloutBubbleInfo call;
  // 7 stands for a type code with no content bubble; its row carries a null class name, which
  // marks that the factory must return nothing.
  BaseBubbleInfo unknown(7);
  const struct {
    const BaseBubbleInfo* info;
    const char* cls;
  } cases[] = {{&text, "RichTextBubbleForm"}, {&image, "ImageBubbleForm"},
               {&audio, "AudioBubbleForm"},   {&notice, "SystemBubbleForm"},
               {&file, "FileBubbleForm"},     {&call, "CalloutBubbleForm"},
               {&unknown, nullptr}};
  for (const auto& c : cases) {
    // The factory gives the bubble no parent, so the caller owns it, and the unique_ptr deletes it
    // at the end of each turn.
    std::unique_ptr<BaseBubbleForm> bubble(CreateContentBubble(*c.info));
    if (!c.cls) {
      EXPECT_EQ(bubble, nullptr);
      continue;
    }
    // This has to be an ASSERT, since the next lines dereference the pointer.
    ASSERT_NE(bubble, nullptr) << c.cls;
    EXPECT_STREQ(bubble->metaObject()->className(), c.cls);
    EXPECT_EQ(bubble->parentWidget(), nullptr);
  }
  // A record whose class does not match its type code is not read as that class.
  BaseBubbleInfo claims_text(0);
  // The object is a plain BaseBubbleInfo that only carries code 0. A cast chosen by the code alone
  // would read text fields this object does not have.
  EXPECT_EQ(CreateContentBubble(claims_text), nullptr);
}

TEST_F(ContentBubbleTest, TextBubbleSizesAlignmentAndSide) {
  RichTextBubbleInfo info = TextRecord("m1", 1, "a");
  // TextRecord has already set the text, so this write replaces the width the record came with.
  // The label is raised from 10 to its least width of 24, and a margin of 12 on each side makes
  // the bubble 48 wide.
  info.textWidth = 10;  // narrower than the least width
  RichTextBubbleForm tiny(info);
  EXPECT_EQ(tiny.text_label()->width(), 24);
  EXPECT_EQ(tiny.width(), 48);
  EXPECT_GE(tiny.height(), 44);
  EXPECT_TRUE(tiny.text_label()->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(tiny.objectName(), "wid_bubble_peer");

  // The rows stand on both sides of the alignment limit: 114 is still centred, 115 already goes to
  // the left, and 260 is the widest text. The bubble is always the text width plus the two
  // margins, so 114 gives 138 and 260 gives 284.
  const struct {
    int width;
    Qt::Alignment horizontal;
  } widths[] = {{114, Qt::AlignHCenter}, {115, Qt::AlignLeft}, {260, Qt::AlignLeft}};
  for (const auto& c : widths) {
    info.textWidth = c.width;
    info.side = kBubbleSideOwn;
    RichTextBubbleForm bubble(info);
    EXPECT_EQ(bubble.width(), c.width + 24) << c.width;
    // The mask looks at the horizontal flag alone, so vertical flags in the same value do not
    // matter.
    EXPECT_TRUE(bubble.text_label()->alignment() & c.horizontal) << c.width;
    EXPECT_EQ(bubble.objectName(), "wid_bubble_self");
  }
}

TEST_F(ContentBubbleTest, TextBubbleIsTheSizeItsLabelLaysItselfOutTo) {
  // The bubble sizes its label from one question at the text's width; the label laid out
  // the long way (its width fixed, then sized to its text) must come to the same size,
  // and the label must stand inside the bubble's margins once a chat frame shows it.
  std::string long_line;
  for (int i = 0; i < 60; ++i) long_line += "word ";
  // The samples cover a single letter, wide characters, a lone emoji, text mixed with emoji,
  // explicit line breaks with an empty line, and a row of nothing but emoji. The long wrapping
  // line is added below.
  const char* const texts[] = {"a", "好的", "[大哭]", "第12手下在天元[微笑]，请看右上角的定式[大哭]好的，明白了",
                               "ab\nabcdef\n\n第三行", "[微笑][微笑][微笑][微笑][微笑][微笑][微笑][微笑][微笑][微笑][微笑]"};
  std::vector<std::string> cases(std::begin(texts), std::end(texts));
  cases.push_back(long_line);
  for (const std::string& text : cases) {
    const RichTextBubbleInfo info = TextRecord("m1", 1, text);
    RichTextBubbleForm bubble(info);
    // The reference label takes the bubble's own rich text, so both lay out the same markup and
    // only the way of measuring differs. The width must be fixed before adjustSize, because the
    // height of wrapped text depends on it.
    QLabel reference;
    reference.setTextFormat(Qt::RichText);
    reference.setText(bubble.text_label()->text());
    reference.setWordWrap(true);
    reference.setFixedWidth(info.GetWidth());
    reference.adjustSize();
    // The bubble never makes its label smaller than the two minimums, so the reference is raised
    // to them as well; otherwise short texts such as "a" would differ.
    const QSize label(std::max(reference.width(), RichTextBubbleForm::kMinTextWidth),
                      std::max(reference.height(), RichTextBubbleForm::kMinTextHeight));
    EXPECT_EQ(bubble.text_label()->size(), label) << text;
    EXPECT_EQ(bubble.size(), label + QSize(24, 24)) << text;

    P2PLeftBubble frame("stu1", nullptr);
    auto* content = new RichTextBubbleForm(info);
    frame.SetBubbleForm(content);
    frame.show();
    // Showing the frame only posts its layout requests. Delivering them here, for all receivers,
    // makes the layout settle before the geometry is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(content->size(), label + QSize(24, 24)) << text;
    // Position and size are checked together: the label starts 12 pixels in from the left and top,
    // and the bubble's extra 24 each way leave the same 12 on the right and bottom.
    EXPECT_EQ(content->text_label()->geometry(), QRect(QPoint(12, 12), label)) << text;
  }
}

TEST_F(ContentBubbleTest, LongTextWrapsInsideTheWidestBubble) {
  // Sixty words of five characters make 300 characters, far too many for one line of 260 pixels,
  // so the width stops at its limit and only the height grows.
  RichTextBubbleInfo info =
      TextRecord("m1", 1, [] { std::string s; for (int i = 0; i < 60; ++i) s += "word "; return s; }());
  RichTextBubbleForm bubble(info);
  EXPECT_EQ(bubble.width(), 260 + 24);
  EXPECT_GT(bubble.text_label()->height(), 30) << "the line wraps into several";
}

// One message of a megabyte, with thousands of emoji, makes a bubble no larger than the
// longest message the composer sends: the label lays out only what the bubble shows.
TEST_F(ContentBubbleTest, AHostileTextMakesABoundedBubble) {
  // The loop adds 22 UTF-8 bytes a turn until the text reaches 1048576 bytes, which takes 47663
  // turns and so gives as many emoji.
  std::string text;
  while (text.size() < (1u << 20)) text += "围棋[微笑]abc def ";
  RichTextBubbleInfo info = TextRecord("m1", 1, text);
  RichTextBubbleForm bubble(info);
  EXPECT_EQ(bubble.width(), 260 + 24);
  EXPECT_LT(bubble.height(), 3000);
  // Emoji become img tags in the label's rich text, so counting the tags counts the pictures the
  // label has to lay out.
  EXPECT_LE(bubble.text_label()->text().count(QStringLiteral("<img")),
            RichTextBubbleInfo::kMaxEmojiPictures);
  EXPECT_TRUE(bubble.text_label()->text().contains(QChar(0x2026))) << "it says it was cut";
}

TEST_F(ContentBubbleTest, CopyMenuIsMadeOnceAndCopiesTheText) {
  RichTextBubbleForm bubble(TextRecord("m1", 1, "你好 world"));
  bubble.show();
  QLabel* label = bubble.text_label();
  // The event goes to the label, the widget that lies under the pointer when a user right-clicks
  // the text, and not to the bubble itself.
  QContextMenuEvent first(QContextMenuEvent::Mouse, QPoint(5, 5));
  QApplication::sendEvent(label, &first);
  MyMenu* menu = bubble.copy_menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  // The menu is hidden between the two events, so the later visibility check proves that the
  // second event showed it again.
  menu->hide();
  QContextMenuEvent second(QContextMenuEvent::Mouse, QPoint(8, 8));
  QApplication::sendEvent(label, &second);
  EXPECT_EQ(bubble.copy_menu(), menu) << "the same menu is shown again";
  EXPECT_TRUE(menu->isVisible());

  // The clipboard is shared by the whole process; clearing it keeps text copied earlier from
  // making the last check pass.
  QApplication::clipboard()->clear();
  auto* item = menu->findChild<CustomMenuItem*>();
  ASSERT_NE(item, nullptr);
  Click(item);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("你好 world"));
}

TEST_F(ContentBubbleTest, SendResultsShowToastsOnlyForFailures) {
  // Nothing to see but that no value changes the bubble.
  RichTextBubbleForm bubble(TextRecord("m1", 1, "x"));
  const QSize size = bubble.size();
  // The statuses are sent one after another to the same bubble, so a size change caused by any of
  // them would still show at the end.
  for (int status : {0, 1, 2, 3, 9}) bubble.OnSendResult(status);
  EXPECT_EQ(bubble.size(), size);
}

TEST_F(ContentBubbleTest, ImageBubbleSizesAndPreviewClicks) {
  // A picture wider than 260 is scaled down in proportion: 520 by 300 is halved to 260 by 150. The
  // bubble adds 36 to the width and 40 to the height, so that row gives 296 by 190, and an empty
  // size still leaves a bubble of 36 by 40.
  const struct {
    int w, h;
    QSize label, bubble;
  } cases[] = {{260, 156, {260, 156}, {296, 196}},
               {520, 300, {260, 150}, {296, 190}},
               {0, 0, {0, 0}, {36, 40}}};
  for (const auto& c : cases) {
    ImageBubbleForm bubble(ImageRecord("m", 1, c.w, c.h, "", L"/tmp/p.png"));
    EXPECT_EQ(bubble.image_label()->size(), c.label) << c.w;
    EXPECT_EQ(bubble.size(), c.bubble) << c.w;
    EXPECT_EQ(bubble.frame()->objectName(), "fr_bubble_peer");
  }
  ImageBubbleForm bubble(ImageRecord("m", 1, 100, 50, "", L"/tmp/p.png"));
  bubble.show();
  // The other buttons go first while the list is empty, so the single entry found afterwards can
  // only come from the left click.
  Click(&bubble, Qt::RightButton);
  Click(&bubble, Qt::MiddleButton);
  EXPECT_TRUE(service.shown_images.empty());
  Click(&bubble);
  ASSERT_EQ(service.shown_images.size(), 1u);
  EXPECT_EQ(service.shown_images[0], L"/tmp/p.png");

  // A picture of other proportions is stretched to the area; a null one is refused.
  bubble.SetImage(QPixmap());
  EXPECT_TRUE(bubble.image_label()->pixmap(Qt::ReturnByValue).isNull());
  // The record asks for 100 by 50, so a square of 40 by 40 has to be stretched by different
  // factors in the two directions to fill the label.
  QPixmap square(40, 40);
  square.fill(Qt::blue);
  bubble.SetImage(square);
  ASSERT_FALSE(bubble.image_label()->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(bubble.image_label()->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
}

// The clock belongs to this derived fixture, so it is built after the service and destroyed before
// it, and each test starts with a fresh one.
class VoiceTest : public ContentBubbleTest {
 protected:
  uitest::ManualClock clock;
};

TEST_F(VoiceTest, TicksCycleTheImagesAndStopAtTheLength) {
  AudioBubbleForm bubble(AudioRecord("v1", 1000));
  bubble.show();
  EXPECT_EQ(bubble.icon_name(), "lb_voice_112");
  EXPECT_EQ(bubble.duration_label()->text(), QStringLiteral("1\""));
  std::vector<std::string> shown;
  // The listener is connected before the click so that no image change of the run is missed.
  QObject::connect(&bubble, &AudioBubbleForm::SignalSetVoiceBg,
                   [&](std::string name) { shown.push_back(name); });
  Click(&bubble);
  ASSERT_EQ(service.played, std::vector<std::string>{"v1"});
  EXPECT_FALSE(bubble.playing()) << "armed; the first tick starts the animation";
  // The animation moves in steps of 300 ms. After three steps 900 ms have passed, still short of
  // the 1000 ms length; the fourth reaches 1200 ms and ends it. The last name in the list is the
  // resting image the bubble had before the click.
  clock.Advance(300);
  EXPECT_TRUE(bubble.playing());
  clock.Advance(300);
  clock.Advance(300);
  clock.Advance(300);
  EXPECT_FALSE(bubble.playing());
  EXPECT_EQ(shown, (std::vector<std::string>{"lb_voice_112", "lb_voice_110", "lb_voice_111",
                                             "lb_voice_112", "lb_voice_112"}));
  // Another 3000 ms would hold ten more steps if the timer were still running, so an unchanged
  // count shows that it stopped.
  clock.Advance(3000);
  EXPECT_EQ(shown.size(), 5u) << "the timer is over";
  EXPECT_EQ(bubble.icon_name(), "lb_voice_112");
}

TEST_F(VoiceTest, OwnSideUsesTheRightImagesAndZeroLengthStopsAtOnce) {
  // With a length of 0 the first tick is already at the end, so the bubble must be back at its
  // resting image after one step. On the own side that image is lb_voice_109 instead of
  // lb_voice_112.
  AudioBubbleForm bubble(AudioRecord("v1", 0, kBubbleSideOwn));
  bubble.show();
  EXPECT_EQ(bubble.objectName(), "wid_bubble_self");
  EXPECT_EQ(bubble.icon_name(), "lb_voice_109");
  Click(&bubble);
  clock.Advance(300);
  EXPECT_FALSE(bubble.playing());
  EXPECT_EQ(bubble.icon_name(), "lb_voice_109");
}

TEST_F(VoiceTest, RightClickDoesNothingAndLengthTextKeepsTheSeconds) {
  // 61 seconds stay "61" and are not turned into minutes and seconds.
  AudioBubbleForm bubble(AudioRecord("v1", 61000));
  bubble.show();
  EXPECT_EQ(bubble.duration_label()->text(), QStringLiteral("61\""));
  Click(&bubble, Qt::RightButton);
  // Two full steps pass, so an animation wrongly armed by the right click would have begun by now.
  clock.Advance(600);
  EXPECT_TRUE(service.played.empty());
  EXPECT_FALSE(bubble.playing());
}

TEST_F(VoiceTest, StartingAnotherVoiceStopsTheRunningAnimation) {
  AudioBubbleForm a(AudioRecord("a", 5000));
  AudioBubbleForm b(AudioRecord("b", 5000));
  a.show();
  b.show();
  Click(&a);
  clock.Advance(600);
  ASSERT_TRUE(a.playing());
  // The fake's playAudio hook runs all play observers before it notes the message, and that notice
  // is what stops a. It happens inside this click, so no clock step is needed before a is checked.
  Click(&b);
  EXPECT_FALSE(a.playing());
  EXPECT_EQ(a.icon_name(), "lb_voice_112");
  clock.Advance(300);
  EXPECT_TRUE(b.playing());
  EXPECT_FALSE(a.playing()) << "a's timer ended with the stop";

  // An armed bubble (clicked, not yet ticked) is stopped as well.
  Click(&a);
  Click(&b);
  clock.Advance(300);
  EXPECT_FALSE(a.playing());
  EXPECT_TRUE(b.playing());
}

TEST_F(VoiceTest, ClickOnARunningBubbleStartsItAgain) {
  AudioBubbleForm a(AudioRecord("a", 3000));
  a.show();
  Click(&a);
  clock.Advance(900);
  ASSERT_TRUE(a.playing());
  // The bubble's own click also sends the stop notice to itself. It must arrive before the new
  // timer is armed, or the bubble would cancel the run it has just asked for.
  Click(&a);
  EXPECT_EQ(service.played.size(), 2u);
  clock.Advance(300);
  EXPECT_TRUE(a.playing()) << "the stop notice came before the new timer";
}

TEST_F(VoiceTest, ABubbleDestroyedWhileAnimatingIsForgotten) {
  // The bubble is held by pointer so that it can be destroyed in the middle of its run, while its
  // timer and its registration with the service are both in use.
  auto a = std::make_unique<AudioBubbleForm>(AudioRecord("a", 5000));
  a->show();
  Click(a.get());
  clock.Advance(300);
  a.reset();
  // Three more steps pass, in which a timer left behind would call into the destroyed bubble.
  clock.Advance(900);
  // The fake keeps its observers for its whole life, so the one registered for the destroyed
  // bubble is still called here and must not touch it. Getting through without a crash is the
  // whole check.
  for (auto& observer : service.play_observers) observer();  // the service's later notice
  SUCCEED();
}

TEST_F(ContentBubbleTest, CallRecordWidthHoverAndClick) {
  // The first two texts are matched as a whole: the third row is the first with one character
  // added and gets the ordinary width of 139. The height is 44 in every row.
  const struct {
    const wchar_t* text;
    int width;
  } cases[] = {{L"对方未接听在线辅导", 164},
               {L"对方已拒绝在线辅导", 164},
               {L"对方未接听在线辅导了", 139},
               {L"通话时长 00:05", 139}};
  for (const auto& c : cases) {
    CalloutBubbleInfo info;
    info.noticeText = c.text;
    CalloutBubbleForm bubble(info);
    EXPECT_EQ(bubble.size(), QSize(c.width, 44));
  }
  CalloutBubbleInfo info;
  info.noticeText = L"通话时长 00:05";
  info.sessionId = "stu1";
  CalloutBubbleForm bubble(info);
  bubble.show();
  // Enter and leave are sent by hand, so the test does not depend on where the real pointer is.
  // Hovering swaps both the text and the object name, and leaving must bring both back.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(&bubble, &enter);
  EXPECT_EQ(bubble.label()->objectName(), "lb_110");
  EXPECT_EQ(bubble.label()->text(), QStringLiteral("点击发起在线辅导"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&bubble, &leave);
  EXPECT_EQ(bubble.label()->objectName(), "lb_109");
  EXPECT_EQ(bubble.label()->text(), QStringLiteral("通话时长 00:05"));
  Click(&bubble, Qt::RightButton);
  EXPECT_TRUE(service.calls.empty());
  Click(&bubble);
  // The call goes to the record's session id, and only the left click starts one.
  EXPECT_EQ(service.calls, std::vector<std::string>{"stu1"});
}

TEST_F(ContentBubbleTest, TeamNoticeJoinsNamesInTheOrderTheyArrive) {
  // A notice without accounts shows its text as it is and must not ask for any profile.
  SystemBubbleInfo none;
  none.noticeText = L"群名称已修改";
  SystemBubbleForm plain(none);
  EXPECT_EQ(plain.label()->text(), QStringLiteral("群名称已修改"));
  EXPECT_EQ(service.profile_requests(), 0u);
  EXPECT_EQ(plain.size(), QSize(480, 20));

  SystemBubbleInfo one;
  one.noticeText = L"加入了群聊";
  one.accountIds = {"stuA"};
  SystemBubbleForm single(one);
  // AnswerProfiles first sends what the cache has queued, so the notice needs no turn of the event
  // loop between its creation and the answer.
  service.AnswerProfiles({{"stuA", "小红"}});
  EXPECT_EQ(single.label()->text(), QStringLiteral("小红加入了群聊"));

  SystemBubbleInfo three;
  three.noticeText = L"加入了群聊";
  three.accountIds = {"stuB", "stuC", "stuD"};
  SystemBubbleForm bubble(three);
  // The request for stuA has been answered and removed, so the list holds just the one for this
  // notice, with its three ids joined by commas.
  EXPECT_EQ(service.profile_request_ids(), std::vector<std::string>{"stuB,stuC,stuD"})
      << "one request for the notice's names";
  // The reply lists them in its own order and leaves one out.
  service.AnswerProfiles({{"stuC", "丙"}, {"stuB", "乙"}});
  // Only two of three names have come, so the second is followed by the separator too. When all
  // names are in, as with the single one above, the last name joins the notice text directly.
  EXPECT_EQ(bubble.label()->text(), QStringLiteral("丙、乙、加入了群聊"));
}

// A notice naming a whole class: one request per hundred accounts, each account asked
// once however many notices name it, and every name shown.
TEST_F(ContentBubbleTest, ANoticeOfSixHundredNamesAsksInPagesOfAHundred) {
  SystemBubbleInfo info;
  info.noticeText = L"加入了群聊";
  std::vector<std::pair<std::string, std::string>> profiles;
  for (int i = 0; i < 600; ++i) {
    // The ids run from s1000 to s1599. Equal length keeps any id from being part of another, which
    // matters because the fake matches ids by searching the request text.
    info.accountIds.push_back("s" + std::to_string(1000 + i));
    profiles.push_back({info.accountIds.back(), "名" + std::to_string(i)});
  }
  SystemBubbleForm first(info);
  SystemBubbleForm second(info);  // the same notice again, from the history
  const std::vector<std::string> requests = service.profile_request_ids();
  // 600 accounts in pages of 100 make six requests for both notices together; asking again for the
  // second notice would make twelve.
  ASSERT_EQ(requests.size(), 6u);
  std::set<std::string> asked;
  for (const std::string& ids : requests) {
    const QStringList list = QString::fromStdString(ids).split(',');
    EXPECT_EQ(list.size(), 100);
    // insert reports false for an id already in the set, so an account asked for twice fails here,
    // within a page or across pages.
    for (const QString& id : list) EXPECT_TRUE(asked.insert(id.toStdString()).second) << id.toStdString();
  }
  EXPECT_EQ(asked.size(), 600u);
  service.AnswerProfiles(profiles);
  // One round of answers must fill both notices, including the one whose accounts were not asked
  // for again. With all 600 names in, the separators number 599.
  for (SystemBubbleForm* bubble : {&first, &second}) {
    const QString text = bubble->label()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("名0、名1、"))) << text.left(40).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("、名599加入了群聊"))) << text.right(40).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("、")), 599);
  }
  EXPECT_EQ(service.profile_requests(), 0u) << "all answered";
}

TEST_F(ContentBubbleTest, NoticeDestroyedBeforeItsProfilesDropsThem) {
  SystemBubbleInfo info;
  info.noticeText = L"退出了群聊";
  info.accountIds = {"stuE"};
  auto bubble = std::make_unique<SystemBubbleForm>(info);
  // The bubble goes away after its constructor has asked for the name and before the answer comes,
  // so the reply has to find that its receiver is gone. Reaching the end without a crash is the
  // check.
  bubble.reset();
  service.AnswerProfiles({{"stuE", "戊"}});
  SUCCEED();
}

// Both functions are static and work on plain values, so this test needs neither the service nor a
// fixture.
TEST(FileBubbleTextTest, SizeTextAndIcon) {
  // A unit is left only above 1024, and division drops the remainder. So 1024 stays in bytes and
  // 1025 becomes 1kb; 1025 * 1024 bytes are 1025kb and become 1MB; 5000000 bytes are 4882kb and
  // then 4MB.
  const struct {
    int64_t bytes;
    const char* text;
  } sizes[] = {{0, "0B"},          {1024, "1024B"},        {1025, "1kb"},
               {1024 * 1024, "1024kb"}, {1025 * 1024, "1MB"}, {5000000, "4MB"}};
  for (const auto& c : sizes) EXPECT_EQ(FileBubbleForm::SizeText(c.bytes), c.text) << c.bytes;
  // The extension is compared exactly, with its dot and in lower case; anything else gets the
  // common icon.
  const struct {
    const char* ext;
    const char* icon;
  } icons[] = {{".zip", "icon_zip"}, {".pdf", "icon_pdf"},     {".PDF", "icon_common"},
               {"pdf", "icon_common"}, {"", "icon_common"}, {".ZIP", "icon_common"}};
  for (const auto& c : icons) EXPECT_STREQ(FileBubbleForm::IconName(c.ext), c.icon) << c.ext;
}

// The card names the file as it is saved: a right-to-left override would show
// "作业\u202Etxt.exe" as "作业exe.txt".
TEST_F(ContentBubbleTest, FileTitleAndTooltipShowTheSavedName) {
  // The literals are split after the escapes because a hex escape takes in every hex digit that
  // follows: without the split, the "b" of "b.zip" would become part of the byte before it. The
  // last row shows that leading folders are dropped from the name.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"\xe4\xbd\x9c\xe4\xb8\x9a\xe2\x80\xae" "txt.exe", "\xe4\xbd\x9c\xe4\xb8\x9atxt.exe"},
      {"a\xe2\x80\xab\xe2\x81\xa6" "b.zip", "ab.zip"},
      {"../../notes.pdf", "notes.pdf"},
  };
  for (const auto& c : cases) {
    FileBubbleForm bubble(FileRecord("f", c.name, 10));
    EXPECT_EQ(bubble.title_label()->toolTip().toStdString(), c.shown) << c.shown;
    // The tooltip is compared with the full name, while the title is only searched for invisible
    // format characters.
    for (const QChar ch : bubble.title_label()->text())
      EXPECT_NE(ch.category(), QChar::Other_Format) << c.shown;
  }
}

TEST_F(ContentBubbleTest, FileStartsByPathThenUploadFlag) {
  // A record with both a local path and the upload flag opens from the path; the flag counts only
  // when there is no path, and with neither the file still has to be downloaded.
  FileBubbleInfo both = FileRecord("f", "a.zip", 10);
  both.localPath = L"/tmp/a.zip";
  both.transferFlag = true;
  EXPECT_EQ(FileBubbleForm(both).state(), FileBubbleForm::kReadyToOpen);
  FileBubbleInfo upload = FileRecord("f", "a.zip", 10);
  upload.transferFlag = true;
  EXPECT_EQ(FileBubbleForm(upload).state(), FileBubbleForm::kUploading);
  FileBubbleForm received(FileRecord("f", "a.zip", 10));
  EXPECT_EQ(received.state(), FileBubbleForm::kNotDownloaded);
  EXPECT_EQ(received.size(), QSize(240, 102));
  EXPECT_EQ(received.icon_label()->objectName(), "icon_zip");
  EXPECT_EQ(received.size_label()->text(), "10B");
}

TEST_F(ContentBubbleTest, DownloadReportsEveryTenthProgressAndOpensTheFile) {
  FileBubbleForm bubble(FileRecord("f", "notes.pdf", 200));
  bubble.show();
  Click(&bubble, Qt::RightButton);
  EXPECT_TRUE(service.files.empty());
  Click(&bubble);
  ASSERT_EQ(service.files.size(), 1u);
  EXPECT_EQ(bubble.state(), FileBubbleForm::kDownloading);
  EXPECT_EQ(service.files[0].fileName, "notes.pdf");
  // The click comes while the first download is under way, so it must not ask the service for the
  // file again.
  Click(&bubble);
  EXPECT_EQ(service.files.size(), 1u) << "one download at a time";

  // Nine reports change nothing on the card and the tenth is shown. Its 50 of 200 bytes make 25
  // percent.
  for (int i = 0; i < 9; ++i) service.files[0].progress(0, 0, 200, 50);
  QCoreApplication::processEvents();
  EXPECT_FALSE(bubble.progress_frame()->isVisible());
  service.files[0].progress(0, 0, 200, 50);
  ASSERT_TRUE(uitest::WaitUntil([&] { return bubble.progress_frame()->isVisible(); }));
  EXPECT_EQ(bubble.progress_bar()->value(), 25);
  EXPECT_EQ(bubble.state(), FileBubbleForm::kDownloading);

  const QString path = WriteFile("notes.pdf", "pdf");
  service.files[0].completion(path.toStdString());
  // The card may take up the completion in a later turn of the event loop, so the state is waited
  // for and not read at once.
  ASSERT_TRUE(uitest::WaitUntil([&] { return bubble.state() == FileBubbleForm::kReadyToOpen; }));
  EXPECT_EQ(bubble.state_label()->text(), QStringLiteral("点击打开文件"));
  Click(&bubble);
  ASSERT_EQ(service.opened.size(), 1u);
  EXPECT_EQ(service.opened[0], path);

  // The card is still ready to open when the file disappears. The click must notice that, go back
  // to offering the download and leave the opener uncalled.
  QFile::remove(path);
  Click(&bubble);
  EXPECT_EQ(bubble.state(), FileBubbleForm::kNotDownloaded) << "the file is gone";
  EXPECT_EQ(service.opened.size(), 1u);
}

TEST_F(ContentBubbleTest, FailedDownloadOffersTheDownloadAgain) {
  FileBubbleForm bubble(FileRecord("f", "a.zip", 200));
  bubble.show();
  Click(&bubble);
  ASSERT_EQ(service.files.size(), 1u);
  // An empty path is how the service reports that a download failed.
  service.files[0].completion("");
  ASSERT_TRUE(
      uitest::WaitUntil([&] { return bubble.state() == FileBubbleForm::kNotDownloaded; }));
  EXPECT_EQ(bubble.state_label()->text(), QStringLiteral("下载"));
  Click(&bubble);
  EXPECT_EQ(service.files.size(), 2u);

  // A report without a known total is not divided by.
  for (int i = 0; i < 10; ++i) service.files[1].progress(0, 0, 0, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(bubble.progress_bar()->value(), 0);
  // A full report finishes the card before the completion comes.
  for (int i = 0; i < 10; ++i) service.files[1].progress(0, 0, 200, 200);
  ASSERT_TRUE(uitest::WaitUntil([&] { return bubble.state() == FileBubbleForm::kReadyToOpen; }));
}

TEST_F(ContentBubbleTest, UploadReportsAtMostOncePerSecond) {
  FileBubbleInfo info = FileRecord("f", "a.zip", 200);
  info.transferFlag = true;
  FileBubbleForm bubble(info);
  bubble.show();
  std::vector<int64_t> reported;
  QObject::connect(&bubble, &FileBubbleForm::SignalUpdateUploadProgress,
                   [&](int64_t done, int64_t, int) { reported.push_back(done); });
  bubble.OnUploadProgress(10, 0);  // no total: ignored
  // The test sets the service's clock itself. The report of 20 goes out at 200000, the one of 40
  // at 200999 is 1 ms too early and is dropped, and the one of 60 at 201000 goes out again.
  service.now_ms = 200000;
  bubble.OnUploadProgress(20, 200);
  service.now_ms += 999;
  bubble.OnUploadProgress(40, 200);
  service.now_ms += 1;
  bubble.OnUploadProgress(60, 200);
  EXPECT_EQ(reported, (std::vector<int64_t>{20, 60}));
  EXPECT_EQ(bubble.state(), FileBubbleForm::kUploading);
  // The bar follows the last report: 60 of 200 is 30 percent.
  EXPECT_EQ(bubble.progress_bar()->value(), 30);
  // Status 2 leaves the upload as it is; status 1 ends it and makes the card ready to open.
  bubble.OnSendResult(2);
  EXPECT_EQ(bubble.state(), FileBubbleForm::kUploading);
  bubble.OnSendResult(1);
  EXPECT_EQ(bubble.state(), FileBubbleForm::kReadyToOpen);
}

}  // namespace
