#pragma once

#include <QVariant>

#include <functional>

// What the homepage pages need of the main window, which lives above this folder:
// its loading page and its page switch. The application installs them when it builds
// the main window's pages; without them (no main window) both do nothing.
struct HomepageShellHooks {
  std::function<void(bool)> show_loading;
  // (page id, sub id, data), recorded in the page history as a user's switch is.
  std::function<void(int, int, QVariant)> switch_form;
};

void SetHomepageShellHooks(HomepageShellHooks hooks);
void ShowHomepageLoading(bool show);
void SwitchMainForm(int formId, int subId, const QVariant& data);

// Page ids of the main window that the homepage pages open.
constexpr int kHomepageEvaluationsForm = 8;
constexpr int kHomepageSuccessCasesForm = 9;
