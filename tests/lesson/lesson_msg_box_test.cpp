/*
 * Tests the lesson's message box, its variant with up to two named buttons and an optional second
 * line, and the mask over the board. Boxes are created with new and delete themselves after
 * closing, by a deferred delete that the tests must flush by hand. A QPointer turns null at that
 * moment, which is how the tests see the deletion. Buttons answer through callbacks before the box
 * goes. The delayed close runs on a task thread with a hand-moved clock.
 */
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/time.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "lesson_clock_fixture.h"
#include "support/test_env.h"
#include "ui/s_toast.h"

namespace {

// Null when the box has no button of that name; one test below relies on this for an absent
// button.
QPushButton* Button(QWidget* box, const char* name) {
  return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

class ClassOnlineMsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = std::make_unique<QWidget>();
    parent_->resize(600, 400);
    // Must be shown, or isVisible would be false for every box inside it.
    parent_->show();
  }
  // The box belongs to its parent and deletes itself on close, so callers must not delete it, and
  // should hold it in a QPointer if they use it after closing.
  ClassOnlineMsgBox* NewBox(ClassOnlineMsgBoxInfo info) {
    auto* box = new ClassOnlineMsgBox(parent_.get());
    box->SetMsgInfo(std::move(info));
    box->show();
    return box;
  }
  std::unique_ptr<QWidget> parent_;
};

TEST_F(ClassOnlineMsgBoxTest, FillsTitleTextAndActionButtonByName) {
  struct Case {
    std::wstring sub_title;
    std::string button;
    bool sub_title_shown;
    QSize button_size;
  };
  // The button size goes by the whole name: btn_new_game gets 83 by 27, while btn_new_game_x falls
  // back to 80 by 26, as the empty name does.
  const Case cases[] = {
      {L"", "btn_msg_ok", false, {80, 26}},
      {L"注意", "btn_new_game", true, {83, 27}},
      {L"", "", false, {80, 26}},
      {L"x", "btn_new_game_x", true, {80, 26}},
  };
  for (const Case& c : cases) {
    QPointer<ClassOnlineMsgBox> box =
        NewBox({L"提示", c.sub_title, L"对方已断线，课程自动结束", c.button, nullptr});
    SCOPED_TRACE(c.button);
    EXPECT_EQ(box->size(), QSize(349, 212));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    auto* sub = box->findChild<QLabel*>(QStringLiteral("lb_text_black_large"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->isVisible(), c.sub_title_shown);
    QPushButton* action = nullptr;
    // Found by ruling out the close button, since the action button's name is what is being tested
    // and is empty in one row.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->objectName() != QStringLiteral("btn_close_msg")) action = b;
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), QString::fromStdString(c.button));
    EXPECT_EQ(action->size(), c.button_size);
    EXPECT_TRUE(action->isVisible());
    box->close();
    // No event loop runs in the test, so the deferred delete waits until it is sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull()) << "a closed box deletes itself";
  }
}

TEST_F(ClassOnlineMsgBoxTest, ButtonsReportZeroOrOneThenClose) {
  for (const bool action : {true, false}) {
    std::vector<int> results;
    QPointer<ClassOnlineMsgBox> box = NewBox(
        {L"提示", L"", L"t", "btn_out_end_course", [&](int r) { results.push_back(r); }});
    QPushButton* button =
        action ? Button(box, "btn_out_end_course") : Button(box, "btn_close_msg");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // Comparing the whole list also catches a callback that runs twice. The action button gives 0
    // and the close button 1.
    EXPECT_EQ(results, std::vector<int>{action ? 0 : 1});
    // Closing hides the box at once, though the object lives until the flush below.
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
  }
  // Without a callback both buttons only close.
  QPointer<ClassOnlineMsgBox> box = NewBox({L"提示", L"", L"t", "btn_msg_ok", nullptr});
  QTest::mouseClick(Button(box, "btn_msg_ok"), Qt::LeftButton);
  EXPECT_FALSE(box->isVisible());
}

class DelayCloseTest : public LessonClockFixture {
 protected:
  void SetUp() override {
    // The manual clock and the task threads must be in place before a box starts its delay.
    LessonClockFixture::SetUp();
    parent_ = std::make_unique<QWidget>();
    parent_->resize(600, 400);
    parent_->show();
  }
  void TearDown() override {
    // The parent takes any remaining box with it while the threads and the manual clock still
    // exist.
    parent_.reset();
    LessonClockFixture::TearDown();
  }
  std::unique_ptr<QWidget> parent_;
};

TEST_F(DelayCloseTest, ClosesAfterTheDelayWithoutCallback) {
  int calls = 0;
  QPointer<ClassOnlineMsgBox> box = new ClassOnlineMsgBox(parent_.get());
  box->SetMsgInfo({L"提示", L"", L"数据同步成功，可以继续上课啦", "btn_msg_ok",
                   [&](int) { ++calls; }});
  box->show();
  box->StartDelayClose(5);
  // One millisecond short of 5 seconds, so the box must still be open; the next step reaches 5000
  // exactly.
  Advance(nbase::TimeDelta::FromMilliseconds(4999));
  ASSERT_FALSE(box.isNull());
  EXPECT_TRUE(box->isVisible());
  Advance(nbase::TimeDelta::FromMilliseconds(1));
  // No flush is needed here, as Advance sends deferred deletes itself.
  EXPECT_TRUE(box.isNull());
  // A box that closes by itself gives no answer: the callback is for the buttons only.
  EXPECT_EQ(calls, 0);
}

