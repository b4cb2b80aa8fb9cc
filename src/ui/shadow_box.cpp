/*
 * Builds a frameless, click-through window that frames a rectangle of the given size. The
 * constructor settles everything, including the choice between the styled shadow frame and the
 * plain outline; afterwards the box is only shown, directly or through its own signal.
 */
#include "ui/shadow_box.h"

#include <QPalette>
#include <QRegion>

#include "ui/window_compositing.h"
#include "ui_shadow_form_ui.h"

namespace {

constexpr int kShadowWidth = 15;
const QColor kOutlineColour(0xC4, 0xC4, 0xC4);

}  // namespace

ShadowBox::ShadowBox(int width, int height, QWidget* parent)
    : QWidget(parent), ui_(new Ui::ShadowFormUI) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                 Qt::WindowDoesNotAcceptFocus);
  // Opaque where nothing composites: a shadow cannot be drawn, a thin grey outline
  // around the window it belongs to stands in for it.
  const QRect inner(kShadowWidth, kShadowWidth, width, height);
  // The region is the inner rectangle grown by one pixel, less itself: for 100 x 50, a 102 x 52
  // rectangle at (14, 14) minus the one at (15, 15).
  const bool translucent = MakeTranslucentWindow(
      this, [inner] { return QRegion(inner.adjusted(-1, -1, 1, 1)).subtracted(QRegion(inner)); });
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  width_ = width;
  height_ = height;
  // The 30 is kShadowWidth on both sides; change them together, or the inner rectangle is no
  // longer centred.
  setFixedSize(width_ + 30, height_ + 30);
  ui_->fr_main->setFixedSize(width_ + 30, height_ + 30);
  ui_->fr_main->setObjectName("fr_shadow");
  if (!translucent) {
    ui_->fr_main->hide();
    QPalette outline = palette();
    outline.setColor(QPalette::Window, kOutlineColour);
    setPalette(outline);
    setAutoFillBackground(true);
    UpdateWindowShape(this);
  }
  installEventFilter(this);
  connect(this, &ShadowBox::SignalShow, this, &ShadowBox::SlotShow);
}

ShadowBox::~ShadowBox() { delete ui_; }

void ShadowBox::ShowBox() { show(); }

void ShadowBox::SlotShow() { show(); }

bool ShadowBox::eventFilter(QObject* watched, QEvent* event) {
  return QWidget::eventFilter(watched, event);
}
