#pragma once

// Closes a popup that closes when it loses the focus (a frameless tool window over another
// window: it takes no mouse grab, so the window below keeps taking clicks) on a press
// outside it as well.
//
// A focus watch alone leaves such a popup open under a window manager: the popup makes
// itself the program's active window as it shows, but the input focus comes to it only
// once the window manager has mapped it and acted on the program's request, a moment
// later (and never where the window manager keeps tool windows from the focus). A press
// on the window beside it in that moment moves no input focus (that window has it still),
// and the focus that follows goes to the popup: nothing loses the focus, and the popup
// stays open. The watch sees the program's presses while the popup shows and dismisses
// the popup on any press on another of the program's windows; the press itself goes on
// to where it landed, and the window it landed in takes the focus, as a click there does
// where no popup stands: the popup may have had the focus by then, or have had it only in
// the program's own count, or get it from the window manager only after it went, and no
// window would have it once the popup goes.
// UI thread only.
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class OutsidePressWatch : public QObject {
 public:
  // Watches `popup` (a top-level window), whose child it becomes; `dismiss` closes it.
  OutsidePressWatch(QWidget* popup, std::function<void()> dismiss);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window a press beside the popup landed in gets the focus.
  void FocusPressedWindow(QWidget* pressed);

  QWidget* popup_;
  std::function<void()> dismiss_;
  // The window of the press that closed the popup, until the popup shows again.
  QPointer<QWidget> pressed_beside_;
  bool watching_ = false;
};
