// The send helpers' pure parts: the composer's pictures found in its HTML and the cut of
// its text into parts, and the attachment JSON of each kind against the files sent.
#include "im/im_send_helper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include <json/value.h>

#include "im/emoji_catalogue.h"
#include "im_service_fixture.h"
#include "nim/nim_global.h"

namespace {

// U+FFFC is the object replacement character, which Qt's plain text of a rich document holds in
// the place of an inline picture.
const QChar kObj(0xFFFC);

// Parts as "T:text" or "P:path" lines.
std::vector<std::string> Describe(const std::vector<RichTextPart>& parts) {
  std::vector<std::string> out;
  for (const RichTextPart& p : parts)
    out.push_back((p.isText ? "T:" : "P:") + QString::fromStdWString(p.content).toStdString());
  return out;
}

// The path is filler: for an emoji the split is expected to use the tag.
RichTextImage Emoji(const char* tag) {
  return RichTextImage{true, QString::fromUtf8(tag), QStringLiteral("res/emoji/x.png")};
}
RichTextImage Picture(const char* path) {
  return RichTextImage{false, QString(), QString::fromUtf8(path)};
}

// The nth placeholder character in the text is matched with the nth image record. An emoji puts
// its tag into the running text, while a picture ends the current text part and becomes a part of
// its own.
TEST(SplitRichTextTest, CutsTextAtPicturesAndKeepsEmojiInline) {
  // Text parts made of blanks alone are dropped, as between two pictures. When the counts differ,
  // a placeholder without a record stays in the text as it is, and a record without a placeholder
  // is ignored. The emoji pair in the last row takes two UTF-16 units, so the cut must fall after
  // both.
  const struct {
    const char* name;
    QString text;
    std::vector<RichTextImage> images;
    std::vector<std::string> parts;
  } cases[] = {
      {"text only", "hello", {}, {"T:hello"}},
      {"text picture text", "ab" + QString(kObj) + "cd", {Picture("/p.png")},
       {"T:ab", "P:/p.png", "T:cd"}},
      {"blanks between pictures", QString(kObj) + " \t\r\n " + QString(kObj),
       {Picture("/1.png"), Picture("/2.png")},
       {"P:/1.png", "P:/2.png"}},
      {"emoji stays in its text", "a" + QString(kObj) + "b", {Emoji("[微笑]")}, {"T:a[微笑]b"}},
      {"emoji then picture", QString(kObj) + QString(kObj) + "z",
       {Emoji("[b]"), Picture("/p.png")},
       {"T:[b]", "P:/p.png", "T:z"}},
      {"more characters than records", "x" + QString(kObj) + QString(kObj),
       {Picture("/p.png")},
       {"T:x", "P:/p.png", "T:" + QString(kObj).toStdString()}},
      {"more records than characters", "x" + QString(kObj),
       {Picture("/1.png"), Picture("/2.png")},
       {"T:x", "P:/1.png"}},
      {"no records keeps the characters", "a" + QString(kObj), {},
       {"T:a" + QString(kObj).toStdString()}},
      {"blank text alone", " \n", {}, {}},
      {"surrogate pair beside a picture", QString::fromUtf8("😀") + QString(kObj),
       {Picture("/p.png")},
       {"T:😀", "P:/p.png"}},
  };
  for (const auto& c : cases) {
    // The row name in the message tells which case failed, since they share one assertion.
    EXPECT_EQ(Describe(SplitRichText(c.text, c.images)), c.parts) << c.name;
  }
}

class ParseRichTextImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmojiCatalogue::GetInstance()->ResetForTest();
    // Emoji are recognised by looking their picture path up in this catalogue, so it must be
    // loaded before any HTML is parsed.
    EmojiCatalogue::GetInstance()->LoadFile(QStringLiteral(KMV_IM_TEST_DATA "/emoji.xml"));
  }
  void TearDown() override { EmojiCatalogue::GetInstance()->ResetForTest(); }
};

