/*
 * Builds a page that shows only a title, a thin line and a centred note; refreshing it merely
 * raises a counter.
 */
#include "app/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : BaseWidget(parent), title_(title) {
  setObjectName("page_placeholder");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 24, 30, 24);
  auto* heading = new QLabel(title, this);
  heading->setObjectName("lb_page_title");
  auto* rule = new QFrame(this);
  rule->setObjectName("fr_page_rule");
  rule->setFixedHeight(1);
  auto* note = new QLabel(tr("MAIN_PAGE_NOT_READY"), this);
  note->setObjectName("lb_page_note");
  note->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading);
  layout->addWidget(rule);
  // Free height is split 1 to 2 around the note, so it sits above the middle: of 300 spare pixels,
  // 100 go above it and 200 below.
  layout->addStretch(1);
  layout->addWidget(note);
  layout->addStretch(2);
}
