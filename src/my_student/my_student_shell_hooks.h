#pragma once

// What the my-students page needs of the main window, which lives in a layer above it.
// The application installs the hooks when it builds the page; an empty hook means there
// is no main window (nothing is shown, nothing switches).

#include <QVariant>

#include <functional>

class QWidget;

struct MyStudentShellHooks {
  // The main window, or null when none is open.
  std::function<QWidget*()> main_window;
  // Hands the widget to the main window's shadow overlay, which owns it from then on.
  std::function<void(QWidget*)> show_shadow_form;
  std::function<void(bool)> show_loading;
  std::function<void(bool)> set_mask_visible;
  // Switches the main window to a page (form id, sub id, data).
  std::function<void(int, int, const QVariant&)> switch_form;
  // Refreshes the page the main window shows.
  std::function<void()> refresh_current_form;
};

void SetMyStudentShellHooks(MyStudentShellHooks hooks);
const MyStudentShellHooks& GetMyStudentShellHooks();

// The main window's page ids that these pages switch to.
constexpr int kMyStudentChatFormId = 2;
