#include "classroom/panels/class_chat_item_form_ex.h"

#include <climits>
#include <vector>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "classroom/panels/classroom_panel_util.h"
#include "ui/plain_text.h"
#include "ui/text_fitting.h"

namespace {
constexpr int kColumnWidth = 132;
constexpr int kNameWidth = 80;
constexpr int kPixelSize = 13;
// Longest text laid out, in UTF-16 code units: the bound of the teacher's own lines.
constexpr int kMaxLineUnits = chat_room_limits::kMaxTextUnits;

// Punctuation that never opens a row: it goes down together with the character before it.
bool ClosesLine(QChar c) {
  static const QString kClosing = QStringLiteral("，。！？；：、）」』》〉】…～,.!?;:)]}~");
  return kClosing.contains(c);
}

// Breaks one line of text (no line feed in it) into rows: the first no wider than
// `first_room`, every further one no wider than `room`, in the font of `metrics`. A
// character (a grapheme: a surrogate pair or a letter with its marks stays whole) is
// measured once, and a full row once more as drawn (kerning can make it wider than its
// characters); only the few characters a row gives back are measured again. So the cost
// grows with the length of the text. A row keeps at least one character, and closing
// punctuation goes down with the character before it rather than open a row.
QStringList BreakRows(const QString& line, const QFontMetrics& metrics, int first_room,
                      int room) {
  QStringList rows;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
  std::vector<int> starts;  // the starts of the characters of the row being filled
  int width = 0;
  int pos = 0;
  while (pos < line.size()) {
    int next = finder.toNextBoundary();
    if (next <= pos) next = line.size();
    const int limit = rows.isEmpty() ? first_room : room;
    const int advance = metrics.horizontalAdvance(line.mid(pos, next - pos));
    if (starts.empty() || width + advance <= limit) {
      starts.push_back(pos);
      width += advance;
      pos = next;
      continue;
    }
    int cut = pos;
    const int row_start = starts.front();
    while (starts.size() > 1 && metrics.horizontalAdvance(line.mid(row_start, cut - row_start)) > limit) {
      cut = starts.back();
      starts.pop_back();
    }
    while (starts.size() > 1 && ClosesLine(line.at(cut))) {
      cut = starts.back();
      starts.pop_back();
    }
    rows << line.mid(row_start, cut - row_start);
    // The next row starts at the cut: what was given back is measured again there.
    starts.clear();
    width = 0;
    pos = cut;
    finder.setPosition(cut);
  }
  rows << line.mid(starts.empty() ? pos : starts.front());
  return rows;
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
  name_->setTextFormat(Qt::PlainText);
  first_line_ = new QLabel(this);
  first_line_->setObjectName("lb_text_3");
  first_line_->setTextFormat(Qt::PlainText);
  row->addWidget(icon_);
  row->addWidget(name_);
  row->addWidget(first_line_);
  row->addStretch();
  column->addLayout(row);
  rest_ = new QLabel(this);
  rest_->setObjectName("lb_text_3");
  rest_->setTextFormat(Qt::PlainText);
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
  // that no text is cut at the edge of the chat list. The text is bounded before layout as
  // the teacher's own is: a peer's line can be of any length.
  first_line_->ensurePolished();
  const QFontMetrics drawn(first_line_->font());
  QString text = QString::fromStdWString(line.text);
  if (text.size() > kMaxLineUnits) {
    text.truncate(kMaxLineUnits);
    if (text.at(kMaxLineUnits - 1).isHighSurrogate()) text.chop(1);
  }
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  const int first_room = name_width < kColumnWidth ? kColumnWidth - name_width : INT_MAX;
  QStringList rows = BreakRows(paragraphs.front(), drawn, first_room, kColumnWidth);
  const QString first = rows.takeFirst();
  for (int i = 1; i < paragraphs.size(); ++i)
    rows << BreakRows(paragraphs.at(i), drawn, kColumnWidth, kColumnWidth);
  if (rows.isEmpty()) {
    rest_->setFixedHeight(0);
  } else {
    rest_->setMinimumHeight(0);
    rest_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  SetPlainText(first_line_, first);
  SetPlainText(rest_, rows.join(QLatin1Char('\n')));
  classroom_panels::Rename(name_, name_style);
}

void ClassChatItemFormEx::paintEvent(QPaintEvent* event) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
}
