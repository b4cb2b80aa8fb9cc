#pragma once

// Where the camera picture goes back to when a device check is done with it. The engine
// shows the one camera picture in one window at a time (ShowAgoraLocalVideo): a check's
// camera test takes it from the window that showed it (a lesson's own view, or a second
// check's preview) into its own preview and gives it back when the test stops. The check
// may be the lesson's own or the main window's settings page, which knows nothing of the
// lesson's windows: the owner of the view listens here and shows meanwhile that the check
// has the picture, in place of an empty view.
//
// A window that closes while a check holds its picture waits for it no more: the picture
// is given back only to a window that still exists, and with none to go to it ends.
// UI thread only.
#include <QMetaObject>
#include <QObject>
#include <qwindowdefs.h>

#include <map>
#include <vector>

class CameraInCheck : public QObject {
  Q_OBJECT

 public:
  static CameraInCheck* Instance();

  // The check `check` (a key of its own) took the picture into its preview `preview` from
  // `from` (0: it showed in no window). `from_object` is the program's own object of that
  // window, when it is one: the window's close drops its claim. A check that takes again
  // before it gave back keeps the window it took from first.
  void Take(const void* check, WId preview, WId from, QObject* from_object);
  // The check `check` is done with the picture: the window it goes back to, 0 when none
  // waits for it (it showed in no window, or that window has closed). When a second check
  // took the picture from this one's preview, the window waiting is the second check's to
  // give back to, and this one gets 0: the picture is not in its preview.
  WId GiveBack(const void* check);

 signals:
  // `window` lost its picture to a check (in_check true) or has it back (false).
  void SignalChanged(WId window, bool in_check);

 private:
  CameraInCheck() = default;
  // True while a check holds the picture that `window` showed and waits for.
  bool Holds(WId window) const;
  void Closed(WId window);

  struct Taken {
    const void* check;
    WId preview;
    WId from;
  };
  std::vector<Taken> taken_;
  // The windows whose close is watched, with the watch.
  std::map<WId, QMetaObject::Connection> watched_;
};
