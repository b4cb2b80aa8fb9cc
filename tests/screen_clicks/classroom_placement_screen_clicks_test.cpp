// The classroom's popups, dialogs and notices open on the room, wherever the teacher has
// dragged it: the student list of a seat's "+ 添加学生" and of the bottom bar's 学生列表, the
// new-board dialog of the tool bar's 新建棋盘 and of the seat panel's 开始对弈, the toasts
// that follow their 新建 ("新建棋局成功", "对弈开始"), and the "数据同步成功" box after a
// cut. Each is opened by a person's clicks through the X server and must be centred on the
// room as the server shows both, first with the room dragged far from the screen's top
// left, then dragged elsewhere. Each student list closes again by his click beside it.
#include "classroom/classroom_cut_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>

#include <cstdlib>

#include "lesson/forms/class_online_msg_box.h"
#include "screen_clicks/screen_probe.h"
#include "support/wait_for.h"
#include "testing/app/x_input.h"

namespace {

// Where a window is on the screen as the server shows it (a top-level window's own X
// window; a child's place inside its window's), in Qt's points; empty when not shown.
QRect ShownPlace(QWidget* widget) {
  if (!widget->isWindow()) {
    QRect window;
    bool viewable = false;
    if (!x_input::ScreenPlace(widget->window()->internalWinId(), &window, &viewable) || !viewable)
      return QRect();
    return QRect(window.topLeft() + widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  }
  QRect place;
  bool viewable = false;
  if (!x_input::ScreenPlace(widget->internalWinId(), &place, &viewable) || !viewable) return QRect();
  return place;
}

std::string Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
         std::to_string(r.x()) + "+" + std::to_string(r.y());
}

// `shown` is on the screen with its centre on the room's (a point off at most: halves are
// cut), as the server has both.
::testing::AssertionResult CentredOnTheRoom(const char* what, QWidget* shown, QWidget* room) {
  if (!shown) return ::testing::AssertionFailure() << what << " never opened";
  if (shown->isWindow() && !x_input::WaitPlaced(shown, 10000))
    return ::testing::AssertionFailure() << what << " was never placed on the screen";
  const QRect place = ShownPlace(shown);
  const QRect room_place = ShownPlace(room);
  const QPoint off = place.center() - room_place.center();
  if (!place.isEmpty() && std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " at " << Text(place) << ", the room at "
                                       << Text(room_place);
}

class ClassroomPlacementScreenClicksTest : public ClassroomCutTest {
 protected:
  void SetUp() override {
    ClassroomCutTest::SetUp();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  }

  // The teacher drags the room by its top band until its top left corner is at `corner`.
  static void DragTheRoomTo(QWidget* room, QPoint corner) {
    ASSERT_TRUE(x_input::WaitPlaced(room, 10000));
    // A point of the band that no control takes.
    QPoint grip;
    for (int x = room->width() / 2; x < room->width() && grip.isNull(); x += 10) {
      QWidget* under = room->childAt(x, 8);
      if (!qobject_cast<QAbstractButton*>(under) && !qobject_cast<QLabel*>(under)) grip = QPoint(x, 8);
    }
    ASSERT_FALSE(grip.isNull()) << "no free point in the room's top band";
    const QPoint from = room->mapToGlobal(grip);
    const QPoint start = room->pos();
    const QPoint to = from + (corner - start);
    screen_probe::Presses presses;
    ASSERT_TRUE(x_input::PressAt(from));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.Reached(room); }, 3000)) << "the press never reached the room";
    // The hand moves in steps, each followed before the next, as the server shows the
    // room: a window manager moves it once it has the room's request for a move (the room
    // hears of its place when the button is let go), the room's own drag moves it itself.
    for (int step = 1; step <= 8; ++step) {
      const QPoint at = from + (to - from) * step / 8;
      const QPoint expected = start + (at - from);
      int nudge = 0;
      QRect place;
      bool viewable = false;
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            nudge = 1 - nudge;
            x_input::MoveTo(at + QPoint(nudge, 0));
            x_input::MoveTo(at);
            QCoreApplication::processEvents();
            return x_input::ScreenPlace(room->internalWinId(), &place, &viewable) &&
                   place.topLeft() == expected;
          },
          5000))
          << "the drag left the room at " << place.x() << "," << place.y() << ", not at "
          << expected.x() << "," << expected.y();
    }
    ASSERT_TRUE(x_input::ReleaseAt(to));
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->pos() == corner; }, 5000))
        << "after the drag the room has itself at " << room->x() << "," << room->y();
    ASSERT_TRUE(x_input::WaitPlaced(room, 10000));
  }

  // The student list as the click just made shows it.
  static ClassroomStuSelectFormEx* ShownList(FailureWindow* window) {
    ClassroomStuSelectFormEx* list = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          list = window->studentSelectPopup;
          return list && list->isVisible();
        },
        5000));
    return list && list->isVisible() ? list : nullptr;
  }

  // His click on `control` (at `at` inside it, else at its centre) once the server shows the
  // control's own window there, as a person clicks what he sees: the window manager's own
  // window of a move just ended may linger a moment over the room.
  static ::testing::AssertionResult ClickWhereSeen(QWidget* control, QPoint at = QPoint(-1, -1)) {
    if (!control || !control->isVisible() || !x_input::WaitPlaced(control->window(), 10000))
      return ::testing::AssertionFailure() << "no shown, placed control to click";
    const QPoint point = control->mapToGlobal(at.x() < 0 ? control->rect().center() : at);
    uint64_t found = 0;
    if (!QTest::qWaitFor(
            [&] { return (found = x_input::DeepestWindowAt(point)) == control->effectiveWinId(); }, 5000))
      return ::testing::AssertionFailure() << screen_probe::Name(control) << ": the server finds "
                                           << screen_probe::WindowName(found) << " there";
    if (!x_input::ClickAt(point)) return ::testing::AssertionFailure() << "no click sent";
    return ::testing::AssertionSuccess();
  }

  // His click beside the student list closes it, as a click beside a popup does, at once
  // after it opened as much as later: on the room's right bar (the chat, where no line is
  // yet), or on the board above the list (the band of the column letters, where no stone
  // goes). The room is the active window again, as the server has its focus.
  static void CloseTheListByAClickBeside(FailureWindow* window, bool on_the_board) {
    ClassroomStuSelectFormEx* list = window->studentSelectPopup;
    ASSERT_TRUE(list && list->isVisible()) << "the student list closed before his click beside it";
    QWidget* where = nullptr;
    QPoint at;
    if (on_the_board) {
      where = window->goBoard;
      at = QPoint(where->width() / 2, 10);
    } else {
      where = window->rightBar->findChild<QScrollArea*>("scrollArea");
      ASSERT_NE(where, nullptr);
      at = QPoint(where->width() / 2, where->height() - 10);
    }
    // Handing the focus back asks the server about windows: it must make no widget of the
    // room native (a native child would lie over the room's controls).
    const std::string native_before = screen_probe::NativeWidgets(window->Window());
    ASSERT_TRUE(ClickWhereSeen(where, at));
    ASSERT_WAIT_TRUE(!list->isVisible(), 5000) << ", his click beside the student list left it open";
    ASSERT_WAIT_TRUE(QApplication::activeWindow() == window->Window(), 5000)
        << ": the active window is " << WindowName(QApplication::activeWindow())
        << ", the focus is in " << WindowName(WindowWithTheFocus());
    EXPECT_EQ(screen_probe::NativeWidgets(window->Window()), native_before)
        << "his click beside the student list made widgets of the room native";
  }

  // The program's top-level window that has the input focus, if one has it.
  static QWidget* WindowWithTheFocus() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() && top->windowHandle() == QGuiApplication::focusWindow()) return top;
    return nullptr;
  }
  static std::string WindowName(QWidget* window) {
    return window ? std::string(window->metaObject()->className()) + " \"" +
                        window->objectName().toStdString() + "\""
                  : "none of the program's windows";
  }

  // The room's shown T (the new-board dialog, the box after a cut) once what was just
  // done shows one; null when none shows.
  template <typename T>
  static T* Shown(ClassRoomWindow* window) {
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (T* shown : window->findChildren<T*>())
            if (shown->isVisible()) found = shown;
          return found != nullptr;
        },
        5000);
    return found;
  }

  // The toast showing `text`, once it shows it.
  static SToast* ToastShowing(const QString& text) {
    SToast* toast = SToast::Instance();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->isVisible() && toast->message() == text; }, 5000))
        << "the toast shows \"" << toast->message().toStdString() << "\"";
    return toast->isVisible() && toast->message() == text ? toast : nullptr;
  }

  // The student list of the seat's "+ 添加学生" on the room; his click on the student's tile
  // seats him.
  void SeatFromTheListOnTheRoom(SocketStudent* peer, FailureWindow* window, bool top,
                                const std::string& account) {
    ASSERT_TRUE(ClickWhereSeen(window->goSeatPanel->add_button(top)));
    ClassroomStuSelectFormEx* list = ShownList(window);
    EXPECT_TRUE(CentredOnTheRoom("the seat's student list", list, window->Window()));
    ASSERT_NE(list, nullptr);
    ClassStudentItemFormEx* tile = TileInTheList(window, account);
    ASSERT_NE(tile, nullptr) << "the list offers no " << account;
    const long seats = Heard(*peer, 64);
    ASSERT_TRUE(ClickWhereSeen(tile, QPoint(30, 30)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const PeerBaseInfo& seat =
              top ? window->goSeatPanel->top_seat() : window->goSeatPanel->bottom_seat();
          return seat.accId == account;
        },
        5000))
        << "his click on the tile did not seat " << account;
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 64) == seats + 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    ASSERT_NO_FATAL_FAILURE(CloseTheListByAClickBeside(window, true));
  }

  // Each of the room's popups and dialogs opened by his clicks where the room is now, and
  // the toasts of the dialogs' 新建; the duel started from the seats ends again.
  void OpensOnTheRoom(SocketStudent* peer, FailureWindow* window, const char* shots) {
    ClassRoomWindow* room = window->Window();
    // The bottom bar's 学生列表.
    ASSERT_TRUE(ClickWhereSeen(room->findChild<QPushButton*>("btn_stulist")));
    ClassroomStuSelectFormEx* list = ShownList(window);
    EXPECT_TRUE(CentredOnTheRoom("the bottom bar's student list", list, room));
    screen_probe::Shot(room, (std::string(shots) + "_student_list.png").c_str());
    ASSERT_NO_FATAL_FAILURE(CloseTheListByAClickBeside(window, false));
    screen_probe::Shot(room, (std::string(shots) + "_student_list_closed.png").c_str());

    // The tool bar's 新建棋盘, and its dialog's 新建.
    auto* newBoard = room->findChild<QPushButton*>("btn_new_game");
    ASSERT_TRUE(newBoard && newBoard->isVisible() && newBoard->isEnabled());
    ASSERT_TRUE(ClickWhereSeen(newBoard));
    CreateChessBoardDialog* dialog = Shown<CreateChessBoardDialog>(room);
    EXPECT_TRUE(CentredOnTheRoom("the new board's dialog", dialog, room));
    ASSERT_NE(dialog, nullptr);
    screen_probe::Shot(room, (std::string(shots) + "_new_board_dialog.png").c_str());
    ASSERT_TRUE(ClickWhereSeen(dialog->createButton()));
    EXPECT_TRUE(CentredOnTheRoom("the toast \"新建棋局成功\"", ToastShowing(QStringLiteral("新建棋局成功")), room));
    screen_probe::Shot(room, (std::string(shots) + "_new_board_toast.png").c_str());

    // Two students seated from the seats' lists, then the seat panel's 开始对弈 and the
    // dialog's 新建, which starts the duel.
    ASSERT_NO_FATAL_FAILURE(SeatFromTheListOnTheRoom(peer, window, true, "stu88"));
    ASSERT_NO_FATAL_FAILURE(SeatFromTheListOnTheRoom(peer, window, false, "stu89"));
    QPushButton* start = window->goSeatPanel->start_button();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible() && start->isEnabled(); }, 5000));
    ASSERT_TRUE(ClickWhereSeen(start));
    dialog = Shown<CreateChessBoardDialog>(room);
    EXPECT_TRUE(CentredOnTheRoom("the duel's new-board dialog", dialog, room));
    ASSERT_NE(dialog, nullptr);
    screen_probe::Shot(room, (std::string(shots) + "_duel_dialog.png").c_str());
    const long starts = Heard(*peer, 65);
    ASSERT_TRUE(ClickWhereSeen(dialog->createButton()));
    EXPECT_TRUE(CentredOnTheRoom("the toast \"对弈开始\"", ToastShowing(QStringLiteral("对弈开始")), room));
    screen_probe::Shot(room, (std::string(shots) + "_duel_toast.png").c_str());
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 65) == starts + 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));

    // The duel ends and the seats are freed for the next place.
    ASSERT_EQ(start->objectName(), "btn_overchess");
    ASSERT_TRUE(ClickWhereSeen(start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->objectName() != "btn_overchess"; }, 5000));
    for (bool top : {true, false}) {
      ASSERT_TRUE(ClickWhereSeen(window->goSeatPanel->cancel_button(top)));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return (top ? window->goSeatPanel->top_seat() : window->goSeatPanel->bottom_seat())
                .accId.empty();
          },
          5000));
    }
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  }
};

