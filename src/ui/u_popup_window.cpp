/*
 * Shows a list of texts on a card with an arrow on top, and reports a clicked row or the clear
 * button through signals. The owner fills the list with SetItems before showing the window. The
 * border and arrow are painted by hand, under a small paint allowance that each showing renews and
 * hiding takes away.
 */
#include "ui/u_popup_window.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include <cmath>

#include "ui/screen_pixmap.h"
#include "ui/window_compositing.h"
#include "ui_u_popup_window.h"

UPopupWindow::UPopupWindow(QWidget* parent) : QWidget(parent), ui_(new Ui::UPopupWindow) {
  ui_->setupUi(this);
  ui_->frame->setObjectName("fr_1");
  ui_->lb_note->setObjectName("lb_text_63");
  ui_->btn_clear->setObjectName("btn_clear");
  ui_->list_strs->setObjectName("list_search");
  ui_->lb_seprator->setObjectName("lb_seprator_4");
  ui_->lb_note->setText(tr("UPOPUP_WINDOW_LB_NOTE"));
  ui_->btn_clear->setText(tr("UPOPUP_WINDOW_TBTN_CLEAR"));
  // Opaque where nothing composites: cut to the bordered card and its arrow.
  translucent_ = MakeTranslucentWindow(
      this,
      [this] {
        QPainterPath card;
        // One pixel wider and higher than the innermost ring in paintEvent, so that the ring's
        // right and bottom strokes stay inside the region.
        card.addRoundedRect(10, 15, width() - 19, height() - 24, 4, 4);
        const QRect arrow = ui_->label->geometry();
        QPolygon tip;
        tip << QPoint(arrow.left(), arrow.top() + 12) << QPoint(arrow.left() + 17, arrow.top() + 12)
            << QPoint(arrow.left() + 8, arrow.top()) << QPoint(arrow.left() + 9, arrow.top());
        return QRegion(card.toFillPolygon().toPolygon()).united(QRegion(tip));
      },
      {ui_->label});
  ui_->btn_clear->setFixedSize(60, 20);
  ui_->btn_clear->setCursor(Qt::PointingHandCursor);
  ui_->widget->setFixedHeight(40);
  ui_->lb_seprator->setFixedHeight(1);
  ui_->list_strs->setFocusProxy(this);
  connect(ui_->list_strs, &QListWidget::itemClicked, this, &UPopupWindow::SlotSelectItem);
  connect(ui_->btn_clear, &QPushButton::clicked, this, &UPopupWindow::SignalClearHistory);
}

UPopupWindow::~UPopupWindow() { delete ui_; }

void UPopupWindow::SetItems(const QStringList& texts) {
  ui_->list_strs->clear();
  ui_->list_strs->addItems(texts);
  ui_->list_strs->setFixedHeight(kRowHeight * texts.size());
}

QStringList UPopupWindow::Items() const {
  QStringList texts;
  for (int i = 0; i < ui_->list_strs->count(); ++i) texts << ui_->list_strs->item(i)->text();
  return texts;
}

// The text is copied out of the item first: a receiver may refill the list while handling the
// signal, as ULineEdit does through setText(), and clear() deletes the item.
void UPopupWindow::SlotSelectItem(QListWidgetItem* item) {
  if (!item) return;
  QString text = item->text();
  emit SignalSetText(text);
}

void UPopupWindow::showEvent(QShowEvent* event) {
  // paintEvent sets the label's pixmap, which itself requests an update; the limit of two keeps
  // painting from feeding itself.
  paint_budget_ = 2;
  QWidget::showEvent(event);
}

void UPopupWindow::hideEvent(QHideEvent* event) {
  paint_budget_ = 0;
  QWidget::hideEvent(event);
}

void UPopupWindow::paintEvent(QPaintEvent* event) {
  if (paint_budget_ < 1) return;
  --paint_budget_;
  {
    // A soft border: rings growing outwards, fading with the square root of the step.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 10; ++k) {
      // Step 0 is fixed at 255 because the formula would give 260. Step 1 gives 170, step 4 gives
      // 80, step 8 gives 5, and step 9 falls below zero and ends the loop.
      const int alpha = k == 0 ? 255 : static_cast<int>(260 - 90 * std::sqrt(k));
      if (alpha <= 0) break;
      QPainterPath path;
      path.setFillRule(Qt::WindingFill);
      path.addRoundedRect(10 - k, 15 - k, width() - 20 + 2 * k, height() - 25 + 2 * k, 4, 4);
      painter.setPen(QColor(220, 220, 220, alpha));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    }
  }
  // The size is in points: at a ratio of 2 the pixmap has 34 x 24 pixels, while the corners below
  // keep their 17 x 12 coordinates. The inner block ends the painter before the pixmap is handed
  // to the label.
  QPixmap arrow = ui::ScreenPixmap(QSize(17, 12), devicePixelRatioF());
  {
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    const QPointF corners[3] = {QPointF(0, 12), QPointF(17, 12), QPointF(8.5, 0)};
    painter.drawPolygon(corners, 3);
  }
  ui_->label->setPixmap(arrow);
  ui_->label->raise();
  QWidget::paintEvent(event);
}
