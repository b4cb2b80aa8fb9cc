// The seat panel through a cut, clicked as a person does it: through the X server at the
// controls' screen points. From the loss his window shows until the rebuild ends, the sync's
// mask lies over the panel: a press on the panel's add button reaches the mask and opens no
// student list. After the rebuild the same button and the student list's tile seat the
// student, the room hears the seat command once, and the seat stands through the next cut.
#include "classroom/classroom_cut_fixture.h"

#include "screen_clicks/screen_probe.h"
#include "testing/app/x_input.h"

namespace {

class ClassroomSeatScreenClicksTest : public ClassroomCutTest {
 protected:
  void SetUp() override {
    ClassroomCutTest::SetUp();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  }
  // A press and its release at the centre of `control` on the screen, through the server;
  // what the press reached, as screen_probe names it.
  static std::string PressReaches(QWidget* control, bool* reachedControl) {
    screen_probe::Presses presses;
    const QPoint at = control->mapToGlobal(control->rect().center());
    EXPECT_EQ(x_input::DeepestWindowAt(at), control->effectiveWinId())
        << "the server finds another window over " << screen_probe::Name(control);
    x_input::PressAt(at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.AnyPress(); }, 3000)) << "the press reached nothing";
    x_input::ReleaseAt(at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.Released(); }, 3000));
    QCoreApplication::processEvents();
    *reachedControl = presses.Reached(control);
    return presses.Receivers();
  }
  static bool StudentListShown(FailureWindow* window) {
    return window->studentSelectPopup && window->studentSelectPopup->isVisible();
  }
};

TEST_F(ClassroomSeatScreenClicksTest, TheSyncsMaskTakesHisSeatClicksUntilTheRebuildEnds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window->Window(), 10000));
  Student88(false);
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  QWidget* add = window->goSeatPanel->add_button(false);
  ASSERT_TRUE(add && add->isVisible());

  // The loss shown, the mask over the panel: his press there is the mask's.
  ASSERT_NO_FATAL_FAILURE(Cut());
  bool reached = true;
  const std::string receivers = PressReaches(add, &reached);
  EXPECT_FALSE(reached) << "his press on the add button under the sync's mask reached it";
  EXPECT_NE(receivers.find("classroom_import_mask"), std::string::npos) << receivers;
  EXPECT_FALSE(StudentListShown(window)) << "a press under the mask opened the student list";
  screen_probe::Shot(window->Window(), "classroom_seat_panel_under_the_sync_mask.png");

  // After the rebuild the panel takes his clicks: the list opens and the tile seats 88.
  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, window->Window()));
  EXPECT_FALSE(StudentListShown(window));
  const long seatsHeard = Heard(peer, 64);
  ASSERT_TRUE(x_input::ClickWidget(add));
  ASSERT_TRUE(QTest::qWaitFor([&] { return StudentListShown(window); }, 5000))
      << "his click on the add button opened no student list";
  ClassroomStuSelectFormEx* list = window->studentSelectPopup;
  ClassStudentItemFormEx* tile = nullptr;
  for (int i = 0; i < list->TileCount(); ++i)
    if (list->TileAt(i)->GetAccount() == "stu88") tile = list->TileAt(i);
  ASSERT_NE(tile, nullptr) << "the student list offers no stu88";
  ASSERT_TRUE(x_input::WaitPlaced(list, 10000));
  const QPoint onTheTile = tile->mapToGlobal(QPoint(30, 30));
  ASSERT_EQ(x_input::DeepestWindowAt(onTheTile), tile->effectiveWinId());
  ASSERT_TRUE(x_input::ClickAt(onTheTile));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->goSeatPanel->bottom_seat().accId == "stu88"; }, 5000))
      << "his click on the tile did not seat stu88";
  screen_probe::Shot(window->Window(), "classroom_seat_given_after_the_rebuild.png");
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 64) == seatsHeard + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));

  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
    EXPECT_EQ(Heard(peer, 64), seatsHeard + 1) << "his one seat click reached the room otherwise than once";
  });
}

}  // namespace
