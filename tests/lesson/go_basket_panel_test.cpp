/*
 * Drives the go bowl panel through button clicks and public calls, then checks what it shows and
 * what its signals carry. The fixture gives each test a fresh panel with spies connected in its
 * constructor, so signal counts start at zero and add up through the test. Colour 1 means white
 * and 0 black throughout. Whether a step button reports anything depends on a query to the board
 * command store, which a scoped override can answer instead. The last two tests need no panel:
 * they build a player form and single bowls directly.
 */
#include "lesson/forms/class_online_left_basket_form_ex.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "command/chess_command_manager.h"
#include "lesson/forms/board_step_buttons.h"
#include "lesson/forms/fight_info_form_ex.h"
#include "lesson/forms/go_basket_form_ex.h"

namespace {

// The board command store's answer for the duration of a test.
class StepQuery {
 public:
  // The query is handed the buttons' own direction value: 1 asks about going back, and whatever
  // else comes in gets the forward answer. Both flags are captured by value, so the installed
  // function does not depend on this object.
  StepQuery(bool back, bool forward) {
    board_step::SetStepQueryForTesting([back, forward](int direction) { return direction == 1 ? back : forward; });
  }
  // Null removes the override, also when a failed ASSERT leaves the test early. There is one
  // override for the whole program, so two of these must not overlap: the first to go would clear
  // the other's answer.
  ~StepQuery() { board_step::SetStepQueryForTesting(nullptr); }
};

class GoBasketPanelTest : public ::testing::Test {
 protected:
  GoBasketPanelTest()
      : moved_(&panel_, &ClassOnlineLeftBasketFormEx::SignalQiMoveInQiLou),
        put_down_(&panel_, &ClassOnlineLeftBasketFormEx::SignalBtnPlayDisable),
        steps_(&panel_, &ClassOnlineLeftBasketFormEx::SignalChessMoveBackForward),
        take_(&panel_, &ClassOnlineLeftBasketFormEx::SignalGoAutoTakeState) {}

  // Any colour but 1 clicks the black bowl. click() works on a widget that was never shown, so
  // most tests need no visible window.
  void ClickBowl(int colour) {
    (colour == 1 ? panel_.white_bowl() : panel_.black_bowl())->bowl_button()->click();
  }
  QLabel* Title() { return panel_.findChild<QLabel*>("lb_text_9"); }
  QCheckBox* TakeBox() { return panel_.findChild<QCheckBox*>("cbtn_go_chess"); }
  QWidget* Frame(const char* name) { return panel_.findChild<QWidget*>(name); }

