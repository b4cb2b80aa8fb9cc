/*
 * Drives a CLineEdit inside a shown, active window with key and mouse events, then reads the
 * outcome from the form's inner widgets, the signals and the getters. The fixture builds a fresh
 * window and edit for each test, with the password flag off until a test sets it. The countdown is
 * stepped by a manual clock, so its sixty seconds pass without waiting, whereas focus changes are
 * awaited through the event loop.
 */
#include "ui/c_line_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui_c_line_edit_form.h"
#include "widget_test_util.h"

namespace {

class CLineEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    window_.resize(400, 200);
    edit_ = new CLineEdit(&window_);
    edit_->SetIcons("", "", "手机号", "请输入手机号", false);
    window_.show();
    // Qt gives keyboard focus only within the active window, so without this the waits on
    // hasFocus() would time out.
    QApplication::setActiveWindow(&window_);
  }
  // Declared before window_, so it is built first and destroyed last: the edit and its countdown
  // never outlive the clock.
  uitest::ManualClock clock_;
  QWidget window_;
  // Owned by window_ as its child, so the fixture doesn't delete it.
  CLineEdit* edit_ = nullptr;
};

TEST_F(CLineEditTest, ClearButtonFollowsTextAndFocus) {
  QSignalSpy have(edit_, &CLineEdit::SignalHaveCharacter);
  QLineEdit* input = edit_->form()->lineEdit;
  QPushButton* clear = edit_->form()->btn_clean;
  EXPECT_EQ(edit_->form()->lb_text->text(), QString("手机号"));
  EXPECT_EQ(input->placeholderText(), QString("请输入手机号"));
  EXPECT_FALSE(input->testAttribute(Qt::WA_InputMethodEnabled));

  edit_->SetFocus(false);
  ASSERT_TRUE(uitest::WaitUntil([&] { return input->hasFocus(); }));
  // The object name tracks focus: wid_402 while the input has it, wid_401 once it is lost, as
  // checked at the end.
  EXPECT_EQ(edit_->objectName(), QString("wid_402"));
  EXPECT_FALSE(clear->isVisible());

  QTest::keyClick(input, Qt::Key_1);
  ASSERT_EQ(have.count(), 1);
  EXPECT_EQ(have.at(0).at(0).toInt(), 1);
  EXPECT_TRUE(clear->isVisible());
  QTest::keyClick(input, Qt::Key_Backspace);
  EXPECT_EQ(have.at(1).at(0).toInt(), 0);
  EXPECT_FALSE(clear->isVisible());

  edit_->SetText("13800000000");
  EXPECT_TRUE(clear->isVisible());
  // Only a press is sent, with no release, so the text has to be cleared on the press itself.
  QTest::mousePress(clear, Qt::LeftButton);
  EXPECT_EQ(edit_->GetText(), QString());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(have.last().at(0).toInt(), 0);

  edit_->SetText("abc");
  QApplication::focusWidget()->clearFocus();  // the field itself took the click's focus
  EXPECT_FALSE(clear->isVisible());
  edit_->SetText("abcd");  // filled in while unfocused: no clear button
  EXPECT_FALSE(clear->isVisible());
  edit_->SetText("abc");
  // Focusing with true also leaves the existing text selected, so typing would replace it.
  edit_->SetFocus(true);
  ASSERT_TRUE(uitest::WaitUntil([&] { return input->hasFocus(); }));
  EXPECT_TRUE(clear->isVisible());  // focused with text
  EXPECT_EQ(input->selectedText(), QString("abc"));
  input->clearFocus();
  EXPECT_EQ(edit_->objectName(), QString("wid_401"));
  EXPECT_FALSE(clear->isVisible());
}

