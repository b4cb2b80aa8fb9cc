#pragma once

#include <QObject>
#include <QString>
#include <QTextEdit>
#include <QTextObjectInterface>

#include <utility>
#include <vector>

class QFontMetrics;
class QMimeData;

// Draws a fold of the composer's input as a grey chip with the count of what it holds; the
// text it holds is never laid out.
class ComposerFoldMark : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  // The format property that holds the folded text.
  static constexpr int kFoldText = QTextFormat::UserProperty + 1;

  using QObject::QObject;
  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

 private:
  static constexpr int kPadding = 4;
  // The mark's label: the whole of it where it fits in `room` pixels, else a shorter one
  // that keeps the count.
  static QString Label(const QTextFormat& format, const QFontMetrics& metrics, int room);
};

// A chat input (the chat window's composer, the classroom's chat input). Whatever is
// pasted or dropped into it is kept whole, but the input lays out at most about
// kShownUnits of text: a text edit lays out a whole paragraph again on every change, and a
// megabyte of it costs the UI thread seconds each time. What a paste
// brings beyond that waits behind one fold mark in the text, which shows how much it holds,
// counts as all of it, and copies, cuts and drags as the text it holds; deleting the mark
// lets its text go, and undo brings it back. A fold whose text is short enough to send is
// opened into plain text again before a send.
class ComposerTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr int kShownUnits = 3000;

  explicit ComposerTextEdit(QWidget* parent = nullptr);

  // Puts a pasted text at the cursor as plain text, folding what lies beyond kShownUnits.
  void InsertPastedText(const QString& text);
  // The input's text with every fold opened, as toPlainText gives it.
  QString WholeText() const;
  // Its length in UTF-16 units (a picture or an emoji counts one, a fold what it holds),
  // without building it.
  int WholeLength() const;
  int fold_count() const;
  // Opens every fold into plain text at its place.
  void OpenFolds();

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // The text between two positions of the document, folds opened.
  QString TextBetween(int from, int to) const;
  // The folds between two positions: their positions and what each holds.
  std::vector<std::pair<int, QString>> FoldsBetween(int from, int to) const;
  // Text typed next to a fold must not take its mark's format.
  void DropFoldFormat();
};