  // Declared before the spies, because members are built in this order and the spies connect to
  // the panel; it is also destroyed after them.
  ClassOnlineLeftBasketFormEx panel_;
  QSignalSpy moved_;
  QSignalSpy put_down_;
  QSignalSpy steps_;
  QSignalSpy take_;
};

TEST_F(GoBasketPanelTest, StartsInTeachingModeWithEverythingIdle) {
  EXPECT_EQ(Title()->text(), QStringLiteral("教学模式"));
  // isHidden reads the child's own flag. isVisible would be false for every child here, as the
  // panel itself is not shown.
  EXPECT_TRUE(panel_.white_player()->isHidden());
  EXPECT_TRUE(panel_.black_player()->isHidden());
  EXPECT_TRUE(Frame("frame_bottom")->isHidden());
  EXPECT_FALSE(Frame("frame_tizi")->isHidden());
  EXPECT_TRUE(panel_.white_shade()->isHidden());
  EXPECT_TRUE(panel_.black_shade()->isHidden());
  for (GoBasketFormEx* bowl : {panel_.white_bowl(), panel_.black_bowl()}) {
    EXPECT_FALSE(bowl->is_disabled());
    EXPECT_FALSE(bowl->is_started());
    EXPECT_FALSE(bowl->is_active());
    EXPECT_TRUE(bowl->disabled_marker()->isHidden());
  }
  EXPECT_EQ(panel_.white_bowl()->bowl_button()->objectName(), "btn_white_qilou_s");
  EXPECT_EQ(panel_.black_bowl()->bowl_button()->objectName(), "btn_black_qilou_s");
  EXPECT_FALSE(TakeBox()->isChecked());
}

TEST_F(GoBasketPanelTest, BowlClicksCountOnlyOnceStartedAndEnabled) {
  ClickBowl(1);
  ClickBowl(0);
  // Neither count can be negative, so a sum of zero means neither signal was sent.
  EXPECT_EQ(moved_.count() + put_down_.count(), 0);
  EXPECT_FALSE(panel_.white_bowl()->is_active());

  panel_.SetCourseStarted(true);
  panel_.white_bowl()->SetDisabled(true);
  EXPECT_FALSE(panel_.white_bowl()->disabled_marker()->isHidden());
  ClickBowl(1);
  EXPECT_EQ(moved_.count() + put_down_.count(), 0);

  // Pick up and put down the black bowl: the values are the bowl's colour.
  ClickBowl(0);
  ClickBowl(0);
  // The bowl toggles: its first click adds one entry to moved_, its second one entry to put_down_.
  // The refused clicks on the white bowl left nothing behind.
  ASSERT_EQ(moved_.count(), 1);
  EXPECT_EQ(moved_.at(0).at(0).toInt(), 0);
  ASSERT_EQ(put_down_.count(), 1);
  EXPECT_EQ(put_down_.at(0).at(0).toInt(), 0);

  panel_.white_bowl()->SetDisabled(false);
  ClickBowl(1);
  ASSERT_EQ(moved_.count(), 2);
  // Index 0 still holds the black bowl's entry, so the white one is at 1.
  EXPECT_EQ(moved_.at(1).at(0).toInt(), 1);
  // A bowl never touches the other one.
  EXPECT_FALSE(panel_.black_bowl()->is_active());
}

TEST_F(GoBasketPanelTest, ResetAndActivateSetTheActiveFlagsSilently) {
  panel_.SetCourseStarted(true);
  ClickBowl(1);
  ClickBowl(0);
  panel_.OnResetQiLouState();
  EXPECT_FALSE(panel_.white_bowl()->is_active());
  EXPECT_FALSE(panel_.black_bowl()->is_active());
  // Both bowls were active, yet clearing them is not reported as putting them down.
  EXPECT_EQ(put_down_.count(), 0);
  ClickBowl(1);
  // Two pick-ups before the reset and one after it. Had the white bowl stayed active, this click
  // would have been a put-down and the count would still be 2.
  EXPECT_EQ(moved_.count(), 3);

  panel_.OnResetQiLouState();
  panel_.ActivateQiLou(1);
  // 7 matches neither bowl, so it must leave both flags as the previous call set them.
  panel_.ActivateQiLou(7);
  EXPECT_TRUE(panel_.white_bowl()->is_active());
  EXPECT_FALSE(panel_.black_bowl()->is_active());
  // The bowl was made active by code, so the first click on it already counts as putting down.
  ClickBowl(1);
  ASSERT_EQ(put_down_.count(), 1);
  EXPECT_EQ(put_down_.at(0).at(0).toInt(), 1);

  panel_.black_bowl()->SetActive(true);
  panel_.black_bowl()->OnReceiveOtherHide();
  EXPECT_FALSE(panel_.black_bowl()->is_active());
  panel_.SlotBtnClickReplace();
  // Replacing goes out through the pick-up signal with 2, a value outside the bowl colours, which
  // receivers can tell from 0 and 1.
  EXPECT_EQ(moved_.last().at(0).toInt(), 2);
}

TEST_F(GoBasketPanelTest, DuelModeFollowsTheOperatorAndTheSideToMove) {
  struct Case {
    int op;
    bool white_disabled;
    bool black_disabled;
  };
  // In a duel, operator 0 leaves only the black bowl usable, 1 only the white one, 2 both and 3
  // neither.
  const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // One panel runs through all rows, so each call must also undo the row before: white is
    // disabled by row 0 and has to come back in row 1.
    panel_.SetEducationMode(1, c.op, 0);
    EXPECT_EQ(Title()->text(), QStringLiteral("对弈模式"));
    EXPECT_FALSE(panel_.white_player()->isHidden());
    EXPECT_FALSE(Frame("frame_bottom")->isHidden());
    EXPECT_TRUE(Frame("frame_tizi")->isHidden());
    EXPECT_EQ(panel_.white_bowl()->is_disabled(), c.white_disabled);
    EXPECT_EQ(panel_.black_bowl()->is_disabled(), c.black_disabled);
    EXPECT_EQ(panel_.white_bowl()->disabled_marker()->isHidden(), !c.white_disabled);
  }
  // Black to move shades the white bowl, and the reverse; other sides leave the shades.
  EXPECT_FALSE(panel_.white_shade()->isHidden());
  EXPECT_TRUE(panel_.black_shade()->isHidden());
  // An operator beyond the table, 4, disables both bowls as 3 does.
  panel_.SetEducationMode(1, 4, 1);
  EXPECT_TRUE(panel_.white_bowl()->is_disabled());
  EXPECT_TRUE(panel_.black_bowl()->is_disabled());
  EXPECT_TRUE(panel_.white_shade()->isHidden());
  EXPECT_FALSE(panel_.black_shade()->isHidden());
  // 5 names no side, so the shade set for side 1 stays.
  panel_.SetTurnFrame(5);
  EXPECT_FALSE(panel_.black_shade()->isHidden());

