#pragma once

#include <QObject>

#include <string>

#include "base/weak_callback.h"
#include "common/call_records.h"

class ClassOnlineWindow;

// The way into the one-to-one lesson window from the rest of the program. There is at
// most one lesson window, registered as ("ClassOnlineWindow", "ClassOnlineWindow"); a
// request to open another brings the open one to the front, and it keeps its own call.
// The manager holds no state; UI thread only.
class ClassOnlineManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static ClassOnlineManager* GetInstance();

  // Opens the lesson of an accepted call (whose channels exist) or raises the open one.
  void OpenClassOnlineWindow(One2OneCallInfo call_info);
  // True from the window's registration (before its set-up runs) until its close is
  // accepted.
  bool IsClassOnlineWindowOpen() const;
  // Drops the call's invitation for the channel and closes the call session.
  void FinishCallSession(std::string channel);
  // Clears the command store's lesson state before a new call.
  void ResetCommandManager();

  // The registered lesson window, or null.
  static ClassOnlineWindow* GetClassOnlineWindow();

 private:
  ClassOnlineManager() = default;
};

// Raises the open lesson window, or creates, initialises and shows a new one.
void ShowClassOnlineWindow(int subject_type, One2OneCallInfo call_info);
