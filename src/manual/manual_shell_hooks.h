#pragma once

// What the manual library needs of the main window and of its own dialogs, which live
// in layers above it. The application installs the hooks at start-up; an empty hook
// means that part is not there (no main window: no overlay, no loading page).

#include <cstdint>
#include <functional>

class QWidget;

struct ManualShellHooks {
  // The main window, or null when none is open.
  std::function<QWidget*()> main_window;
  // Hands the widget to the main window's shadow overlay, which owns it from then on.
  std::function<void(QWidget*)> show_shadow_form;
  std::function<void()> hide_shadow_form;
  std::function<void(bool)> show_loading;
  // Makes the import dialog for an import into folderId of fileCount files.
  std::function<QWidget*(int64_t folderId, int fileCount)> make_import_dialog;
};

void SetManualShellHooks(ManualShellHooks hooks);
const ManualShellHooks& GetManualShellHooks();
