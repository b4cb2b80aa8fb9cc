// The program run as a child process for the end-to-end test of the main window's boxes and
// of the chat page's first chat. It records each step in the file named by KMV_APP_TRACE
// (one line each) and, once the event loop runs, acts on the windows with the mouse and
// the keyboard as a teacher (through the X server where the program runs on one):
//   signs the demo teacher in on the login window, whose chats hold unread messages;
//   opens "我的消息": the page opens its first chat by itself, and the child traces that
//   chat's unread mark, the list's count of unread messages and the left bar's badge;
//   opens "通讯录", whose tip comes up over the main window, and closes the tip with Escape;
//   opens "班课管理" and "关于班课" in it, and closes the questions with Escape;
//   opens "个人中心" and "提现" in it, clicks into the notice and closes it with Escape;
//   opens "提现" again and goes to "棋谱管理": the notice goes with the page;
//   logs out and lets the program exit in order.
// A step that does not come within its bound ends the run with a "failed <what>" line.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>

#include "account/account_balance_info_form_ex.h"
#include "account/account_outer_page_form_ex.h"
#include "app/main_left_bar_form_ex.h"
#include "app/main_window.h"
#include "class_course/classcourse_about_form_ex.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "my_student/audition_tip_form_ex.h"
#include "testing/app/child_program.h"
#include "testing/app/child_steps.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/x_input.h"
#include "ui/custom_head_form_ex.h"
#include "ui/window_registry.h"

namespace {

constexpr qint64 kStepBoundMs = 60000;

using child_steps::Step;

template <typename T>
T* Shown() {
  MainWindow* main = GetMainWindow();
  if (!main) return nullptr;
  for (T* widget : main->findChildren<T*>())
    if (widget->isVisible()) return widget;
  return nullptr;
}

QToolButton* LeftBarButton(const char* name) {
  MainWindow* main = GetMainWindow();
  return main ? main->findChild<QToolButton*>(name) : nullptr;
}

BaseWindow* CashNotice() {
  return WindowRegistry::GetInstance()->GetWindow(GetCashUnavailableFormEx::kClassName,
                                                  GetCashUnavailableFormEx::kClassName);
}

// The number in the session list's "共N条未读消息".
int ListedUnread(SessionListForm* list) {
  QString digits;
  for (QChar c : list->count_label()->text())
    if (c.isDigit()) digits += c;
  return digits.isEmpty() ? -1 : digits.toInt();
}

class BoxesRun : public child_steps::StepRun {
 public:
  BoxesRun() : StepRun(kStepBoundMs) {}

