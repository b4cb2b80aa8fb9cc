/*
 * Converts hand-built nim::IMMessage values with ChatBubbleExternalParse and checks the bubble
 * that comes back: its concrete type, its summary, the side it sits on and the fields read from
 * the attachment JSON. Most tests walk a table of cases, and those for pictures, voice, files and
 * call records run each case twice, on the message as built and on the same message after a trip
 * through the receive parser. Which side a bubble takes depends on the account held by
 * ImGlobalConfig, and emoji depend on EmojiCatalogue; both are process-wide, so the fixture sets
 * them before each test and empties them after it.
 */
#include "im/chat_bubble_external_parse.h"

#include "im/emoji_catalogue.h"
#include "im/im_global_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class BubbleConversionTest : public ::testing::Test {
 protected:
  // "teacher1s" becomes the logged-in account, so messages from that id are expected on the own
  // side and those from "stu1" on the peer side. The catalogue is reset before loading so that it
  // holds the fixture file's entries alone.
  void SetUp() override {
    ImGlobalConfig::GetInstance()->Init("teacher1s", "Kalmorvend_tea");
    EmojiCatalogue::GetInstance()->ResetForTest();
    EmojiCatalogue::GetInstance()->LoadFile(QStringLiteral(KMV_IM_TEST_DATA "/emoji.xml"));
  }
  // Both singletons outlive the fixture, so the account and the emoji are cleared here; otherwise
  // later tests in the same process would start with them.
  void TearDown() override {
    ImGlobalConfig::GetInstance()->Init("", "");
    EmojiCatalogue::GetInstance()->ResetForTest();
  }

  // Fills the fields that conversion copies into every bubble and leaves content_ and attach_ to
  // the caller. The client id is made from the type, so type 2 gives "cid-2" and a table test can
  // work out the expected id again.
  static nim::IMMessage Message(int32_t type, const std::string& from, int32_t status = 0) {
    nim::IMMessage m;
    m.type_ = type;
    m.sender_accid_ = from;
    m.receiver_accid_ = "to1";
    m.local_talk_id_ = "talk1";
    m.readonly_sender_nickname_ = "昵称";
    m.client_msg_id_ = "cid-" + std::to_string(type);
    m.timetag_ = 1700000000000;
    m.status_ = status;
    return m;
  }
  // The message as built by hand, and as it arrives: written as the library hands it over
  // and read back, its attachment read once with it. Both must make the same bubble.
  static std::vector<nim::IMMessage> HandAndReceived(const nim::IMMessage& m) {
    nim::IMMessage received;
    // The message's JSON is joined in without quotes, so content is a nested object and not a
    // string holding JSON.
    const std::string envelope =
        R"({"rescode":200,"feature":1,"content":)" + m.ToJsonString(false) + "}";
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. A parse failure is therefore recorded, and the caller still goes
    // on to convert both messages.
    EXPECT_TRUE(nim::ParseReceiveMessageJson(envelope, received));
    EXPECT_EQ(received.attach_read_, nim::ReadsAttachWithMessage(m.type_));
    return {m, received};
  }
  // Takes ownership of the raw pointer that the parser returns, which is null for types without a
  // bubble. Tests cast get() to the concrete type, so the bubble lives only as long as the
  // unique_ptr they keep beside it.
  static std::unique_ptr<BaseBubbleInfo> Convert(const nim::IMMessage& m, int32_t sessionType = 0) {
    return std::unique_ptr<BaseBubbleInfo>(
        ChatBubbleExternalParse::ConvertMsgToBubbleInfo(m, sessionType));
  }
};

struct TypeCase {
  int32_t type;
  const char* from;
  // Status as stored in the message log. In the table 4 becomes sending, 5 becomes failed, and 0,
  // 1 and 2 all become done.
  int32_t logStatus;
  // When false, conversion must give null, and summary, side and sendState in that row are not
  // looked at.
  bool hasBubble;
  std::wstring summary;
  int32_t side;
  int32_t sendState;
};

