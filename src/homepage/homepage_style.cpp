/*
 * Builds the widgets that the homepage cards share and loads their style sheet from the
 * compiled-in resources. The helpers give widgets object names for the sheet's rules to select on,
 * while sizes and margins are fixed here in code. AddHomepageCard combines the frame and title
 * helpers and hands back the column to fill.
 */
#include "homepage/homepage_style.h"

#include <QBoxLayout>
#include <QColor>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "ui/text_fitting.h"

// Q_INIT_RESOURCE has to expand outside any namespace, so this wrapper sits at global scope.
static void InitHomepageResourcesImpl() { Q_INIT_RESOURCE(homepage_res); }

void InitHomepageResources() {
  static const bool done = [] {
    InitHomepageResourcesImpl();
    return true;
  }();
  (void)done;
}

void ApplyHomepageStyleSheet(QWidget* widget) {
  // The resource must be registered before its path can be opened. The text is read once and kept;
  // a failed open is kept too, as a sheet without rules, and is not retried.
  static const QString sheet = [] {
    InitHomepageResources();
    QFile file(QStringLiteral(":/homepage/homepage_style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(sheet);
}

QFrame* NewHomepageCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("homepage_card"));
  SetDropShadowEffect(0, 2, 12, QColor(0, 0, 0, 20), card);
  return card;
}

QVBoxLayout* AddHomepageCard(QWidget* owner, const QString& title, int minHeight, int spacing,
                             QFrame** card) {
  // The owner must not have a layout yet, because Qt keeps the first one and refuses this.
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  QFrame* frame = NewHomepageCard(owner);
  if (minHeight > 0) frame->setMinimumHeight(minHeight);
  if (card) *card = frame;
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(spacing);
  AddCardTitle(column, title);
  return column;
}

QLabel* AddCardTitle(QBoxLayout* layout, const QString& title) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(8);
  auto* bar = NewNamedLabel(nullptr, "lb_card_bar");
  bar->setFixedSize(4, 18);
  auto* label = NewNamedLabel(nullptr, "lb_card_title", title);
  label->setFixedHeight(41);
  row->addWidget(bar);
  row->addWidget(label);
  row->addStretch();
  layout->addLayout(row);
  auto* line = NewNamedLabel(nullptr, "lb_card_line");
  line->setFixedHeight(1);
  layout->addWidget(line);
  return label;
}

QProgressBar* NewStarBar(QWidget* parent, const char* objectName) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QLatin1String(objectName));
  bar->setFixedSize(80, 16);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

// A score of 4.5 gives 90, four and a half fifths of the bar. The score is not clamped here, and
// QProgressBar ignores a value outside its range.
int StarValue(double score) { return static_cast<int>(score * 100.0 / 5.0); }

QLabel* NewNamedLabel(QWidget* parent, const char* objectName, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(objectName));
  return label;
}
