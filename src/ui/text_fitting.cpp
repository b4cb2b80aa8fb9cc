#include "ui/text_fitting.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "ui/plain_text.h"
#include "ui/style_paint.h"

namespace {

constexpr QChar kLineFeed = QChar(0x000A);
constexpr QChar kInlineImage = QChar(0xFFFC);
constexpr int kInlineImageWidth = 26;

QFont MeasuringFont(int pixel_size, bool bold) {
  QFont font;
  font.setFamily("Microsoft YaHei");
  font.setPixelSize(pixel_size);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// The text cut into characters as a reader sees them (grapheme clusters): a
// surrogate pair, an emoji with its modifiers or joined parts, a letter with its
// combining marks. Breaks and cuts fall only between them.
QStringList Characters(const QString& text) {
  QStringList characters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int start = 0;
  while (start < text.length()) {
    int end = finder.toNextBoundary();
    if (end <= start) end = text.length();  // no further boundary: the rest is one
    characters << text.mid(start, end - start);
    start = end;
  }
  return characters;
}

// A line feed, or a character that ends with one (carriage return + line feed).
bool IsLineFeed(const QString& character) { return character.endsWith(kLineFeed); }

int CharWidth(const QFontMetrics& metrics, const QString& character) {
  if (character == QString(kInlineImage)) return kInlineImageWidth;
  return metrics.horizontalAdvance(character);
}

int WrapLines(QString& text, int margin, int pixel_size, int max_width, bool first_line_only) {
  const QFontMetrics metrics(MeasuringFont(pixel_size, false));
  const QStringList characters = Characters(text);
  QString wrapped;
  int line = 0;
  int widest = 0;
  int i = 0;
  for (; i < characters.size(); ++i) {
    const QString& character = characters.at(i);
    wrapped += character;
    if (IsLineFeed(character)) {
      widest = std::max(widest, line);
      line = 0;
      if (first_line_only) break;
      continue;
    }
    line += CharWidth(metrics, character);
    widest = std::max(widest, line);
    if (line >= max_width && i != characters.size() - 1) {
      if (IsLineFeed(characters.at(i + 1))) continue;
      wrapped += kLineFeed;
      line = 0;
      if (first_line_only) break;
    }
  }
  for (++i; i < characters.size(); ++i) wrapped += characters.at(i);
  text = wrapped;
  return margin != 0 ? widest + margin + 8 : widest;
}

// A character that starts a new line or jumps to a tab stop in a label.
bool BreaksLine(QChar c) {
  switch (c.unicode()) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0085: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString OneLineText(const QString& text) {
  QString line;
  line.reserve(text.size());
  for (int i = 0; i < text.size();) {
    if (!BreaksLine(text.at(i))) {
      line += text.at(i++);
      continue;
    }
    // The whole run of white space around the break becomes one space between words.
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    while (i < text.size() && text.at(i).isSpace()) ++i;
    if (!line.isEmpty() && i < text.size()) line += QLatin1Char(' ');
  }
  return line;
}

int WrapTextByWidth(QString& text, int margin, int pixel_size, int max_width) {
  return WrapLines(text, margin, pixel_size, max_width, false);
}

int WrapTextByWidthContinuous(QString& text, int margin, int pixel_size, int max_width) {
  return WrapLines(text, margin, pixel_size, max_width, true);
}

QString ElideTextByWidth(const std::wstring& text, int margin, int pixel_size, int width,
                         bool bold) {
  // Bounded first: the characters are split out before any is measured.
  const QString source = BoundShownText(QString::fromStdWString(text));
  const QFontMetrics metrics(MeasuringFont(pixel_size, bold));
  const QString dots = QStringLiteral("...");
  const int available = width - (margin + 8);
  int running = metrics.horizontalAdvance(dots);
  // Walks the characters only as far as the width reaches: the cost follows what is
  // shown, not the length of the text.
  QString result;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
  int start = 0;
  while (start < source.length()) {
    int end = finder.toNextBoundary();
    if (end <= start) end = source.length();
    const QString character = source.mid(start, end - start);
    if (IsLineFeed(character)) return result;
    running += CharWidth(metrics, character);
    if (running >= available) return result + dots;
    result += character;
    start = end;
  }
  return result;
}

QString BoundWrappedLines(const QString& text, const QFont& font, int width, int max_lines) {
  if (max_lines < 1) return QString();
  // As a word-wrapped QLabel breaks its plain text: each line feed ends a paragraph.
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  int lines = 0;
  int start = 0;
  for (;;) {
    int end = text.indexOf(kLineFeed, start);
    if (end < 0) end = text.size();
    const QString paragraph = text.mid(start, end - start);
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(width, 1));
      if (++lines < max_lines) continue;
      const int lineEnd = start + line.textStart() + line.textLength();
      if (lineEnd >= text.size()) break;  // the last line: nothing is cut
      const QFontMetrics metrics(font);
      const QChar ellipsis(0x2026);
      QString last = metrics.elidedText(paragraph.mid(line.textStart(), line.textLength()),
                                        Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis));
      if (!last.endsWith(ellipsis)) last += ellipsis;
      layout.endLayout();
      return text.left(start + line.textStart()) + last;
    }
    layout.endLayout();
    if (end >= text.size()) return text;
    start = end + 1;
  }
}

void SetElidedText(QLabel* label, int width) {
  if (!label) return;
  const QFontMetrics metrics(label->font());
  label->setText(
      metrics.elidedText(OneLineText(label->text()), Qt::ElideRight, width, Qt::TextShowMnemonic));
}

void ScaleToFit(int& width, int& height, int max_width, int max_height) {
  if (width <= 0 || height <= 0) return;
  const double ratio = static_cast<double>(height) / width;
  auto fit_height = [&] {
    if (height >= max_height) {
      height = max_height;
      width = static_cast<int>(max_height / ratio);
    }
  };
  auto fit_width = [&] {
    if (width >= max_width) {
      width = max_width;
      height = static_cast<int>(max_width * ratio);
    }
  };
  if (max_width < max_height) {
    fit_height();
    fit_width();
  } else {
    fit_width();
    fit_height();
  }
}

QGraphicsDropShadowEffect* SetDropShadowEffect(int x_offset, int y_offset, int blur_radius,
                                               const QColor& color, QWidget* widget) {
  if (!widget) return nullptr;
  auto* effect = new QGraphicsDropShadowEffect(widget);
  effect->setOffset(x_offset, y_offset);
  effect->setBlurRadius(blur_radius);
  effect->setColor(color);
  widget->setGraphicsEffect(effect);
  return effect;
}

void PaintRoundedBackground(QWidget* widget, int x_radius, int y_radius) {
  {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::transparent);
    QRect rect = widget->rect();
    rect.setWidth(rect.width() - 1);
    rect.setHeight(rect.height() - 1);
    painter.drawRoundedRect(rect, x_radius, y_radius, Qt::AbsoluteSize);
  }
  PaintStyleSheetBackground(widget);
}
