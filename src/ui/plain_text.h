#pragma once

#include <QString>

class QLabel;
class QWidget;

// Text that a peer, a parent or the service wrote reaches the screen only through these.
// Such text is shown as plain text: Qt never reads it as markup (a label left to guess,
// Qt::AutoText, renders "<b>" bold and loads "<img src='/dev/zero'>" from the disk), it
// is cut before any layout measures it, and nothing in it can name a file or a resource.

// The most UTF-16 units of outside text a widget lays out; no label of the program
// shows more. A longer text is cut (never inside a surrogate pair) and ends in "…".
constexpr int kMaxShownTextUnits = 4096;
// The most a tooltip shows.
constexpr int kMaxToolTipUnits = 1024;

QString BoundShownText(const QString& text, int maxUnits = kMaxShownTextUnits);

// Sets the label's format to plain text and its text to the bounded text.
void SetPlainText(QLabel* label, const QString& text);

// A tooltip that shows the bounded text as it stands: QToolTip renders whatever
// Qt::mightBeRichText accepts as rich, so such a text is escaped inside a paragraph that
// keeps its spaces and line breaks; any other stays as it is. An empty text gives an
// empty tooltip (none).
QString PlainToolTip(const QString& text, int maxUnits = kMaxToolTipUnits);
void SetPlainToolTip(QWidget* widget, const QString& text);

// The bounded text escaped for a rich-text frame of the program's own (a paragraph with
// its line height): every character shows as written, each "\n" becomes "<br/>".
QString PlainTextHtml(const QString& text, int maxUnits = kMaxShownTextUnits);

// Markup from outside that a page shows as rich text: only the inline tags b, strong,
// i, em, u, br and p survive, without attributes; every other tag, a comment or a stray
// "<" or ">" shows as text. Entities stay as they are (they name no resource), so the
// result can load nothing. The input is bounded first.
QString InlineMarkupHtml(const QString& html);
