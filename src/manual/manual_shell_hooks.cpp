/*
 * Keeps one set of hooks, created on first use and replaced as a whole.
 */
#include "manual/manual_shell_hooks.h"

namespace {
ManualShellHooks& Hooks() {
  static ManualShellHooks hooks;
  return hooks;
}
}  // namespace

void SetManualShellHooks(ManualShellHooks hooks) { Hooks() = std::move(hooks); }

const ManualShellHooks& GetManualShellHooks() { return Hooks(); }
