#include "im/bubble_info.h"

#include "im/emoji_catalogue.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace {

// The bubbles' text font, made once: a font per message costs more than the message.
const QFontMetrics& TextMetrics() {
  static const QFontMetrics metrics([] {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(13);
    return font;
  }());
  return metrics;
}

// At most `max` bytes of `utf8`, never ending inside a character.
std::string Utf8Prefix(const std::string& utf8, size_t max) {
  if (utf8.size() <= max) return utf8;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

}  // namespace

void RichTextBubbleInfo::SetText(const std::string& utf8) {
  text = Utf8Prefix(utf8, kMaxTextBytes);
  cut = text.size() < utf8.size();
  BuildHtml();
  textWidth = -1;
}

std::wstring RichTextBubbleInfo::Preview(const std::string& utf8) {
  const std::string read = Utf8Prefix(utf8, kMaxTextBytes);
  std::wstring preview = QString::fromStdString(read).toStdWString();
  const bool cut = read.size() < utf8.size() || preview.size() > size_t(kMaxTextUnits);
  if (preview.size() > size_t(kMaxTextUnits)) preview.resize(kMaxTextUnits);
  if (cut) preview += L'\x2026';
  return preview;
}

void RichTextBubbleInfo::BuildHtml() {
  QString body;
  bool shortened = false;
  emojiCount = EmojiCatalogue::GetInstance()->ReplaceEmojiTags(
      QString::fromStdString(text), body, plainText, kMaxTextUnits, kMaxEmojiPictures,
      &shortened);
  cut = cut || shortened;
  if (cut) {
    body += QChar(0x2026);
    plainText += QChar(0x2026);
  }
  static const QLatin1String kHead("<html><head></head><body><p>");
  static const QLatin1String kTail("</p></body></html>");
  QString page;
  page.reserve(kHead.size() + body.size() + kTail.size());
  page += kHead;
  page += body;
  page += kTail;
  html = page.toStdString();
}

int32_t RichTextBubbleInfo::GetWidth() const {
  if (textWidth >= 0) return textWidth;
  const QFontMetrics& metrics = TextMetrics();
  QStringList lines = plainText.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // a final line feed
  int64_t widest = 0;
  for (const QString& line : lines) {
    // In 64 bits: the text is bounded, but a width must never wrap to a small number.
    const int64_t width = int64_t(metrics.horizontalAdvance(line)) +
                          int64_t(kEmojiWidth) * line.count(QChar(0xFFFC));
    widest = std::max(widest, width);
    if (widest >= kMaxWidth) break;  // the cap is reached: the other lines cannot matter
  }
  textWidth = static_cast<int32_t>(std::min<int64_t>(widest, kMaxWidth));
  return textWidth;
}

void ImageBubbleInfo::SetDisplaySize(int32_t w, int32_t h) {
  // The sizes come from the sender's attachment: a side of 0 or less means nothing.
  if (w <= 0 || h <= 0) {
    displayWidth = 0;
    displayHeight = 0;
    return;
  }
  const double scale = w <= kMaxDisplayWidth ? 1.0 : double(kMaxDisplayWidth) / w;
  double dw = w * scale;
  double dh = h * scale;
  if (dh > kMaxDisplayHeight) {
    dw *= kMaxDisplayHeight / dh;
    dh = kMaxDisplayHeight;
  }
  // A sliver stays a visible strip; the picture is fitted into it.
  dw = std::max(dw, dh / kMaxAspect);
  dh = std::max(dh, dw / kMaxAspect);
  displayWidth = std::max(1, static_cast<int32_t>(dw));
  displayHeight = std::max(1, static_cast<int32_t>(dh));
}
