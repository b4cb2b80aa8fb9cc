// The evaluation list's card on its own: however a comment is made, the card shows a
// bounded number of its lines, as written up to the cut, and a cut comment ends in "…".

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "common/meta_types.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/homepage_style.h"
#include "ui/widget_test_util.h"

namespace {

constexpr int kShownLines = 20;
const QChar kEllipsis(0x2026);

// The lines a word-wrapped label shows of its text at its width, counted the way the
// label lays the text out: a document of its font and width.
int ShownLines(const QLabel* label) {
  QTextDocument document;
  document.setDefaultFont(label->font());
  document.setDocumentMargin(0);
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  document.setDefaultTextOption(option);
  document.setPlainText(label->text());
  document.setTextWidth(label->contentsRect().width());
  document.documentLayout()->documentSize();
  int lines = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    lines += block.layout()->lineCount();
  return lines;
}

QString Lines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("第%1行评语").arg(i);
  return lines.join(QLatin1Char('\n'));
}

class EvaluationCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    RegisterMetaTypes();
  }
};

TEST_F(EvaluationCardTest, AShownCommentIsBoundedInLinesAndACutOneEndsInAnEllipsis) {
  const struct Case {
    const char* name;
    QString comment;
    bool cut;
  } cases[] = {
      {"a short comment", QStringLiteral("老师讲得很好"), false},
      {"twenty lines", Lines(kShownLines), false},
      {"twenty-one lines", Lines(kShownLines + 1), true},
      {"4,096 line feeds", QString(4096, QLatin1Char('\n')), true},
      {"500 short lines", Lines(500), true},
      {"4,000 characters without a break", QString(4000, QChar(u'棋')), true},
      {"a comment of 336 characters", QString(336, QChar(u'好')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget page;
    ApplyHomepageStyleSheet(&page);  // the list's own font
    auto* card = new AllEvaItemFormEx(&page);
    EvaluateDetail detail;
    detail.comment = c.comment.toStdString();
    card->SetInfo(detail);
    card->show();
    const QLabel* comment = card->comment_label();
    const QString shown = comment->text();

    EXPECT_LE(ShownLines(comment), kShownLines);
    // The card is as high as its lines, never the whole comment's.
    const int lineHeight = comment->fontMetrics().lineSpacing();
    EXPECT_LE(card->heightForWidth(card->width()), 200 + kShownLines * lineHeight);
    if (c.cut) {
      EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.right(20).toStdString();
      const QString kept = shown.left(shown.size() - 1);
      EXPECT_TRUE(c.comment.startsWith(kept)) << "shown as written up to the cut";
      EXPECT_GE(ShownLines(comment), kShownLines - 1) << "the cut keeps the lines it may";
    } else {
      EXPECT_EQ(shown, c.comment);
    }
  }
}

}  // namespace
