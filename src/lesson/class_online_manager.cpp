/*
 * Opens the one-to-one lesson window or brings the existing one forward, and passes call clean-up
 * on to the call session and the command store. The free function below first looks for a
 * registered window; when it finds one, the new call info is dropped.
 */
#include "lesson/class_online_manager.h"

#include "channel/call_session.h"
#include "command/command_manager.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_window_lookup.h"

ClassOnlineManager* ClassOnlineManager::GetInstance() {
  static ClassOnlineManager* instance = new ClassOnlineManager();
  return instance;
}

void ClassOnlineManager::OpenClassOnlineWindow(One2OneCallInfo call_info) {
  const int subject_type = call_info.subject_id;
  ShowClassOnlineWindow(subject_type, std::move(call_info));
}

bool ClassOnlineManager::IsClassOnlineWindowOpen() const {
  return GetClassOnlineWindow() != nullptr;
}

void ClassOnlineManager::FinishCallSession(std::string channel) {
  CallSession::GetInstance()->DropInvite(std::move(channel));
  CallSession::GetInstance()->Close();
}

void ClassOnlineManager::ResetCommandManager() { CommandManager::GetInstance()->Reset(); }

ClassOnlineWindow* ClassOnlineManager::GetClassOnlineWindow() {
  // The leading :: selects the free lookup function; without it this method would call itself
  // without end.
  return qobject_cast<ClassOnlineWindow*>(::GetClassOnlineWindow());
}

void ShowClassOnlineWindow(int subject_type, One2OneCallInfo call_info) {
  if (ClassOnlineWindow* open = ClassOnlineManager::GetClassOnlineWindow()) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  // Created without a parent, so no other widget's destruction takes the lesson down.
  auto* window = new ClassOnlineWindow(subject_type, std::move(call_info), nullptr);
  window->InitWindow();
  window->show();
}
