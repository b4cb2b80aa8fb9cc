/*
 * Gives frameless windows their dragging, shadow, tray icon and registry entry. InitWindow
 * registers the window under the keys its subclass supplies; closing or destruction takes the
 * entry out again. Move, resize, show and hide events are passed on to the shadow, so it follows
 * however the window was changed. Closing the main window while its tray icon is visible only
 * hides it.
 */
#include "ui/base_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWindow>

#include "ui/shadow_box.h"
#include "ui/window_registry.h"

namespace {
const wchar_t kMainWindowClass[] = L"MainWindow";
const char kProgramIcon[] = ":/icon/images/icon/kmv_logo.ico";
}  // namespace

BaseWindow::BaseWindow(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::FramelessWindowHint);
  // An accepted close deletes the object, so windows must be created with new and not used after
  // closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(QIcon(kProgramIcon));
}

QSystemTrayIcon* BaseWindow::tray_icon() {
  if (!tray_icon_) tray_icon_ = new QSystemTrayIcon(QIcon(kProgramIcon), this);
  return tray_icon_;
}

BaseWindow::~BaseWindow() {
  // A window deleted without closing must not stay registered; a window that
  // replaced this one under the same keys stays.
  if (registered_ &&
      WindowRegistry::GetInstance()->GetWindow(registered_class_, registered_id_) == this)
    WindowRegistry::GetInstance()->UnregisterWindow(registered_class_, registered_id_);
  // The shadow is made without a parent, so no parent deletes it.
  delete shadow_;
}

void BaseWindow::InitWindow() {
  RegisterWindow();
  OnInitWindow();
}

bool BaseWindow::RegisterWindow() {
  const std::wstring class_name = GetWindowClassName();
  const std::wstring window_id = GetWindowId();
  // Only the main window gets a visible tray icon, and its menu is created before it is set.
  if (class_name == kMainWindowClass) {
    tray_icon()->setVisible(true);
    CreateTrayMenu();
    SetTrayMenu();
  }
  registered_ = true;
  registered_class_ = class_name;
  registered_id_ = window_id;
  return WindowRegistry::GetInstance()->RegisterWindow(class_name, window_id, this);
}

void BaseWindow::UnregisterWindow() {
  WindowRegistry::GetInstance()->UnregisterWindow(GetWindowClassName(), GetWindowId());
  // Tells the destructor, which follows an accepted close, that there is nothing left to remove.
  registered_ = false;
}

void BaseWindow::ShowShadow() {
  if (!shadow_) {
    show();
    shadow_ = new ShadowBox(width(), height(), nullptr);
    MoveShadowTo(pos());
  }
  shadow_->ShowBox();
  // The shadow goes directly under this window.
  raise();
}

bool BaseWindow::IsTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// The shadow starts one margin up and left: a window at (100, 80) puts it at (85, 65).
void BaseWindow::MoveShadowTo(const QPoint& window_pos) {
  if (shadow_) shadow_->move(window_pos - QPoint(kShadowMargin, kShadowMargin));
}

void BaseWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  press_x_ = event->pos().x();
  press_y_ = event->pos().y();
  if (press_y_ > kDragBandBottom) return;
  dragging_ = true;
  QWindow* handle = windowHandle();
  if (handle && handle->startSystemMove()) {
    // The window manager moves the window; moveEvent keeps the shadow with it.
    manual_drag_ = false;
    event->ignore();
    return;
  }
  // No system move here: follow the mouse ourselves until the button is released.
  manual_drag_ = true;
  // Each move is worked out from these two fixed points, so rounding or missed events do not add
  // up. Pressed at (250, 120) with the window at (200, 100), a mouse at (260, 150) puts the window
  // at (210, 130).
  drag_start_global_ = event->globalPos();
  drag_start_pos_ = pos();
  event->accept();
}

void BaseWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  if (manual_drag_ && (event->buttons() & Qt::LeftButton))
    move(drag_start_pos_ + event->globalPos() - drag_start_global_);
  MoveShadowTo(pos());
}

void BaseWindow::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  manual_drag_ = false;
}

void BaseWindow::moveEvent(QMoveEvent* event) { MoveShadowTo(event->pos()); }

// A margin on both sides is added: 400 by 300 gives a shadow of 430 by 330.
void BaseWindow::resizeEvent(QResizeEvent* event) {
  if (shadow_) shadow_->resize(event->size() + QSize(2 * kShadowMargin, 2 * kShadowMargin));
}

void BaseWindow::showEvent(QShowEvent* event) {
  if (shadow_) shadow_->show();
  QWidget::showEvent(event);
}

void BaseWindow::hideEvent(QHideEvent* event) {
  if (shadow_) shadow_->hide();
  QWidget::hideEvent(event);
}

void BaseWindow::closeEvent(QCloseEvent* event) {
  // Tests the pointer itself, since tray_icon() would create an icon just to answer the question.
  if (tray_icon_ && tray_icon_->isVisible() && IsTrayAvailable() &&
      GetWindowClassName() == kMainWindowClass) {
    // Ignoring the event keeps the window alive and registered; hideEvent hides the shadow with
    // it.
    hide();
    event->ignore();
    return;
  }
  UnregisterWindow();
  event->accept();
}
