/*
 * Walks one class-course page through four courses and then three popups, with every step started
 * from the callback of the step before. The service double, the client pointed at it, the meta
 * types and the province list are set up before the page is built. The shell hooks stand in for
 * the main window: a popup goes into the shared `overlay`, and a form switch refreshes the page.
 * `open` asks for a course through those hooks, `Await` polls until the page shows it, and `save`
 * takes the picture.
 */
#include "tools/gallery/gallery_class_course_detail.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "class_course/class_course_detail_frame.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/classcourse_balance_form.h"
#include "class_course/classcourse_eval_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/course_detail_lessons.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "common/meta_types.h"
#include "homepage/dictionary_manager.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"
#include "tools/gallery/gallery_compose.h"

namespace {

// Runs `then` once `ready` holds, checking every 50 ms (at most 10 s).
void Await(std::function<bool()> ready, std::function<void()> then, int tries = 200) {
  if (ready()) {
    QTimer::singleShot(150, then);  // let the frames lay out and paint
    return;
  }
  // The condition is tested before the count, so it gets a last look at zero tries: 200 waits of
  // 50 ms and 201 looks. On giving up, `then` is not called, so the chain stops here and the event
  // loop ends with 1.
  if (tries <= 0) {
    std::fprintf(stderr, "the gallery waited in vain\n");
    QApplication::exit(1);
    return;
  }
  QTimer::singleShot(50, [ready, then, tries] { Await(ready, then, tries - 1); });
}

// One course to open. The kind and id travel as strings in the form switch; the id is also parsed
// to a number for the wait, and the part goes into the file name.
struct Opening {
  const char* part;
  const char* kind;
  const char* id;
};

}  // namespace

int RunClassCourseDetailGallery(const QString& screenshot) {
  static kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  RegisterMetaTypes();
  // The provinces the sign-in would have loaded (the double's students live in 11 to 14).
  Json::Value provinces(Json::arrayValue);
  const char* const kProvinces[] = {"北京", "天津", "河北", "山西"};
  for (int i = 0; i < 4; ++i) {
    Json::Value item;
    // The ids follow the order of the names: i = 2 gives 13 with the third province.
    item["id"] = 11 + i;
    item["content"] = kProvinces[i];
    provinces.append(item);
  }
  ContentItemCache::Instance().MergeType(kContentProvince, provinces);

  // Stands for the main window: the page area and the overlay that hosts the popups.
  static QWidget& window = *new QWidget;
  // Widgets must go while the application object still exists, so the window is deleted on the way
  // out and not left to the end of the process. Its child overlay goes with it.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete &window; });
  window.setObjectName(QStringLiteral("gallery_main"));
  window.setStyleSheet(QStringLiteral("QWidget#gallery_main{background:#F2F2F2;}"));
  window.resize(808, 626);
  static QWidget* overlay = nullptr;
  ClassCourseShellHooks hooks;
  hooks.main_window = []() -> QWidget* { return &window; };
  hooks.show_shadow_form = [](QWidget* popup) {
    // Deleting the old overlay also deletes the popup inside it, so a search under `overlay` finds
    // just the latest popup. The first call deletes null, which does nothing.
    delete overlay;
    overlay = new QWidget(&window);
    overlay->setAutoFillBackground(true);
    QPalette pal = overlay->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    overlay->setPalette(pal);
    overlay->resize(window.size());
    // Reparenting comes before the move because the position counts from the new parent. It also
    // hides the popup, which is why the popup needs its own show() below.
    popup->setParent(overlay);
    popup->move((window.width() - popup->width()) / 2, (window.height() - popup->height()) / 2);
    overlay->show();
    popup->show();
  };
  static ClassCourseManagementEntranceForm* page = nullptr;
  hooks.switch_form = [](int form, int, const QVariant&) {
    // `page` is null until its constructor has returned, so a form switch during construction is
    // ignored.
    if (form == kClassCourseFormId && page) page->Refresh();
  };
  page = new ClassCourseManagementEntranceForm(&window, hooks);
  window.show();

  auto save = [screenshot](const char* part) {
    if (screenshot.isEmpty()) return;
    QApplication::processEvents();
    QImage shot(window.size(), QImage::Format_ARGB32);
    shot.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter painter(&shot);
    window.render(&painter);
    painter.end();
    SaveShot(shot, ShotPath(screenshot, part));
  };
  ClassCourseDetailMainFrameFormEx* detail = page->Detail();
  auto open = [detail](const Opening& o, std::function<void()> then) {
    // A popup left from an earlier step would cover the page in the next picture.
    if (overlay) overlay->hide();
    GetClassCourseShellHooks().switch_form(
        kClassCourseFormId, 1, QVariant(QStringList{QString::fromLatin1(o.kind), QString::fromLatin1(o.id)}));
    const uint32_t id = QString::fromLatin1(o.id).toUInt();
    Await([detail, id] { return detail->CourseIdShown() == id; }, then);
  };
  static const std::vector<Opening> kOpenings = {
      {"detail_ing", "2", "880001"}, {"detail_waiting", "3", "880003"},
      {"detail_end", "5", "880005"}, {"detail_cancelled", "6", "880006"}};
  auto popups = [=] {
    // The round before ended on 880006, so opening 880005 is a real change and the wait cannot
    // pass on the page already shown.
    open(kOpenings[2], [=] {
      detail->findChild<QPushButton*>(QStringLiteral("btn_incoming_detail"))->click();
      Await([] { return overlay && overlay->findChild<ClasscourseBalanceFormEx*>()->RowCount() > 0; }, [=] {
        save("income");
        detail->findChild<QPushButton*>(QStringLiteral("btn_stu_list"))->click();
        Await([] { return overlay && overlay->findChild<ClasscourseStuListFormEx*>()->RowCount() > 0; }, [=] {
          save("students");
          detail->LeftFrame()->LessonList()->Rows().first()->StatusButton()->click();
          Await([] { return overlay && overlay->findChild<ClasscourseEvalFormEx*>()->RowCount() > 0; }, [=] {
            save("evaluations");
            // Without a path the last popup stays on screen and the loop runs until the user
            // closes the gallery.
            if (!screenshot.isEmpty()) QApplication::exit(0);
          });
        });
      });
    });
  };
  // Static, because timers call it again by name long after this line; the other helpers are
  // copied into the lambda. Index 3 is the last course, and index 4 moves on to the popups.
  static std::function<void(size_t)> run;
  run = [=](size_t i) {
    if (i == kOpenings.size()) {
      popups();
      return;
    }
    open(kOpenings[i], [=] {
      save(kOpenings[i].part);
      run(i + 1);
    });
  };
  run(0);
  return qApp->exec();
}