  // Mode 2 gets the same title and the same operator rule as mode 1.
  panel_.SetEducationMode(2, 0, 0);
  EXPECT_EQ(Title()->text(), QStringLiteral("对弈模式"));
  EXPECT_TRUE(panel_.white_bowl()->is_disabled());

  // Teaching mode ignores the other two arguments. In a duel, operator 3 would disable both bowls
  // and side 1 would shade the black one; here both are usable and unshaded.
  panel_.SetEducationMode(0, 3, 1);
  EXPECT_EQ(Title()->text(), QStringLiteral("教学模式"));
  EXPECT_FALSE(panel_.white_bowl()->is_disabled());
  EXPECT_FALSE(panel_.black_bowl()->is_disabled());
  EXPECT_TRUE(panel_.white_shade()->isHidden());
  EXPECT_TRUE(panel_.black_shade()->isHidden());
  EXPECT_TRUE(panel_.white_player()->isHidden());
}

TEST_F(GoBasketPanelTest, NavigationReportsOnlyStepsTheBoardCanMake) {
  // Direction 1 is back and 0 forward. The count is the number of moves, with -1 for the buttons
  // that go all the way to either end.
  const struct {
    const char* button;
    int direction;
    int count;
  } buttons[] = {{"btn_back_first", 1, -1},  {"btn_back_five", 1, 5},     {"btn_back_one", 1, 1},
                 {"btn_forward_one", 0, 1},  {"btn_forward_five", 0, 5}, {"btn_forward_last", 0, -1}};
  {
    // The braces end this override before the next one is installed.
    StepQuery none(false, false);
    for (const auto& b : buttons) panel_.findChild<QPushButton*>(b.button)->click();
    EXPECT_EQ(steps_.count(), 0);
  }
  {
    // Every move stepped back: only forward steps are reported.
    StepQuery forward_only(false, true);
    for (const auto& b : buttons) panel_.findChild<QPushButton*>(b.button)->click();
    ASSERT_EQ(steps_.count(), 3);
    // The three back clicks came first and were dropped, so the first entry is one step forward:
    // direction 0, count 1.
    EXPECT_EQ(steps_.at(0), (QList<QVariant>{0, 1}));
  }
  steps_.clear();
  StepQuery both(true, true);
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    QPushButton* button = panel_.findChild<QPushButton*>(b.button);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    ASSERT_FALSE(steps_.isEmpty());
    // Taking the entry out empties the spy, so the next check sees only the next click. A click
    // that reported twice would leave an entry that fails the following row.
    EXPECT_EQ(steps_.takeFirst(), (QList<QVariant>{b.direction, b.count}));
  }
}

// No StepQuery is alive here, so the question reaches the real store. That is a singleton shared
// with other tests, hence emptied first.
TEST_F(GoBasketPanelTest, NavigationAsksTheBoardCommandStore) {
  // A lesson without a board has no move to step through.
  ChessCommandManager::GetInstance()->Clear();
  for (const char* name : {"btn_back_first", "btn_back_one", "btn_forward_one", "btn_forward_last"})
    panel_.findChild<QPushButton*>(name)->click();
  EXPECT_EQ(steps_.count(), 0);
}

TEST_F(GoBasketPanelTest, ProgramChangesOfTheAutoTakeBoxAreNotReported) {
  panel_.SetTakeChecked(true);
  EXPECT_TRUE(TakeBox()->isChecked());
  EXPECT_EQ(take_.count(), 0);
  // The box was checked by code, so the click unchecks it and reports 0.
  TakeBox()->click();
  ASSERT_EQ(take_.count(), 1);
  EXPECT_EQ(take_.at(0).at(0).toInt(), 0);

  // The state already shown leaves the suppress flag clear: the next user change counts.
  panel_.SetTakeChecked(false);
  // The box goes from unchecked to checked and reports 1. If the call above had raised the flag
  // with no change to use it up, this click would be swallowed.
  TakeBox()->click();
  ASSERT_EQ(take_.count(), 2);
  EXPECT_EQ(take_.at(1).at(0).toInt(), 1);
}

