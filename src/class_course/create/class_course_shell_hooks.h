#pragma once

#include <QVariant>

#include <functional>

class QWidget;

// What the class-course pages need of the main window, which stands above them: the
// shell installs these at start-up. Without them the pages act as without a main window
// (the create button does nothing, no page switch).
struct ClassCourseShellHooks {
  std::function<QWidget*()> main_window;
  // Hands the widget to the main window's shadow overlay, which owns it from then on.
  std::function<void(QWidget*)> show_shadow_form;
  // Shows page formId with sub page subId and data, recording it in the history.
  std::function<void(int formId, int subId, const QVariant& data)> switch_form;
  // Reloads the page the main window shows.
  std::function<void()> refresh_current_form;
  // Shows (true) or hides (false) the main window's loading page.
  std::function<void(bool)> show_loading;
};

void SetClassCourseShellHooks(ClassCourseShellHooks hooks);
const ClassCourseShellHooks& GetClassCourseShellHooks();
// The main window through the hooks, or null.
QWidget* ClassCourseMainWindow();

// The main window's page of the class courses and its sub pages.
constexpr int kClassCourseFormId = 3;
constexpr int kClassCourseSubList = 0;
constexpr int kClassCourseSubCreation = 2;