TEST_F(CLineEditTest, PlaceholderIsALighterGreyThanTheText) {
  QLineEdit* input = edit_->form()->lineEdit;
  ASSERT_TRUE(input->isVisible());  // polished under the application style sheet
  EXPECT_EQ(input->palette().color(QPalette::Text), QColor(0x55, 0x55, 0x55));
  EXPECT_EQ(input->palette().color(QPalette::PlaceholderText), QColor(0x88, 0x88, 0x88));
  // The sheet polishes again on a restyle; the grey stays.
  input->setStyle(input->style());
  EXPECT_EQ(input->palette().color(QPalette::Text), QColor(0x55, 0x55, 0x55));
  EXPECT_EQ(input->palette().color(QPalette::PlaceholderText), QColor(0x88, 0x88, 0x88));
}

TEST_F(CLineEditTest, PasswordValidatorAndLength) {
  edit_->SetIcons("a.png", "b.png", "密码", "请输入密码", true);
  EXPECT_EQ(edit_->form()->lineEdit->echoMode(), QLineEdit::Password);
  edit_->SetValidatorRegExp(QRegExp("[0-9]{0,6}"));
  edit_->SetMaxLength(6);
  edit_->SetFocus(true);
  // The validator drops "a" and "b"; 1 to 6 then fill the six places, and 7 and 8 are refused.
  // GetText() returns the real characters although the input masks them.
  QTest::keyClicks(edit_->form()->lineEdit, "12ab345678");
  EXPECT_EQ(edit_->GetText(), QString("123456"));
}

TEST_F(CLineEditTest, CodeButtonCountsDownSixtyTicks) {
  QSignalSpy send(edit_, &CLineEdit::SignalSendShortMsg);
  QPushButton* button = edit_->form()->btn_short_msg;
  EXPECT_FALSE(button->isVisible());
  EXPECT_EQ(button->text(), QString("获取验证码"));
  edit_->ShowCodeButton();
  edit_->ShowCodeButton();  // each call adds a connection
  edit_->SetCodeButtonEnabled(true);
  EXPECT_TRUE(button->isVisible());
  button->click();
  // Two connections were made above, so a single click emits the signal twice.
  EXPECT_EQ(send.count(), 2);

  edit_->SetText("1234");
  edit_->StartCodeCountdown();
  EXPECT_EQ(button->text(), QString("60秒后重发"));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->objectName(), QString("btn_406"));
  // Starting a countdown empties the field. That makes "99" a probe below: a second start that
  // took effect would have erased it.
  EXPECT_EQ(edit_->GetText(), QString());
  edit_->SetText("99");
  edit_->StartCodeCountdown();  // a running countdown is left alone
  EXPECT_EQ(edit_->GetText(), QString("99"));

  // One step a second, each second shown: 60, 59, ..., 1.
  for (int shown = 60; shown >= 1; --shown) {
    EXPECT_EQ(button->text(), QString::number(shown) + "秒后重发");
    EXPECT_EQ(edit_->seconds_left(), shown);
    EXPECT_FALSE(button->isEnabled());
    // 999 ms must change nothing and the next 1 ms takes one second off, so the pass that shows 1
    // ends at 60,000 ms with the button enabled.
    clock_.Advance(999);
    EXPECT_EQ(edit_->seconds_left(), shown) << "ticked early";
    clock_.Advance(1);
  }
  // Pressable again after the 60th second, and the countdown is over.
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QString("获取验证码"));
  EXPECT_EQ(button->objectName(), QString("btn_404"));
  EXPECT_EQ(edit_->seconds_left(), 0);
  // Five more periods: a timer still running would push the count below 0 or change the label.
  clock_.Advance(5000);
  EXPECT_EQ(button->text(), QString("获取验证码"));
  EXPECT_EQ(edit_->seconds_left(), 0);
  // A new countdown starts from 60 again.
  edit_->StartCodeCountdown();
  EXPECT_EQ(button->text(), QString("60秒后重发"));
  clock_.Advance(1000);
  EXPECT_EQ(button->text(), QString("59秒后重发"));
}

}  // namespace