  void Start() {
    steps_.push_back({"login clicked", nullptr, [] { return demo_sign_in::ClickLogin(); }});
    steps_.push_back({"signed_in main_window", nullptr, [] {
                        return demo_sign_in::MainWindowStands() && LeftBarButton("tbtn_message");
                      }});
    // The left bar counts the unread messages of every chat before the page opens.
    steps_.push_back({"unread before", nullptr, [this] {
                        MainLeftBarFormEx* bar = GetMainWindow()->findChild<MainLeftBarFormEx*>();
                        if (!bar || !bar->badge()->isVisible()) return false;
                        unreadBefore_ = bar->badge()->text().toInt();
                        Detail(std::to_string(unreadBefore_));
                        return unreadBefore_ > 0;
                      }});
    steps_.push_back(ClickStep(
        "chat opened", [] { return LeftBarButton("tbtn_message"); }, [this] {
          MessageMainForm* page = Shown<MessageMainForm>();
          if (!page || !page->current_list()) return false;
          const std::string id = page->current_list()->GetSessionId();
          SessionItemForm* row = page->session_list()->FindRow(id);
          if (!row || !row->IsSelected()) return false;
          // Settled: the list's count is the sum of the rows' marks.
          int rows = 0;
          for (const std::string& other : page->session_list()->Order())
            if (SessionItemForm* r = page->session_list()->FindRow(other))
              rows += r->head()->unread_count();
          const int listed = ListedUnread(page->session_list());
          if (listed != rows) return false;
          MainLeftBarFormEx* bar = GetMainWindow()->findChild<MainLeftBarFormEx*>();
          const int badge = bar->badge()->isVisible() ? bar->badge()->text().toInt() : 0;
          if (badge != listed) return false;
          Detail("row unread " + std::to_string(row->head()->unread_count()) + " listed " +
                 std::to_string(listed) + " of " + std::to_string(unreadBefore_));
          return true;
        }));
    steps_.push_back(ClickStep("tip shown", [] { return LeftBarButton("tbtn_mystu"); },
                               [] { return Shown<AuditionTipFormEx>() != nullptr; }));
    steps_.push_back(EscapeStep("tip closed by escape", GetMainWindow,
                                [] { return Shown<AuditionTipFormEx>() == nullptr; }));
    steps_.push_back(ClickStep("class courses shown",
                               [] { return LeftBarButton("tbtn_course_management"); },
                               [] { return ShownButton("btn_about") != nullptr; }));
    steps_.push_back(ClickStep("questions shown", [] { return ShownButton("btn_about"); },
                               [] { return Shown<ClasscourseAboutFormEx>() != nullptr; }));
    steps_.push_back(EscapeStep("questions closed by escape", GetMainWindow,
                                [] { return Shown<ClasscourseAboutFormEx>() == nullptr; }));
    steps_.push_back(ClickStep("account shown", [] { return LeftBarButton("tbtn_personal"); },
                               [] { return WithdrawButton() != nullptr; }));
    steps_.push_back(ClickStep("notice shown", WithdrawButton, [] {
      BaseWindow* notice = CashNotice();
      return notice && notice->isVisible();
    }));
    steps_.push_back(EscapeStep("notice closed by escape", CashNotice,
                                [] { return CashNotice() == nullptr; }));
    steps_.push_back(ClickStep("notice again", WithdrawButton, [] {
      BaseWindow* notice = CashNotice();
      return notice && notice->isVisible();
    }));
    // A page the notice does not cover: with no window manager to place it, it stands in
    // the screen's corner, over the top of the left bar.
    steps_.push_back(ClickStep("library shown", [] { return LeftBarButton("tbtn_class_manual"); },
                               [] { return CashNotice() == nullptr; }));
    StartSteps();
  }

 private:
  void Finish() override {
    child_trace::Write(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  static QPushButton* ShownButton(const char* name) {
    MainWindow* main = GetMainWindow();
    if (!main) return nullptr;
    for (QPushButton* button : main->findChildren<QPushButton*>(name))
      if (button->isVisible()) return button;
    return nullptr;
  }

  static QWidget* WithdrawButton() {
    auto* account = Shown<AccountBalanceInfoFormEx>();
    return account ? account->withdrawButton() : nullptr;
  }

  // `target` clicked as soon as it can take the click (its window placed), until `done`.
  Step ClickStep(std::string name, std::function<QWidget*()> target, std::function<bool()> done) {
    return {std::move(name), [this] { clicked_ = false; },
            [this, target = std::move(target), done = std::move(done)] {
              if (!clicked_) clicked_ = x_input::PersonClick(target());
              return clicked_ && done();
            }};
  }

  // Escape typed into `window` once it has the keyboard (a click on its title bar, clear of
  // its controls, gives it the keyboard where no window manager did), until `done`.
  Step EscapeStep(std::string name, std::function<QWidget*()> window, std::function<bool()> done) {
    return {std::move(name), [this] { typed_ = false; clicked_ = false; },
            [this, window = std::move(window), done = std::move(done)] {
              QWidget* target = window();
              if (!typed_ && target) {
                if (!target->isActiveWindow()) {
                  if (!clicked_)
                    clicked_ = x_input::ClickAt(target->mapToGlobal(QPoint(target->width() / 3, 20)));
                  return false;
                }
                typed_ = x_input::Available() ? x_input::TypeKey("Escape") : false;
                if (!x_input::Available()) {
                  QWidget* focus = QApplication::focusWidget();
                  QTest::keyClick(focus ? focus : target, Qt::Key_Escape);
                  typed_ = true;
                }
                return false;
              }
              return typed_ && done();
            }};
  }

  int unreadBefore_ = 0;
  bool clicked_ = false;
  bool typed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  static BoxesRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
