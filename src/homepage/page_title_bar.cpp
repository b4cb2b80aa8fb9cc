#include "homepage/page_title_bar.h"

#include <QBoxLayout>
#include <QLabel>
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
  label->setFixedWidth(72);
  row->addWidget(label);
  row->addStretch();
  layout->addWidget(bar);
  auto* bottom = NewNamedLabel(nullptr, "lb_line_solid");
  bottom->setFixedHeight(1);
  layout->addWidget(bottom);
  return label;
}