TEST_F(ClassroomPlacementScreenClicksTest, ItsPopupsDialogsAndNoticesOpenOnTheRoomWhereverItIs) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ClassRoomWindow* room = window->Window();
  Student88();
  Student89();
  const QRect screen = room->screen()->geometry();
  const QSize free = screen.size() - room->size();
  ASSERT_TRUE(free.width() > 100 && free.height() > 100) << "the screen leaves the room no room to move";

  // Far from the top left, then back towards it, but not to it.
  ASSERT_NO_FATAL_FAILURE(DragTheRoomTo(room, screen.topLeft() + QPoint(free.width() - 16, free.height() - 16)));
  ASSERT_NO_FATAL_FAILURE(OpensOnTheRoom(&peer, window, "classroom_far"));
  ASSERT_NO_FATAL_FAILURE(DragTheRoomTo(room, screen.topLeft() + QPoint(free.width() / 3, free.height() / 2)));
  ASSERT_NO_FATAL_FAILURE(OpensOnTheRoom(&peer, window, "classroom_moved"));

  // After a cut, the box that tells the rebuild is over.
  ASSERT_NO_FATAL_FAILURE(Cut());
  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, room));
  ClassOnlineMsgBox* box = Shown<ClassOnlineMsgBox>(room);
  ASSERT_NE(box, nullptr) << "no box told that the data are in sync again";
  EXPECT_TRUE(CentredOnTheRoom("the box \"数据同步成功\"", box, room));
  screen_probe::Shot(room, "classroom_moved_sync_box.png");
}

}  // namespace
