#pragma once

#include <QPoint>
#include <QWidget>

#include <string>

class QSystemTrayIcon;
class ShadowBox;

// Base of the program's frameless top-level windows. It drags by its top band,
// registers itself in the window registry under its class name and id, keeps an
// optional drop-shadow window behind it and owns a tray icon that only the main
// window shows. Creators construct a subclass, call InitWindow(), then show it.
class BaseWindow : public QWidget {
  Q_OBJECT

 public:
  // Height of the band at the top (window y 0..65) that drags the window.
  static constexpr int kDragBandBottom = 65;
  // The shadow window extends this far beyond every edge.
  static constexpr int kShadowMargin = 15;

  explicit BaseWindow(QWidget* parent = nullptr);
  ~BaseWindow() override;

  // Registers the window, then runs the subclass's own set-up.
  virtual void InitWindow();
  virtual std::wstring GetWindowClassName() const = 0;
  virtual std::wstring GetWindowId() const = 0;
  virtual void OnInitWindow() = 0;
  virtual void CreateTrayMenu() {}
  virtual void SetTrayMenu() {}

  bool RegisterWindow();
  void UnregisterWindow();
  // Creates the shadow on first use (showing the window first), then stacks it
  // under the window and shows it.
  void ShowShadow();

  // Made with the first call: only the main window shows one, and making one asks the
  // desktop for its tray, which every other window's start would wait for.
  QSystemTrayIcon* tray_icon();
  ShadowBox* shadow() const { return shadow_; }
  bool IsDragging() const { return dragging_; }

 protected:
  // Whether the desktop offers a system tray; the main window only hides itself
  // into the tray when one exists, so that it can always be reached again.
  virtual bool IsTrayAvailable() const;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void MoveShadowTo(const QPoint& window_pos);

  QSystemTrayIcon* tray_icon_ = nullptr;
  bool dragging_ = false;
  int press_x_ = 0;
  int press_y_ = 0;
  ShadowBox* shadow_ = nullptr;
  // Manual drag, where the platform cannot move the window itself.
  bool manual_drag_ = false;
  QPoint drag_start_global_;
  QPoint drag_start_pos_;
  // Keys the window was registered under; the destructor cannot ask the subclass.
  bool registered_ = false;
  std::wstring registered_class_;
  std::wstring registered_id_;
};
