#include "ui/painted_shadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

class PaintedShadow : public QObject {
 public:
  PaintedShadow(QWidget* box, int blur, const QColor& color, int corner)
      : QObject(box), box_(box), blur_(blur), color_(color), corner_(corner) {
    box->installEventFilter(this);
    if (QWidget* ground = box->parentWidget()) ground->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!box_) return false;
    QWidget* ground = box_->parentWidget();
    if (watched == ground && event->type() == QEvent::Paint && box_->isVisible()) {
      const QImage& shadow = ShadowFor(box_->size());
      QPainter painter(ground);
      painter.drawImage(box_->geometry().topLeft() - QPoint(blur_, blur_), shadow);
    } else if (watched == box_ && ground) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
          // The ring around the old place and the new one.
          ground->update(last_.adjusted(-blur_, -blur_, blur_, blur_));
          last_ = box_->geometry();
          ground->update(last_.adjusted(-blur_, -blur_, blur_, blur_));
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  // The shadow of a box of that size, blurred once and kept while the size holds; clear
  // inside the box's rounded shape, which the box paints itself.
  const QImage& ShadowFor(const QSize& size) {
    if (shadow_size_ == size && !shadow_.isNull()) return shadow_;
    shadow_size_ = size;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), corner_, corner_);
    QPixmap source(size);
    source.fill(Qt::transparent);
    {
      QPainter painter(&source);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillPath(shape, Qt::black);
    }
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(source);
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setOffset(0, 0);
    effect->setBlurRadius(blur_);
    effect->setColor(color_);
    item->setGraphicsEffect(effect);
    const QRectF whole(-blur_, -blur_, size.width() + 2 * blur_, size.height() + 2 * blur_);
    shadow_ = QImage(whole.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow_.fill(Qt::transparent);
    QPainter painter(&shadow_);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), whole.size()), whole);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(shape.translated(blur_, blur_), Qt::transparent);
    return shadow_;
  }

  QPointer<QWidget> box_;
  const int blur_;
  const QColor color_;
  const int corner_;
  QRect last_;
  QSize shadow_size_;
  QImage shadow_;
};

}  // namespace

void SetPaintedShadow(QWidget* box, int blur_radius, const QColor& color, int corner_radius) {
  if (!box) return;
  new PaintedShadow(box, blur_radius, color, corner_radius);
}