TEST_F(BubbleConversionTest, EveryTypeAndFlagTable) {
  // The side follows the sender for every type except 5, which is centred for teacher1s and stu1
  // alike. The status still counts there: type 5 with status 4 is shown as sending.
  const TypeCase cases[] = {
      {0, "stu1", 1, true, L"你好", kBubbleSidePeer, kSendStateDone},
      {1, "teacher1s", 4, true, L"[图片]", kBubbleSideOwn, kSendStateSending},
      {2, "stu1", 5, true, L"[语音]", kBubbleSidePeer, kSendStateFailed},
      {6, "teacher1s", 2, true, L"[文件]", kBubbleSideOwn, kSendStateDone},
      {100, "stu1", 0, true, L"[呼叫信息]", kBubbleSidePeer, kSendStateDone},
      {5, "teacher1s", 0, true, L"[系统消息]", kBubbleSideCentre, kSendStateDone},
      {5, "stu1", 4, true, L"[系统消息]", kBubbleSideCentre, kSendStateSending},
      {3, "stu1", 0, false, L"", 0, 0},   // video
      {4, "stu1", 0, false, L"", 0, 0},   // location
      {10, "stu1", 0, false, L"", 0, 0},  // tips
      {-1, "stu1", 0, false, L"", 0, 0},
  };
  for (const TypeCase& c : cases) {
    nim::IMMessage m = Message(c.type, c.from, c.logStatus);
    // Every type gets the same content, but only type 0 may show it. The other bubbles must show
    // their fixed label, so content leaking into a picture's or a file's summary would fail here.
    m.content_ = "你好";
    const auto bubble = Convert(m, 1);
    // Compared before anything is dereferenced: an unexpected null ends the test, and an expected
    // one skips the field checks below.
    ASSERT_EQ(bubble != nullptr, c.hasBubble) << c.type;
    if (!bubble) continue;
    EXPECT_EQ(bubble->msgType, c.type);
    EXPECT_EQ(bubble->summary, c.summary) << c.type;
    EXPECT_EQ(bubble->side, c.side) << c.type << " " << c.from;
    EXPECT_EQ(bubble->sendState, c.sendState) << c.type << " status " << c.logStatus;
    EXPECT_EQ(bubble->senderId, c.from);
    EXPECT_EQ(bubble->receiverId, "to1");
    EXPECT_EQ(bubble->sessionId, "talk1");
    EXPECT_EQ(bubble->senderNick, "昵称");
    EXPECT_EQ(bubble->msgId, "cid-" + std::to_string(c.type));
    // This millisecond time does not fit in 32 bits, so a narrowing conversion anywhere on the way
    // would show up.
    EXPECT_EQ(bubble->msgTime, 1700000000000);
    EXPECT_EQ(bubble->sessionType, 1);
    EXPECT_FALSE(bubble->isLive) << "only the services mark live records";
  }
}

TEST_F(BubbleConversionTest, TextKeepsTheTagInTheSummary) {
  nim::IMMessage m = Message(0, "stu1");
  m.content_ = "好[微笑]";
  const auto bubble = Convert(m);
  // The cast checks that type 0 gives a RichTextBubbleInfo. Counting an emoji must not alter the
  // stored text: the tag is still written out in both summary and text.
  auto* text = dynamic_cast<RichTextBubbleInfo*>(bubble.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->summary, L"好[微笑]");
  EXPECT_EQ(text->emojiCount, 1);
  EXPECT_EQ(text->text, "好[微笑]");
}

// What a peer's text costs is bounded whatever it sent: the bubble keeps at most what the
// composer can send, at most the bounded number of emoji become pictures, and the width
// of one endless line is the cap, never a wrapped-around number.
struct LongTextCase {
  const char* name;
  std::string content;
  int pictures;   // emoji shown as pictures
  bool cut;       // ends in "…"
};