TEST_F(DelayCloseTest, BoxClosedEarlierIsLeftAloneByTheDelay) {
  QPointer<ClassOnlineMsgBox> box = new ClassOnlineMsgBox(parent_.get());
  box->SetMsgInfo({L"提示", L"", L"t", "btn_msg_ok", nullptr});
  box->show();
  box->StartDelayClose(5);
  QTest::mouseClick(Button(box, "btn_msg_ok"), Qt::LeftButton);
  // Deletes the box while its delayed close is still waiting, so that task later runs with no box
  // left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(box.isNull());
  Advance(nbase::TimeDelta::FromSeconds(5));  // must not touch the deleted box
}

TEST(ClassOnlineMsgBoxMuteableTest, SizeAndBackgroundFollowTheSecondLine) {
  QWidget parent;
  parent.resize(600, 400);
  parent.show();
  for (const bool two_lines : {false, true}) {
    ClassOnlineMsgBoxMuteableInfo info;
    info.title = L"提示";
    info.sub_title = L"试听课结束提醒";
    info.line_1 = L"非常抱歉，该学生的免费试听课时间已用完";
    if (two_lines) info.line_2 = L"马上引导学生去充值上课吧~";
    info.left_button_name = "btn_msg_box_type_401";
    auto* box = new ClassOnlineMsgBoxMuteableFormEx(info, &parent);
    box->show();
    SCOPED_TRACE(two_lines);
    // The second line adds 20 to the height, 212 to 232, and the frame takes another object name
    // along with it.
    EXPECT_EQ(box->size(), QSize(349, two_lines ? 232 : 212));
    EXPECT_NE(box->findChild<QFrame*>(two_lines ? QStringLiteral("fr_class_online_msg_big")
                                                : QStringLiteral("wid_class_online_msg")),
              nullptr);
    const auto lines = box->findChildren<QLabel*>(QStringLiteral("lb_text_black"));
    // The three labels share one name and come in the order they were added. The second line's
    // label exists even when there is no text for it, and is then hidden.
    ASSERT_EQ(lines.size(), 3);  // title, line 1, line 2
    EXPECT_EQ(lines[2]->isVisible(), two_lines);
    EXPECT_TRUE(Button(box, "btn_msg_box_type_401")->isVisible());
    box->close();
  }
}

TEST(ClassOnlineMsgBoxMuteableTest, ButtonsCallTheirCallbacksThenClose) {
  QWidget parent;
  parent.resize(600, 400);
  parent.show();
  enum Which { kLeft, kRight, kClose };
  for (const Which which : {kLeft, kRight, kClose}) {
    std::vector<bool> results;
    int closes = 0;
    ClassOnlineMsgBoxMuteableInfo info;
    info.line_1 = L"一";
    info.left_button_name = "btn_left_name";
    // An empty name stands for a box with the left button only.
    info.right_button_name = which == kLeft ? "" : "btn_right_name";
    info.on_result = [&](bool left) { results.push_back(left); };
    info.on_close = [&] { ++closes; };
    QPointer<ClassOnlineMsgBoxMuteableFormEx> box =
        new ClassOnlineMsgBoxMuteableFormEx(info, &parent);
    box->show();
    // The button may be missing or merely hidden. The null test comes first, so visibility is
    // asked only of an existing button.
    EXPECT_EQ(Button(box, "btn_right_name") != nullptr &&
                  Button(box, "btn_right_name")->isVisible(),
              which != kLeft);
    const char* name =
        which == kLeft ? "btn_left_name" : which == kRight ? "btn_right_name" : "btn_close_msg";
    QTest::mouseClick(Button(box, name), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    // The close button runs on_close alone. The other two run on_result alone, with true for left
    // and false for right.
    if (which == kClose) {
      EXPECT_TRUE(results.empty());
      EXPECT_EQ(closes, 1);
    } else {
      EXPECT_EQ(results, std::vector<bool>{which == kLeft});
      EXPECT_EQ(closes, 0);
    }
  }
}

TEST(ClassOnlineMaskTest, EveryPressShowsTheToastAndIsPassedOn) {
  QWidget window;
  window.resize(900, 600);
  // Created before the window is shown, so it appears with it; a child added afterwards would stay
  // hidden until shown itself. Its size is its own and does not follow the 900 by 600 window.
  auto* mask = new ClassOnlineMaskFormEx(&window);
  window.show();
  EXPECT_EQ(mask->size(), QSize(825, 515));
  auto* tip = mask->findChild<QFrame*>(QStringLiteral("fr_406"));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->size(), QSize(320, 90));
  auto* label = mask->findChild<QLabel*>(QStringLiteral("lb_text_5"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("正式开始辅导前暂时不能操作棋盘哦"));

  // A press on the label must act like one on the mask: a plain QLabel ignores it, and Qt hands it
  // to the parent.
  for (QWidget* target : {static_cast<QWidget*>(mask), static_cast<QWidget*>(label)}) {
    // Clears text and duration, so the second round cannot pass on the first round's toast.
    SToast::Instance()->setMessageVDuration(QString(), 0);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("还没开始上课，不能操作棋盘和棋子哦~"));
    EXPECT_EQ(SToast::Instance()->stay_time(), 3000);
  }
}

}  // namespace
