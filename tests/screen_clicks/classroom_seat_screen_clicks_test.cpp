// The seat panel through a cut, clicked as a person does it: through the X server at the
// controls' screen points. From the loss his window shows until the rebuild ends, the sync's
// mask lies over the panel: a press on the panel's add button reaches the mask and opens no
// student list. After the rebuild the same button and the student list's tile seat the
// student, the room hears the seat command once, and the seat stands through the next cut.
// The notice that a rebuild brought the lesson back goes as soon as the next cut shows, and
// the rebuild after it shows one notice, which his click on its button closes.
#include "classroom/classroom_cut_fixture.h"

#include "app/startup.h"
#include "common/style_sheet.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/forms/class_online_msg_box.h"
#include "support/wait_for.h"

#include "screen_clicks/screen_probe.h"
#include "testing/app/x_input.h"
#include "ui/resource_init.h"

namespace {

class ClassroomSeatScreenClicksTest : public ClassroomCutTest {
 protected:
  void SetUp() override {
    ClassroomCutTest::SetUp();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
    // The program's own look, as start-up gives it: what a person sees is what is probed.
    InitUiResources();
    InitAppResources();
    ASSERT_TRUE(LoadStyleSheet(kDefaultStyleSheet));
  }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    ClassroomCutTest::TearDown();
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
  // The notices laid over the room that say the lesson's data came back.
  static std::vector<ClassOnlineMsgBox*> SyncNoticesShown(QWidget* window) {
    std::vector<ClassOnlineMsgBox*> shown;
    for (ClassOnlineMsgBox* box : window->findChildren<ClassOnlineMsgBox*>()) {
      if (!box->isVisible()) continue;
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == QStringLiteral("数据同步成功，可以继续上课啦"))
          shown.push_back(box);
    }
    return shown;
  }
  // Whether a person sees `widget` at its centre: the server finds the room's own window
  // there (nothing native over it) and Qt finds the widget or a child of it on top.
  static bool OnTopAtItsCentre(QWidget* window, QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    if (x_input::DeepestWindowAt(at) != window->effectiveWinId()) return false;
    QWidget* top = QApplication::widgetAt(at);
    return top && (top == widget || widget->isAncestorOf(top));
  }
  // The one notice shown, on top at its centre; null (and a failure) otherwise.
  static ClassOnlineMsgBox* TheOneNotice(QWidget* window) {
    const std::vector<ClassOnlineMsgBox*> shown = SyncNoticesShown(window);
    EXPECT_EQ(shown.size(), 1u) << "notices that the data came back, one over the other";
    if (shown.size() != 1) return nullptr;
    EXPECT_TRUE(OnTopAtItsCentre(window, shown.front())) << "something lies over the notice";
    return shown.front();
  }
};

TEST_F(ClassroomSeatScreenClicksTest, TheSyncsMaskTakesHisSeatClicksUntilTheRebuildEnds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window->Window(), 10000));
  Student88();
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

// A rebuild shows "数据同步成功，可以继续上课啦"; a cut while it is open takes it away (the
// loss toast alone on the screen), and the rebuild after it shows one notice. (The old
// notice stayed over the loss toast and lay under the next one.)
TEST_F(ClassroomSeatScreenClicksTest, ACutTakesTheSyncNoticeAwayAndTheNextRebuildShowsOne) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(window->Window(), 10000));
  EXPECT_TRUE(SyncNoticesShown(window->Window()).empty()) << "the entry's first sync says nothing";

  ASSERT_NO_FATAL_FAILURE(Cut());
  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, window->Window()));
  ASSERT_NE(TheOneNotice(window->Window()), nullptr);
  screen_probe::Shot(window->Window(), "classroom_sync_notice_after_a_rebuild.png");

  // The next cut while the notice is open: the loss shows alone.
  const nbase::TimeTicks cutAt = nbase::TimeTicks::Now();
  ASSERT_NO_FATAL_FAILURE(Cut());
  ASSERT_LT((nbase::TimeTicks::Now() - cutAt).InSeconds(), 5) << "the notice closed by itself first";
  EXPECT_TRUE(SyncNoticesShown(window->Window()).empty()) << "the notice stayed over the loss";
  QWidget* loss = window->syncToast;
  ASSERT_TRUE(loss->isVisible());
  // Only the board's see-through mask lies over it there.
  const QPoint lossCentre = loss->mapToGlobal(loss->rect().center());
  EXPECT_EQ(x_input::DeepestWindowAt(lossCentre), window->Window()->effectiveWinId());
  for (QWidget* w = QApplication::widgetAt(lossCentre); w; w = w->parentWidget())
    EXPECT_EQ(qobject_cast<ClassOnlineMsgBox*>(w), nullptr) << "a notice lies over the loss toast";
  screen_probe::Shot(window->Window(), "classroom_loss_over_no_notice.png");

  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, window->Window()));
  ClassOnlineMsgBox* notice = TheOneNotice(window->Window());
  ASSERT_NE(notice, nullptr);
  screen_probe::Shot(window->Window(), "classroom_one_sync_notice_after_the_next_rebuild.png");
  // His click on its button closes it.
  QPushButton* ok = notice->findChild<QPushButton*>(QStringLiteral("btn_msg_ok"));
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(ok));
  ASSERT_WAIT_TRUE(SyncNoticesShown(window->Window()).empty(), 5000);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

}  // namespace
