/*
 * Checks the message box both through the free functions that open it and as an object built in
 * the test: the result each way of closing reports, the texts and buttons shown, the size for long
 * messages, and dragging. The free functions hand back no pointer, so the tests look the box up
 * among the application's top-level widgets, and such a box deletes itself once closed. Boxes
 * built on the stack have that deletion switched off before they are shown. Automatic closing
 * follows a clock the tests advance by hand.
 */
#include "ui/msg_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/test_env.h"
#include "ui_msg_box.h"
#include "widget_test_util.h"

namespace {

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::SetUpUi(); }
  // A failed assertion can leave a test with its box still open, and OpenBox() could then find
  // that box in the next test. The widget list is a copy, so deleting a box does not change the
  // list being walked.
  void TearDown() override {
    // No box may outlive its test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w)) delete w;
  }
  uitest::ManualClock clock_;
};

// Returns the first visible box, or null if there is none, so a test should have one open at a
// time. A box that is closed but not yet deleted is hidden and is passed over.
MsgBox* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(w))
      if (box->isVisible()) return box;
  return nullptr;
}

// One way of closing: the action done to the open box and the single result it must report.
// Whether there is a cancel button matters, because dismissing the box means cancel with it and OK
// without it.
struct CloseCase {
  const char* name;
  bool with_cancel;
  std::function<void(MsgBox*)> close;
  MsgBoxRet expected;
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class MsgBoxCloseTest : public MsgBoxTest, public ::testing::WithParamInterface<CloseCase> {};

// Every way of closing reports exactly one result and deletes the box.
TEST_P(MsgBoxCloseTest, ReportsOnceAndDeletes) {
  const CloseCase& c = GetParam();
  std::vector<MsgBoxRet> results;
  ShowMsgBoxWithCallback(L"要结束本次课程吗？", [&](MsgBoxRet r) { results.push_back(r); },
                         L"提示", L"", c.with_cancel ? L"取消" : L"", 0, false);
  MsgBox* box = OpenBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(results.empty());  // not modal: the call returned before any answer
  // The pointer turns null when the box is deleted, so the wait below never touches a freed
  // object.
  QPointer<MsgBox> guard(box);
  c.close(box);
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
  // Counted only after the box is gone, so a second report made during closing or destruction is
  // caught too.
  ASSERT_EQ(results.size(), 1u) << c.name;
  EXPECT_EQ(results[0], c.expected) << c.name;
}

// With a cancel button, the close button, Escape and the timer all report cancel; with OK alone
// the same three report OK. Return presses OK even where cancel is offered. A delay of 0 falls due
// without the clock being advanced.
const CloseCase kCloseCases[] = {
    {"ok_with_cancel", true, [](MsgBox* b) { b->form()->btn_ok->click(); }, kMsgBoxOk},
    {"cancel", true, [](MsgBox* b) { b->form()->btn_cancel->click(); }, kMsgBoxCancel},
    {"close_button_with_cancel", true, [](MsgBox* b) { b->form()->btn_close->click(); },
     kMsgBoxCancel},
    {"escape_with_cancel", true, [](MsgBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
     kMsgBoxCancel},
    {"window_close_with_cancel", true, [](MsgBox* b) { b->close(); }, kMsgBoxCancel},
    {"timer_with_cancel", true, [](MsgBox* b) { b->StartAutoClose(0); }, kMsgBoxCancel},
    {"timer_after_the_owner_hid_it", true,
     [](MsgBox* b) {
       // A hidden box still owes its answer: the timer must report and delete it although no
       // window is left on screen to close.
       b->hide();
       b->StartAutoClose(0);
     },
     kMsgBoxCancel},
    {"ok_alone", false, [](MsgBox* b) { b->form()->btn_ok->click(); }, kMsgBoxOk},
    {"close_button_alone", false, [](MsgBox* b) { b->form()->btn_close->click(); }, kMsgBoxOk},
    {"escape_alone", false, [](MsgBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, kMsgBoxOk},
    {"timer_alone", false, [](MsgBox* b) { b->StartAutoClose(0); }, kMsgBoxOk},
    {"return_presses_ok", true, [](MsgBox* b) { QTest::keyClick(b, Qt::Key_Return); },
     kMsgBoxOk},
    {"other_button", true,
     [](MsgBox* b) {
       // The call that opened the box gave no text for this button, so the row shows it before
       // clicking.
       b->form()->btn_tmp->show();
       b->form()->btn_tmp->click();
     },
     kMsgBoxOther},
};

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, MsgBoxCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgBoxTest, NoticeHasOneButtonAndClosesItself) {
  ShowMsgBox(L"保存成功", L"提示", 3);
  MsgBox* box = OpenBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->form()->lb_title->text(), QString("提示"));
  EXPECT_EQ(box->form()->lab_msg->text(), QString("保存成功"));
  EXPECT_EQ(box->form()->btn_ok->text(), QString("确定"));
  EXPECT_TRUE(box->form()->btn_ok->isVisible());
  EXPECT_FALSE(box->form()->btn_cancel->isVisible());
  EXPECT_FALSE(box->form()->btn_tmp->isVisible());
  EXPECT_TRUE(box->form()->btn_close->isVisible());
  EXPECT_EQ(box->size(), QSize(400, 185));
  EXPECT_EQ(box->objectName(), QString("MsgBox"));
  EXPECT_EQ(box->form()->frame->objectName(), QString("fr_1"));
  QPointer<MsgBox> guard(box);
  // The 3 passed above is in seconds: the box is still open at 2999 ms and closes at 3000.
  clock_.Advance(2999);
  EXPECT_TRUE(box->isVisible());
  clock_.Advance(1);
  EXPECT_FALSE(box->isVisible());
  ASSERT_TRUE(uitest::WaitUntil([&] { return guard.isNull(); }));
}

TEST_F(MsgBoxTest, ModalCallReturnsAfterTheCallback) {
  std::vector<MsgBoxRet> results;
  // The modal call blocks, so the click is queued beforehand and runs in the event loop the box
  // spins. Without it the call would wait for a user.
  QTimer::singleShot(0, [] {
    MsgBox* box = OpenBox();
    if (box) box->form()->btn_cancel->click();
  });
  ShowMsgBoxWithCallback(L"确定要删除吗？", [&](MsgBoxRet r) { results.push_back(r); }, L"提示",
                         L"删除", L"保留", 1, true);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], kMsgBoxCancel);

  // Escape ends a modal box too, and the caller hears back.
  QTimer::singleShot(0, [] {
    MsgBox* box = OpenBox();
    if (box) QTest::keyClick(box, Qt::Key_Escape);
  });
  ShowMsgBoxWithCallback(L"退出？", [&](MsgBoxRet r) { results.push_back(r); }, L"提示", L"",
                         L"取消", 0, true);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], kMsgBoxCancel);
}