TEST_F(ParseRichTextImagesTest, EmojiByTheirPicturePathAndPicturesWithoutThumb) {
  // One emoji and two pictures across two paragraphs. The markup is well-formed XML, with each img
  // closed, which the parser depends on.
  const QString html =
      "<html><body><p>a<img src=\"res/emoji/cry.png\" />b"
      "<img src=\"/tmp/cap_thumb.png\" /></p><p><img src=\"/x_thumb/y_thumb.jpg\"/></p>"
      "</body></html>";
  const std::vector<RichTextImage> images = ParseRichTextImages(html);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_TRUE(images[0].isEmoji);
  EXPECT_EQ(images[0].emojiTag, QStringLiteral("[大哭]"));
  EXPECT_FALSE(images[1].isEmoji);
  EXPECT_EQ(images[1].imagePath, QStringLiteral("/tmp/cap.png"));
  // The thumbnail mark is taken out wherever it occurs, in the folder name as well as in the file
  // name.
  EXPECT_EQ(images[2].imagePath, QStringLiteral("/x/y.jpg"));
}

TEST_F(ParseRichTextImagesTest, HtmlThatIsNoXmlGivesNoRecordsSoTheTextGoesWhole) {
  // The br is not closed, so reading the HTML as XML fails. The picture in front of it is not
  // reported either: a partial list could pair records with the wrong placeholders.
  const QString html = "<html><body><p>a<img src=\"/p.png\"><br></p></body></html>";
  EXPECT_TRUE(ParseRichTextImages(html).empty());
  const QString text = "a" + QString(kObj) + "b";
  // Without records the placeholder stays in the text, and the message goes out as one text part.
  EXPECT_EQ(Describe(SplitRichText(text, ParseRichTextImages(html))),
            std::vector<std::string>{"T:" + text.toStdString()});
}

TEST(ClassCourseRangeTest, LocalMonthsAndDaysWithoutLeadingZeros) {
  // A QDateTime made without a zone is in local time, and the function formats in local time too,
  // so the dates come out the same in whatever zone the test runs.
  const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).toSecsSinceEpoch();
  const qint64 end = QDateTime(QDate(2026, 4, 30), QTime(23, 59)).toSecsSinceEpoch();
  // The end one minute before midnight still counts as April 30: the day is printed as it is and
  // not rounded up.
  EXPECT_EQ(FormatClassCourseRange(start, end), L"3月1日-4月30日");
}

// ---- attachments, with the library's MD5 ------------------------------------------------

using AttachTest = imtest::ImServiceTest;

// Hashes the file with Qt, independently of the library that computes the md5 under test.
std::string Md5Of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toStdString();
}

Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(nim::ParseJsonString(text, v)) << text;
  return v;
}

