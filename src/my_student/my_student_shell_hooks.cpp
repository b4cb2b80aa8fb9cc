/*
 * Keeps one set of main-window hooks for the whole process; setting replaces it whole.
 */
#include "my_student/my_student_shell_hooks.h"

namespace {
MyStudentShellHooks& Hooks() {
  static MyStudentShellHooks hooks;
  return hooks;
}
}  // namespace

void SetMyStudentShellHooks(MyStudentShellHooks hooks) { Hooks() = std::move(hooks); }
const MyStudentShellHooks& GetMyStudentShellHooks() { return Hooks(); }
