#pragma once

// Which window's camera picture a device check holds. The engine shows the one camera
// picture in one window at a time (ShowAgoraLocalVideo): a check's camera test takes it
// from the window that showed it (a lesson's own view) into its preview and gives it back
// when the test stops. The check may be the lesson's own or the main window's settings
// page, which knows nothing of the lesson's windows: the owner of the view listens here
// and shows meanwhile that the check has the picture, in place of an empty view.
// UI thread only.
#include <QObject>
#include <qwindowdefs.h>

class CameraInCheck : public QObject {
  Q_OBJECT

 public:
  static CameraInCheck* Instance();

  // The window whose picture a check holds now; 0 when none.
  WId taken_from() const { return taken_from_; }
  bool Holds(WId window) const { return window != 0 && window == taken_from_; }

  // A check took the picture of `window` (0: it showed in no window; a window while
  // another is held: the picture was in a check's preview) / gave it back.
  void Take(WId window);
  void GiveBack();

 signals:
  // `window` lost its picture to a check (in_check true) or has it back (false).
  void SignalChanged(WId window, bool in_check);

 private:
  CameraInCheck() = default;
  WId taken_from_ = 0;
};