TEST_F(AttachTest, AttachmentKeysFollowTheFileSent) {
  const QString dir = testenv::MakeTempDir("attach");
  QFile pdf(dir + "/讲义.v2.pdf");
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4 twelve");
  // QFile buffers what is written, so the file is closed before the table below reads its size and
  // hash.
  pdf.close();
  QFile bare(dir + "/README");
  ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
  bare.write("x");
  bare.close();
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // The format is named because the file has no extension from which Qt could choose one.
  ASSERT_TRUE(picture.save(dir + "/copy", "PNG"));

  // The key set depends on what could be read. A missing file still has the name and extension
  // from its path but neither md5 nor size; a missing picture keeps w and h. A name without a dot
  // gets no ext key. Voice takes its duration from the caller, so any file can stand for the
  // recording.
  const struct {
    const char* name;
    std::string json;
    std::vector<std::string> keys;  // every key, sorted
    std::string md5;
  } cases[] = {
      {"file with extension", MakeFileAttachJson(dir + "/讲义.v2.pdf"),
       {"ext", "md5", "name", "size"}, Md5Of(dir + "/讲义.v2.pdf")},
      {"file without a dot", MakeFileAttachJson(dir + "/README"), {"md5", "name", "size"},
       Md5Of(dir + "/README")},
      {"missing file", MakeFileAttachJson(dir + "/gone.doc"), {"ext", "name"}, ""},
      {"picture", MakeImageAttachJson((dir + "/copy").toStdWString()),
       {"h", "md5", "size", "w"}, Md5Of(dir + "/copy")},
      {"missing picture", MakeImageAttachJson((dir + "/none").toStdWString()), {"h", "w"}, ""},
      {"voice", MakeAudioAttachJson((dir + "/README").toStdWString(), 3500), {"dur", "md5"},
       Md5Of(dir + "/README")},
  };
  for (const auto& c : cases) {
    const Json::Value v = Parse(c.json);
    // The names are sorted so that the comparison doesn't depend on the order in which the JSON
    // holds them.
    std::vector<std::string> keys = v.getMemberNames();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys) << c.name << ": " << c.json;
    // An empty md5 marks the rows without a readable file, where the key list has already shown
    // that there is no md5.
    if (!c.md5.empty()) {
      EXPECT_EQ(v["md5"].asString(), c.md5) << c.name;
    }
  }
  const Json::Value pdfAttach = Parse(cases[0].json);
  // The extension starts at the last dot, so .v2 stays part of the name, and the dot is kept.
  EXPECT_EQ(pdfAttach["ext"].asString(), ".pdf");
  EXPECT_EQ(pdfAttach["name"].asString(), "讲义.v2.pdf");
  // The text written above is 15 bytes long: 8 for %PDF-1.4, one blank and 6 for twelve.
  EXPECT_EQ(pdfAttach["size"].asInt64(), 15);
  EXPECT_EQ(Parse(cases[3].json)["w"].asInt(), 64);
  EXPECT_EQ(Parse(cases[3].json)["h"].asInt(), 48);
  // A picture that can't be loaded reports zero for its sides instead of leaving them out.
  EXPECT_EQ(Parse(cases[4].json)["w"].asInt(), 0);
  EXPECT_EQ(Parse(cases[5].json)["dur"].asInt(), 3500);
}

TEST_F(AttachTest, PictureIsSentFromItsUploadCopyNamedByTheMessageId) {
  const QString dir = testenv::MakeTempDir("src");
  // Three million pixels, well above the limit, so the upload copy has to be made smaller.
  QImage picture(2000, 1500, QImage::Format_RGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(picture.save(dir + "/big.png"));
  const BubblePtr bubble = SendImageMsg("teacher1", "team7", (dir + "/big.png").toStdWString(), 1);
  ASSERT_TRUE(bubble);
  EXPECT_TRUE(bubble->isLive);
  // Taking the calls by name leaves just the sends, each as its list of arguments; the first
  // argument is the message as JSON text.
  const std::vector<Json::Value> sends = imtest::TakeCallsOf("nim_talk_send_msg");
  ASSERT_EQ(sends.size(), 1u);
  const Json::Value msg = Parse(sends[0][0].asString());
  EXPECT_EQ(msg["to_type"].asInt(), 1);
  // The bubble shown in the window and the message handed to the library share one id, by which a
  // later acknowledgement finds the bubble.
  EXPECT_EQ(msg["client_msg_id"].asString(), bubble->msgId);
  EXPECT_EQ(msg["time"].asInt64() % 1000, 0);
  const std::string local = msg["local_res_path"].asString();
  // The path ends with the message id itself, without an extension, so the copy is not the file
  // the user chose.
  EXPECT_EQ(local.substr(local.size() - bubble->msgId.size()), bubble->msgId);
  // The attachment is JSON text inside the message's JSON and has to be parsed a second time.
  const Json::Value attach = Parse(msg["msg_attach"].asString());
  // Reduced to about 1280 x 1280 pixels of area, keeping the ratio.
  EXPECT_EQ(attach["w"].asInt(), 1478);
  // Both sides shrink by the square root of 1280 * 1280 / (2000 * 1500), about 0.739: 2000 becomes
  // 1478.02 and 1500 becomes 1108.5, with the fractions dropped.
  EXPECT_EQ(attach["h"].asInt(), 1108);
  // The hash must be that of the reduced copy, since those are the bytes uploaded; the hash of the
  // original would not match them.
  EXPECT_EQ(attach["md5"].asString(), Md5Of(QString::fromStdString(local)));
}

}  // namespace
