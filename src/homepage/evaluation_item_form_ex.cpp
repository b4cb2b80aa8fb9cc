/*
 * Builds the two widgets that show one student evaluation, a row that works out its own height and
 * a card whose comment wraps by itself, and fills them from an EvaluateDetail. Each constructor
 * lays out empty labels, and SetInfo then writes the name, stars, date, portrait and comment into
 * them. The comment is cut by BoundShownText and shown as plain text or, in the non-compact row,
 * escaped inside a fixed HTML frame. For the row the order is SetCompact if wanted, SetInfo, then
 * FitHeight, which measures the text that SetInfo left in the label.
 */
#include "homepage/evaluation_item_form_ex.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include "base/string_util.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "homepage/homepage_style.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

namespace {
constexpr int kCommentLineWidth = 360;
constexpr int kLineHeight = 20;
// The list's card: its side margins, the avatar and the gap beside it leave the
// comment column its width.
constexpr int kCardWidth = 744;
constexpr int kCardMargin = 24;
constexpr int kCardHeadSize = 48;
constexpr int kCardHeadGap = 14;
// 744 - 2 * 24 - 48 - 14 leaves 634 px, so a change to the avatar, gap or margin also moves the
// point where the card's comment wraps.
constexpr int kCardCommentWidth = kCardWidth - 2 * kCardMargin - kCardHeadSize - kCardHeadGap;
// The most lines of a comment a card shows: a comment of line feeds alone would
// otherwise make a card tens of thousands of pixels high.
constexpr int kCardCommentLines = 20;
}  // namespace

// The zero-padded fields turn month 3 into 03, which keeps the text at 16 characters for years up
// to 9999.
std::wstring EvaluationTimeText(int64_t rateTime) {
  const nbase::Time::TimeStruct t = nbase::Time::FromTimeT(rateTime).ToTimeStruct(true);
  return WStringPrintf(L"%04d-%02d-%02d %02d:%02d", t.year_, t.month_, t.day_of_month_, t.hour_,
                       t.minute_);
}

EvaluationItemFormEx::EvaluationItemFormEx(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(68);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(30, 8, 30, 0);
  outer->setSpacing(8);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(12);

  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  stars_ = NewStarBar(nullptr);
  date_ = NewNamedLabel(nullptr, "lb_eva_date");
  left->addWidget(stars_);
  left->addWidget(date_);
  left->addStretch();
  columns->addLayout(left, 2);

  comment_ = NewNamedLabel(nullptr, "lb_eva_comment");
  comment_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->addWidget(comment_, 4);

  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  head_ = new CustomHeadFormEx(30, 30, false);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  name_ = NewNamedLabel(nullptr, "lb_eva_name");
  name_->setMaximumWidth(160);
  name_->setAlignment(Qt::AlignCenter);
  right->addWidget(head_, 0, Qt::AlignHCenter);
  right->addWidget(name_, 0, Qt::AlignHCenter);
  right->addStretch();
  columns->addLayout(right, 2);
  // The labels and the avatar were created without a parent; joining the layout installed on this
  // widget makes them its children, so Qt deletes them with the row.
  outer->addLayout(columns, 1);

  auto* line = NewNamedLabel(nullptr, "lb_seprator_dotted_2");
  line->setFixedHeight(1);
  outer->addWidget(line);
}

void EvaluationItemFormEx::SetInfo(const EvaluateDetail& info) {
  SetPlainText(name_, ElideTextByWidth(info.studentName, 0, 13, 160, false));
  QString comment = BoundShownText(QString::fromStdWString(UTF8ToUTF16(info.comment)));
  // compact_ is read only here, so setting it later changes nothing until the next SetInfo.
  if (compact_) {
    SetPlainText(comment_, comment);
    SetElidedText(comment_, 320);
  } else {
    WrapTextByWidth(comment, 0, 13, 346);
    // The frame is the program's own; the comment inside it is escaped, line breaks
    // included (the wrapping added some, so the bound leaves them room).
    comment_->setTextFormat(Qt::RichText);
    comment_->setText(QStringLiteral("<p style='line-height:20px'>") +
                      PlainTextHtml(comment, 2 * kMaxShownTextUnits) +
                      QStringLiteral("</p>"));
  }
  stars_->setValue(StarValue(info.score));
  head_->LoadHeadImage(info.studentPortrait, nullptr);
  date_->setText(QString::fromStdWString(EvaluationTimeText(info.rateTime)));
}