TEST_F(BubbleConversionTest, AHostileTextIsBoundedBeforeLayout) {
  std::string emoji;
  // Each round adds five UTF-16 units, four for the tag and one for the character after it, so the
  // text is 100,000 units long and exceeds both the picture bound and the length bound.
  for (int i = 0; i < 20000; ++i) emoji += "[微笑]好";
  std::string mixed;
  // Eight units a round, 800 in all, with one picture on each line. This is the ordinary case that
  // must come through uncut with all 100 pictures.
  for (int i = 0; i < 100; ++i) mixed += "第一行[大哭]\n";
  const LongTextCase cases[] = {
      {"10 MB on one line", std::string(10 << 20, 'a'), 0, true},
      {"20,000 emoji", emoji, RichTextBubbleInfo::kMaxEmojiPictures, true},
      {"10 MB of 4-byte characters", [] {
         std::string s;
         // Gives 2,621,440 characters that take two UTF-16 units each, so a cut at an arbitrary
         // unit could split one. The surrogate check further down depends on this case.
         for (int i = 0; i < (10 << 20) / 4; ++i) s += "\xF0\x9F\x98\x80";
         return s;
       }(), 0, true},
      {"a short text with lines", mixed, 100, false},
      // The composer's longest: the pictures past the bound stay tags, which fill the
      // bubble's length.
      {"1,499 emoji", [] {
         std::string s;
         for (int i = 0; i < 1499; ++i) s += "[b]";
         return s;
       }(), RichTextBubbleInfo::kMaxEmojiPictures, true},
      {"200 emoji", [] {
         std::string s;
         // The same tag as in the case above but only 600 units of text. Tags past the picture
         // bound stay as text, and the whole still fits, so the picture bound alone must not mark
         // a text as cut.
         for (int i = 0; i < 200; ++i) s += "[b]";
         return s;
       }(), RichTextBubbleInfo::kMaxEmojiPictures, false},
  };
  for (const LongTextCase& c : cases) {
    nim::IMMessage m = Message(0, "stu1");
    m.content_ = c.content;
    const auto bubble = Convert(m);
    auto* text = dynamic_cast<RichTextBubbleInfo*>(bubble.get());
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->emojiCount, c.pictures) << c.name;
    EXPECT_EQ(text->cut, c.cut) << c.name;
    EXPECT_LE(text->text.size(), RichTextBubbleInfo::kMaxTextBytes) << c.name;
    // The one unit over the limit is the ellipsis that a cut text ends with.
    EXPECT_LE(text->plainText.size(), RichTextBubbleInfo::kMaxTextUnits + 1) << c.name;
    // Markup is longer than the text it stands for. The image element for smile2.png takes 32
    // characters for a single unit of plain text, and an escaped double quote takes 6, so 64 per
    // unit leaves room while still bounding the total.
    EXPECT_LE(text->html.size(), size_t(64 * RichTextBubbleInfo::kMaxTextUnits)) << c.name;
    EXPECT_LE(text->summary.size(), size_t(RichTextBubbleInfo::kMaxTextUnits + 1)) << c.name;
    EXPECT_EQ(text->plainText.endsWith(QChar(0x2026)), c.cut) << c.name;
    EXPECT_EQ(text->summary.back() == L'\x2026', c.cut) << c.name;
    // Never half a surrogate pair before the ellipsis.
    if (c.cut && text->plainText.size() > 1)
      EXPECT_FALSE(text->plainText.at(text->plainText.size() - 2).isHighSurrogate()) << c.name;
    // A width that overflowed int could come out negative, which the upper bound alone would
    // accept.
    EXPECT_GT(text->GetWidth(), 0) << c.name;
    EXPECT_LE(text->GetWidth(), RichTextBubbleInfo::kMaxWidth) << c.name;
  }
}

// Calls SetText on the bubble directly, without the parser, so the width cap has to hold in the
// bubble itself.
TEST_F(BubbleConversionTest, AnEndlessLineMeasuresTheCapNotAWrappedWidth) {
  // About 33 million pixels on one line: as wide as int can count and past it.
  RichTextBubbleInfo info;
  info.SetText(std::string(5 << 20, 'W'));
  EXPECT_EQ(info.GetWidth(), RichTextBubbleInfo::kMaxWidth);
}

struct ImageCase {
  const char* attach;
  int32_t width;
  int32_t height;
};

