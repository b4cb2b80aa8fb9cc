#pragma once
// The chat page of the program run as a child process for the chat process tests, and the
// steps its runs share, each taken with the teacher's clicks: the sign-in on the login
// window, the chat page opened from the left bar, a session opened from the session list.
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/main_window.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_list_form.h"
#include "testing/app/child_steps.h"
#include "testing/app/demo_sign_in.h"

namespace chat_child {

// Where the service double serves the files the students send (KMV_CHAT_BASE_URL).
inline std::string BaseUrl() {
  const char* url = std::getenv("KMV_CHAT_BASE_URL");
  return url ? url : "";
}

// The main window's chat page, or null before there is one.
inline MessageMainForm* ChatPage() {
  MainWindow* main = GetMainWindow();
  return main ? main->findChild<MessageMainForm*>() : nullptr;
}

// The message list of the session the chat page shows, or null.
inline BaseBubbleListForm* List() {
  MessageMainForm* page = ChatPage();
  return page ? page->current_list() : nullptr;
}

// A left click in the middle of the widget; nothing without one.
inline void Click(QWidget* widget) {
  if (widget) QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The login window's button clicked once the demo teacher is filled in and it can be.
inline child_steps::Step ClickLogin() {
  return {"login clicked", nullptr, [] { return demo_sign_in::ClickLogin(); }};
}

// Signed in: the main window stands with its chat page, and `more` holds.
inline child_steps::Step SignedIn(std::function<bool()> more) {
  return {"signed_in main_window", nullptr, [more = std::move(more)] {
            return demo_sign_in::MainWindowStands() && ChatPage() && more();
          }};
}

// The left bar's chat button clicked, until the chat page shows with `session` listed.
inline child_steps::Step ShowChatPage(const char* session) {
  return {"chat page shown",
          [] { Click(GetMainWindow()->findChild<QToolButton*>("tbtn_message")); },
          [session] {
            MessageMainForm* page = ChatPage();
            return page->isVisible() && page->session_list()->FindRow(session);
          }};
}

// `session`'s row clicked, until the page shows its list and `loaded` (when given) holds of
// that list: the step `name`.
inline child_steps::Step OpenSession(std::string name, const char* session,
                                     std::function<bool(BaseBubbleListForm*)> loaded = nullptr) {
  return {std::move(name), [session] { Click(ChatPage()->session_list()->FindRow(session)); },
          [session, loaded = std::move(loaded)] {
            BaseBubbleListForm* list = List();
            return list && list->GetSessionId() == session && (!loaded || loaded(list));
          }};
}

}  // namespace chat_child
