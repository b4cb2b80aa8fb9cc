/*
 * Walks through the creation of a class course and then the management lists, against a service
 * double started for this run. The walk is a chain of callbacks: each step fills a page, saves a
 * picture, clicks on and waits with When until the next state is reached, so the order of the
 * nested calls is the order on screen. After the confirmation, ShowManagement opens a second
 * window and goes through its three lists. The walk also runs without a screenshot path; then
 * nothing is saved and the windows stay open. Both windows are static and are deleted before the
 * application object goes.
 */
#include "tools/gallery/gallery_class_course.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <functional>
#include <memory>

#include "class_course/class_course_management_entrance_form.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/combo_box_ex.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "class_course/create/step_page_base_form.h"
#include "common/meta_types.h"
#include "testing/app/popup_list_click.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"
#include "tools/gallery/gallery_compose.h"
#include "ui/loading_page.h"

namespace {

// Runs `then` once `ready` holds, checking every 50 ms (at most 10 s).
void When(std::function<bool()> ready, std::function<void()> then, int tries = 200) {
  // The first check is made at once, so `then` may run before When returns. After that there are
  // 200 tries 50 ms apart, 10 s in all; if they run out, `then` is never called and the
  // application exits with 1.
  if (ready()) {
    then();
    return;
  }
  if (tries <= 0) {
    std::fprintf(stderr, "the gallery waited in vain\n");
    QApplication::exit(1);
    return;
  }
  QTimer::singleShot(50, [ready, then, tries] { When(ready, then, tries - 1); });
}

template <typename T>
T* Find(QObject* root, const char* name) {
  // Searches all levels below root by object name and type, and gives null if either does not
  // match.
  return root->findChild<T*>(QString::fromLatin1(name));
}

void Choose(QWidget* page, const char* combo, const QString& text) {
  // A missing combo box is passed over silently, leaving the page as it was.
  if (auto* box = Find<ComboBoxEx>(page, combo)) box->SelectText(text);
}

// Turns the wheel over `viewport` `turns` times with the pointer resting on `global`, a
// frame apart, then runs `then`.
void WheelThrough(QWidget* viewport, const QPoint& global, int turns, std::function<void()> then) {
  if (turns <= 0) {
    then();
    return;
  }
  // One event is one wheel notch: -120 in the y direction scrolls down. The local position is
  // computed anew each turn, so it keeps matching the fixed global one.
  QWheelEvent wheel(viewport->mapFromGlobal(global), global, QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  QTimer::singleShot(30, [viewport, global, turns, then] {
    WheelThrough(viewport, global, turns - 1, then);
  });
}

// The management page with each of its three lists (the in-progress one also after the
// wheel went down through it with the pointer on its cards), then quits when saving.
void ShowManagement(const QString& screenshot) {
  // Static so that lambdas can use it without a capture. It is deleted on aboutToQuit, because a
  // widget must not outlive the QApplication.
  static QWidget& manage = *new QWidget;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete &manage; });
  manage.resize(808, 626);
  // Works on its own copy of the hooks set for the wizard: the page gets the new window as its
  // main window and no loading display.
  ClassCourseShellHooks hooks = GetClassCourseShellHooks();
  hooks.main_window = []() -> QWidget* { return &manage; };
  hooks.show_loading = nullptr;
  auto* page = new ClassCourseManagementEntranceForm(&manage, hooks);
  manage.show();
  page->ShowPage(0, QVariant());
  auto shot = [screenshot](const char* part) {
    if (screenshot.isEmpty()) return;
    // Pending layout and paint events are handled first; otherwise the picture could show the
    // state before the last change.
    QApplication::processEvents();
    QImage image(manage.size(), QImage::Format_ARGB32);
    image.fill(QColor(0xF7, 0xF7, 0xF7));
    QPainter painter(&image);
    manage.render(&painter);
    painter.end();
    SaveShot(image, ShotPath(screenshot, part));
  };
  auto* frame = page->Frame();
  // The not-started and ended lists, then the end.
  auto otherLists = [=] {
    // The button is clicked by slot name through the meta-object, so its widget class need not be
    // known here.
    QMetaObject::invokeMethod(Find<QObject>(frame, "tbtn_unstarted"), "click");
    When([frame] { return frame->List(1)->CardCount() > 0; }, [=] {
      // Cards being present does not mean they are laid out yet; the extra 100 ms leaves time for
      // that before the picture.
      QTimer::singleShot(100, [=] {
        shot("manage_waiting");
        QMetaObject::invokeMethod(Find<QObject>(frame, "tbtn_already_end"), "click");
        When([frame] { return frame->List(2)->CardCount() > 0; }, [=] {
          QTimer::singleShot(100, [=] {
            shot("manage_end");
            // Ends the run only when saving; otherwise the window stays open on the last list.
            if (!screenshot.isEmpty()) QApplication::exit(0);
          });
        });
      });
    });
  };
  frame->List(0)->Refresh();
  When([frame] { return frame->List(0)->CardCount() > 0; }, [=] {
    QTimer::singleShot(100, [=] {
      shot("manage_ing");
      // The pointer on the second card's title, where a teacher reads before wheeling.
      QWidget* viewport = frame->List(0)->ScrollArea()->viewport();
      const QPoint global = viewport->mapToGlobal(QPoint(120, 150));
      // Moves the real pointer too, so that hover effects and the wheel events agree on where it
      // is.
      QCursor::setPos(global);
      // Six notches give a picture on the way down. The 40 that follow are meant to be more than
      // the list needs, so the next picture shows its end.
      WheelThrough(viewport, global, 6, [=] {
        shot("manage_ing_wheeled");
        WheelThrough(viewport, global, 40, [=] {
          shot("manage_ing_wheeled_bottom");
          otherLists();
        });
      });
    });
  });
}

}  // namespace

