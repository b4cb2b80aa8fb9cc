#pragma once

#include <QColor>
#include <QString>

#include <string>

class QFont;
class QGraphicsDropShadowEffect;
class QLabel;
class QWidget;

// Text fitting and painting helpers. The measuring functions use their own font,
// "Microsoft YaHei" at the given pixel size, so that a text can be measured
// before any widget shows it.

// Inserts line feeds where a line reaches `max_width` pixels (the character that
// reaches it stays on its line). Returns the widest line, plus margin + 8 when
// the margin is not 0.
int WrapTextByWidth(QString& text, int margin, int pixel_size, int max_width);
// The same, for the first line only: at most one line feed is added.
int WrapTextByWidthContinuous(QString& text, int margin, int pixel_size, int max_width);
// Cuts the text to one line of `width - (margin + 8)` pixels, ending in "..."
// when cut. A line feed ends the text there, without "...".
QString ElideTextByWidth(const std::wstring& text, int margin, int pixel_size, int width,
                         bool bold);
// The text as a word-wrapped label `width` pixels wide shows it in `font`, cut after
// `max_lines` lines (line feeds start new lines); a cut text's last line ends in "…",
// so what is shown is at most that many lines high.
QString BoundWrappedLines(const QString& text, const QFont& font, int width, int max_lines);
// The text on one line: each run of white space that holds a line break or a tab
// becomes one space, and none is left at either end.
QString OneLineText(const QString& text);
// Elides the label's own text, on one line (OneLineText), at the right to `width` pixels
// in the label's font.
void SetElidedText(QLabel* label, int width);
// Shrinks width x height in proportion to fit max_width x max_height; never enlarges.
void ScaleToFit(int& width, int& height, int max_width, int max_height);
// Gives the widget a new drop shadow and returns it. The widget's previous effect is
// deleted: a shadow that comes and goes (under the mouse, while a list is scrolled) is
// made once and switched with setEnabled, never replaced or removed inside an event of
// the widget or of its ancestors (a leave that Qt sends while it hides them walks their
// children, the effect among them).
QGraphicsDropShadowEffect* SetDropShadowEffect(int x_offset, int y_offset, int blur_radius,
                                               const QColor& color, QWidget* widget);
// Paints a white rounded rectangle over the widget, then the widget's style sheet.
void PaintRoundedBackground(QWidget* widget, int x_radius, int y_radius);
