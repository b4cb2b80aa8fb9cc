#include "classroom/panels/classroom_stu_select_form_ex.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "panel_fixture.h"

namespace {

// The popup beside the seat panel, wired as the classroom window wires them: the member
// chosen goes to the panel, which tells the room; the seats shown are the room's with his
// commands on their way.
class StuSelectTest : public PanelFixture {
 protected:
  void Open(int mode) {
    if (!panel_) {
      panel_.reset(new ClassroomLeftBasketFormEx());
      panel_->SetMembersSource([this] { return RoomShown(); });
      panel_->SetCourseStarted(true);
    }
    if (!popup_) {
      popup_.reset(new ClassroomStuSelectFormEx(mode));
      operators_.reset(new QSignalSpy(popup_.get(), &ClassroomStuSelectFormEx::SignalShowOperator));
      QObject::connect(popup_.get(), &ClassroomStuSelectFormEx::SignalShowOperator, panel_.get(),
                       [this](ChatRoomMemberInfo member, bool top) { panel_->SetOperator(member, top); });
    } else {
      popup_->SetSelectMode(mode);
    }
    popup_->show();
  }
  void TearDown() override {
    operators_.reset();
    popup_.reset();
    panel_.reset();
    PanelFixture::TearDown();
  }
  std::vector<std::string> TileAccounts() {
    std::vector<std::string> accounts;
    for (int i = 0; i < popup_->TileCount(); ++i) accounts.push_back(popup_->TileAt(i)->GetAccount());
    return accounts;
  }
  void ClickTile(const std::string& account) {
    for (int i = 0; i < popup_->TileCount(); ++i) {
      if (popup_->TileAt(i)->GetAccount() == account) {
        QTest::mouseClick(popup_->TileAt(i), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        return;
      }
    }
    ADD_FAILURE() << "no tile for " << account;
  }
  // The (account, top) pairs announced since the last call.
  std::vector<std::pair<std::string, bool>> TakeOperators() {
    std::vector<std::pair<std::string, bool>> out;
    for (const QList<QVariant>& args : *operators_)
      out.emplace_back(args.at(0).value<ChatRoomMemberInfo>().account, args.at(1).toBool());
    operators_->clear();
    return out;
  }

  std::unique_ptr<ClassroomLeftBasketFormEx> panel_;
  std::unique_ptr<ClassroomStuSelectFormEx> popup_;
  std::unique_ptr<QSignalSpy> operators_;
};

TEST_F(StuSelectTest, SpeakingModeListsStudentsOnlyAndSeatModesListEveryoneAndTheSeats) {
  Put({Member("tea1s", 1, L"王"), Member("stu1", 101, L"a", {false, false, 2}),
       Member("stu2", 102, L"b")});
  Open(0);
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu1", "stu2"}));
  EXPECT_FALSE(popup_->speak_hint()->isHidden());
  EXPECT_TRUE(popup_->seat_hint()->isHidden());
  EXPECT_TRUE(TakeOperators().empty());

  Open(1);
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"tea1s", "stu1", "stu2"}));
  EXPECT_EQ(popup_->TileAt(0)->name_label()->text(), QStringLiteral("老师"));
  EXPECT_EQ(popup_->TileAt(0)->kind(), 1);
  EXPECT_TRUE(popup_->speak_hint()->isHidden());
  // The member on both seats is listed, not seated again: the panel has him already.
  EXPECT_TRUE(TakeOperators().empty());

  // Back to speaking: reused tiles turn kind 0, the teacher's is dropped.
  Open(0);
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu1", "stu2"}));
  EXPECT_EQ(popup_->TileAt(0)->kind(), 0);
}

TEST_F(StuSelectTest, ChoosingASeatReleasesItFromItsHolderFirst) {
  const struct {
    int mode;
    int holderSeat;   // the seat stu1 holds before
    int holderAfter;
    int chosenAfter;  // stu2's seat afterwards
  } cases[] = {
      {1, 0, -1, 0}, {1, 2, 1, 0}, {2, 1, -1, 1}, {2, 2, 0, 1},
      {1, 1, 1, -1},  // the other seat's holder is not released; stu2 takes the top seat
  };
  for (const auto& c : cases) {
    ChatRoomModule::GetInstance()->ClearMembers();
    CommandManager::GetInstance()->Reset();
    room_.clear();
    popup_.reset();
    panel_.reset();
    Put({Member("stu1", 101, L"a", {false, false, c.holderSeat}), Member("stu2", 102, L"b")});
    Open(c.mode);
    ClickTile("stu2");
    EXPECT_EQ(Get("stu1").seat, c.holderAfter) << c.mode << "/" << c.holderSeat;
    const int expected = c.chosenAfter >= 0 ? c.chosenAfter : (c.mode == 1 ? 0 : 1);
    EXPECT_EQ(Get("stu2").seat, expected) << c.mode << "/" << c.holderSeat;
    EXPECT_TRUE(Get("stu2").isPlayer);
    // Only the student clicked goes to the seat panel, once, whoever else is seated.
    EXPECT_EQ(TakeOperators(), (std::vector<std::pair<std::string, bool>>{{"stu2", c.mode == 1}}))
        << c.mode << "/" << c.holderSeat;
  }
}

TEST_F(StuSelectTest, ChoosingTheOtherSeatsHolderSeatsHimOnBoth) {
  Put({Member("stu1", 101, L"a", {false, false, 1}), Member("stu2", 102, L"b")});
  Open(1);
  ClickTile("stu1");
  EXPECT_EQ(Get("stu1").seat, 2);
  EXPECT_EQ(TakeOperators(), (std::vector<std::pair<std::string, bool>>{{"stu1", true}}));
}

TEST_F(StuSelectTest, AClickOnThisSeatsHolderCancelsTheSeat) {
  Put({Member("stu1", 101, L"a", {false, false, 2}), Member("stu2", 102, L"b")});
  Open(2);
  ClickTile("stu1");
  EXPECT_EQ(Get("stu1").seat, 0);  // left the bottom seat, keeps the top
  Open(1);
  ClickTile("stu1");
  EXPECT_EQ(Get("stu1").seat, -1);
  EXPECT_FALSE(Get("stu1").isPlayer);
  EXPECT_TRUE(TakeOperators().empty()) << "a seat freed seats no one";
}

TEST_F(StuSelectTest, AHiddenPopupIsListedAgainOnlyAtItsNextOpening) {
  Put({Member("stu1", 101, L"a")});
  Open(0);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(popup_.get(), &out);
  EXPECT_FALSE(popup_->is_active());
  Put({Member("stu2", 102, L"b"), Member("stu3", 103, L"c")});
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu1"}));
  Open(0);
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu3", "stu2", "stu1"}));
  // Open and active: the next change lists at once.
  Put({Member("stu4", 104, L"d")});
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu4", "stu3", "stu2", "stu1"}));
}

TEST_F(StuSelectTest, LosingTheFocusHidesThePopup) {
  Put({Member("stu1", 101, L"a")});
  Open(0);
  ASSERT_TRUE(popup_->isVisible());
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(popup_.get(), &out);
  EXPECT_FALSE(popup_->isVisible());
  EXPECT_FALSE(popup_->is_active());
}

}  // namespace
