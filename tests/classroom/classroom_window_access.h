#pragma once

// The classroom window as a test reaches into it. The window stays the ClassRoomWindow it
// was made as (the tests never take it for a type it is not); its accessor binds the inner
// state the tests read by reference, so each read sees what the window holds now, and
// passes the calls the tests make on to the window.
//
//   BoardsWindow* window = Open(...);   // an accessor: using BoardsWindow = ClassRoomWindowTestAccess
//   window->goBoard->...;               // the window's own member
//   window->IsSyncing();                // the window's own call
//   QTest::mouseClick(window->Window(), ...);  // the window itself, where a QWidget* is asked for
//
// A member a test needs is one more line below; so is a call of the window's.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "classroom/classroom_window.h"

// Befriended by ClassRoomWindow: the one way a test reads its protected state.
class ClassRoomWindowTestAccess {
  QPointer<ClassRoomWindow> window_;  // first: the bindings below are made from it

 public:
  // The accessor of `window`, one per window for the whole test program (so two accessors
  // are equal exactly when their windows are, and one kept across a window's end never
  // names another window); null when `window` is null or no classroom window.
  static ClassRoomWindowTestAccess* Of(QWidget* window) {
    auto* room = qobject_cast<ClassRoomWindow*>(window);
    if (!room) return nullptr;
    static std::vector<std::unique_ptr<ClassRoomWindowTestAccess>> made;
    for (const auto& access : made)
      if (access->window_ == room) return access.get();
    made.emplace_back(new ClassRoomWindowTestAccess(room));
    return made.back().get();
  }

  ClassRoomWindowTestAccess(const ClassRoomWindowTestAccess&) = delete;
  ClassRoomWindowTestAccess& operator=(const ClassRoomWindowTestAccess&) = delete;

  // The window; null once it was deleted (the bindings below must not be read then).
  ClassRoomWindow* Window() const { return window_; }

  // ---- the window's state (protected there), bound by reference ----
#define KMV_WINDOW_MEMBER(name) decltype(ClassRoomWindow::name)& name = window_->name
  KMV_WINDOW_MEMBER(boardSize);
  KMV_WINDOW_MEMBER(bottomBar);
  KMV_WINDOW_MEMBER(chessBoard);
  KMV_WINDOW_MEMBER(chessDragPiece);
  KMV_WINDOW_MEMBER(chessSeatPanel);
  KMV_WINDOW_MEMBER(coursewareForm);
  KMV_WINDOW_MEMBER(echoLossReconnects);
  KMV_WINDOW_MEMBER(firstSyncDone);
  KMV_WINDOW_MEMBER(gameStartedMarker);
  KMV_WINDOW_MEMBER(goBoard);
  KMV_WINDOW_MEMBER(goDrawBoard);
  KMV_WINDOW_MEMBER(goMarkForm);
  KMV_WINDOW_MEMBER(goMovingStone);
  KMV_WINDOW_MEMBER(goSeatPanel);
  KMV_WINDOW_MEMBER(handDrawingOn);
  KMV_WINDOW_MEMBER(heartbeat);
  KMV_WINDOW_MEMBER(importToast);
  KMV_WINDOW_MEMBER(laggingRecords);
  KMV_WINDOW_MEMBER(lateSenderMoves);
  KMV_WINDOW_MEMBER(manualImportMask);
  KMV_WINDOW_MEMBER(pauseOverlay);
  KMV_WINDOW_MEMBER(recordDownloads);
  KMV_WINDOW_MEMBER(rightBar);
  KMV_WINDOW_MEMBER(roomSeats);
  KMV_WINDOW_MEMBER(staleRecords);
  KMV_WINDOW_MEMBER(startMask);
  KMV_WINDOW_MEMBER(studentSelectPopup);
  KMV_WINDOW_MEMBER(studentPage);
  KMV_WINDOW_MEMBER(studentPageType);
  KMV_WINDOW_MEMBER(sync);
  KMV_WINDOW_MEMBER(syncsAgain);
  KMV_WINDOW_MEMBER(syncToast);
  KMV_WINDOW_MEMBER(teacherPage);
  KMV_WINDOW_MEMBER(teacherPageType);
  KMV_WINDOW_MEMBER(toolBar);
  KMV_WINDOW_MEMBER(topBar);
#undef KMV_WINDOW_MEMBER

  // ---- the window's calls (its public ones and QWidget's), passed on ----
#define KMV_WINDOW_CALL(name)                                    \
  template <class... Args>                                       \
  decltype(auto) name(Args&&... args) const {                    \
    return window_->name(std::forward<Args>(args)...);           \
  }
  // Entry, channels and the lesson.
  KMV_WINDOW_CALL(Info)
  KMV_WINDOW_CALL(IsCourseStarted)
  KMV_WINDOW_CALL(IsSyncing)
  KMV_WINDOW_CALL(FinishLessonSync)
  KMV_WINDOW_CALL(ShowDisconnectedToast)
  KMV_WINDOW_CALL(SlotDataChannelRevMsgCb)
  KMV_WINDOW_CALL(SlotDataChannelStateCb)
  KMV_WINDOW_CALL(SlotRecoveryGetWbDataFromPeer)
  KMV_WINDOW_CALL(SignalRecoveryGetWbDataFromPeer)
  // Students, seats and boards.
  KMV_WINDOW_CALL(PendingSeatRecords)
  KMV_WINDOW_CALL(RoomsMembersShown)
  KMV_WINDOW_CALL(SeatedGameRunning)
  KMV_WINDOW_CALL(SeatsKind)
  KMV_WINDOW_CALL(Turn)
  KMV_WINDOW_CALL(CurrentBoardKind)
  KMV_WINDOW_CALL(SlotTeaAddCancelStuChess)
  KMV_WINDOW_CALL(SlotTeaExchangeStuChess)
  KMV_WINDOW_CALL(OnHistoryBoardChosen)
  KMV_WINDOW_CALL(SendBoardStroke)
  // Pages.
  KMV_WINDOW_CALL(OnTeaChangePage)
  KMV_WINDOW_CALL(OnStuChangePage)
  KMV_WINDOW_CALL(OnReceiveChangeBoardType)
  // The widget.
  KMV_WINDOW_CALL(show)
  KMV_WINDOW_CALL(close)
  KMV_WINDOW_CALL(isVisible)
  KMV_WINDOW_CALL(grab)
  KMV_WINDOW_CALL(width)
  KMV_WINDOW_CALL(height)
  KMV_WINDOW_CALL(rect)
#undef KMV_WINDOW_CALL
  template <class T>
  T findChild(const QString& name = QString(),
              Qt::FindChildOptions options = Qt::FindChildrenRecursively) const {
    return window_->findChild<T>(name, options);
  }
  template <class T>
  QList<T> findChildren(const QString& name = QString(),
                        Qt::FindChildOptions options = Qt::FindChildrenRecursively) const {
    return window_->findChildren<T>(name, options);
  }

 private:
  explicit ClassRoomWindowTestAccess(ClassRoomWindow* window) : window_(window) {}
};
