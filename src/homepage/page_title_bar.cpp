/*
 * Builds the fixed frame of a full list page: two thin lines around a title bar, and a scroll area
 * beneath. BuildHomepageListPage sets up the page itself, calls AddPageTitleBar for the top, and
 * leaves the caller an empty content widget to fill.
 */
#include "homepage/page_title_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "homepage/homepage_style.h"

QLabel* AddPageTitleBar(QBoxLayout* layout, const QString& title) {
  auto* top = NewNamedLabel(nullptr, "lb_line_solid");
  top->setFixedHeight(1);
  layout->addWidget(top);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("page_title_bar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(50);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(30, 0, 30, 0);
  QLabel* label = NewNamedLabel(nullptr, "lb_page_title", title);
  // The width is fixed, so a title wider than 72 px is cut.
  label->setFixedWidth(72);
  row->addWidget(label);
  row->addStretch();
  layout->addWidget(bar);
  auto* bottom = NewNamedLabel(nullptr, "lb_line_solid");
  bottom->setFixedHeight(1);
  layout->addWidget(bottom);
  return label;
}

// The page must come without a layout, and scroll must not be null, since it is written
// unconditionally.
QWidget* BuildHomepageListPage(QWidget* page, const QString& title, QScrollArea** scroll) {
  page->setObjectName(QStringLiteral("homepage_page"));
  page->setAttribute(Qt::WA_StyledBackground);
  ApplyHomepageStyleSheet(page);
  page->setFixedSize(800, 626);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  AddPageTitleBar(column, title);

  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("homepage_scroll"));
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homepage_content"));
  area->setWidget(content);
  // The stretch gives the area all the height that the bar leaves: 626 - (1 + 50 + 1) = 574 px.
  column->addWidget(area, 1);
  *scroll = area;
  return content;
}
