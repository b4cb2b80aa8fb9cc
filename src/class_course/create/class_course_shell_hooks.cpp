/*
 * Keeps one process-wide set of shell callbacks, replaced as a whole on installation, and asks it
 * for the main window when that callback is set.
 */
#include "class_course/create/class_course_shell_hooks.h"

namespace {
ClassCourseShellHooks& Hooks() {
  static ClassCourseShellHooks hooks;
  return hooks;
}
}  // namespace

void SetClassCourseShellHooks(ClassCourseShellHooks hooks) { Hooks() = std::move(hooks); }

const ClassCourseShellHooks& GetClassCourseShellHooks() { return Hooks(); }

QWidget* ClassCourseMainWindow() {
  return Hooks().main_window ? Hooks().main_window() : nullptr;
}
