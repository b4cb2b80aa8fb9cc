/*
 * Creates the my-students page and, before that, installs the callbacks through which it and the
 * chat page reach the rest of the program. The window callbacks look up the main window at each
 * call, so they keep no pointer to it.
 */
#include "app/my_student_page.h"

#include "app/form_manager.h"
#include "app/main_window.h"
#include "im/ui/im_ui_hooks.h"
#include "my_student/address_list_entrance_form_ex.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/popup_student_form.h"

QWidget* NewMyStudentPage(QWidget* parent) {
  MyStudentShellHooks hooks;
  hooks.main_window = []() -> QWidget* { return GetMainWindow(); };
  hooks.show_shadow_form = [](QWidget* widget) {
    // The callback takes over the widget: the window's shadow form receives it, or it is deleted
    // here when there is no main window. The caller must not delete it as well.
    if (MainWindow* window = GetMainWindow()) window->ShowShadowForm(widget);
    else delete widget;
  };
  hooks.show_loading = [](bool show) {
    if (MainWindow* window = GetMainWindow()) window->ShowLoading(show);
  };
  hooks.set_mask_visible = [](bool visible) {
    if (MainWindow* window = GetMainWindow()) window->SetMaskVisible(visible);
  };
  hooks.switch_form = [](int formId, int subId, const QVariant& data) {
    if (MainWindow* window = GetMainWindow()) window->SlotSwitchForm(formId, subId, data);
  };
  hooks.refresh_current_form = []() { FormManager::GetInstance()->RefreshCurrentForm(); };
  SetMyStudentShellHooks(hooks);
  // The chat page's "查看学生详情" opens the student's detail popup with what the IM
  // profile of the session's peer knows of the student.
  GetImUiHooks().showStudent = [](int64_t userId, const std::string& accId,
                                  const std::string& portrait, const std::string& nick,
                                  const std::string& remark) {
    PeerInfo info;
    info.id = userId;
    info.accId = accId;
    info.portraitUrl = portrait;
    info.name = nick;
    info.imRemarkName = remark;
    ShowPopupStudentWindow(info);
  };
  return new AddressListEntranceFormEx(parent);
}
