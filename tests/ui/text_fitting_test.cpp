/*
 * Checks the helpers that wrap, elide and scale content to a given space, and those that draw a
 * shadow and a rounded background. The wrapping and eliding cases derive their limits from widths
 * measured at run time, so most expectations do not depend on exact glyph sizes. Metrics supplies
 * the font for that and Width adds up the characters one by one; both must agree with the font the
 * helpers measure with. Wrapping edits the string passed in and returns a width, while eliding
 * returns a new string. A sweep over many widths then checks that no cut splits a visible
 * character.
 */
#include "ui/text_fitting.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QTextBoundaryFinder>

#include "widget_test_util.h"

namespace {

QFontMetrics Metrics(int pixel_size, bool bold = false) {
  QFont font;
  font.setFamily("Microsoft YaHei");
  font.setPixelSize(pixel_size);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return QFontMetrics(font);
}

// Adds the advance of each UTF-16 unit measured alone, so kerning between neighbours is not
// counted. The result can therefore differ from horizontalAdvance on the whole string.
int Width(const QString& text, int pixel_size, bool bold = false) {
  const QFontMetrics m = Metrics(pixel_size, bold);
  int w = 0;
  for (QChar c : text) w += m.horizontalAdvance(c);
  return w;
}

TEST(TextFittingTest, InterfaceFontHasChineseGlyphs) {
  // The interface font name resolves to an installed CJK font (fontconfig alias).
  const QFontMetrics m = Metrics(13);
  for (QChar c : QStringLiteral("围棋象棋班课提示确定取消"))
    EXPECT_TRUE(m.inFont(c)) << c.unicode();
  // A full-width character advances by about the font size, here 13; the bound of 12 leaves a
  // pixel for rounding.
  EXPECT_GE(m.horizontalAdvance(QStringLiteral("围")), 12);
}

TEST(TextFittingTest, WrapBreaksAfterTheCharacterThatReachesTheLimit) {
  const QString unit = QStringLiteral("围");
  const int char_width = Width(unit, 13);
  ASSERT_GT(char_width, 0);
  // The limit is exactly ten characters, so the tenth one reaches it and the break follows it: 25
  // characters become lines of 10, 10 and 5.
  const int max_width = char_width * 10;
  QString text = unit.repeated(25);  // two and a half lines
  // The text is changed in place, and the return value is the width of the widest line, here one
  // of the full lines.
  const int widest = WrapTextByWidth(text, 0, 13, max_width);
  EXPECT_EQ(text.count('\n'), 2);
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].size(), 10);
  EXPECT_EQ(lines[1].size(), 10);
  EXPECT_EQ(lines[2].size(), 5);
  EXPECT_EQ(widest, Width(lines[0], 13));

  QString with_margin = unit.repeated(25);
  // A margin of 10 raises the returned width by 18, so the result is more than text plus margin.
  EXPECT_EQ(WrapTextByWidth(with_margin, 10, 13, max_width), widest + 18);
}

TEST(TextFittingTest, WrapKeepsABreakThatIsAlreadyThereAndCountsInlineImages) {
  const QString unit = QStringLiteral("a");
  // The first line reaches the limit exactly where its own break stands. A second break there
  // would leave an empty line in between.
  const int max_width = Width(unit, 12) * 4;
  QString text = unit.repeated(4) + "\n" + unit.repeated(2);
  WrapTextByWidth(text, 0, 12, max_width);
  EXPECT_EQ(text, unit.repeated(4) + "\n" + unit.repeated(2));

  QString images = QString(QChar(0xFFFC)).repeated(3);
  // U+FFFC is the object replacement character, which stands for an inline image in text. Three of
  // them give 78, so each counts as 26 with no margin, and the limit of 1000 keeps them on one
  // line.
  EXPECT_EQ(WrapTextByWidth(images, 0, 12, 1000), 78);
}

TEST(TextFittingTest, ContinuousWrapAddsAtMostOneBreak) {
  QString text = QStringLiteral("A\nB");
  // Measuring stops at the break that is already there: only "A" counts, and "B" stays where it
  // was.
  EXPECT_EQ(WrapTextByWidthContinuous(text, 0, 12, 1000), Width("A", 12));
  EXPECT_EQ(text, QStringLiteral("A\nB"));

  const int max_width = Width("x", 12) * 5;
  QString long_line = QString("x").repeated(30);
  WrapTextByWidthContinuous(long_line, 0, 12, max_width);
  EXPECT_EQ(long_line.count('\n'), 1);
  // The break follows the fifth "x"; the other 25 stay on one line although they are wider than
  // the limit.
  EXPECT_EQ(long_line.indexOf('\n'), 5);
}

TEST(TextFittingTest, ElideCutsWithDotsOrAtTheFirstLine) {
  const std::wstring text = L"一二三四五六七八九十";
  EXPECT_EQ(ElideTextByWidth(text, 0, 12, 1000, false), QString::fromStdWString(text));
  const QString cut = ElideTextByWidth(text, 0, 12, 80, false);
  ASSERT_TRUE(cut.endsWith("..."));
  const QString kept = cut.chopped(3);
  // What is kept plus the dots stays below the available width (80 - 8).
  EXPECT_LT(Width(kept, 12) + Metrics(12).horizontalAdvance("..."), 72);
  // One more character would have reached the limit, so the cut comes as late as possible.
  // Indexing the wide string with a QString length works here because each of these characters is
  // a single unit in both.
  EXPECT_GE(Width(kept, 12) + Width(QString(text[kept.size()]), 12) +
                Metrics(12).horizontalAdvance("..."),
            72);
  // The first line fits easily in 1000, yet everything after the break is dropped, and no dots
  // mark the loss.
  EXPECT_EQ(ElideTextByWidth(L"第一行\n第二行很长很长很长", 0, 12, 1000, false), QString("第一行"));
  // Bold text is wider, so it keeps no more characters.
  EXPECT_LE(ElideTextByWidth(text, 0, 13, 100, true).size(),
            ElideTextByWidth(text, 0, 13, 100, false).size());
}