TEST_F(BubbleConversionTest, PictureDisplaySizeTable) {
  // A width over 260 is scaled down to it and the height follows, rounded down: 1040x780 is
  // divided by 4 to 260x195, and 261x100 gives 100*260/261 = 99. Height stops at 1000, and neither
  // side falls below a twentieth of the other, hence 260x13 for 100000x1 and 50x1000 for 1x1001. A
  // zero or negative size, or unreadable JSON, gives 0x0. For 2147483647 the scaling product
  // exceeds 32 bits. Numbers written as strings are read as numbers.
  const ImageCase cases[] = {
      {R"({"w":1040,"h":780,"url":"https://x/1.png"})", 260, 195},
      {R"({"w":200,"h":300})", 200, 300},
      {R"({"w":260,"h":1000})", 260, 1000},
      {R"({"w":261,"h":100})", 260, 99},
      {R"({"w":-5,"h":-7})", 0, 0},
      {R"(not json)", 0, 0},
      {R"({"w":200,"h":900})", 200, 900},
      // The sender declares the size: the height and the ratio are bounded too.
      {R"({"w":260,"h":100000000})", 50, 1000},
      {R"({"w":2147483647,"h":2147483647})", 260, 260},
      {R"({"w":100000,"h":1})", 260, 13},
      {R"({"w":1,"h":1001})", 50, 1000},
      {R"({"w":0,"h":500})", 0, 0},
      {R"({"w":"520","h":"10"})", 260, 13},
  };
  for (const ImageCase& c : cases) {
    nim::IMMessage hand = Message(1, "stu1");
    hand.attach_ = c.attach;
    // The path has a non-ASCII character, so it must survive both the JSON round trip and the
    // conversion from UTF-8 to a wide string.
    hand.local_res_path_ = "/tmp/图.png";
    for (const nim::IMMessage& m : HandAndReceived(hand)) {
      const auto bubble = Convert(m);
      auto* image = dynamic_cast<ImageBubbleInfo*>(bubble.get());
      ASSERT_NE(image, nullptr) << c.attach;
      EXPECT_EQ(image->displayWidth, c.width) << c.attach << " read " << m.attach_read_;
      EXPECT_EQ(image->displayHeight, c.height) << c.attach << " read " << m.attach_read_;
      EXPECT_EQ(image->GetImagePath(), L"/tmp/图.png");
      // Only the first row carries a url; in the others the bubble's url must be empty.
      const bool hasUrl = std::string(c.attach).find("https://x/1.png") != std::string::npos;
      EXPECT_EQ(image->url, hasUrl ? "https://x/1.png" : "") << c.attach;
    }
  }
}

TEST_F(BubbleConversionTest, VoiceSecondsRoundUpAndFileKeys) {
  // Durations arrive in milliseconds and are rounded up to whole seconds: 59001 gives 60, 1001
  // gives 2 and 1000 stays 1. Zero and negative values give 0. The largest int gives 2147484,
  // which adding 999 in 32 bits before dividing would miss by overflowing.
  const std::pair<const char*, int32_t> voices[] = {
      {R"({"dur":59001,"url":"u"})", 60}, {R"({"dur":1001})", 2}, {R"({"dur":1000})", 1},
      {R"({"dur":0})", 0},                {R"({"dur":-3})", 0},   {R"({"dur":2147483647})", 2147484},
  };
  for (const auto& v : voices) {
    nim::IMMessage hand = Message(2, "stu1");
    hand.attach_ = v.first;
    for (const nim::IMMessage& m : HandAndReceived(hand)) {
      const auto bubble = Convert(m);
      auto* audio = dynamic_cast<AudioBubbleInfo*>(bubble.get());
      ASSERT_NE(audio, nullptr);
      EXPECT_EQ(audio->durationSeconds, v.second) << v.first << " read " << m.attach_read_;
      EXPECT_EQ(audio->url, std::string(v.first).find("\"url\"") != std::string::npos ? "u" : "");
    }
  }
  nim::IMMessage hand = Message(6, "stu1");
  hand.attach_ = R"({"name":"讲义.pdf","ext":".pdf","size":1234,"url":"https://f/1","md5":"abc"})";
  hand.local_res_path_ = "/data/讲义.pdf";
  for (const nim::IMMessage& m : HandAndReceived(hand)) {
    const auto bubble = Convert(m);
    auto* file = dynamic_cast<FileBubbleInfo*>(bubble.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "讲义.pdf");
    EXPECT_EQ(file->fileExt, ".pdf");
    EXPECT_EQ(file->fileSize, 1234);
    EXPECT_EQ(file->url, "https://f/1");
    EXPECT_EQ(file->md5, "abc");
    EXPECT_EQ(file->localPath, L"/data/讲义.pdf");
    // Although the message has both a url and a local path, a freshly converted file has its
    // transfer flag off and a null uploadProgress, so code that reads the progress must allow for
    // null.
    EXPECT_FALSE(file->transferFlag);
    EXPECT_EQ(file->uploadProgress, nullptr);
  }
}

struct CalloutCase {
  const char* name;
  const char* from;
  const char* attach;
  std::wstring expected;  // translation keys, as no translator is installed here
};

// The text depends on the flag and on who sent the record. Flag 1 shows the length and flag 2
// reads the same for both sides, while 3, 5, 6 and unlisted flags have one text for the own side
// and another for the peer. A missing flag is treated like an unlisted one. A type other than 4,
// or data that is not an object, gives empty text.
TEST_F(BubbleConversionTest, CallRecordTextTable) {
  // For flag 1 the expected string is the key CHAT_FORM_SHOW_TEXT_5 followed directly by the time,
  // so "..._501:05" is key 5 and then 01:05. Hours appear only from 3600 seconds on: 65 gives
  // 01:05, while 3725 = 3600 + 2*60 + 5 gives 01:02:05. A negative span counts as 00:00.
  const CalloutCase cases[] = {
      {"1 h exactly", "stu1", R"({"type":4,"data":{"flag":1,"timespan":3600}})",
       L"CHAT_FORM_SHOW_TEXT_501:00:00"},
      {"59 s", "teacher1s", R"({"type":4,"data":{"flag":1,"timespan":59}})",
       L"CHAT_FORM_SHOW_TEXT_500:59"},
      {"3725 s", "stu1", R"({"type":4,"data":{"flag":1,"timespan":3725}})",
       L"CHAT_FORM_SHOW_TEXT_501:02:05"},
      {"65 s", "stu1", R"({"type":4,"data":{"flag":1,"timespan":65}})",
       L"CHAT_FORM_SHOW_TEXT_501:05"},
      {"flag 2 own", "teacher1s", R"({"type":4,"data":{"flag":2}})", L"CHAT_FORM_SHOW_TEXT_6"},
      {"flag 2 peer", "stu1", R"({"type":4,"data":{"flag":2}})", L"CHAT_FORM_SHOW_TEXT_6"},
      {"flag 3 own", "teacher1s", R"({"type":4,"data":{"flag":3}})", L"CHAT_FORM_SHOW_TEXT_7"},
      {"flag 3 peer", "stu1", R"({"type":4,"data":{"flag":3}})", L"CHAT_FORM_SHOW_TEXT_8"},
      {"flag 5 own", "teacher1s", R"({"type":4,"data":{"flag":5}})", L"CHAT_FORM_SHOW_TEXT_9"},
      {"flag 5 peer", "stu1", R"({"type":4,"data":{"flag":5}})", L"CHAT_FORM_SHOW_TEXT_4"},
      {"flag 6 own", "teacher1s", R"({"type":4,"data":{"flag":6}})", L"CHAT_FORM_SHOW_TEXT_10"},
      {"flag 6 peer", "stu1", R"({"type":4,"data":{"flag":6}})", L"CHAT_FORM_SHOW_TEXT_4"},
      {"other flag own", "teacher1s", R"({"type":4,"data":{"flag":0}})", L"CHAT_FORM_SHOW_TEXT_3"},
      {"other flag peer", "stu1", R"({"type":4,"data":{}})", L"CHAT_FORM_SHOW_TEXT_4"},
      {"type 1 shows nothing", "stu1", R"({"type":1,"data":{"flag":1}})", L""},
      {"data not an object", "stu1", R"({"type":4,"data":[1]})", L""},
      {"not JSON", "stu1", "{", L""},
      {"negative span", "stu1", R"({"type":4,"data":{"flag":1,"timespan":-5}})",
       L"CHAT_FORM_SHOW_TEXT_500:00"},
  };
  for (const CalloutCase& c : cases) {
    nim::IMMessage hand = Message(100, c.from);
    hand.attach_ = c.attach;
    for (const nim::IMMessage& m : HandAndReceived(hand)) {
      const auto bubble = Convert(m);
      auto* callout = dynamic_cast<CalloutBubbleInfo*>(bubble.get());
      // A record with nothing to say still becomes a bubble: noticeText is empty, but the object
      // exists and keeps its label as summary.
      ASSERT_NE(callout, nullptr) << c.name;
      EXPECT_EQ(callout->noticeText, c.expected) << c.name << " read " << m.attach_read_;
      EXPECT_EQ(callout->summary, L"[呼叫信息]") << c.name;
    }
    // This entry point takes the sender and the raw attachment text without a message, and has to
    // agree with the text in the bubble.
    EXPECT_EQ(ChatBubbleExternalParse::GetCustomMsgText(c.from, c.attach), c.expected) << c.name;
  }
}

struct NoticeCase {
  const char* name;
  const char* attach;
  std::wstring text;
  std::vector<std::string> ids;
};

TEST_F(BubbleConversionTest, TeamNotificationTable) {
  // Text and ids are decided separately. Kind 7 has no text but keeps its ids, while kind 2 has
  // text and drops them. Kind 1 shows its text only when name_cards contains the removed account:
  // with ids ["a"] a card for "b" gives no text. For kind 0 an empty ids array still gives the
  // text, but an ids value that is not an array gives none.
  const NoticeCase cases[] = {
      {"left", R"({"id":2,"data":{"ids":["a"]}})", L"退出群", {}},
      {"updated", R"({"id":3})", L"群信息更新", {}},
      {"dismissed", R"({"id":4})", L"班课已取消，该群已自动解散~", {}},
      {"accepted", R"({"id":5})", L"申请加入成功", {}},
      {"muted", R"({"id":10,"data":{"mute":1}})", L"被禁言", {}},
      {"invited", R"({"id":0,"data":{"ids":["a","b"]}})", L"加入了群聊", {"a", "b"}},
      {"removed, named", R"({"id":1,"data":{"ids":["a"],"name_cards":[{"accid":"a"}]}})",
       L"被踢出了群聊", {"a"}},
      {"removed, cards lack him", R"({"id":1,"data":{"ids":["a"],"name_cards":[{"accid":"b"}]}})",
       L"", {"a"}},
      {"other kind keeps ids", R"({"id":7,"data":{"ids":["c"]}})", L"", {"c"}},
      {"ids not an array", R"({"id":0,"data":{"ids":"a"}})", L"", {}},
      {"empty ids", R"({"id":0,"data":{"ids":[]}})", L"加入了群聊", {}},
      {"not JSON", "]", L"", {}},
  };
  for (const NoticeCase& c : cases) {
    nim::IMMessage m = Message(5, "stu1");
    m.attach_ = c.attach;
    const auto bubble = Convert(m);
    auto* notice = dynamic_cast<SystemBubbleInfo*>(bubble.get());
    ASSERT_NE(notice, nullptr) << c.name;
    EXPECT_EQ(notice->noticeText, c.text) << c.name;
    EXPECT_EQ(notice->accountIds, c.ids) << c.name;
  }
  // A peer cannot make the record hold an unbounded list.
  std::string many = R"({"id":0,"data":{"ids":[)";
  // Writes "x0","x1" and so on, with a comma before each id but the first. The 2000 ids all
  // differ, so only the cap can shorten the list, not the merging of duplicates.
  for (int i = 0; i < 2000; ++i) many += (i ? ",\"x" : "\"x") + std::to_string(i) + "\"";
  many += "]}}";
  nim::IMMessage m = Message(5, "stu1");
  m.attach_ = many;
  const auto bubble = Convert(m);
  // The unchecked cast relies on type 5 giving a SystemBubbleInfo, which the loop above has
  // verified. The size must equal the cap, so a list that is too long is shortened and not
  // dropped.
  EXPECT_EQ(static_cast<SystemBubbleInfo*>(bubble.get())->accountIds.size(),
            ChatBubbleExternalParse::kMaxNoticeAccounts);
}

}  // namespace
