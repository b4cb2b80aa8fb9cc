// The classroom on an X server, clicked and typed into as a person does it: through the
// server at the controls' screen points. Every button and input of the room takes a press
// there, and the right bar does its work: the class button starts the lesson at the
// service, the chat input takes typed text and the send button sends it to the chat room.
// The bar holds the teacher's camera view, a native window of its own: nothing of it may
// lie over the bar's controls, nor anywhere but where the view is. The device check opened
// from the room's top bar leaves the room's windows as they were.
//
// Built with KMV_SCREEN_CLICKS_COVER_ADD_STUDENT (the second target of this folder), the
// test first lays an empty native window over the seat panel's "+ 添加学生": the click check
// must then fail, naming that button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "classroom/panels/class_chat_item_form_ex.h"
#include "nim/loaded_library.h"
#include "nim/nim_sdk_fixture.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "classroom/classroom_room_suite.h"
#include "screen_clicks/device_check_clicks.h"
#include "screen_clicks/screen_probe.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/main_setting_form_ex.h"
#include "support/wait_for.h"
#include "testing/app/x_input.h"
#include "ui/msg_box.h"
#include "ui/native_view_placement.h"
#include "ui/s_toast.h"

namespace {

constexpr int64_t kCourse = 6000000777LL;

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

#ifdef KMV_SCREEN_CLICKS_COVER_ADD_STUDENT
// An empty native window laid over the upper seat's "+ 添加学生", as a stray native widget
// of the program would lie there: Qt no longer finds the button on top, the X server finds
// the cover, and a person's click there reaches nothing. The cover sits alone in a holder
// of its size, so that its native window makes nothing else of the room native.
void CoverAddStudentButton(QWidget* window) {
  QWidget* frame = window->findChild<QWidget*>(QStringLiteral("frame_tadd"));
  auto* button = frame ? frame->findChild<QPushButton*>(QStringLiteral("btn_addstu")) : nullptr;
  ASSERT_TRUE(button && button->isVisible()) << "no shown add button to cover";
  auto* holder = new QWidget(window);
  holder->setGeometry(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
  auto* cover = new QWidget(holder);
  cover->setObjectName(QStringLiteral("cover"));
  cover->setAttribute(Qt::WA_DontCreateNativeAncestors);
  cover->setGeometry(holder->rect());
  holder->show();
  holder->raise();
  cover->winId();
  // Qt makes the cover's window where the cover is in its holder, not in the room.
  auto* placement = new NativeViewPlacement({cover}, holder);
  placement->Follow();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QRect place;
    bool viewable = false;
    return x_input::ScreenPlace(cover->internalWinId(), &place, &viewable) && viewable;
  }, 5000));
}
#endif

class ClassroomScreenClicksTest : public ClassroomRoomSuite {
 protected:
  void SetUp() override {
    ClassroomRoomSuite::SetUp();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
    SentChatTexts();
  }
  void TearDown() override {
    student_.reset();
    ClassroomRoomSuite::TearDown();
  }

  // The course's room entered with a student on its socket, placed on the screen, its
  // camera view native (the engine draws into it once the lesson's channels are open);
  // null when any of it failed.
  ClassRoomWindow* EnterRoom() {
    const std::string room = "class_" + std::to_string(kCourse);
    student_ = std::make_unique<SocketStudent>(Service().SocketHost(), room, "88");
    if (!student_->WaitConnected()) return nullptr;
    ClassRoomWindow* window = EnterAndRebuild(kCourse, *student_, room);
    if (!window || !x_input::WaitPlaced(window, 10000)) return nullptr;
    QWidget* camera = window->findChild<QWidget*>("lb_headback");
    if (!camera || !QTest::qWaitFor([&] { return camera->internalWinId() != 0; }, 10000))
      return nullptr;
    return window;
  }