int RunClassCourseGallery(const QString& screenshot) {
  // Static, so the service process stays up while the event loop and its callbacks still use it.
  static kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  // The client is pointed at the double before any form is made, so that the forms' requests go
  // there.
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  RegisterMetaTypes();

  // Stands for the main window (its overlay holds the dialog); gone before the application.
  static QWidget& window = *new QWidget;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete &window; });
  window.setObjectName(QStringLiteral("gallery_main"));
  window.setStyleSheet(QStringLiteral("QWidget#gallery_main{background:#FFFFFF;}"));
  window.resize(952, 615);
  // Stays null until the hook below first shows a dialog; the walk reads it afterwards to hide the
  // confirmation.
  static QWidget* overlay = nullptr;
  ClassCourseShellHooks hooks;
  hooks.main_window = []() -> QWidget* { return &window; };
  hooks.show_shadow_form = [](QWidget* dialog) {
    overlay = new QWidget(&window);
    // Without this a plain child widget would not paint its palette colour. The alpha of 153 out
    // of 255 dims the window by 60 percent.
    overlay->setAutoFillBackground(true);
    QPalette pal = overlay->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    overlay->setPalette(pal);
    overlay->resize(window.size());
    // A changed parent hides a widget, so the dialog needs its own show() below. It is centred on
    // the window: 400 x 300 would go to (276, 157).
    dialog->setParent(overlay);
    dialog->move((window.width() - dialog->width()) / 2, (window.height() - dialog->height()) / 2);
    overlay->show();
    dialog->show();
  };
  // Installed before the wizard is created, so that its dialogs and window lookups find these
  // hooks.
  SetClassCourseShellHooks(hooks);

  // Courses enough in progress for the list to scroll.
  service.Fetch("POST", "/__test/class_course?action=fill&count=11&status=ing");

  auto* wizard = NewCreationNavigationForm(&window);
  wizard->resize(window.size());
  window.show();
  wizard->LoadingPage()->StartLoading();
  wizard->RestartClassCourseCreation();

  auto save = [screenshot](const char* part) {
    if (screenshot.isEmpty()) return;
    QApplication::processEvents();
    QImage shot(window.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    // Renders the window with its children, including the dimming overlay, but not popups, which
    // are windows of their own.
    window.render(&painter);
    painter.end();
    SaveShot(shot, ShotPath(screenshot, part));
  };
  auto next = [wizard](int step, std::function<void()> then) {
    // If the page refuses its input, the step does not change and When ends the run after its time
    // limit. The fields must therefore be valid before this is called.
    Find<QPushButton>(wizard, "btn_next_step")->click();
    When([wizard, step] { return wizard->CurrentStep() == step; }, then);
  };

  // A text in the lesson count box is taken as the sign that the first page has its choices and
  // can be filled in.
  When([wizard] { return !Find<ComboBoxEx>(wizard->Page(0), "combo_class_count")->currentText().isEmpty(); },
       [=] {
         QWidget* base = wizard->Page(0);
         Find<QLineEdit>(base, "lineEdit_name")->setText(QString::fromUtf8("少儿围棋启蒙班"));
         Choose(base, "combo_class_count", QStringLiteral("8"));
         Find<QLineEdit>(base, "lineEdit_price")->setText(QStringLiteral("960"));
         Choose(base, "combo_people_min", QStringLiteral("2"));
         Choose(base, "combo_people_max", QStringLiteral("6"));
         Choose(base, "combo_age_min", QStringLiteral("5"));
         Choose(base, "combo_age_max", QStringLiteral("9"));
         Find<QPlainTextEdit>(base, "textEdit_brief")
             ->setPlainText(QString::fromUtf8("面向零基础的孩子：认识棋盘与棋子，学习气、提子、打劫和简单死活，"
                                              "每节课配有课后练习。"));
         save("step0");
         {
           // The lesson count's list as the teacher uses it: turned with the wheel down to
           // "100" and clicked there, then opened again and turned once more.
           auto* count = Find<ComboBoxEx>(base, "combo_class_count");
           count->showPopup();
           QAbstractItemView* list = count->view();
           popup_list::ClickText(list, QStringLiteral("100"));
           count->showPopup();
           popup_list::Wheel(list, list->viewport()->rect().center(), -1);
           if (!screenshot.isEmpty()) {
             QApplication::processEvents();
             QImage shot(window.size(), QImage::Format_ARGB32);
             shot.fill(Qt::white);
             QPainter painter(&shot);
             // Puts the main window at the picture's origin; the open list, a separate window,
             // then lands at its true distance from it.
             painter.translate(-window.pos());
             DrawWindowAsShown(painter, &window);
             DrawWindowAsShown(painter, list->window());
             painter.end();
             SaveShot(shot, ShotPath(screenshot, "step0_list"));
           }
           count->hidePopup();
           // Undoes the 100 picked in the list, so the later steps continue with 8 lessons.
           Choose(base, "combo_class_count", QStringLiteral("8"));
         }
         next(1, [=] {
           QWidget* time = wizard->Page(1);
           for (const char* day : {"checkBox_weekday_1", "checkBox_weekday_3", "checkBox_weekday_5"})
             Find<QCheckBox>(time, day)->setChecked(true);
           Choose(time, "combo_classes_per_day", QStringLiteral("2"));
           auto* year = Find<ComboBoxEx>(time, "combo_year");
           // Takes the second entry by position instead of a fixed year, so the walk does not
           // depend on the current date.
           year->SelectText(year->itemText(1));
           save("step1");
           next(2, [=] {
             save("step2");
             next(3, [=] {
               save("step3");
               Find<QPushButton>(wizard, "btn_create")->click();
               QTimer::singleShot(200, [=] {
                 save("confirm");
                 // The overlay is there only if the create button led to a dialog, hence the
                 // check.
                 if (overlay) overlay->hide();
                 ShowManagement(screenshot);
               });
             });
           });
         });
       });
  return qApp->exec();
}
