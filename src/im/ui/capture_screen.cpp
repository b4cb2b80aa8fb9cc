/*
 * Lets the user cut a rectangle out of a still picture of the screen. The mouse handlers record a
 * state and a few points; paintEvent turns these into the selection, cuts its picture and lays out
 * the handles that later presses are tested against. Code that needs a fresh selection or handles
 * must therefore paint first, as the move and release handlers do before they place the tool bar.
 * The tool bar's buttons, the keys and a right click end in Finish, which hides both windows.
 */
#include "im/ui/capture_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "im/ui/im_ui_hooks.h"
#include "ui/style_paint.h"
#include "ui/window_compositing.h"

namespace {

const QColor kSelectionColour(0, 174, 255);

QVBoxLayout* ButtonColumn(QPushButton* button, QLabel* label) {
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  // The stretches above and below keep button and label together at half the bar's height.
  column->addStretch(1);
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return column;
}

}  // namespace

CaptureIconsForm::CaptureIconsForm(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  setFixedSize(kWidth, kHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  SetStyledName(panel, "wid_capture_bar");
  outer->addWidget(panel);
  MakeTranslucentCardWindow(this, panel, 8);
  auto* row = new QHBoxLayout(panel);
  row->setSpacing(30);
  row->setContentsMargins(0, 0, 0, 0);
  btn_close_ = new QPushButton(panel);
  btn_confirm_ = new QPushButton(panel);
  for (QPushButton* button : {btn_close_, btn_confirm_}) {
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
  }
  SetStyledName(btn_close_, "btn_409");
  SetStyledName(btn_confirm_, "btn_410");
  auto* lb_close = new QLabel(tr("COMMON_CANCEL"), panel);
  auto* lb_confirm = new QLabel(tr("COMMON_CONFIRM"), panel);
  SetStyledName(lb_close, "lb_text_3");
  SetStyledName(lb_confirm, "lb_text_3");
  row->addStretch(1);
  row->addLayout(ButtonColumn(btn_close_, lb_close));
  row->addLayout(ButtonColumn(btn_confirm_, lb_confirm));
  row->addStretch(1);
  connect(btn_close_, &QPushButton::clicked, this, &CaptureIconsForm::SignalClose);
  connect(btn_confirm_, &QPushButton::clicked, this, &CaptureIconsForm::SignalConfirm);
}

// A QWidget subclass gets no style sheet background unless its paintEvent draws it.
void CaptureIconsForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }

CaptureScreen::CaptureScreen(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_MouseTracking);
  // Without tracking, move events come only while a button is held, and the cursor would not
  // change over the handles.
  setMouseTracking(true);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
  ClearHandles();
  ImUiHooks& hooks = GetImUiHooks();
  // Taken before the overlay is shown, so the overlay is not in the picture. Without the hook the
  // picture stays null and has size 0 x 0.
  if (hooks.grabScreen) screen_ = hooks.grabScreen();
  tool_bar_ = new CaptureIconsForm;
  connect(tool_bar_, &CaptureIconsForm::SignalConfirm, this, &CaptureScreen::SlotComplete);
  connect(tool_bar_, &CaptureIconsForm::SignalClose, this, &CaptureScreen::SlotClose);
}

// The tool bar is made without a parent, so it has to be deleted here; the QPointer reads null if
// it is already gone.
CaptureScreen::~CaptureScreen() { delete tool_bar_; }

// Points (10, 10) and (30, 20), in either order, give left 10, top 10, width 20 and height 10.
// right() is then 29, so code that turns a rectangle back into points has to add 1.
QRect CaptureScreen::RectBetween(const QPoint& a, const QPoint& b) {
  const int left = std::min(a.x(), b.x());
  const int top = std::min(a.y(), b.y());
  const int width = std::max(1, std::abs(a.x() - b.x()));
  const int height = std::max(1, std::abs(a.y() - b.y()));
  return QRect(left, top, width, height);
}

