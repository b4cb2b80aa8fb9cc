#pragma once

#include <QPointer>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QPushButton;

// The capture overlay's floating tool bar: Cancel and Confirm.
class CaptureIconsForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 172;
  static constexpr int kHeight = 78;

  explicit CaptureIconsForm(QWidget* parent = nullptr);
  QPushButton* close_button() const { return btn_close_; }
  QPushButton* confirm_button() const { return btn_confirm_; }

 signals:
  void SignalConfirm();
  void SignalClose();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* btn_close_ = nullptr;
  QPushButton* btn_confirm_ = nullptr;
};

// A full-screen overlay over a still picture of the primary screen, taken when it is
// made. The user drags a selection, then moves it or resizes it by eight handles;
// Confirm or Return delivers the selected part, a right click, Escape or Cancel hides
// the overlay without a picture.
class CaptureScreen : public QWidget {
  Q_OBJECT

 public:
  enum State { kIdle, kSelecting, kSelected, kMoving, kMoved, kResizing, kResized };

  explicit CaptureScreen(QWidget* parent = nullptr);
  ~CaptureScreen() override;

  int state() const { return state_; }
  QRect selection() const { return selection_; }
  // The handle square (1 to 8) under the point, 0 for none.
  int HandleAt(const QPoint& point) const;
  CaptureIconsForm* tool_bar() const { return tool_bar_; }

  // The rectangle between two points: from the smaller coordinate up to but not
  // including the larger one, one pixel when they are equal.
  static QRect RectBetween(const QPoint& a, const QPoint& b);
  // Where the tool bar goes for a bottom-right handle square at `handle` on `screen`.
  static QPoint ToolBarPosition(const QPoint& handle, const QRect& screen);

 signals:
  void SignalCompleteCature(QPixmap picture);

 public slots:
  void SlotComplete();
  void SlotClose();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect CurrentSelection() const;
  void ComputeHandles(const QRect& r);
  void ClearHandles();
  void PlaceToolBar();
  void Finish(bool deliver);
  static Qt::CursorShape HandleCursor(int handle);

  QPixmap screen_;
  QPixmap selected_;
  QPoint start_;
  QPoint end_;
  QPoint anchor_;
  QPoint current_;
  int state_ = kIdle;
  QRect selection_;
  QRect handles_[9];
  int pressed_handle_ = 0;
  // A window of its own: the orderly exit may delete it first.
  QPointer<CaptureIconsForm> tool_bar_;
};