// True when `at` falls between two characters as a reader sees them.
bool IsCharacterBoundary(const QString& text, int at) {
  // Positions count UTF-16 units, as QString sizes do. The start and the end of the text are
  // boundaries too, so an empty or a complete prefix passes.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(at);
  return finder.isAtBoundary();
}

// Texts whose characters take more than one UTF-16 unit: emoji outside the basic
// plane, an emoji with a skin tone, a family joined by zero-width joiners, a flag,
// a letter with a combining accent, a keycap.
const wchar_t* const kManyUnitTexts[] = {
    L"好的😀😀😀😀😀😀😀😀收到",
    L"老师👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽",
    L"全家👨\u200d👩\u200d👧👨\u200d👩\u200d👧👨\u200d👩\u200d👧",
    L"🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳",
    L"caf\u0065\u0301 cafe\u0301 cafe\u0301 cafe\u0301",
    L"1\ufe0f\u20e32\ufe0f\u20e33\ufe0f\u20e34\ufe0f\u20e3",
};

TEST(TextFittingTest, ElideAndWrapCutOnlyBetweenCharacters) {
  for (const wchar_t* raw : kManyUnitTexts) {
    const QString source = QString::fromWCharArray(raw);
    // The sweep starts where eliding has only 9 - 8 = 1 pixel to fill, so it includes widths too
    // small for a single character.
    for (int width = 9; width <= 160; ++width) {
      const QString cut = ElideTextByWidth(source.toStdWString(), 0, 13, width, false);
      const QString kept = cut.endsWith("...") ? cut.chopped(3) : cut;
      ASSERT_TRUE(source.startsWith(kept)) << width;
      EXPECT_TRUE(IsCharacterBoundary(source, kept.size()))
          << "elided at " << width << ": " << cut.toStdString();

      QString wrapped = source;
      WrapTextByWidth(wrapped, 0, 13, width);
      // Every inserted break lies between two characters of the source.
      int in_source = 0;
      // Walks both strings together: in_source moves on only when the characters match, and
      // anything extra must be a break. For "ab" wrapped to "a\nb", the break is met with
      // in_source at 1, which is the offset to check.
      for (int i = 0; i < wrapped.size(); ++i) {
        if (in_source < source.size() && wrapped.at(i) == source.at(in_source)) {
          ++in_source;
          continue;
        }
        ASSERT_EQ(wrapped.at(i), QChar('\n')) << width;
        EXPECT_TRUE(IsCharacterBoundary(source, in_source))
            << "wrapped at " << width << ": " << wrapped.toStdString();
      }
      // Reaching the end of the source shows that wrapping dropped no characters.
      EXPECT_EQ(in_source, source.size());

      QString first = source;
      WrapTextByWidthContinuous(first, 0, 13, width);
      EXPECT_LE(first.count('\n'), 1);
      // With at most one break, its index in the result is also its offset in the source. No break
      // is mapped to 0, which is a boundary.
      EXPECT_TRUE(IsCharacterBoundary(source, first.indexOf('\n') < 0 ? 0 : first.indexOf('\n')))
          << "first line cut at " << width << ": " << first.toStdString();
    }
  }
}

TEST(TextFittingTest, ElidedLabelUsesTheLabelFont) {
  QLabel label(QString("很长的文件名称很长的文件名称很长的文件名称.sgf"));
  SetElidedText(&label, 80);
  // The label ends with the single ellipsis character, not with the three dots that
  // ElideTextByWidth appends.
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
  EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 80);
}

// The tighter side sets the scale: 400x300 in 100x45 is limited by height, so the width becomes
// 400 * 45 / 300 = 60. Fractions are dropped, as in 1000 * 1000 / 3000 = 333. Sizes that already
// fit, and a width of 0, stay unchanged.
TEST(TextFittingTest, ScaleToFitShrinksInProportionOnly) {
  struct Case {
    int w, h, max_w, max_h, want_w, want_h;
  } cases[] = {
      {400, 300, 100, 45, 60, 45},   {50, 20, 100, 45, 50, 20},
      {200, 90, 100, 45, 100, 45},   {3000, 1000, 1000, 1000, 1000, 333},
      {1000, 3000, 45, 100, 33, 100}, {0, 10, 100, 100, 0, 10},
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    ScaleToFit(w, h, c.max_w, c.max_h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(TextFittingTest, ShadowAndRoundedBackground) {
  QWidget widget;
  SetDropShadowEffect(0, 0, 20, QColor(0, 0, 0, 51), &widget);
  auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->blurRadius(), 20);
  EXPECT_EQ(effect->color().alpha(), 51);

  // A widget may only be painted on from within its paint event, hence the small local subclass.
  class Painted : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override { PaintRoundedBackground(this, 4, 4); }
  } painted;
  painted.resize(40, 30);
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground keeps the widget's own background out of the image,
  // so the corner stays transparent unless the helper paints it.
  painted.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // rounded corner
}

}  // namespace
