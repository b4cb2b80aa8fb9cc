/*
 * Lays out one success case and sizes it by a rough line count. The labels are reused for case
 * after case, so SetInfo rewrites the title, date and text even for an empty record, and FitHeight
 * then reads the text back from its label. FitHeight therefore has to run after SetInfo, and again
 * whenever the text changes.
 */
#include "homepage/success_case_item_form_ex.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "homepage/homepage_style.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

namespace {
// A line of case text is this wide; each further line adds kLineHeight.
constexpr int kTextLineWidth = 708;
constexpr int kLineHeight = 20;
}  // namespace

SuccessCaseItemFormEx::SuccessCaseItemFormEx(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 0, 18, 0);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  title_ = NewNamedLabel(nullptr, "lb_case_title");
  date_ = NewNamedLabel(nullptr, "lb_case_date");
  title_->setFixedHeight(39);
  date_->setFixedHeight(39);
  // The title takes the spare width; the date keeps its own and stays at the right edge.
  head->addWidget(title_, 1);
  head->addWidget(date_, 0, Qt::AlignRight);
  column->addLayout(head);
  dotted_ = NewNamedLabel(nullptr, "lb_seprator_dotted_2");
  dotted_->setFixedHeight(1);
  dotted_->hide();
  column->addWidget(dotted_);
  text_ = NewNamedLabel(nullptr, "lb_case_text");
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setContentsMargins(0, 10, 0, 0);
  column->addWidget(text_);
  column->addStretch();
  bottom_ = NewNamedLabel(nullptr, "lb_line_solid");
  bottom_->setFixedHeight(1);
  column->addWidget(bottom_);
}

void SuccessCaseItemFormEx::SetInfo(const SuccessCaseInfomation& info) {
  SetPlainText(title_, QString::fromStdWString(info.title));
  SetPlainText(date_, QString::fromStdWString(info.date));
  if (!info.content.empty()) {
    text_->setWordWrap(true);
    // The frame is the program's own; the case's text inside it is escaped.
    text_->setTextFormat(Qt::RichText);
    text_->setText(QStringLiteral("<p style='line-height:20px'>") +
                   PlainTextHtml(QString::fromStdWString(info.content)) + QStringLiteral("</p>"));
    dotted_->show();
  } else {
    text_->setText(QString());
    dotted_->hide();
  }
}

int SuccessCaseItemFormEx::FitHeight() {
  const QFontMetrics metrics(text_->font());
  const QString text = text_->text();
  int extra = kLineHeight;
  int width = 0;
  // Adds up character widths and counts a new line whenever the sum reaches 708. With characters
  // 10 px wide the 71st brings it to 710, so 150 characters wrap twice: extra goes from 20 to 40
  // to 60, the text gets 100 px and the row 140. An empty text skips the loop and gives 60 and
  // 100.
  for (int i = 0; i + 1 < text.size(); ++i) {
    width += metrics.horizontalAdvance(text.at(i));
    if (width >= kTextLineWidth) {
      extra += kLineHeight;
      width = 0;
    }
  }
  text_->setFixedHeight(extra + 40);
  setFixedHeight(extra + 80);
  return extra + 80;
}

void SuccessCaseItemFormEx::ShowBottomLine() { bottom_->show(); }
void SuccessCaseItemFormEx::HideBottomLine() { bottom_->hide(); }

void SuccessCaseItemFormEx::paintEvent(QPaintEvent* event) {
  // A plain QWidget subclass does not draw its style-sheet background by itself, so it is painted
  // here.
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}
