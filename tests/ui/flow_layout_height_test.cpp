// The flow layout with items whose height follows their width: a card of fixed width
// whose word-wrapped text is laid out at the card's width, not at the width the text
// would like.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/flow_layout.h"
#include "widget_test_util.h"

namespace {

QWidget* Card(const QString& text, QLabel** label) {
  auto* card = new QWidget;
  card->setFixedWidth(300);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  *label = new QLabel(text);
  (*label)->setWordWrap(true);
  column->addWidget(*label);
  return card;
}

TEST(FlowLayoutHeightForWidth, ACardIsAsHighAsItsTextNeedsAtItsWidth) {
  uitest::SetUpUi();
  QWidget host;
  auto* flow = new FlowLayout(&host, 0, 0, 8);
  QLabel* labels[3] = {};
  const int lengths[3] = {30, 200, 600};
  for (int i = 0; i < 3; ++i) flow->addWidget(Card(QString(lengths[i], QChar(u'棋')), &labels[i]));
  flow->setGeometry(QRect(0, 0, 300, 5000));
  int bottom = 0;
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lengths[i]);
    QWidget* card = flow->itemAt(i)->widget();
    EXPECT_EQ(card->height(), card->heightForWidth(300));
    EXPECT_GE(labels[i]->height(), labels[i]->heightForWidth(labels[i]->width()))
        << "the text's last lines are cut";
    EXPECT_GE(card->y(), bottom) << "the cards overlap";
    bottom = card->geometry().bottom() + 1;
    total += card->height() + (i ? 8 : 0);
  }
  EXPECT_EQ(flow->heightForWidth(300), total);
}

}  // namespace