// Adds up the advances of the label's characters and starts a new 20 px line whenever the sum
// reaches 360. The last character is left out, so text that reaches the limit exactly at its end
// gets no empty extra line: at 12 px each, 30 characters count as one line and 31 as two.
int EvaluationItemFormEx::FitHeight() {
  const QFontMetrics metrics(comment_->font());
  const QString text = comment_->text();
  int height = kLineHeight;
  int width = 0;
  for (int i = 0; i + 1 < text.size(); ++i) {
    width += metrics.horizontalAdvance(text.at(i));
    if (width >= kCommentLineWidth) {
      height += kLineHeight;
      width = 0;
    }
  }
  // 52 is the floor for the content and 16 is added around it. One or two lines (20 or 40) both
  // give 68, the minimum height set in the constructor; three lines give 60 + 16 = 76.
  const int row = std::max(height, 52) + 16;
  setFixedHeight(row);
  return row;
}

AllEvaItemFormEx::AllEvaItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wid_5"));
  setFixedWidth(kCardWidth);
  setMinimumHeight(110);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kCardMargin, 16, kCardMargin, 0);
  outer->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(kCardHeadGap);
  head_ = new CustomHeadFormEx(kCardHeadSize, kCardHeadSize, false);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  row->addWidget(head_, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* nameLine = new QHBoxLayout;
  name_ = NewNamedLabel(nullptr, "lb_eva_name");
  name_->setFixedWidth(90);
  stars_ = NewStarBar(nullptr);
  nameLine->addWidget(name_);
  nameLine->addWidget(stars_);
  nameLine->addStretch();
  column->addLayout(nameLine);
  date_ = NewNamedLabel(nullptr, "lb_eva_date");
  column->addWidget(date_);
  comment_ = NewNamedLabel(nullptr, "lb_eva_comment");
  comment_->setWordWrap(true);
  comment_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  comment_->setMinimumHeight(15);
  // The width the shown lines are counted at.
  comment_->setFixedWidth(kCardCommentWidth);
  column->addWidget(comment_);
  row->addLayout(column, 1);
  outer->addLayout(row, 1);

  auto* line = NewNamedLabel(nullptr, "lb_seprator_dotted_2");
  line->setFixedHeight(1);
  outer->addWidget(line);
}

// The name is cut to 90 px, the fixed width of its label, and the comment to kCardCommentLines
// lines as they would wrap in its label.
void AllEvaItemFormEx::SetInfo(EvaluateDetail info) {
  head_->LoadHeadImage(info.studentPortrait, nullptr);
  SetPlainText(name_, QString::fromStdWString(info.studentName));
  SetElidedText(name_, 90);
  // The lines below are counted with comment_->font(), so without this step they could be measured
  // in a different font from the one drawn.
  comment_->ensurePolished();  // the style sheet's font
  const QMargins margins = comment_->contentsMargins();
  // The label's own margins take room from the text, and margin() applies on both sides: with a
  // margin of 2 and no contents margins, 630 of the 634 px remain.
  const int lineWidth =
      kCardCommentWidth - margins.left() - margins.right() - 2 * comment_->margin();
  SetPlainText(comment_,
               BoundWrappedLines(BoundShownText(QString::fromStdWString(UTF8ToUTF16(info.comment))),
                                 comment_->font(), lineWidth, kCardCommentLines));
  date_->setText(QString::fromStdWString(EvaluationTimeText(info.rateTime)));
  stars_->setValue(StarValue(info.score));
}

// Qt does not draw the style sheet background of a QWidget subclass by itself, so it is painted
// here, before the base class call.
void AllEvaItemFormEx::paintEvent(QPaintEvent* event) {
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}
