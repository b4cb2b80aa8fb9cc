#include "tools/gallery/gallery_lesson_window.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "command/command_manager.h"
#include "common/global_setting.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_vedio_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "testing/game/board_commands.h"
#include "testing/lesson/demo_lesson.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"
#include "tools/gallery/gallery_compose.h"
#include "tools/gallery/gallery_lesson_side_forms.h"

namespace {

using kmvtest::MakeCommand;

// A Go game of 24 moves on 19 lines, with a capture.
ChessCmdInfoVector GoGame() {
  ChessCmdInfoVector game;
  game.cmds.push_back(MakeCommand(67, 2, 1, 0, 0, 0, 0));
  const int stones[][2] = {{3, 3},   {15, 15}, {15, 3},  {3, 15},  {2, 5},   {5, 2},
                           {13, 2},  {16, 5},  {16, 13}, {9, 9},   {2, 13},  {13, 16},
                           {5, 16},  {10, 3},  {11, 3},  {10, 2},  {10, 4},  {9, 3},
                           {11, 2},  {16, 9},  {14, 14}, {14, 15}, {13, 14}, {4, 9}};
  int colour = 0;
  for (const auto& p : stones) {
    game.cmds.push_back(MakeCommand(46, 2, colour, -1, -1, p[0], p[1]));
    colour = 1 - colour;
  }
  return game;
}

// 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. d3 Bd6, with a capture each way.
ChessCmdInfoVector ChessGame() {
  ChessCmdInfoVector game;
  game.cmds = {MakeCommand(67, 3, 1, 0, 1, 0, 0),  MakeCommand(46, 3, 0, 4, 6, 4, 4),
               MakeCommand(51, 3, 10, 4, 1, 4, 3), MakeCommand(46, 3, 2, 6, 7, 5, 5),
               MakeCommand(51, 3, 12, 1, 0, 2, 2), MakeCommand(46, 3, 3, 5, 7, 1, 3),
               MakeCommand(51, 3, 10, 0, 1, 0, 2), MakeCommand(46, 3, 3, 1, 3, 2, 2),
               MakeCommand(51, 3, 10, 3, 1, 2, 2), MakeCommand(46, 3, 0, 3, 6, 3, 5),
               MakeCommand(51, 3, 13, 5, 0, 3, 2)};
  return game;
}

// Saves the window as a compositing desktop shows it, over the desktop's grey.
bool SaveWindow(QWidget* window, const QString& file) {
  QImage shot(window->size(), QImage::Format_ARGB32);
  shot.fill(QColor(0x60, 0x60, 0x60));
  QPainter painter(&shot);
  DrawWindowAsShown(painter, window);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != window && w->isVisible() && window->geometry().intersects(w->geometry())) {
      painter.save();
      painter.translate(-window->pos());
      DrawWindowAsShown(painter, w);
      painter.restore();
    }
  painter.end();
  return shot.save(file);
}

}  // namespace

int RunLessonWindowGallery(int subject, const QString& screenshot) {
  // The double answers the lesson's requests (start, server time, heartbeat, balance)
  // until the program ends.
  static kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  kmvtest::RegisterLessonWindowMetaTypes();
  // The student's camera is the IM stand-in's moving test picture.
  const std::string student = "gallery_student";
  if (!StartStandInLessonMedia(student))
    std::fprintf(stderr, "the IM stand-in's video did not start\n");
  SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", "14");
  CommandManager::GetInstance()->Reset();

  One2OneCallInfo call = kmvtest::DemoLessonCall(subject);
  call.parent_name = "王小明";
  call.peer_accid = student;
  auto* window = new ClassOnlineWindow(subject, call);
  window->InitWindow();
  window->move(0, 0);
  window->show();
  window->SlotExchangePeerVersion(14);
  // The IM channel leaves the video to the SDK's own windows; here the camera form paints
  // the stand-in's frames for the student and for the teacher's camera.
  CustomCameraFormEx* camera = window->video_bar_->video_form()->camera();
  camera->back_view()->show();
  camera->front_view()->show();
  window->video_bar_->StartVideoRender(true);
  // The teacher starts the lesson in the lesson panel.
  window->video_bar_->info_panel()->OnClickStartCourse();

  // Once the service started the lesson: the student confirms, the start notice is read,
  // and the game is on the board, 25 minutes in.
  auto* step = new QTimer(window);
  step->setInterval(50);
  QObject::connect(step, &QTimer::timeout, window, [window, step, subject] {
    // The start reply has been handled: the board is open to the teacher.
    if (window->pending_course_id_ == 0 || window->lock_cover_->isVisible()) return;
    step->stop();
    window->ReceiveStuStartCourse(window->pending_course_id_);
    for (ClassOnlineMsgBox* box : window->findChildren<ClassOnlineMsgBox*>()) box->hide();
    CreateResult info;
    info.mode = 0;  // teaching
    window->RebuildBoardFromCommands(subject == kmvtest::kDemoGo ? GoGame() : ChessGame(), info,
                                     0);
    // 25 minutes in at the service: a heartbeat brings the time and the balance.
    service.Fetch("POST", "/__test/lesson?action=advance&seconds=1523");
    window->ApiHeartCheckCourse();
  });
  step->start();

  if (!screenshot.isEmpty()) {
    // Saved once the heartbeat brought the lesson's time and the clock showed it, and the
    // video painted a while;
    // a lesson that does not get there in 30 s is a failure.
    auto* wait = new QTimer(window);
    wait->setInterval(100);
    auto waited = std::make_shared<int>(0);
    QObject::connect(wait, &QTimer::timeout, window, [window, wait, waited, screenshot] {
      ++*waited;
      if (window->lesson_seconds_ < 1525 && *waited < 300) return;
      wait->stop();
      const bool ready = window->lesson_seconds_ >= 1525;
      if (!ready) std::fprintf(stderr, "the lesson did not reach its time\n");
      QTimer::singleShot(500, window, [window, screenshot, ready] {
        const bool ok = SaveWindow(window, screenshot) && ready;
        std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
        QApplication::exit(ok ? 0 : 1);
      });
    });
    wait->start();
  }
  return qApp->exec();
}
