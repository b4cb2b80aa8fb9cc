/*
 * Keeps one process-wide set of main-window callbacks, created empty on first use; a new install
 * replaces the whole set, and an unset callback is skipped.
 */
#include "homepage/homepage_shell_hooks.h"

namespace {
HomepageShellHooks& Hooks() {
  static HomepageShellHooks hooks;
  return hooks;
}
}  // namespace

void SetHomepageShellHooks(HomepageShellHooks hooks) { Hooks() = std::move(hooks); }

void ShowHomepageLoading(bool show) {
  if (Hooks().show_loading) Hooks().show_loading(show);
}

void SwitchMainForm(int formId, int subId, const QVariant& data) {
  if (Hooks().switch_form) Hooks().switch_form(formId, subId, data);
}
