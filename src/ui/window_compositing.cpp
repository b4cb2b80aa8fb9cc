/*
 * Gives a window see-through parts by one of two routes, chosen when it is set up: a translucent
 * background, or an opaque window with a mask. On the mask route a keeper object filters the
 * events of the window and its watched widgets and recomputes the mask from the shape function.
 * The card functions supply such a shape, and an explicit update reaches the keeper through its
 * object name.
 */
#include "ui/window_compositing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QX11Info>

#include <vector>

namespace {

std::function<bool()>& CheckForTesting() {
  static std::function<bool()> check;
  return check;
}

// Keeps an opaque window cut to its shape. A child of the window: it goes with it.
class WindowShapeKeeper : public QObject {
 public:
  WindowShapeKeeper(QWidget* window, WindowShape shape, std::initializer_list<QWidget*> watched)
      : QObject(window), window_(window), shape_(std::move(shape)) {
    setObjectName(kName);
    window->installEventFilter(this);
    for (QWidget* widget : watched) {
      // The arrow may be null, and a card that is the window itself already has the filter.
      if (!widget || widget == window) continue;
      widget->installEventFilter(this);
      watched_.emplace_back(widget);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Resize || type == QEvent::Move ||
        (watched == window_ && type == QEvent::LayoutRequest)) {
      // A window move changes nothing of its own shape.
      if (!(watched == window_ && type == QEvent::Move)) Update();
    }
    return QObject::eventFilter(watched, event);
  }

  static constexpr const char* kName = "kmv_window_shape_keeper";

  void Update() {
    // Activating the layout can resize or move watched widgets, whose events come straight back
    // here; the flag stops that recursion.
    if (updating_ || !window_) return;
    updating_ = true;
    // The shape is read from the widgets' places: settle the layouts first.
    if (QLayout* layout = window_->layout()) layout->activate();
    const QRegion region = shape_ ? shape_() : QRegion();
    // An empty region, as from a deleted card, leaves the previous mask in place.
    if (!region.isEmpty() && region != window_->mask()) window_->setMask(region);
    updating_ = false;
  }

 private:
  QPointer<QWidget> window_;
  WindowShape shape_;
  std::vector<QPointer<QWidget>> watched_;
  bool updating_ = false;
};

}  // namespace

bool IsWindowCompositingActive() {
  if (CheckForTesting()) return CheckForTesting()();
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return QX11Info::isCompositingManagerRunning();
  return true;
}

void SetWindowCompositingCheckForTesting(std::function<bool()> check) {
  CheckForTesting() = std::move(check);
}

bool MakeTranslucentWindow(QWidget* window, WindowShape shape,
                           std::initializer_list<QWidget*> watched) {
  if (!window) return false;
  if (IsWindowCompositingActive()) {
    window->setAttribute(Qt::WA_TranslucentBackground);
    return true;
  }
  window->setAttribute(Qt::WA_TranslucentBackground, false);
  // Nothing is cut yet: the first mask comes with a later event or an explicit update.
  new WindowShapeKeeper(window, std::move(shape), watched);
  return false;
}

void UpdateWindowShape(QWidget* window) {
  if (!window) return;
  // The class has no Q_OBJECT, so it cannot be looked up by its own type; the name alone justifies
  // the cast below.
  auto* keeper = window->findChild<QObject*>(QLatin1String(WindowShapeKeeper::kName),
                                             Qt::FindDirectChildrenOnly);
  if (keeper) static_cast<WindowShapeKeeper*>(keeper)->Update();
}

QRegion RoundedCardRegion(QWidget* window, QWidget* card, int radius, QWidget* arrow) {
  if (!window || !card) return QRegion();
  const QRect rect(card == window ? QPoint(0, 0) : card->mapTo(window, QPoint(0, 0)),
                   card->size());
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  QRegion region(path.toFillPolygon().toPolygon());
  if (arrow && arrow != window) {
    const QRect a(arrow->mapTo(window, QPoint(0, 0)), arrow->size());
    QPolygon tip;
    // QRect's right() and bottom() lie one pixel inside the edge, hence the + 1. A 20x10 label at
    // (10, 0) gives a base from (10, 10) to (30, 10) and a tip from (20, 0) to (21, 0).
    tip << QPoint(a.left(), a.bottom() + 1) << QPoint(a.right() + 1, a.bottom() + 1)
        << QPoint(a.left() + a.width() / 2 + 1, a.top()) << QPoint(a.left() + a.width() / 2, a.top());
    region = region.united(QRegion(tip));
  }
  return region;
}

bool MakeTranslucentCardWindow(QWidget* window, QWidget* card, int radius, QWidget* arrow) {
  // The keeper can outlive the card or arrow, so the shape holds guarded pointers; without the
  // arrow, the card alone remains.
  QPointer<QWidget> w(window), c(card), a(arrow);
  return MakeTranslucentWindow(
      window,
      [w, c, a, radius] {
        return w && c ? RoundedCardRegion(w, c, radius, a) : QRegion();
      },
      {card, arrow});
}
