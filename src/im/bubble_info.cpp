#include "im/bubble_info.h"

#include "im/emoji_catalogue.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

void RichTextBubbleInfo::SetText(const std::string& utf8) {
  text = utf8;
  BuildHtml();
  MeasureWidth();
}

void RichTextBubbleInfo::BuildHtml() {
  QString body;
  emojiCount = EmojiCatalogue::GetInstance()->ReplaceEmojiTags(QString::fromStdString(text),
                                                               body, plainText);
  html = QStringLiteral("<html><head></head><body><p>%1</p></body></html>")
             .arg(body)
             .toStdString();
}

void RichTextBubbleInfo::MeasureWidth() {
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  QStringList lines = plainText.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // a final line feed
  int widest = 0;
  for (const QString& line : lines) {
    const int width = metrics.horizontalAdvance(line) + kEmojiWidth * line.count(QChar(0xFFFC));
    widest = std::max(widest, width);
    if (widest >= kMaxWidth) break;  // the cap is reached: the other lines cannot matter
  }
  textWidth = std::min(widest, static_cast<int>(kMaxWidth));
}

void ImageBubbleInfo::SetDisplaySize(int32_t w, int32_t h) {
  // The sizes come from the sender's attachment: a negative one means nothing.
  w = std::max(w, 0);
  h = std::max(h, 0);
  const double scale = w <= 260 ? 1.0 : 260.0 / w;
  displayWidth = static_cast<int32_t>(w * scale);
  displayHeight = static_cast<int32_t>(h * scale);
}
