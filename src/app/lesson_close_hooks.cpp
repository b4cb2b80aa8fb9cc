#include "app/lesson_close_hooks.h"

#include <QVariant>

#include "app/form_manager.h"
#include "app/main_window.h"
#include "lesson/class_online_close_services.h"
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
  // The appraisal, the device check and the teacher's chats are not part of this program
  // yet: their services stay empty, and the lesson skips those steps.
  SetClassOnlineCloseServices(std::move(services));
}
