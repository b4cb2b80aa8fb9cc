/*
 * Drives the missed-call notice and the call header through their real widgets and reads the
 * results back from the labels. ShowMissedCallsForm shows one form shared by the whole process,
 * which GetMissedCallsForm returns, so its count and latest caller would leak from test to test if
 * the fixture did not delete it. The fixture also fixes the time zone and the screen's work area,
 * on which the expected texts and positions depend. The header tests create their own header and
 * call its state and tick methods directly, without waiting for a timer.
 */
#include "call/missed_call_form.h"

#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include <cstdlib>
#include <ctime>

#include "call/call_header.h"
#include "call/call_resources.h"
#include "call/call_test_support.h"
#include "ui/screen_work_area.h"
#include "ui_call_header.h"
#include "ui_missed_call_form.h"

namespace {

// 2026-12-13 09:58:30 and 2026-12-13 10:02:05, UTC.
constexpr int64_t kFirstCallMs = 1797155910000LL;
constexpr int64_t kSecondCallMs = 1797156125000LL;

// The accid and the picture address are built from the uid, so a check on any of them tells which
// caller's data was used.
PeerCallBasicInfo Caller(const std::string& name, int64_t uid) {
  PeerCallBasicInfo info;
  info.peer_accid = "acc_" + std::to_string(uid);
  info.peer_uid = uid;
  info.peer_name = name;
  info.peer_head_url = "https://img.example/head/" + std::to_string(uid) + ".png";
  return info;
}

}  // namespace

class MissedCallsFormTest : public CallUiTest {
 protected:
  // This hides the base class's static function and gtest calls just the most derived one, so the
  // base set-up has to be called by hand.
  static void SetUpTestSuite() {
    CallUiTest::SetUpTestSuite();
    // The call times are shown in local time: these tests read them in UTC.
    setenv("TZ", "UTC", 1);
    // Changing TZ does not by itself oblige the C library to reread it; tzset makes the new zone
    // count for later local-time conversions.
    tzset();
  }
  void SetUp() override {
    CallUiTest::SetUp();
    // The area starts away from (0, 0), so a placement that used its size but forgot its origin
    // would miss the expected corner.
    SetScreenAreaForTesting(QRect(100, 40, 1280, 680));
  }
  void TearDown() override {
    // The notice lives for the process; each test starts without one.
    if (MissedCallsFormEx* form = GetMissedCallsForm()) delete form;
    SetScreenAreaForTesting(QRect());
    CallUiTest::TearDown();
  }
  // Takes a label or a push button. The second cast is not checked, so no other kind of widget may
  // be passed; lb_callback is a button in spite of its prefix.
  static std::string Text(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    return qobject_cast<QPushButton*>(widget)->text().toStdString();
  }
};

TEST_F(MissedCallsFormTest, CountsMissedCallsAndShowsTheLatestCaller) {
  ShowMissedCallsForm(Caller("王小明", 7001), kFirstCallMs);
  MissedCallsFormEx* form = GetMissedCallsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle().toStdString(), "未接学生呼叫");
  EXPECT_EQ(Text(form->ui()->lb_title), "青枰阁未接学生的呼叫（1）");
  EXPECT_EQ(Text(form->ui()->lb_name), "王小明学生");
  // The time is cut to the minute, not rounded: the call came at 09:58:30.
  EXPECT_EQ(Text(form->ui()->lb_call_time), "呼叫时间：2026-12-13 09:58");
  EXPECT_EQ(Text(form->ui()->lb_callback), "点击回拨");

  ShowMissedCallsForm(Caller("李华", 7002), kSecondCallMs);
  EXPECT_EQ(GetMissedCallsForm(), form) << "one notice";
  EXPECT_EQ(Text(form->ui()->lb_title), "青枰阁未接学生的呼叫（2）");
  EXPECT_EQ(Text(form->ui()->lb_name), "李华学生");
  EXPECT_EQ(Text(form->ui()->lb_call_time), "呼叫时间：2026-12-13 10:02");

  // Closing hides the notice and starts the count again.
  form->ui()->btn_close->click();
  EXPECT_FALSE(form->isVisible());
  // Closing hides the form without destroying it, so the pointer stays valid and the next missed
  // call reuses the same object with a count of 1.
  EXPECT_EQ(GetMissedCallsForm(), form);
  ShowMissedCallsForm(Caller("张伟", 7003), kSecondCallMs);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Text(form->ui()->lb_title), "青枰阁未接学生的呼叫（1）");
  EXPECT_EQ(Text(form->ui()->lb_name), "张伟学生");
}

TEST_F(MissedCallsFormTest, ACallersNameIsPlainTextAndFitsTheCard) {
  ShowMissedCallsForm(Caller("<img src=\"x.png\">李华", 7002), kFirstCallMs);
  MissedCallsFormEx* form = GetMissedCallsForm();
  ASSERT_NE(form, nullptr);
  // A label left on Qt's automatic format would take the tag in the name for rich text and try to
  // show a picture. Plain text keeps the caller's characters as typed, with the suffix after them.
  EXPECT_EQ(form->ui()->lb_name->textFormat(), Qt::PlainText);
  EXPECT_EQ(Text(form->ui()->lb_name), "<img src=\"x.png\">李华学生");
  ShowMissedCallsForm(Caller(std::string(200, 'M'), 7002), kFirstCallMs);
  // The width is measured in pixels with the label's own font, so the limit holds whichever font
  // the machine supplies.
  EXPECT_LE(form->ui()->lb_name->fontMetrics().horizontalAdvance(form->ui()->lb_name->text()),
            230);
}

