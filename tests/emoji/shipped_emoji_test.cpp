// The emoji catalogue beside the program: it loads from where the program looks, its tags
// are unique, every picture is there and decodes to a visible square, and the demo's
// chats use only tags it knows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <set>
#include <string>

#include "im/emoji_catalogue.h"

namespace {

class ShippedEmojiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program runs in its own folder and reads "res/emoji.xml" from there.
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(KMV_PROGRAM_DIR)));
    EmojiCatalogue::GetInstance()->ResetForTest();
    EmojiCatalogue::GetInstance()->LoadFile(QStringLiteral("res/emoji.xml"));
  }
  void TearDown() override {
    EmojiCatalogue::GetInstance()->ResetForTest();
    QDir::setCurrent(previous_);
  }
  QString previous_;
};

TEST_F(ShippedEmojiTest, EveryEntryHasAUniqueTagAndAPictureThatDecodes) {
  const std::vector<EmojiEntry> entries = EmojiCatalogue::GetInstance()->GetEmojiList();
  ASSERT_GE(entries.size(), 60u);
  ASSERT_LE(entries.size(), 100u);
  std::set<std::wstring> tags, files;
  const QRegularExpression tagShape(QStringLiteral("^\\[[^\\[\\]]+\\]$"));
  for (const EmojiEntry& e : entries) {
    const QString tag = QString::fromStdWString(e.tag);
    SCOPED_TRACE(tag.toStdString());
    EXPECT_TRUE(tags.insert(e.tag).second) << "tag listed twice";
    EXPECT_TRUE(files.insert(e.file).second) << "picture listed twice";
    EXPECT_TRUE(tagShape.match(tag).hasMatch());
    std::wstring path;
    ASSERT_TRUE(EmojiCatalogue::GetInstance()->GetEmojiPath(e.tag, path));
    EXPECT_EQ(EmojiCatalogue::GetInstance()->GetEmojiTag(path), e.tag);
    QImageReader reader(QString::fromStdWString(path));
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(picture.size(), QSize(24, 24));
    // Something is drawn: not a blank square.
    int visible = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) visible += qAlpha(picture.pixel(x, y)) > 128;
    EXPECT_GT(visible, 24 * 24 / 8);
  }
}

// The demo's conversations use the catalogue's own tags: every "[...]" in them turns into
// a picture.
TEST_F(ShippedEmojiTest, DemoChatsUseKnownTags) {
  QFile demo(QStringLiteral(KMV_DEMO_IM_FIXTURE));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(demo.readAll());
  const QRegularExpression tag(QStringLiteral("\\[[^\\[\\]\"]+\\]"));
  int found = 0;
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    const QString t = it.next().captured(0);
    std::wstring path;
    EXPECT_TRUE(EmojiCatalogue::GetInstance()->GetEmojiPath(t.toStdWString(), path))
        << t.toStdString();
    QString html, plain;
    EXPECT_EQ(EmojiCatalogue::GetInstance()->ReplaceEmojiTags(t, html, plain), 1);
    ++found;
  }
  EXPECT_GT(found, 0);
}

}  // namespace
