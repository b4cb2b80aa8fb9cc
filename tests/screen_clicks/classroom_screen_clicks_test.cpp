// The classroom on an X server, clicked and typed into as a person does it: through the
// server at the controls' screen points. Every button and input of the room takes a press
// there, and the right bar does its work: the class button starts the lesson at the
// service, the chat input takes typed text and the send button sends it to the chat room.
// The bar holds the teacher's camera view, a native window of its own: nothing of it may
// lie over the bar's controls, nor anywhere but where the view is.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>
#include <string>

#include "classroom/classroom_window.h"
#include "classroom/panels/class_chat_item_form_ex.h"
#include "nim/loaded_library.h"
#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "classroom/classroom_room_suite.h"
#include "screen_clicks/screen_probe.h"
#include "testing/app/x_input.h"

namespace {

constexpr int64_t kCourse = 6000000777LL;

// A picture of the whole screen for a person to look at, when KMV_SCREEN_SHOTS names a
// folder.
void Shot(QWidget* window, const char* name) {
  const char* folder = std::getenv("KMV_SCREEN_SHOTS");
  if (!folder || !*folder) return;
  // What changed last is on the screen before the picture is taken.
  window->repaint();
  QCoreApplication::processEvents();
  QDir().mkpath(folder);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString(folder) + "/" + name);
}

// The texts the chat room stand-in was asked to send.
std::string SentChatTexts() {
  using Take = decltype(&nim_chatroom_sim_take_calls);
  char* text = nimtest::LoadedLibraryFunction<Take>("libnim_chatroom.so",
                                                   "nim_chatroom_sim_take_calls")();
  const Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  std::string sent;
  for (const Json::Value& call : calls)
    if (call["fn"].asString() == "nim_chatroom_send_msg") sent += call["args"][1].asString() + "\n";
  return sent;
}

// A chat line of the right bar shows `text` (wrapped over its labels).
bool ChatLineShown(QWidget* window, const QString& text) {
  for (ClassChatItemFormEx* line : window->findChildren<ClassChatItemFormEx*>()) {
    QString shown;
    for (QLabel* label : line->findChildren<QLabel*>()) shown += label->text();
    if (line->isVisible() && shown.remove('\n').contains(text)) return true;
  }
  return false;
}

class ClassroomScreenClicksTest : public ClassroomRoomSuite {
 protected:
  void SetUp() override {
    ClassroomRoomSuite::SetUp();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
    SentChatTexts();
  }
};

TEST_F(ClassroomScreenClicksTest, TheRightBarTakesAPersonsClicksAndKeys) {
  const std::string room = "class_" + std::to_string(kCourse);
  SocketStudent student(Service().SocketHost(), room, "88");
  ASSERT_TRUE(student.WaitConnected());
  ClassRoomWindow* window = EnterAndRebuild(kCourse, student, room);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window, 10000));
  auto* start = window->findChild<QPushButton*>("btn_startclassroom");
  auto* input = window->findChild<QTextEdit*>("ted_301");
  auto* send = window->findChild<QPushButton*>("btn_sendmsg300");
  ASSERT_TRUE(start && input && send);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  // The camera view has a native window of its own once the lesson's channels are open:
  // the engine draws into it.
  auto* camera = window->findChild<QWidget*>("lb_headback");
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera->internalWinId() != 0; }, 10000));
  EXPECT_EQ(screen_probe::NativeAncestors(camera), "");
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");

  // Every control of the room (the top bar's, the right bar's, the bottom bar's) before
  // the lesson, and again once the camera view is showing the teacher.
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");

  // The class button, at its point on the screen: both start requests reach the service.
  ASSERT_TRUE(x_input::ClickWidget(start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000))
      << "the class button's click never started the lesson";
  const std::string events = Json::FastWriter().write(FetchJson("/__test/classroom"));
  EXPECT_NE(events.find("start_im"), std::string::npos) << events;
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChatLineShown(window, QStringLiteral("班课正式开始啦")); },
                              10000));
  Shot(window, "classroom_started_by_click.png");
  // The camera's native windows are where its view is, and the room's corner shows the
  // room's own paint, not a stale copy of the camera.
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");
  EXPECT_EQ(screen_probe::PixelsUnlikeOwnPaint(window, QRect(0, 0, 170, 130)), 0);
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");

  // The chat input takes the focus and typed keys; the send button sends the line.
  ASSERT_TRUE(x_input::ClickWidget(input));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 5000));
  const QString line = QStringLiteral("Open your books, page 12");
  ASSERT_TRUE(x_input::TypeText(line));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->toPlainText() == line; }, 5000))
      << input->toPlainText().toStdString();
  ASSERT_TRUE(x_input::ClickWidget(send));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChatLineShown(window, line); }, 5000));
  EXPECT_TRUE(input->toPlainText().isEmpty());
  EXPECT_NE(SentChatTexts().find(line.toStdString()), std::string::npos);
  Shot(window, "classroom_chat_sent.png");

  // Back in the input, Enter sends too.
  ASSERT_TRUE(x_input::ClickWidget(input));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 5000));
  ASSERT_TRUE(x_input::TypeText(QStringLiteral("Any questions?")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->toPlainText() == "Any questions?"; }, 5000));
  ASSERT_TRUE(x_input::TypeKey("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChatLineShown(window, "Any questions?"); }, 5000));
}

}  // namespace
