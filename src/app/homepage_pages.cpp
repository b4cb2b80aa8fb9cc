/*
 * Makes the three homepage pages and does their entry work when the window switches to them.
 * Creating the homepage also installs hooks through which the pages reach the main window without
 * holding it. On entry, the teacher to show comes from the login for the homepage and from the
 * switch data for the two lists.
 */
#include "app/homepage_pages.h"

#include "app/main_window.h"
#include "homepage/all_evaluation_form_ex.h"
#include "homepage/all_success_case_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/main_homepage_form_ex.h"
#include "login/login_user_info.h"

namespace {

// The window is looked up at each call, so a hook that fires while there is no main window does
// nothing.
void InstallHomepageShellHooks() {
  HomepageShellHooks hooks;
  hooks.show_loading = [](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  };
  hooks.switch_form = [](int formId, int subId, QVariant data) {
    if (MainWindow* window = GetMainWindow()) window->SlotSwitchForm(formId, subId, data);
  };
  SetHomepageShellHooks(std::move(hooks));
}

// The teacher id a page switch carries; 0 when the data does not convert.
int64_t TeacherIdOf(const QVariant& data) {
  // A number or numeric text converts, so "1234" gives 1234 and "abc" gives 0.
  bool ok = false;
  const qlonglong id = data.toLongLong(&ok);
  return ok ? id : 0;
}

}  // namespace

QWidget* NewHomepagePage(int formId, QWidget* parent) {
  switch (formId) {
    case kFormHomepage:
      // Set before the page is built, so the hooks are already in place when its constructor runs.
      InstallHomepageShellHooks();
      return new MainHomepageFormEx(parent);
    case kFormEvaluations:
      return new AllEvaluationFormEx(parent);
    case kFormSuccessCases:
      return new AllSuccessCaseFormEx(parent);
    default:
      return nullptr;
  }
}

// The homepage is recognised by its id, the lists by the page's real type; a null page matches
// neither list.
void EnterHomepagePage(QWidget* page, int formId, const QVariant& data) {
  if (formId == kFormHomepage) {
    HomepageManager::GetInstance()->teacherId = LoginUserInfo::GetInstance()->userId;
  } else if (auto* evaluations = qobject_cast<AllEvaluationFormEx*>(page)) {
    // Invalid data means the switch names no teacher, so the list keeps the one it has. The choice
    // must precede Reload, which would otherwise run for the previous teacher.
    if (data.isValid()) evaluations->ShowFor(TeacherIdOf(data));
    evaluations->Reload();
  } else if (auto* cases = qobject_cast<AllSuccessCaseFormEx*>(page)) {
    if (data.isValid()) cases->ShowFor(TeacherIdOf(data));
  }
}