// Works the rectangle out of the points without changing them; paintEvent stores the result when a
// drag ends. In kIdle it is empty.
QRect CaptureScreen::CurrentSelection() const {
  switch (state_) {
    case kSelecting:
    case kSelected:
      return RectBetween(start_, end_);
    case kMoving:
    case kMoved: {
      QRect r = RectBetween(start_, end_);
      // How far the pointer has gone since the press; start_ and end_ keep the place from before
      // the move.
      QPoint d = current_ - anchor_;
      // Stay inside the picture of the screen.
      d.setX(std::max(d.x(), -r.left()));
      d.setY(std::max(d.y(), -r.top()));
      // The last column is width() - 1. With a picture 1920 wide and a selection from 100 to 299,
      // d.x() ends between -100 and 1620, and 1620 puts the right edge on 1919.
      d.setX(std::min(d.x(), screen_.width() - 1 - r.right()));
      d.setY(std::min(d.y(), screen_.height() - 1 - r.bottom()));
      return r.translated(d);
    }
    case kResizing:
    case kResized: {
      const QRect s = RectBetween(start_, end_);
      // R1 and B1 lie one past the last pixel, as RectBetween leaves out the larger coordinate.
      // With right() and bottom() themselves a resize would lose a pixel.
      const int L = s.left(), T = s.top(), R1 = s.right() + 1, B1 = s.bottom() + 1;
      const QPoint c = current_;
      // The side or corner opposite the handle stays put and the pointer supplies the rest.
      // RectBetween sorts the coordinates, so a handle dragged past the opposite side flips the
      // selection: handle 4 of one starting at x = 100, pulled to x = 60, gives left 60 and width
      // 40.
      switch (pressed_handle_) {
        case 1: return RectBetween(QPoint(R1, B1), c);
        case 2: return RectBetween(QPoint(L, c.y()), QPoint(c.x(), B1));
        case 3: return RectBetween(QPoint(c.x(), T), QPoint(R1, c.y()));
        case 4: return RectBetween(QPoint(L, T), c);
        case 5: return RectBetween(QPoint(c.x(), T), QPoint(R1, B1));
        case 6: return RectBetween(QPoint(L, c.y()), QPoint(R1, B1));
        case 7: return RectBetween(QPoint(L, T), QPoint(c.x(), B1));
        case 8: return RectBetween(QPoint(L, T), QPoint(R1, c.y()));
        default: return s;
      }
    }
    default:
      return QRect();
  }
}

// Numbers 1 to 4 are the corners top left, top right, bottom left and bottom right; 5 to 8 are the
// middles of the left, top, right and bottom sides. Squares are 6 pixels wide, from 3 before the
// point to 2 after it. Index 0 is left out because HandleAt returns 0 for no handle.
void CaptureScreen::ComputeHandles(const QRect& r) {
  const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
  const QPoint points[9] = {QPoint(),          QPoint(L, T),          QPoint(R, T),
                            QPoint(L, B),      QPoint(R, B),          QPoint(L, (T + B) / 2),
                            QPoint((L + R) / 2, T), QPoint(R, (T + B) / 2),
                            QPoint((L + R) / 2, B)};
  for (int i = 1; i <= 8; ++i)
    handles_[i] = QRect(QPoint(points[i].x() - 3, points[i].y() - 3),
                        QPoint(points[i].x() + 2, points[i].y() + 2));
}

void CaptureScreen::ClearHandles() {
  // These corners make width and height 0, so contains() fails for any point and HandleAt returns
  // 0.
  for (QRect& r : handles_) r = QRect(QPoint(0, 0), QPoint(-1, -1));
}

int CaptureScreen::HandleAt(const QPoint& point) const {
  // On a small selection the squares overlap and the first match wins. The search goes clockwise
  // from the top left corner.
  static const int kOrder[8] = {1, 6, 2, 7, 4, 8, 3, 5};
  for (int index : kOrder)
    if (handles_[index].contains(point)) return index;
  return 0;
}

Qt::CursorShape CaptureScreen::HandleCursor(int handle) {
  switch (handle) {
    case 1: case 4: return Qt::SizeFDiagCursor;
    case 2: case 3: return Qt::SizeBDiagCursor;
    case 5: case 7: return Qt::SizeHorCursor;
    case 6: case 8: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

// Tries below and to the left of the handle, then above and to the right, and last above and to
// the left, unchecked. On a 1920 x 1080 screen a handle at (1000, 600) gives (828, 610); at (1000,
// 1050) the bar would pass the bottom edge, so it goes to (1010, 972).
QPoint CaptureScreen::ToolBarPosition(const QPoint& handle, const QRect& screen) {
  const int w = CaptureIconsForm::kWidth, h = CaptureIconsForm::kHeight;
  auto fits = [&](const QPoint& p) {
    return screen.contains(p) && screen.contains(QPoint(p.x() + w, p.y() + h));
  };
  QPoint p(handle.x() - w, handle.y() + 10);
  if (p.x() < 0) return QPoint(handle.x() + 10, std::max(0, handle.y() - h));
  if (fits(p)) return p;
  p = QPoint(handle.x() + 10, handle.y() - h);
  if (fits(p)) return p;
  return QPoint(handle.x() - w - 10, handle.y() - h - 10);
}

void CaptureScreen::PlaceToolBar() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), screen_.size());
  tool_bar_->show();
  tool_bar_->move(ToolBarPosition(handles_[4].topLeft(), area));
  tool_bar_->raise();
}

void CaptureScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, screen_);
  painter.fillRect(QRect(QPoint(0, 0), screen_.size()), QColor(0, 0, 0, 120));
  if (state_ == kIdle) return;
  const QRect r = CurrentSelection();
  // A finished drag is folded into start_ and end_, so the next one begins from there. The added
  // (1, 1) undoes the gap between right() and the excluded edge: right() 299 becomes 300. Clearing
  // the offset or the handle makes further paints in this state give the same rectangle.
  if (state_ == kMoved) {
    start_ = r.topLeft();
    end_ = r.bottomRight() + QPoint(1, 1);
    anchor_ = current_ = QPoint();
  } else if (state_ == kResized) {
    start_ = r.topLeft();
    end_ = r.bottomRight() + QPoint(1, 1);
    pressed_handle_ = 0;
  }
  selection_ = r;
  selected_ = screen_.copy(r);
  // Drawn over the darkened picture, so the selection stands out in its real brightness.
  painter.drawPixmap(r.topLeft(), selected_);
  QPen pen(kSelectionColour, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
  painter.setPen(pen);
  // drawRect with a pen of 1 pixel covers one column and row more than its rectangle, so 1 is
  // taken off to keep the frame inside.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  ComputeHandles(r);
  for (int i = 1; i <= 8; ++i) painter.fillRect(handles_[i], kSelectionColour);
}

void CaptureScreen::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  // Handles are tested before the inside because their squares reach into the selection. A press
  // that hits neither leaves the state as it is.
  pressed_handle_ = HandleAt(pos);
  if (event->button() == Qt::LeftButton) {
    if (state_ == kIdle) {
      state_ = kSelecting;
      start_ = end_ = pos;
    } else if (pressed_handle_ != 0) {
      state_ = kResizing;
      setCursor(HandleCursor(pressed_handle_));
      anchor_ = current_ = pos;
    } else if (RectBetween(start_, end_).contains(pos)) {
      state_ = kMoving;
      anchor_ = current_ = pos;
    }
    PlaceToolBar();
    update();
  } else if (event->button() == Qt::RightButton) {
    Finish(false);
  }
}

void CaptureScreen::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  if (state_ == kSelecting) {
    end_ = pos;
  } else if (state_ == kMoving || state_ == kResizing) {
    current_ = pos;
  }
  if (state_ == kSelecting || state_ == kMoving || state_ == kResizing) {
    // repaint() paints at once, where update() would wait for the event loop; PlaceToolBar needs
    // the handles of this very paint.
    repaint();
    PlaceToolBar();
  }
  // A drag keeps the cursor it began with, even when the pointer passes over other handles.
  if (state_ == kResizing || state_ == kMoving) return;
  const int handle = HandleAt(pos);
  if (handle) {
    setCursor(HandleCursor(handle));
  } else if (state_ != kIdle && RectBetween(start_, end_).contains(pos)) {
    setCursor(Qt::SizeAllCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void CaptureScreen::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  if (state_ == kSelecting) {
    state_ = kSelected;
    end_ = pos;
  } else if (state_ == kMoving) {
    state_ = kMoved;
    current_ = pos;
  } else if (state_ == kResizing) {
    state_ = kResized;
    current_ = pos;
  } else {
    // No drag was under way, for instance after a press outside the selection.
    return;
  }
  repaint();
  PlaceToolBar();
}

void CaptureScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Finish(false);
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Finish(true);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void CaptureScreen::SlotComplete() { Finish(true); }

void CaptureScreen::SlotClose() { Finish(false); }

// The picture delivered is the one cut by the last paint. The signal goes out first, so directly
// connected slots run while the overlay is still up.
void CaptureScreen::Finish(bool deliver) {
  if (deliver) emit SignalCompleteCature(selected_);
  tool_bar_->hide();
  hide();
  ClearHandles();
  pressed_handle_ = 0;
}
