/*
 * Fills a popup with a grid of emoji pictures and passes the chosen one on. A cell holds its click
 * back with a timer, then signals tag and path to the panel, which emits SignalEmojiTag and
 * closes. The panel also closes when it loses the focus, so it takes the focus when shown while
 * the widgets inside decline it. A second timer, started with each showing, clears highlights that
 * were left behind.
 */
#include "im/ui/emoji_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "im/emoji_catalogue.h"
#include "im/ui/im_ui_hooks.h"
#include "ui/clock_timer.h"
#include "ui/style_paint.h"
#include "ui/window_compositing.h"

LabelEmoji::LabelEmoji(QWidget* parent) : QLabel(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAlignment(Qt::AlignCenter);
  setFixedSize(26, 26);
  setCursor(Qt::PointingHandCursor);
  click_timer_ = new ClockTimer(this);
  // Tag and path are read when the timer fires, not at the press.
  connect(click_timer_, &ClockTimer::SignalTimeout, this,
          [this] { emit SignalClicked(tag_, path_); });
}

void LabelEmoji::SetEmoji(const QString& tag, const QString& file, const QString& path) {
  tag_ = tag;
  file_ = file;
  path_ = path;
  setToolTip(tag);
}

// Takes back what enterEvent did: the grey brush stays in the palette but is no longer painted.
// The fill and hovered_ must change together, since SlotSetAllFormClean goes by hovered_.
void LabelEmoji::SetNormal() {
  setAutoFillBackground(false);
  hovered_ = false;
}

void LabelEmoji::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    SetNormal();
    click_timer_->StartMs(kClickDelayMs, false);
  } else if (event->button() == Qt::RightButton) {
    emit SignalRClicked();
  }
}

void LabelEmoji::enterEvent(QEvent*) {
  QPalette palette = this->palette();
  palette.setBrush(QPalette::All, backgroundRole(), QColor("#e7e7e7"));
  setPalette(palette);
  setAutoFillBackground(true);
  hovered_ = true;
}

void LabelEmoji::leaveEvent(QEvent*) { SetNormal(); }

void LabelEmoji::closeEvent(QCloseEvent* event) {
  SetNormal();
  QLabel::closeEvent(event);
}

EmojiForm::EmojiForm(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFocusPolicy(Qt::ClickFocus);
  setFixedSize(kWidth, kHeight);
  auto* outside = new QVBoxLayout(this);
  outside->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  // A child that took the focus on a click would make the form lose it and close before the pick
  // is reported.
  panel->setFocusPolicy(Qt::NoFocus);
  SetStyledName(panel, "wid_emoji");
  outside->addWidget(panel);
  // Rounded corners without black edges where nothing composites the desktop.
  MakeTranslucentCardWindow(this, panel, 6);
  auto* main_layout = new QHBoxLayout(panel);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(27, 20, 25, 34);
  auto* scroll = new QScrollArea(panel);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setStyleSheet("QScrollArea {background-color:transparent;}");
  scroll->viewport()->setStyleSheet("background-color:transparent;");
  main_layout->addWidget(scroll);
  auto* contents = new QWidget;
  contents->setFocusPolicy(Qt::NoFocus);
  auto* contents_layout = new QHBoxLayout(contents);
  contents_layout->setSpacing(0);
  contents_layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QGridLayout;
  grid_->setSpacing(2);
  grid_->setContentsMargins(0, 0, 0, 0);
  contents_layout->addLayout(grid_);
  contents_layout->addStretch(1);
  scroll->setWidget(contents);

  const std::vector<EmojiEntry> entries = EmojiCatalogue::GetInstance()->GetEmojiList();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Made without a parent; adding it to the grid below hands it to the contents widget, which
    // deletes it. cells_ only refers to it.
    auto* cell = new LabelEmoji;
    cells_.push_back(cell);
    cell->SetEmoji(QString::fromStdWString(entries[i].tag),
                   QString::fromStdWString(entries[i].file),
                   QString::fromStdWString(entries[i].path));
    connect(cell, &LabelEmoji::SignalClicked, this, &EmojiForm::SlotMousePress);
    const QImage image(QString::fromStdWString(entries[i].path));
    // A picture that fails to load leaves a blank cell that still has its tool tip and can be
    // picked.
    if (!image.isNull()) cell->setPixmap(QPixmap::fromImage(image).scaled(26, 26, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const int index = static_cast<int>(i);
    // Entry 17, for example, goes to row 1, column 2.
    grid_->addWidget(cell, index / kColumns, index % kColumns);
  }
  // rowCount() is the index just past the last row. The stretch there takes the spare height, so
  // the emoji rows stay together at the top.
  grid_->setRowStretch(grid_->rowCount(), 1);

  clean_timer_ = new ClockTimer(this);
  // Relayed through the form's own signal, so code outside can listen to it or trigger the same
  // cleaning.
  connect(clean_timer_, &ClockTimer::SignalTimeout, this, &EmojiForm::SignalSetAllFormClean);
  connect(this, &EmojiForm::SignalSetAllFormClean, this, &EmojiForm::SlotSetAllFormClean);
}

void EmojiForm::SlotMousePress(QString tag, QString image_path) {
  // The path leaves as UTF-8, the tag as a wide string.
  emit SignalEmojiTag(tag.toStdWString(), image_path.toStdString());
  close();
}

void EmojiForm::SlotSetAllFormClean() {
  for (LabelEmoji* cell : cells_) {
    if (cell->hovered()) cell->SetNormal();
  }
}

void EmojiForm::focusOutEvent(QFocusEvent* event) {
  close();
  QWidget::focusOutEvent(event);
}

void EmojiForm::showEvent(QShowEvent* event) {
  // A widget gets the keyboard focus only in an active window, and without the focus focusOutEvent
  // could not close the panel later.
  if (!isActiveWindow()) activateWindow();
  setFocus();
  clean_timer_->StartMs(kCleanDelayMs, false);
  QWidget::showEvent(event);
}

void EmojiForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
