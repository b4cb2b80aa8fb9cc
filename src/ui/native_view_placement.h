#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// Keeps the native windows of views that sit inside painted-only parents where the views
// are. A native view's window is a child of its nearest native ancestor's window, and Qt
// moves it only when the view itself moves or is shown: made before the parents were laid
// out, or left behind when one of them moves, it stays where the window system has it and
// shows what is drawn into it there, over the window's own paint (and takes the clicks
// meant for the controls it covers). Given views that share one parent, this places every
// native one where its widget is whenever the parent or one of its painted-only ancestors
// moves, is shown or gets another parent. UI thread only.
class NativeViewPlacement : public QObject {
 public:
  NativeViewPlacement(std::vector<QWidget*> views, QObject* owner);
  ~NativeViewPlacement() override;

  // Watches the views' parent and its ancestors up to the native one and places the
  // native views now: after a view got its native window.
  void Follow();
  // Places every native view where its widget is.
  void Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Unwatch();

  std::vector<QPointer<QWidget>> views_;
  std::vector<QPointer<QWidget>> watched_;
};
