#include "classroom/panels/class_chat_item_form_ex.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

#include "classroom/panels/classroom_panel_util.h"
#include "ui/plain_text.h"
#include "ui/text_fitting.h"

namespace {
constexpr int kColumnWidth = 132;
constexpr int kNameWidth = 80;
constexpr int kPixelSize = 13;

// Punctuation that never opens a line: it goes down together with the character before it.
bool ClosesLine(QChar c) {
  static const QString kClosing = QStringLiteral("，。！？；：、）」』》〉】…～,.!?;:)]}~");
  return kClosing.contains(c);
}

// The characters at the end of `text` that take it past `room` in `metrics`, taken off and
// returned (a surrogate pair stays whole; the first character always stays).
QString TakeOverflow(QString& text, const QFontMetrics& metrics, int room) {
  int keep = text.size();
  while (keep > 1 && metrics.horizontalAdvance(text.left(keep)) > room) {
    --keep;
    if (keep > 1 && text.at(keep).isLowSurrogate()) --keep;
  }
  while (keep > 1 && keep < text.size() && ClosesLine(text.at(keep))) --keep;
  const QString over = text.mid(keep);
  text.truncate(keep);
  return over;
}

// Every line of `text` broken again where it would run past `room` in `metrics`.
void FitLines(QString& text, const QFontMetrics& metrics, int room) {
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    while (!line.isEmpty()) {
      QString over = TakeOverflow(line, metrics, room);
      lines << line;
      line = over;
    }
  }
  text = lines.join(QLatin1Char('\n'));
}
}  // namespace

ClassChatItemFormEx::ClassChatItemFormEx(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Form");
  setObjectName("wid_411");
  setAutoFillBackground(true);
  setMaximumWidth(160);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(8, 2, 9, 2);
  auto* row = new QHBoxLayout();
  row->setSpacing(4);
  icon_ = new QLabel(this);
  icon_->setFixedSize(12, 14);
  icon_->hide();
  name_ = new QLabel(this);
  name_->setObjectName("lb_text_4");
  name_->setMaximumWidth(160);
  first_line_ = new QLabel(this);
  first_line_->setObjectName("lb_text_3");
  row->addWidget(icon_);
  row->addWidget(name_);
  row->addWidget(first_line_);
  row->addStretch();
  column->addLayout(row);
  rest_ = new QLabel(this);
  rest_->setObjectName("lb_text_3");
  column->addWidget(rest_);
}

void ClassChatItemFormEx::SetContent(const ChatLineInfo& line) {
  const char* name_style = "lb_text_438";
  QString name;
  if (line.isOwnLine) {
    name = QStringLiteral("[自己]:");
    name_style = "lb_text_439";
  } else {
    name = QStringLiteral("[") + QString::fromStdWString(line.nickName);
    // A nick name of up to five characters is shown whole, unmeasured.
    if (name.size() > 6) name = ElideTextByWidth(name.toStdWString(), 0, kPixelSize, kNameWidth, false);
    name += line.isSystem ? QStringLiteral("]") : QStringLiteral("]:");
  }
  SetPlainText(name_, name);
  name_->show();
  name_->adjustSize();
  const int name_width = name_->sizeHint().width();

  // Rows are broken where they would run past the column in the font they are drawn with
  // (a measuring font can be narrower than it), and never before closing punctuation, so
  // that no text is cut at the edge of the chat list.
  first_line_->ensurePolished();
  const QFontMetrics drawn(first_line_->font());
  QString first = QString::fromStdWString(line.text);
  QString rest;
  const int feed = first.indexOf(QLatin1Char('\n'));
  if (feed >= 0) {
    rest = first.mid(feed + 1);
    first.truncate(feed);
  }
  QString over;
  if (name_width < kColumnWidth) over = TakeOverflow(first, drawn, kColumnWidth - name_width);
  if (!over.isEmpty()) rest = feed >= 0 ? over + QLatin1Char('\n') + rest : over;
  if (feed >= 0 || !over.isEmpty()) {
    rest_->setMinimumHeight(0);
    rest_->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    rest_->setFixedHeight(0);
  }
  SetPlainText(first_line_, first);
  FitLines(rest, drawn, kColumnWidth);
  SetPlainText(rest_, rest);
  classroom_panels::Rename(name_, name_style);
}

void ClassChatItemFormEx::paintEvent(QPaintEvent* event) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
}