TEST_F(MsgBoxTest, CustomTexts) {
  MsgBox box;
  // The box lives on the stack; deleting itself on close would free memory that was never
  // allocated on the heap.
  box.setAttribute(Qt::WA_DeleteOnClose, false);
  box.SetContent("标题", "内容", "好的", "算了", false);
  box.show();
  QApplication::processEvents();
  EXPECT_EQ(box.form()->btn_ok->text(), QString("好的"));
  EXPECT_EQ(box.form()->btn_cancel->text(), QString("算了"));
  EXPECT_TRUE(box.form()->btn_cancel->isVisible());
  // The false passed last to SetContent() leaves out the close button.
  EXPECT_FALSE(box.form()->btn_close->isVisible());
  EXPECT_TRUE(box.form()->lab_msg->wordWrap());
  EXPECT_EQ(box.size(), QSize(400, 185));
  // The buttons sit inside the card, right of its centre, the OK button last.
  EXPECT_GT(box.form()->btn_ok->x(), box.form()->btn_cancel->x());
  box.SetCallback(nullptr);
  box.close();
}

// However long the message, all of it can be read: the box grows for it, within
// the screen, and past that the message scrolls.
TEST_F(MsgBoxTest, LongMessagesGrowTheBoxThenScroll) {
  // Each sentence has 12 characters, so the rows hold 12, 96 and 2400: one fits the basic height
  // of 185, one makes the box taller, and one outgrows the screen and has to scroll.
  const struct {
    int sentences;
    bool grows;
    bool scrolls;
  } cases[] = {{1, false, false}, {8, true, false}, {200, true, true}};
  for (const auto& c : cases) {
    MsgBox box;
    box.setAttribute(Qt::WA_DeleteOnClose, false);
    QString text;
    for (int i = 0; i < c.sentences; ++i) text += QStringLiteral("这是一条很长的提示信息，");
    box.SetContent("提示", text, "", "取消", true);
    box.show();
    QApplication::processEvents();
    QLabel* label = box.form()->lab_msg;
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_EQ(box.width(), 400) << c.sentences;
    EXPECT_EQ(box.height() > 185, c.grows) << c.sentences;
    // The basic height is the lower bound, so the limit is never less than 185 even on a lower
    // screen.
    EXPECT_LE(box.height(), std::max(185, screen.height())) << c.sentences;
    EXPECT_TRUE(screen.contains(box.geometry())) << c.sentences;
    // The label is tall enough for every line of its text.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.sentences;
    EXPECT_EQ(box.message_area()->verticalScrollBar()->isVisible(), c.scrolls) << c.sentences;
    if (c.scrolls) {
      QScrollBar* bar = box.message_area()->verticalScrollBar();
      // The scroll range is exactly the hidden part, so the last line can be reached: a label of
      // 1000 in a viewport of 600 would give 400.
      EXPECT_EQ(bar->maximum(), label->height() - box.message_area()->viewport()->height());
    }
    // The buttons stay inside the box.
    const QRect ok(box.form()->btn_ok->mapTo(&box, QPoint(0, 0)), box.form()->btn_ok->size());
    EXPECT_TRUE(box.rect().contains(ok)) << c.sentences;
    box.SetCallback(nullptr);
    box.close();
  }
}