  // As EnterRoom, once the engine draws the teacher's picture into the camera view.
  ClassRoomWindow* EnterRoomShowingThePicture() {
    ClassRoomWindow* window = EnterRoom();
    QWidget* camera = window ? window->findChild<QWidget*>("lb_headback") : nullptr;
    if (!camera || !QTest::qWaitFor(
                       [&] { return agora_rtc_sim::RenderedFrames(camera->internalWinId()) > 0; }, 10000))
      return nullptr;
    return window;
  }

  // The main window's settings page at the screen's bottom left, beside the room, with its
  // check started as the main window starts it when it shows the page.
  static bool ShowTheSettingsPage(QWidget* room, MainSettingFormEx* page) {
    const QRect screen = room->screen()->geometry();
    page->move(screen.left(), screen.bottom() + 1 - page->height());
    page->show();
    page->StartDeviceCheck();
    return x_input::WaitPlaced(page, 10000);
  }

  // The program's message box while one is shown.
  static MsgBox* ShownBox() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(top))
        if (box->isVisible()) return box;
    return nullptr;
  }

  std::unique_ptr<SocketStudent> student_;
};

TEST_F(ClassroomScreenClicksTest, TheRightBarTakesAPersonsClicksAndKeys) {
  ClassRoomWindow* window = EnterRoom();
  ASSERT_NE(window, nullptr);
  auto* start = window->findChild<QPushButton*>("btn_startclassroom");
  auto* input = window->findChild<QTextEdit*>("ted_301");
  auto* send = window->findChild<QPushButton*>("btn_sendmsg300");
  ASSERT_TRUE(start && input && send);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  // The camera view has a native window of its own: the engine draws into it.
  auto* camera = window->findChild<QWidget*>("lb_headback");
  EXPECT_EQ(screen_probe::NativeAncestors(camera), "");
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");
#ifdef KMV_SCREEN_CLICKS_COVER_ADD_STUDENT
  CoverAddStudentButton(window);
#endif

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
  screen_probe::Shot(window, "classroom_started_by_click.png");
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
  screen_probe::Shot(window, "classroom_chat_sent.png");

  // Back in the input, Enter sends too.
  ASSERT_TRUE(x_input::ClickWidget(input));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, 5000));
  ASSERT_TRUE(x_input::TypeText(QStringLiteral("Any questions?")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return input->toPlainText() == "Any questions?"; }, 5000));
  ASSERT_TRUE(x_input::TypeKey("Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ChatLineShown(window, "Any questions?"); }, 5000));
}

// Before the lesson starts the whiteboard tab is refused with a toast over the room; the
// toast stands clear of the veil's own tip in the board's middle, which it would cover
// centred on the room, and of every other text it could cover.
TEST_F(ClassroomScreenClicksTest, TheRefusedTabsToastLeavesTheVeilsTipReadable) {
  ClassRoomWindow* window = EnterRoom();
  ASSERT_NE(window, nullptr);
  QLabel* tip = nullptr;
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->isVisible() && label->text() == QStringLiteral("正式开始辅导前暂时不能操作棋盘哦")) tip = label;
  ASSERT_NE(tip, nullptr) << "no veil before the start";
  auto* whiteboard = window->findChild<QAbstractButton*>("btn_baiban");
  ASSERT_TRUE(whiteboard && whiteboard->isVisible());
  ASSERT_FALSE(window->IsCourseStarted());
  // The toast stands over the window that has the keyboard: the room, which a window
  // manager gives it as it opens, and a person's first click into it (on its top bar, clear
  // of its controls) where there is none.
  const auto focused = [window] {
    return QApplication::focusWidget() && QApplication::focusWidget()->window() == window;
  };
  if (!focused()) {
    ASSERT_TRUE(x_input::ClickAt(window->mapToGlobal(QPoint(window->width() / 4, 12))));
    ASSERT_WAIT_TRUE(focused(), 10000);
  }

  ASSERT_TRUE(x_input::ClickWidget(whiteboard));
  SToast* toast = SToast::Instance();
  ASSERT_WAIT_TRUE(toast->isVisible() &&
                       toast->message() == QStringLiteral("还没开始上课，不能使用白板哦~"),
                   10000);
  // Clear of the tip's dark panel, which holds its text.
  const QRect shown = toast->geometry();
  QWidget* panel = tip->parentWidget();
  const QRect tipPanel(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  EXPECT_FALSE(shown.intersects(tipPanel))
      << "the toast at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
      << shown.height() << " over the veil's tip at " << tipPanel.x() << "," << tipPanel.y()
      << " " << tipPanel.width() << "x" << tipPanel.height();
  // Still over the room, at its middle column.
  EXPECT_TRUE(window->geometry().contains(shown));
  EXPECT_LE(std::abs(shown.center().x() - window->geometry().center().x()), 1);
  screen_probe::Shot(window, "classroom_refused_tab_toast.png");
}

// The main window's settings page beside the room, its tabs clicked as a person clicks
// them: while its camera tab previews the camera, the room's own view says that the check
// has the picture (as it does for the room's own check) instead of standing empty and
// white; on another tab the room's view has its picture back. The page stands where it
// leaves the room's view in sight, as on a desktop of that size.
TEST_F(ClassroomScreenClicksTest, TheSettingsPagesCameraTabLeavesTheRoomsViewSayingWhereThePictureIs) {
  ClassRoomWindow* window = EnterRoomShowingThePicture();
  ASSERT_NE(window, nullptr) << "the room's camera view never showed the picture";
  auto* camera = window->findChild<QLabel*>("lb_headback");
  const WId view = camera->internalWinId();

  MainSettingFormEx page;
  ASSERT_TRUE(ShowTheSettingsPage(window, &page));
  ASSERT_FALSE(QRect(page.pos(), page.size()).intersects(QRect(camera->mapToGlobal(QPoint(0, 0)), camera->size())))
      << "the settings page covers the room's camera view";
  MainDeviceSettingFormEx* dialog = page.device_dialog();
  auto* preview = page.findChild<QLabel*>("lb_camera");
  ASSERT_NE(preview, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first visit of the camera tab" : "the second");
    ASSERT_TRUE(x_input::ClickWidget(dialog->tab_button(2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->current_page_index() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preview->internalWinId() && agora_rtc_sim::RenderedFrames(preview->internalWinId()) > 0; },
        10000))
        << "the settings' camera tab never showed the picture";
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_probe::NearWhiteShare(camera) < 0.5; }, 5000))
        << "the room's camera view is an empty white box while the settings preview the camera";
    if (round == 0) screen_probe::Shot(window, "classroom_settings_camera_tab.png");

    const int shown = agora_rtc_sim::RenderedFrames(view);
    ASSERT_TRUE(x_input::ClickWidget(dialog->tab_button(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->current_page_index() == 0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return agora_rtc_sim::RenderedFrames(view) > shown; }, 10000))
        << "the room's camera view never got the picture back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_probe::NearWhiteShare(camera) < 0.5; }, 5000))
        << "the room's camera view is an empty white box with its picture back";
    if (round == 0) screen_probe::Shot(window, "classroom_settings_microphone_tab.png");
  }
  page.StopDeviceCheck();
}

