#include "ui/composer_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextObjectInterface>

#include <algorithm>
#include <limits>

namespace {

constexpr int kFoldObject = QTextFormat::UserObject + 1;
constexpr int kFoldText = ComposerFoldMark::kFoldText;


// The format of plain text typed or pasted at a cursor that may stand after a fold.
QTextCharFormat PlainFormat(QTextCharFormat format) {
  format.clearProperty(QTextFormat::ObjectType);
  format.clearProperty(kFoldText);
  return format;
}

}  // namespace

QString ComposerFoldMark::Label(const QTextFormat& format, const QFontMetrics& metrics, int room) {
  const int count = format.property(kFoldText).toString().size();
  const QString labels[] = {QStringLiteral("……（其余%1字已折叠）").arg(count),
                            QStringLiteral("…（%1字已折叠）").arg(count),
                            QStringLiteral("…%1字").arg(count)};
  for (const QString& label : labels)
    if (metrics.horizontalAdvance(label) <= room) return label;
  return metrics.elidedText(labels[2], Qt::ElideLeft, room);
}

QSizeF ComposerFoldMark::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
  const QFontMetrics metrics(document->defaultFont());
  // Never wider than a line of a narrow input (the classroom's): a shorter label then.
  int room = std::numeric_limits<int>::max() / 2;
  if (document->textWidth() > 0)
    room = std::max(0, static_cast<int>(document->textWidth() - 2 * document->documentMargin()) -
                           2 * kPadding);
  // An object stands on the baseline with all its height above it: as tall as the text's
  // ascent, the mark's line is no taller than the others and the mark no higher than
  // its words (the font's full height pushed the line down and raised the mark over the
  // line above).
  return QSizeF(metrics.horizontalAdvance(Label(format, metrics, room)) + 2 * kPadding,
                metrics.ascent());
}

void ComposerFoldMark::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                                  int, const QTextFormat& format) {
  const QFontMetrics metrics(document->defaultFont());
  // The chip fills the line's band as a word's letters do: from the text's top down past
  // the baseline by the descent, but not into the next line's band where the font's
  // lines overlap (a negative leading).
  const qreal baseline = rect.bottom();
  const QRectF chip(rect.left(), rect.top(), rect.width(),
                    metrics.ascent() + metrics.descent() + std::min(0, metrics.leading()));
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0xF0, 0xF0, 0xF0));
  painter->drawRoundedRect(chip, 3, 3);
  painter->setPen(QColor(0x99, 0x99, 0x99));
  painter->setFont(document->defaultFont());
  const int room = static_cast<int>(rect.width()) - 2 * kPadding + 1;
  const QString label = Label(format, metrics, room);
  // On the line's baseline, as the words before it.
  painter->drawText(QPointF(rect.left() + (rect.width() - metrics.horizontalAdvance(label)) / 2,
                            baseline),
                    label);
  painter->restore();
}

ComposerTextEdit::ComposerTextEdit(QWidget* parent) : QTextEdit(parent) {
  document()->documentLayout()->registerHandler(kFoldObject, new ComposerFoldMark(this));
  connect(this, &QTextEdit::cursorPositionChanged, this, &ComposerTextEdit::DropFoldFormat);
}

void ComposerTextEdit::DropFoldFormat() {
  const QTextCharFormat format = currentCharFormat();
  if (format.hasProperty(kFoldText)) setCurrentCharFormat(PlainFormat(format));
}

void ComposerTextEdit::InsertPastedText(const QString& text) {
  QTextCursor cursor = textCursor();
  const QTextCharFormat plain = PlainFormat(cursor.charFormat());
  // What the paste replaces makes room first.
  const int kept = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
  int room = std::max(0, kShownUnits - kept);
  if (text.size() <= room) {
    cursor.insertText(text, plain);
    setTextCursor(cursor);
    return;
  }
  // Never between the two halves of a character.
  if (room > 0 && text.at(room - 1).isHighSurrogate()) --room;
  QTextCharFormat fold = plain;
  fold.setObjectType(kFoldObject);
  fold.setProperty(kFoldText, text.mid(room));
  cursor.beginEditBlock();
  cursor.insertText(text.left(room), plain);
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), fold);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

std::vector<std::pair<int, QString>> ComposerTextEdit::FoldsBetween(int from, int to) const {
  std::vector<std::pair<int, QString>> folds;
  for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
       block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.objectType() != kFoldObject) continue;
      const QString held = format.property(kFoldText).toString();
      const int end = std::min(fragment.position() + fragment.length(), to);
      for (int p = std::max(fragment.position(), from); p < end; ++p) folds.emplace_back(p, held);
    }
  }
  return folds;
}

QString ComposerTextEdit::TextBetween(int from, int to) const {
  // Position p of the document is character p of its plain text.
  const QString plain = document()->toPlainText();
  to = std::min(to, plain.size());
  QString out;
  int pos = from;
  for (const auto& fold : FoldsBetween(from, to)) {
    out += plain.midRef(pos, fold.first - pos);
    out += fold.second;
    pos = fold.first + 1;
  }
  out += plain.midRef(pos, to - pos);
  return out;
}

QString ComposerTextEdit::WholeText() const { return TextBetween(0, document()->characterCount()); }

int ComposerTextEdit::WholeLength() const {
  int units = document()->characterCount() - 1;
  for (const auto& fold : FoldsBetween(0, units)) units += fold.second.size() - 1;
  return units;
}

int ComposerTextEdit::fold_count() const {
  return static_cast<int>(FoldsBetween(0, document()->characterCount()).size());
}

void ComposerTextEdit::OpenFolds() {
  const auto folds = FoldsBetween(0, document()->characterCount());
  if (folds.empty()) return;
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  // From the last, so that the positions of the others stay.
  for (auto it = folds.rbegin(); it != folds.rend(); ++it) {
    cursor.setPosition(it->first);
    cursor.setPosition(it->first + 1, QTextCursor::KeepAnchor);
    cursor.insertText(it->second, PlainFormat(cursor.charFormat()));
  }
  cursor.endEditBlock();
}

void ComposerTextEdit::insertFromMimeData(const QMimeData* source) {
  // A long text goes in plain, folded where it passes what the input lays out.
  if (source && source->hasText() && !source->hasImage()) {
    const QString text = source->text();
    if (document()->characterCount() + text.size() > kShownUnits) {
      InsertPastedText(text);
      return;
    }
  }
  QTextEdit::insertFromMimeData(source);
}

QMimeData* ComposerTextEdit::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const int from = cursor.selectionStart();
  const int to = cursor.selectionEnd();
  if (FoldsBetween(from, to).empty()) return QTextEdit::createMimeDataFromSelection();
  // A copy takes what the folds hold, as plain text.
  auto* data = new QMimeData;
  data->setText(TextBetween(from, to));
  return data;
}