TEST_F(GoBasketPanelTest, PlayersGoWhiteAboveBlackAndPointsFollowTheBowls) {
  panel_.SetFightInfo("白方老师", "", "黑方学生", "");
  EXPECT_EQ(panel_.white_player()->fight_info().name, "白方老师");
  EXPECT_EQ(panel_.black_player()->fight_info().name, "黑方学生");
  EXPECT_EQ(panel_.white_player()->findChild<QLabel*>("lb_text_5")->text(), QStringLiteral("白方老师"));

  QWidget parent;
  panel_.setParent(&parent);
  // An offset of 65 shows that the points below are in the parent's coordinates, not the panel's.
  panel_.move(0, 65);
  panel_.setFixedSize(205, 520);
  parent.show();
  const QRect white = panel_.white_bowl()->geometry();
  const QRect black = panel_.black_bowl()->geometry();
  EXPECT_LT(white.top(), black.top());
  // The bowl is 150 by 150, so its centre is 75 in from each side. A bowl at (20, 10) in the panel
  // gives (95, 150).
  EXPECT_EQ(panel_.GetQiLouCenter(true), QPoint(white.x() + 75, 65 + white.y() + 75));
  // 50 left of the bowl's right edge and 20 below its top: a bowl at (20, 200) gives (120, 285).
  EXPECT_EQ(panel_.GetQiLouMovePoint(0), QPoint(black.x() + 150 - 50, 65 + black.y() + 20));
  // An unknown colour counts as a bowl with no position and no width, which leaves 0 - 50 and 65 +
  // 20.
  EXPECT_EQ(panel_.GetQiLouMovePoint(9), QPoint(-50, 65 + 20));
  // The panel is a fixture member, so it must leave the parent before the parent is destroyed; a
  // QWidget deletes its children, and the panel would then be destroyed twice.
  panel_.setParent(nullptr);
}

TEST(FightInfoFormTest, ClickReportsTheShowSelectFlagUnlessLocked) {
  FightInfo info;
  info.name = "";
  info.show_select = true;
  FightInfoFormEx form(info);
  QSignalSpy spy(&form, &FightInfoFormEx::SignalClickShowSelect);
  EXPECT_EQ(form.size(), QSize(140, 45));
  EXPECT_TRUE(form.findChild<QLabel*>("lb_text_5")->text().isEmpty());
  form.SlotOnClick();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_TRUE(spy.at(0).at(0).toBool());
  // The lock takes effect once the changed info is set again; the slot then sends nothing and the
  // count stays at 1.
  info.click_lock = 1;
  form.SetFightInfo(info);
  form.SlotOnClick();
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace

namespace {

TEST(GoBowlTest, SizeVariantsNameAndPlaceTheirParts) {
  // Marker values are x, y, width and height. In the small bowl the marker ends exactly in the
  // corner, 120 + 30 = 150; in the large one it ends at 185 by 190, inside 190 by 193.
  const struct {
    int colour;
    bool small;
    const char* name;
    QSize button;
    QSize bowl;
    QRect marker;
  } cases[] = {
      {1, true, "btn_white_qilou_s", {150, 140}, {150, 150}, {120, 120, 30, 30}},
      {0, true, "btn_black_qilou_s", {150, 140}, {150, 150}, {120, 120, 30, 30}},
      {1, false, "btn_white_qilou", {190, 183}, {190, 193}, {155, 160, 30, 30}},
      {0, false, "btn_black_qilou", {190, 183}, {190, 193}, {155, 160, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GoBasketFormEx bowl(c.colour, c.small);
    EXPECT_EQ(bowl.colour(), c.colour);
    EXPECT_EQ(bowl.bowl_button()->objectName(), c.name);
    EXPECT_EQ(bowl.bowl_button()->size(), c.button);
    EXPECT_EQ(bowl.bowl_button()->pos(), QPoint(0, 15));
    EXPECT_EQ(bowl.size(), c.bowl);
    EXPECT_EQ(bowl.disabled_marker()->geometry(), c.marker);
    EXPECT_TRUE(bowl.disabled_marker()->isHidden());
  }
}

}  // namespace