// The room closed by its own controls (its ×, then 确认 in the box that asks) while the
// main window's settings page previews the camera, the page's check started again as the
// main window starts it (his click on 设置 while the page shows) and its camera tab left by
// his click on another tab: no one shows the picture now, so the camera is off and the
// engine draws into no window, least of all into the room's camera view, which is gone.
TEST_F(ClassroomScreenClicksTest, ClosingTheRoomWhileTheSettingsPreviewTheCameraLeavesTheCameraOff) {
  ClassRoomWindow* window = EnterRoomShowingThePicture();
  ASSERT_NE(window, nullptr) << "the room's camera view never showed the picture";
  QPointer<ClassRoomWindow> room(window);
  const uintptr_t view = window->findChild<QLabel*>("lb_headback")->internalWinId();

  MainSettingFormEx page;
  ASSERT_TRUE(ShowTheSettingsPage(window, &page));
  MainDeviceSettingFormEx* dialog = page.device_dialog();
  auto* preview = page.findChild<QLabel*>("lb_camera");
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(dialog->tab_button(2)));
  ASSERT_WAIT_TRUE(dialog->current_page_index() == 2, 5000);
  ASSERT_WAIT_TRUE(preview->internalWinId() && agora_rtc_sim::RenderedFrames(preview->internalWinId()) > 0,
                   10000);

  ASSERT_TRUE(x_input::ClickWidget(window->findChild<QPushButton*>("btn_close")));
  MsgBox* box = nullptr;
  ASSERT_WAIT_TRUE((box = ShownBox()) != nullptr, 5000);
  ASSERT_TRUE(x_input::WaitPlaced(box, 10000));
  ASSERT_TRUE(x_input::ClickWidget(box->findChild<QPushButton*>("btn_ok")));
  ASSERT_WAIT_TRUE(room.isNull(), 20000);

  page.StartDeviceCheck();
  ASSERT_WAIT_TRUE(agora_rtc_sim::RenderedFrames(preview->internalWinId()) > 0, 10000)
      << "the camera tab shows no picture after the room closed";
  ASSERT_TRUE(x_input::ClickWidget(dialog->tab_button(0)));
  ASSERT_WAIT_TRUE(dialog->current_page_index() == 0, 5000);
  EXPECT_FALSE(agora_rtc_sim::Previewing()) << "the camera is still on";
  const std::map<uint32_t, uintptr_t> canvases = agora_rtc_sim::Canvases();
  EXPECT_TRUE(canvases.count(0) == 0 || canvases.at(0) != view)
      << "the engine draws the camera into the closed room's view";
  page.StopDeviceCheck();
}

