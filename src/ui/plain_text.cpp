#include "ui/plain_text.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace {

bool IsKeptInlineTag(const QString& name) {
  static const char* const kTags[] = {"b", "strong", "i", "em", "u", "br", "p"};
  for (const char* tag : kTags)
    if (name == QLatin1String(tag)) return true;
  return false;
}

// The lower-case name of the tag that starts at text[from] == '<' and ends at
// text[end] == '>', with whether it closes ("</b>"); empty when it is no plain tag.
QString TagName(const QString& text, int from, int end, bool* closing) {
  int k = from + 1;
  *closing = k < end && text[k] == QLatin1Char('/');
  if (*closing) ++k;
  const int nameStart = k;
  while (k < end && text[k].isLetter() && text[k].unicode() < 0x80) ++k;
  if (k == nameStart) return QString();
  const QString name = text.mid(nameStart, k - nameStart).toLower();
  // What may follow the name: spaces, attributes (dropped) or a self-closing "/".
  if (k < end && !text[k].isSpace() && text[k] != QLatin1Char('/')) return QString();
  return name;
}

void AppendEscaped(QChar c, QString* out) {
  switch (c.unicode()) {
    case '<': *out += QLatin1String("&lt;"); break;
    case '>': *out += QLatin1String("&gt;"); break;
    case '"': *out += QLatin1String("&quot;"); break;
    default: *out += c;
  }
}

}  // namespace

QString BoundShownText(const QString& text, int maxUnits) {
  if (maxUnits < 1) return QString();
  if (text.size() <= maxUnits) return text;
  int cut = maxUnits - 1;
  if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut) + QChar(0x2026);
}

void SetPlainText(QLabel* label, const QString& text) {
  if (!label) return;
  label->setTextFormat(Qt::PlainText);
  label->setText(BoundShownText(text));
}

QString PlainToolTip(const QString& text, int maxUnits) {
  const QString bounded = BoundShownText(text, maxUnits);
  // QToolTip decides with this very test; what it would read as plain stays as it is.
  if (!Qt::mightBeRichText(bounded)) return bounded;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + bounded.toHtmlEscaped() +
         QStringLiteral("</p>");
}

void SetPlainToolTip(QWidget* widget, const QString& text) {
  if (widget) widget->setToolTip(PlainToolTip(text));
}

QString PlainTextHtml(const QString& text, int maxUnits) {
  QString html = BoundShownText(text, maxUnits).toHtmlEscaped();
  html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  return html;
}

QString InlineMarkupHtml(const QString& html) {
  const QString text = BoundShownText(html);
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('<')) {
      AppendEscaped(c, &out);
      continue;
    }
    const int end = text.indexOf(QLatin1Char('>'), i + 1);
    bool closing = false;
    const QString name = end < 0 ? QString() : TagName(text, i, end, &closing);
    if (name.isEmpty() || !IsKeptInlineTag(name)) {
      out += QLatin1String("&lt;");
      continue;
    }
    out += closing ? QStringLiteral("</") + name + QLatin1Char('>')
                   : QLatin1Char('<') + name + QLatin1Char('>');
    i = end;
  }
  return out;
}