TEST_F(MsgBoxTest, DragsFromAnywhereButNotFromOrigin) {
  MsgBox box;
  box.setAttribute(Qt::WA_DeleteOnClose, false);
  box.SetContent("t", "m", "", "", true);
  box.move(300, 300);
  box.show();
  const QPoint start = box.pos();
  // Events go straight to the box with a chosen global position, so the real cursor plays no part.
  // The local position is worked out afresh each time, because the box moves between events.
  auto send = [&](QEvent::Type type, QPoint global) {
    QMouseEvent e(type, box.mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&box, &e);
  };
  send(QEvent::MouseButtonPress, {320, 350});
  send(QEvent::MouseMove, {350, 360});
  // The box follows the pointer's way since the press: 350 - 320 = 30 across and 360 - 350 = 10
  // down.
  EXPECT_EQ(box.pos(), start + QPoint(30, 10));
  send(QEvent::MouseButtonRelease, {350, 360});
  // This move still carries the left button as held, so it is the release before it that must have
  // ended the drag.
  send(QEvent::MouseMove, {400, 400});
  EXPECT_EQ(box.pos(), start + QPoint(30, 10));
  // A press exactly at the global origin reads as "no drag".
  send(QEvent::MouseButtonPress, {0, 0});
  // Had the press counted, this move would have shifted the box by (50, 50).
  send(QEvent::MouseMove, {50, 50});
  EXPECT_EQ(box.pos(), start + QPoint(30, 10));
  box.close();
}

}  // namespace
