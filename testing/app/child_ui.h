#pragma once
// What a program run as a child process for a process test does on its own windows, as a
// teacher would: clicks, typing, answering a message box, the log-out that ends the run.
// Used by the tests' children.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLatin1String>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>

#include "app/main_window.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/msg_box_answer.h"
#include "ui/msg_box.h"

namespace child_ui {

// A shown, enabled widget of that object name inside `parent`, or null.
template <typename T>
T* Shown(QWidget* parent, const char* name) {
  if (!parent) return nullptr;
  for (T* widget : parent->findChildren<T*>(QLatin1String(name)))
    if (widget->isVisible() && widget->isEnabled()) return widget;
  return nullptr;
}

// A shown, enabled button inside `parent` that reads `text`, or null.
inline QPushButton* ShownButtonWithText(QWidget* parent, const QString& text) {
  if (!parent) return nullptr;
  for (QPushButton* button : parent->findChildren<QPushButton*>())
    if (button->isVisible() && button->isEnabled() && button->text() == text) return button;
  return nullptr;
}

// A left click on the button; false when there is none.
inline bool Click(QAbstractButton* button) {
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// A left click at a point of the window, as the window system delivers it: to whatever
// widget is under the point.
inline void ClickWindowAt(QWidget* window, QPoint at) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Types text a key at a time: plain keys for ASCII, the rest as an input method hands
// Chinese text over.
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(widget, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The log-out that ends a child's run, as a teacher does it: the main window's user menu
// (again if it closed before its entry was clicked), its log-out entry, then the exit
// question answered yes. Tick() takes one step per tick of the child's timer, once the
// step's widget is there, and traces it. A step that does not come within `boundMs` is
// traced as "failed <what>" and the program is ended from whatever window it is at
// (demo_sign_in::ExitFromAnyWindow), so that the run still ends in order; without a main
// window (the sign-in never got there) that happens at once.
// `over` runs once the sequence is over: after the question was answered, or before the
// given-up exit starts (what the child holds may still need the program's services).
class LogOut {
 public:
  LogOut(qint64 boundMs, std::function<void()> over) : boundMs_(boundMs), over_(std::move(over)) {}

  void Tick() {
    if (!clock_.isValid()) clock_.start();
    switch (step_) {
      case kUserMenu:
        if (Click(Shown<QPushButton>(GetMainWindow(), "btn_white_downarrow"))) {
          child_trace::Write("user menu clicked");
          step_ = kQuitEntry;
          // A menu opened again counts against the bound of its first opening.
          if (!menuOpened_) clock_.restart();
          menuOpened_ = true;
        } else if (!GetMainWindow()) {
          GiveUp("user menu: no main window");
        } else {
          GiveUpPast("user menu");
        }
        break;
      case kQuitEntry: {
        QPushButton* quit = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (!quit && widget->isVisible()) quit = Shown<QPushButton>(widget, "btn_quit");
        if (quit) {
          // The exit question is modal: its own loop must not run inside this tick, whose
          // timer would not fire again until it returned.
          QTimer::singleShot(0, quit, [quit] { QTest::mouseClick(quit, Qt::LeftButton); });
          Took(kExitQuestion, "logout clicked");
        } else if (!GiveUpPast("logout entry")) {
          // The menu closes as soon as it loses the focus (a window of the program may take
          // it just after the click): the teacher opens it again.
          step_ = kUserMenu;
        }
        break;
      }
      case kExitQuestion:
        if (AnswerMsgBox(QCoreApplication::translate("MainWindow", "MAIN_WINDOW_MSG_BOX_0"),
                         QCoreApplication::translate("MainWindow", "COMMON_OK"))) {
          Took(kOver, "exit confirmed");
          over_();
        } else {
          GiveUpPast("exit question");
        }
        break;
      case kOver:
        break;
    }
  }

 private:
  enum Step { kUserMenu, kQuitEntry, kExitQuestion, kOver };

  void Took(Step next, const std::string& trace) {
    child_trace::Write(trace);
    step_ = next;
    clock_.restart();
  }

  // True once past the bound, when the exit has been started without the sequence.
  bool GiveUpPast(const char* what) {
    if (clock_.elapsed() < boundMs_) return false;
    GiveUp(what);
    return true;
  }

  void GiveUp(const char* what) {
    child_trace::Write(std::string("failed ") + what);
    step_ = kOver;
    over_();
    demo_sign_in::ExitFromAnyWindow();
  }

  const qint64 boundMs_;
  const std::function<void()> over_;
  Step step_ = kUserMenu;
  bool menuOpened_ = false;
  QElapsedTimer clock_;
};

}  // namespace child_ui