// The device check opened from the room's top bar, its camera page shown and the check
// closed again, all by a person's clicks: meanwhile the room's camera view tells that the
// check has the camera (no empty white box), and afterwards the room has the native windows
// it had before, its camera view has the picture back and every control takes its click.
TEST_F(ClassroomScreenClicksTest, TheDeviceCheckLeavesTheRoomsWindowsAsTheyWere) {
  ClassRoomWindow* window = EnterRoomShowingThePicture();
  ASSERT_NE(window, nullptr) << "the room's camera view never showed the picture";
  auto* camera = window->findChild<QWidget*>("lb_headback");
  const std::string native_before = screen_probe::NativeWidgets(window);

  DeviceDetectPopFormEx* popup = nullptr;
  ASSERT_TRUE(device_check_clicks::OpenCameraPage(window, &popup));
  auto* preview = popup->findChild<QLabel*>("lb_camera");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return agora_rtc_sim::RenderedFrames(preview->internalWinId()) > 0; }, 10000))
      << "the check's camera page never showed the picture";
  EXPECT_EQ(screen_probe::NativeWidgets(window), native_before)
      << "the check made the room's widgets native";
  // The one camera picture is the check's now: the room's view says so.
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen_probe::NearWhiteShare(camera) < 0.5; }, 5000))
      << "the room's camera view is an empty white box";
  screen_probe::Shot(window, "classroom_device_check_open.png");
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(popup, 4)), "");

  ASSERT_TRUE(device_check_clicks::Close(popup));
  EXPECT_EQ(screen_probe::NativeWidgets(window), native_before)
      << "the check left the room's widgets native";
  EXPECT_EQ(screen_probe::NativeAncestors(camera), "");
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(window), "");
  const int shown = agora_rtc_sim::RenderedFrames(camera->internalWinId());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return agora_rtc_sim::RenderedFrames(camera->internalWinId()) > shown; }, 10000))
      << "the room's camera view never got the picture back";
  screen_probe::Shot(window, "classroom_device_check_closed.png");
  EXPECT_EQ(screen_probe::Lines(screen_probe::Unreachable(window, 6)), "");
}

}  // namespace
