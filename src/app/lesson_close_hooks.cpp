#include "app/lesson_close_hooks.h"

#include <QVariant>

#include "app/form_manager.h"
#include "app/im_custom_message.h"
#include "app/main_window.h"
#include "homepage/appraise_manager.h"
#include "lesson/class_online_close_services.h"
#include "setting/device_detect_pop_form_ex.h"
#include "ui/base_widget.h"

void InstallLessonCloseHooks() {
  ClassOnlineCloseServices services;
  // The settings page may show devices the lesson held: after a lesson the teacher sees
  // the student address book instead; any other page is refreshed.
  services.refresh_main_page = [] {
    FormManager* forms = FormManager::GetInstance();
    MainWindow* main = GetMainWindow();
    QWidget* current = forms->GetCurrentForm();
    if (main && current && current == main->page(kFormSettings)) {
      main->SetLeftBarCurrent(kFormStudents);
      main->SlotSwitchForm(kFormStudents, 0, QVariant());
      return;
    }
    forms->RefreshCurrentForm();
  };
  services.refresh_current_page = [] { FormManager::GetInstance()->RefreshCurrentForm(); };
  // A device check left open would hold the devices the next lesson needs.
  services.close_device_check = [] { CloseDeviceDetectPopForm(); };
  // The lesson-end notice lands in the student's one-to-one chat.
  services.send_custom_message = [](const std::string& session_id, const std::string& content,
                                    const std::string& attachment) {
    SendImCustomMessage(session_id, content, attachment);
  };
  // The closed lesson's bill, or its evaluation when it still waits for one.
  services.open_appraisal = [](uint64_t course_id) {
    AppraiseManager::GetInstance()->OnOneToOneLessonClosed(static_cast<int64_t>(course_id));
  };
  SetClassOnlineCloseServices(std::move(services));
}
