#pragma once
// Signing the demo teacher in from inside the program, as a teacher would: type the
// mobile number and password on the login page, click the login button once it is
// enabled, then wait for the main window. Used by the program's process tests and the
// start-up benchmark; the credentials come from KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "app/app_tool.h"
#include "app/main_window.h"
#include "login/large_login_form_ex.h"
#include "login/login_form_ex.h"
#include "testing/app/child_trace.h"
#include "ui/c_line_edit.h"

namespace demo_sign_in {

inline QString EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? QString::fromLocal8Bit(value) : QString();
}

// Fills the login page with the demo teacher (unless something is typed there already)
// and returns its login button once the button can be clicked; nullptr while there is
// no login window or the login is still locked.
inline QPushButton* ReadyLoginButton() {
  auto* login = dynamic_cast<LargeLoginFormEx*>(FindLoginWindow());
  if (!login) return nullptr;
  LoginFormEx* page = login->LoginPage();
  if (page->MobileField()->GetText().isEmpty()) {
    page->MobileField()->SetText(EnvText("KMV_DEMO_MOBILE"));
    page->PasswordField()->SetText(EnvText("KMV_DEMO_PASSWORD"));
  }
  auto* button = page->findChild<QPushButton*>("btn_login_401");
  return button && button->isEnabled() ? button : nullptr;
}

// The sign-in has ended on the main window: it is shown and the login window is gone.
inline bool MainWindowStands() {
  MainWindow* main = GetMainWindow();
  return main && main->isVisible() && !FindLoginWindow();
}

// From now on the main window's exit question is answered yes without being shown.
inline void AnswerExitQuestionYes() {
  MainWindow::SetPromptForTesting(nullptr, [](const QString&, std::function<void(int)> done) {
    done(0);
  });
}

// Ends the program at once from whatever window it is at: once there is a main window,
// its exit with the question answered yes; before, the login window's close, which ends
// the program as it does for a teacher; with neither (between the two), the program's own
// orderly exit.
inline void ExitFromAnyWindow() {
  AnswerExitQuestionYes();
  if (MainWindow* main = GetMainWindow()) {
    main->ConfirmExit();
  } else if (QWidget* login = FindLoginWindow()) {
    login->close();
  } else {
    QuitApplication(3);
  }
}

// Logs out and ends the program as a teacher would: the quit button of the main window's
// pop-up when there is one, else ExitFromAnyWindow(). True when the pop-up's button was used.
inline bool LogOutAndExit() {
  AnswerExitQuestionYes();
  QPushButton* quit = nullptr;
  for (QWidget* widget : QApplication::allWidgets())
    if (widget->objectName() == "btn_quit") quit = qobject_cast<QPushButton*>(widget);
  if (quit) quit->click();
  else ExitFromAnyWindow();
  return quit != nullptr;
}

// Clicks the login button once it can be clicked (see ReadyLoginButton) and watches the
// attempt; false while it cannot. The login page hands its button back only when the
// attempt failed: then the run's sign-in has failed, which the trace records as
// "failed sign-in: <the page's tip>", and the program ends at once from the login window.
// A sign-in that succeeds closes the login window, and the watch with it.
inline bool ClickLogin() {
  QPushButton* button = ReadyLoginButton();
  if (!button) return false;
  button->click();
  auto* watch = new QTimer(FindLoginWindow());
  QObject::connect(watch, &QTimer::timeout, [watch, button] {
    if (!button->isEnabled()) return;
    watch->stop();
    QLabel* tip = button->parentWidget()->window()->findChild<QLabel*>("lb_text_105");
    child_trace::Write("failed sign-in: " +
                       (tip && tip->isVisible() ? tip->text().toStdString() : std::string()));
    ExitFromAnyWindow();
  });
  watch->start(20);
  return true;
}

// The sign-in step of a demo run, one Turn() per tick of its timer: with `autoplay` the
// login button is clicked once it can be ("login clicked" traced); a person clicks it
// himself, the credentials filled in. Turn() is true once the sign-in has ended on the main
// window ("signed_in main_window" traced); waiting(): the login was clicked and the main
// window has not come yet.
class SignInStep {
 public:
  bool Turn(bool autoplay) {
    if (!clicked_) {
      if (!autoplay) {
        ReadyLoginButton();  // fills the credentials
        clicked_ = MainWindowStands();
      } else if (ClickLogin()) {
        child_trace::Write("login clicked");
        clicked_ = true;
      }
    }
    if (!clicked_ || !MainWindowStands()) return false;
    child_trace::Write("signed_in main_window");
    return true;
  }
  bool waiting() const { return clicked_; }

 private:
  bool clicked_ = false;
};

}  // namespace demo_sign_in
