// Outside text on widgets: bounded, never markup, never a resource.
#include "ui/plain_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

namespace {

// What a tooltip shows: QToolTip reads as rich whatever Qt::mightBeRichText accepts.
QString ToolTipShown(const QString& tip) {
  // Tips not taken as rich text come back untouched. The rest go through a document, which
  // resolves tags and entities to what a reader would see.
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

TEST(PlainText, BoundCutsBetweenCharactersAndMarksTheCut) {
  EXPECT_EQ(BoundShownText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
  // The ellipsis counts towards the limit: two characters plus the mark make 3 units.
  EXPECT_EQ(BoundShownText(QStringLiteral("abcd"), 3), QStringLiteral("ab…"));
  EXPECT_EQ(BoundShownText(QString(), 3), QString());
  EXPECT_EQ(BoundShownText(QStringLiteral("abc"), 0), QString());
  // The cut never splits a surrogate pair.
  const QString emoji = QStringLiteral("a😀😀");
  // The string has 5 UTF-16 units: one for the letter and two per emoji. A limit of 3 leaves 2
  // units beside the ellipsis, and the second would be half an emoji, so the cut moves back and
  // the result is 2 units long.
  const QString cut = BoundShownText(emoji, 3);
  EXPECT_EQ(cut, QStringLiteral("a…"));
  EXPECT_EQ(BoundShownText(QString(1 << 20, QLatin1Char('x'))).size(), kMaxShownTextUnits);
}

TEST(PlainText, LabelShowsMarkupAsWritten) {
  QLabel label;
  SetPlainText(&label, QStringLiteral("<b>粗体</b>"));
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  EXPECT_EQ(label.text(), QStringLiteral("<b>粗体</b>"));
  SetPlainText(&label, QString(1 << 20, QLatin1Char('x')));
  EXPECT_EQ(label.text().size(), kMaxShownTextUnits);
}

TEST(PlainText, ToolTipsShowTheTextAsWritten) {
  // Besides markup, the samples hold a line break and outer spaces, which HTML would normally
  // collapse.
  const QString texts[] = {
      QStringLiteral("<b>粗体</b>"), QStringLiteral("<img src='/dev/zero'>"),
      QStringLiteral("a & b < c"),   QStringLiteral("两行\n文字"),
      QStringLiteral("普通文字"),    QStringLiteral("  前后空格  "),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ToolTipShown(PlainToolTip(text)), text);
  }
  EXPECT_TRUE(PlainToolTip(QString()).isEmpty());
  // A tooltip QToolTip would show plain anyway stays as it is.
  EXPECT_EQ(PlainToolTip(QStringLiteral("普通文字 a < b")), QStringLiteral("普通文字 a < b"));
  // Every '<' grows to the 4 units of its entity, so the output may exceed kMaxToolTipUnits. A
  // limit of 8 times that leaves room for the escapes and a frame, yet still fails if the megabyte
  // of input is not cut.
  EXPECT_LT(PlainToolTip(QString(1 << 20, QLatin1Char('<'))).size(), 8 * kMaxToolTipUnits);
}

TEST(PlainText, HtmlFrameEscapesAndBreaksLines) {
  // The line break tag stays unescaped, so escaping must not run over it after it is inserted.
  EXPECT_EQ(PlainTextHtml(QStringLiteral("<b>\n&")), QStringLiteral("&lt;b&gt;<br/>&amp;"));
}

// Kept tags lose their attributes and have their names lowercased. The whole name has to match, so
// bx is not taken for b, and a tag without its closing bracket is escaped. A bare ampersand passes
// through unchanged, unlike in PlainTextHtml.
TEST(PlainText, InlineMarkupKeepsOnlyBareInlineTags) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"我是<b>老师</b>", "我是<b>老师</b>"},
      {"<B>大写</B>", "<b>大写</b>"},
      {"<strong style='background:url(/dev/zero)'>强</strong>", "<strong>强</strong>"},
      {"<br/>", "<br>"},
      {"<img src='/dev/zero'>", "&lt;img src='/dev/zero'&gt;"},
      {"<link rel=stylesheet href=/dev/zero>", "&lt;link rel=stylesheet href=/dev/zero&gt;"},
      {"<a href=x>y</a>", "&lt;a href=x&gt;y&lt;/a&gt;"},
      {"<!-- c -->", "&lt;!-- c --&gt;"},
      {"<bx>", "&lt;bx&gt;"},
      {"a<b", "a&lt;b"},
      {"1 > 0 & \"q\"", "1 &gt; 0 & &quot;q&quot;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(InlineMarkupHtml(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  }
}

}  // namespace
