/*
 * Checks how the emoji catalogue is read from an XML file, how it maps tags to picture paths and
 * back, and how it turns tagged text into HTML and plain text. Text bubbles are then built on the
 * same catalogue, to check their complete HTML and their measured width. The expected paths come
 * from the fixture file, where one tag occurs twice and the later picture wins.
 */
#include "im/emoji_catalogue.h"

#include "im/bubble_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <string>

namespace {

const QString kFixture = QStringLiteral(KMV_IM_TEST_DATA "/emoji.xml");

// The catalogue is one per process: each test loads the fixture into an empty one.
class EmojiCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue()->ResetForTest();
    catalogue()->LoadFile(kFixture);
  }
  void TearDown() override { catalogue()->ResetForTest(); }
  static EmojiCatalogue* catalogue() { return EmojiCatalogue::GetInstance(); }
};

TEST_F(EmojiCatalogueTest, LoadsTheFirstListInFileOrderAndTheLastEntryWins) {
  const std::vector<EmojiEntry> list = catalogue()->GetEmojiList();
  ASSERT_EQ(list.size(), 5u) << "four entries and the comment, which is an empty entry";
  EXPECT_EQ(list[0].tag, L"[微笑]");
  EXPECT_EQ(list[0].path, L"res/emoji/smile.png");
  // The XML comment takes up a place in the list as an entry with an empty tag, so code walking
  // the list has to expect empty entries.
  EXPECT_EQ(list[2].tag, L"");
  EXPECT_EQ(list[4].file, L"smile2.png");
  // Preset so that a failed lookup can be seen to leave the output argument alone.
  std::wstring path = L"unchanged";
  EXPECT_TRUE(catalogue()->GetEmojiPath(L"[微笑]", path));
  EXPECT_EQ(path, L"res/emoji/smile2.png") << "a repeated tag maps to its last picture";
  // The replaced picture still leads back to its tag, although the tag now leads to smile2.png.
  EXPECT_EQ(catalogue()->GetEmojiTag(L"res/emoji/smile.png"), L"[微笑]");
  EXPECT_EQ(catalogue()->GetEmojiTag(L"res/emoji/none.png"), L"");
  path = L"unchanged";
  EXPECT_FALSE(catalogue()->GetEmojiPath(L"[不读]", path)) << "only the first list is read";
  EXPECT_FALSE(catalogue()->GetEmojiPath(L"微笑", path)) << "the brackets belong to the tag";
  EXPECT_EQ(path, L"unchanged");
}

TEST_F(EmojiCatalogueTest, UnreadableFilesAddNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString broken = dir.filePath("broken.xml");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<emoji><list><item File=\"x.png\" Tag=\"[x]\"");  // cut short
  // Closing writes the buffered data to disk; before that LoadFile might find less than was
  // written.
  f.close();
  const QString big = dir.filePath("big.xml");
  QFile g(big);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // The list is complete and well formed and stands before the padding, so only the size limit can
  // be what rejects this file.
  g.write("<emoji><list><item File=\"y.png\" Tag=\"[y]\"/></list>");
  g.write(QByteArray(EmojiCatalogue::kMaxFileBytes, ' '));
  g.write("</emoji>");
  g.close();
  for (const QString& path : {QString(), dir.filePath("missing.xml"), broken, big}) {
    catalogue()->ResetForTest();
    catalogue()->LoadFile(path);
    EXPECT_TRUE(catalogue()->GetEmojiList().empty()) << path.toStdString();
  }
}

struct ReplaceCase {
  const char* name;
  QString text;
  QString html;
  QString plain;
  int count;
};

TEST_F(EmojiCatalogueTest, ReplaceEmojiTagsTable) {
  // U+FFFC is the single character that stands in the plain text for each picture, so four units
  // of a tag become one.
  const QString obj(QChar(0xFFFC));
  const QString smile = QStringLiteral("<img src=\"res/emoji/smile2.png\">");
  const QString cry = QStringLiteral("<img src=\"res/emoji/cry.png\">");
  const ReplaceCase cases[] = {
      {"empty", "", "", "", 0},
      {"no bracket", "你好", "你好", "你好", 0},
      {"two tags in a row", "[微笑][大哭]", smile + cry, obj + obj, 2},
      {"text around a tag", "a[大哭]b", "a" + cry + "b", "a" + obj + "b", 1},
      {"unclosed bracket keeps the rest", "x[微笑", "x[微笑", "x[微笑", 0},
      {"unknown word stays as written", "[不认识]", "[不认识]", "[不认识]", 0},
      {"two opening brackets: the last starts the tag", "[a[b]", "[a" +
           QStringLiteral("<img src=\"res/emoji/b.png\">"), "[a" + obj, 1},
      {"a closing bracket alone", "a]b", "a]b", "a]b", 0},
      {"markup in peer text is escaped", "<b>&\"x\"</b>",
       "&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;", "<b>&\"x\"</b>", 0},
      {"line feeds break lines", "a\nb", "a<br />b", "a\nb", 0},
      {"surrogate pairs pass whole", QString::fromUtf8("😀[微笑]"),
       QString::fromUtf8("😀") + smile, QString::fromUtf8("😀") + obj, 1},
  };
  for (const ReplaceCase& c : cases) {
    // Preset so that every case, the empty text included, proves that both outputs are overwritten
    // and not appended to.
    QString html = "stale";
    QString plain = "stale";
    EXPECT_EQ(catalogue()->ReplaceEmojiTags(c.text, html, plain), c.count) << c.name;
    EXPECT_EQ(html, c.html) << c.name;
    EXPECT_EQ(plain, c.plain) << c.name;
  }
}

// Measures with the font settings the bubble is expected to use, so the expected widths follow the
// fonts installed on the machine and are not fixed pixel numbers.
int TextWidth(const QString& text) {
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPixelSize(13);
  return QFontMetrics(font).horizontalAdvance(text);
}

TEST_F(EmojiCatalogueTest, TextBubbleHtmlAndWidth) {
  RichTextBubbleInfo one;
  one.SetText("[大哭]");
  EXPECT_EQ(one.html,
            "<html><head></head><body><p><img src=\"res/emoji/cry.png\"></p></body></html>");
  EXPECT_EQ(one.emojiCount, 1);
  // Each emoji adds 27 pixels to the measured width of its placeholder character.
  EXPECT_EQ(one.GetWidth(), TextWidth(QString(QChar(0xFFFC))) + 27);

  RichTextBubbleInfo lines;
  lines.SetText("ab\nabcdef\n");
  EXPECT_EQ(lines.plainText, "ab\nabcdef\n");
  EXPECT_EQ(lines.GetWidth(), TextWidth("abcdef")) << "the widest line, the last feed adds none";

  RichTextBubbleInfo empty;
  empty.SetText("");
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_EQ(empty.html, "<html><head></head><body><p></p></body></html>");

  RichTextBubbleInfo longLine;
  longLine.SetText(std::string(400, 'w'));
  // 400 letters on one line are far wider than a bubble may be, so the width stops at 260.
  EXPECT_EQ(longLine.GetWidth(), 260);

  RichTextBubbleInfo tag;
  tag.SetText("%1[微笑]%2");  // the text is never a format string
  EXPECT_EQ(tag.html, "<html><head></head><body><p>%1<img src=\"res/emoji/smile2.png\">%2</p>"
                      "</body></html>");
}

}  // namespace