TEST_F(MissedCallsFormTest, SitsInTheBottomRightCornerOfTheWorkArea) {
  ShowMissedCallsForm(Caller("王小明", 7001), kFirstCallMs);
  MissedCallsFormEx* form = GetMissedCallsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), QSize(288, 168));
  // QRect's bottom right is the last pixel inside, hence the -1: x is 100 + 1280 - 1 = 1379 and y
  // is 40 + 680 - 1 = 719. At 288 by 168 the notice's top left corner is then (1092, 552).
  EXPECT_EQ(form->frameGeometry().bottomRight(), QPoint(100 + 1280 - 1, 40 + 680 - 1));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
}

TEST_F(MissedCallsFormTest, CallBackStartsACallToTheLatestCallerAndKeepsTheNotice) {
  ShowMissedCallsForm(Caller("王小明", 7001), kFirstCallMs);
  ShowMissedCallsForm(Caller("李华", 7002), kSecondCallMs);
  MissedCallsFormEx* form = GetMissedCallsForm();
  form->ui()->lb_callback->click();
  ASSERT_EQ(fake_->calledStudents.size(), 1u);
  const One2OneCallInfo& call = fake_->calledStudents[0];
  EXPECT_EQ(call.launch_from, "MissCallForm");
  EXPECT_EQ(call.peer_accid, "acc_7002");
  EXPECT_EQ(call.peer_uid, 7002);
  EXPECT_EQ(call.parent_name, "李华");
  EXPECT_EQ(call.peer_head_url, "https://img.example/head/7002.png");
  EXPECT_TRUE(form->isVisible());
  // Calling back neither hides the notice nor resets the count; the close button does both.
  EXPECT_EQ(form->GetCount(), 2);
}

class CallHeaderTest : public CallUiTest {};

TEST_F(CallHeaderTest, StatesSetTheStatusLine) {
  struct Case {
    int state;
    const char* tips1;
  };
  const Case cases[] = {
      {CallGifHeadFormEx::kIncoming, "正在向您发起呼叫，是否接受？"},
      {CallGifHeadFormEx::kBusy, "对方正在忙碌，请稍后再试"},
      {CallGifHeadFormEx::kCalling, "正在呼叫学员，请稍候..."},
      {CallGifHeadFormEx::kNoAnswer, "对方可能未在线，建议您发消息"},
      {CallGifHeadFormEx::kConnecting, "正在连接..."},
      {CallGifHeadFormEx::kHungUp, "对方已挂断"},
      {CallGifHeadFormEx::kAcceptedElsewhere, "已在其他端接受"},
      {CallGifHeadFormEx::kRefusedElsewhere, "已在其他端拒绝"},
      {8, "已在其他端拒绝"},  // kept, and no text changes
      {-1, "已在其他端拒绝"},
  };
  // One header goes through all the rows, so their order matters: the two unknown states at the
  // end expect the text left by the row before them.
  CallGifHeadFormEx header("王小明", "", false, 0);
  for (const Case& c : cases) {
    header.SetState(c.state);
    EXPECT_EQ(header.GetState(), c.state);
    EXPECT_EQ(header.ui()->lb_call_tips1->text().toStdString(), c.tips1) << c.state;
  }
}

TEST_F(CallHeaderTest, CountdownStopsAtOneSecondAndTheNameIsElided) {
  CallGifHeadFormEx header(std::string(60, 'W'), "", false, 0);
  EXPECT_EQ(header.ui()->lb_call_name->textFormat(), Qt::PlainText);
  EXPECT_LT(header.ui()->lb_call_name->text().size(), 60);
  // U+2026 is the single ellipsis character, which shows that the name was shortened by eliding
  // and not simply cut off.
  EXPECT_TRUE(header.ui()->lb_call_name->text().endsWith(QChar(0x2026)));
  EXPECT_LE(header.ui()->lb_call_name->fontMetrics().horizontalAdvance(
                header.ui()->lb_call_name->text()),
            140);
  EXPECT_TRUE(header.ui()->fr_time->isHidden());
  // More ticks than the countdown has seconds: the text must stay at one second and the counter
  // must stop at 0 without going negative.
  for (int i = 0; i < 70; ++i) header.SlotRefreshTime();
  EXPECT_EQ(header.ui()->lb_call_tips2->text().toStdString(), "1秒");
  EXPECT_EQ(header.GetCountdown(), 0);
  // Without a call window the close button does nothing.
  header.ui()->btn_close->click();
  EXPECT_TRUE(fake_->Take().empty());
}

TEST_F(CallHeaderTest, TheAnimationAndHeadPicturesLoad) {
  CallGifHeadFormEx header("王小明", "", false, 0);
  ASSERT_NE(header.GetMovie(), nullptr);
  EXPECT_TRUE(header.GetMovie()->isValid());
  // One frame would load and count as valid too, but could not move.
  EXPECT_GT(header.GetMovie()->frameCount(), 1);
  EXPECT_EQ(header.GetMovie()->state(), QMovie::Running);
  header.StopAnimation();
  EXPECT_EQ(header.GetMovie()->state(), QMovie::NotRunning);
  EXPECT_FALSE(QImage(QString::fromUtf8(kHeadMaskPicture)).isNull());
}
