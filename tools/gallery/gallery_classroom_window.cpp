/*
 * Opens a classroom window for one lesson and fills its board by the recovery path: a sample
 * record is packed into a temporary file, and the window's own signal announces it. The board log
 * rules and the signed-in teacher are set before the window is created. With a path, one timer
 * saves the lesson, clicks the settings button, and a second timer saves the window again with the
 * dialog over it.
 */
#include "tools/gallery/gallery_classroom_window.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "classroom/classroom_window.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/gzip_file.h"
#include "lesson/forms/board_log_rules.h"
#include "login/login_user_info.h"
#include "classroom/lesson_traffic.h"
#include "tools/gallery/gallery_compose.h"

namespace {

using lesson_traffic::Payload;
using lesson_traffic::Record;

// Builds the arguments in their fixed order, with two -1 between the colour and the point:
// Stone(1, 15, 15) gives 1, -1, -1, 15, 15.
CommandArgList Stone(int colour, int column, int row) {
  return {CommandArg::Int(colour), CommandArg::Int(-1), CommandArg::Int(-1),
          CommandArg::Int(column), CommandArg::Int(row)};
}

// An opening of a few moves each, a triangle mark and a short stroke.
std::string GoLesson() {
  std::vector<std::pair<int, CommandArgList>> commands = {{40, {CommandArg::Int(2)}}};
  const int moves[][2] = {{3, 3}, {15, 15}, {15, 3}, {3, 15}, {9, 9}, {2, 5}, {16, 13}, {13, 16}};
  int colour = 0;
  for (const auto& m : moves) {
    commands.push_back({46, Stone(colour, m[0], m[1])});
    // Colours take turns from 0, so the eight moves give four stones each: (3, 3) gets 0, (15, 15)
    // gets 1 and the last, (13, 16), gets 1.
    colour = 1 - colour;
  }
  commands.push_back({72, {CommandArg::Text("1"), CommandArg::Int(3), CommandArg::Int(9),
                           CommandArg::Int(9)}});
  return Record({"kmv_1", Payload(commands)});
}

}  // namespace

int RunClassroomWindowGallery(int subject, const QString& screenshot) {
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  LoginUserInfo* me = LoginUserInfo::GetInstance();
  me->userId = 1;
  me->SetNickName("王老师");
  me->SetAccId("tea1s");
  ClassroomInfo info;
  info.courseId = 6000000777LL;
  info.subjectId = subject;
  // Any subject other than 1047 is treated as chess, here and in the choice of title and record.
  info.boardSize = subject == 1047 ? 19 : 0;
  info.title = subject == 1047 ? "围棋提高班 第5课" : "国际象棋入门班 第3课";
  info.teaNickName = "王老师";
  info.dataChannelName = "class_6000000777";
  auto* window = qobject_cast<ClassRoomWindow*>(OpenTestClassRoomWindow("gallery", info));
  // The cast gives null when no window came back or it is of another type; the gallery then ends
  // before the event loop starts.
  if (!window) return 1;
  // Windows are drawn at their screen position, so this one has to stand at (0, 0) to fill the
  // images below.
  window->move(0, 0);
  const QString path = QDir::temp().filePath(QStringLiteral("kmv_gallery_record.gz"));
  // The file is written before the signal is sent, as the signal carries just its path.
  WriteGzipFile(path.toStdWString(),
                subject == 1047 ? GoLesson() : Record({Payload({{40, {CommandArg::Int(3)}}})}));
  emit window->SignalRecoveryGetWbDataFromPeer(path.toStdString());
  if (screenshot.isEmpty()) return QApplication::exec();
  // The window is the timer's context, so the callback is dropped if the window is gone by then.
  QTimer::singleShot(800, window, [window, screenshot] {
    // The first-sync question would cover the board: the shot is of the lesson itself.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != window && top->isVisible()) top->hide();
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    DrawWindowAsShown(painter, window);
    painter.end();
    SaveShot(shot, screenshot);
    // Beside it: the board settings dialog as the top bar's settings button opens it.
    auto* settings = window->findChild<QPushButton*>(QStringLiteral("btn_setting"));
    if (!settings) {
      // The closing flag is raised before quitting on both ways out, here and after the second
      // picture.
      ClassRoomWindow::s_classRoomClosing = true;
      QApplication::quit();
      return;
    }
    settings->click();
    QTimer::singleShot(300, window, [window, screenshot] {
      QImage withDialog(window->size(), QImage::Format_ARGB32);
      withDialog.fill(Qt::black);
      QPainter painter(&withDialog);
      DrawWindowAsShown(painter, window);
      // Dialogs are painted over the window at their own positions. Those hidden for the first
      // shot stay out, as long as they are still not visible.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible()) DrawWindowAsShown(painter, top);
      painter.end();
      SaveShot(withDialog, ShotPath(screenshot, "settings"));
      ClassRoomWindow::s_classRoomClosing = true;
      QApplication::quit();
    });
  });
  return QApplication::exec();
}
