// The team member popup, the member rows and the add-members panel.
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "im/im_event_hub.h"
#include "im/ui/add_members_form_ex.h"
#include "im/ui/member_item_form.h"
#include "im/ui/member_list_form.h"
#include "im_ui_test_util.h"

using namespace imuitest;

namespace {

// Popups and rows are locals of the test bodies, so they are destroyed before the destructor
// clears the shared hub.
class TeamMembersTest : public ::testing::Test {
 protected:
  TeamMembersTest() { ImEventHub::GetInstance()->ClearForTest(); }
  ~TeamMembersTest() override { ImEventHub::GetInstance()->ClearForTest(); }

  // Reduces rows to their account ids in row order, so that a comparison checks the order as well
  // as the members.
  std::vector<std::string> Accounts(const std::vector<MemberItemForm*>& rows) {
    std::vector<std::string> out;
    for (MemberItemForm* row : rows) out.push_back(row->GetAccountId());
    return out;
  }

  FakeImService service;
};

// The popup asks for the members when it is built, and the answer comes as a hub notice, which the
// test sends itself. Each notice for its team replaces the rows: after {stu2, stu3}, stu1 and
// tea1s are gone, and an empty list leaves no rows. A notice for team2 changes nothing.
TEST_F(TeamMembersTest, PopupAsksOnceAndRebuildsForItsOwnTeamOnly) {
  MemberListForm popup("team1");
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"members team1"});
  ImEventHub* hub = ImEventHub::GetInstance();
  hub->NotifyTeamMembers("team1", {"stu1", "stu2", "tea1s"});
  EXPECT_EQ(Accounts(popup.rows()), (std::vector<std::string>{"stu1", "stu2", "tea1s"}));
  hub->NotifyTeamMembers("team2", {"x"});
  EXPECT_EQ(popup.rows().size(), 3u);
  hub->NotifyTeamMembers("team1", {"stu2", "stu3"});
  EXPECT_EQ(Accounts(popup.rows()), (std::vector<std::string>{"stu2", "stu3"}));
  // The rows exist before their profiles are answered, so this checks that a label is filled in
  // afterwards.
  service.AnswerProfiles({{"stu2", "李思琪"}, {"stu3", "陈一鸣"}});
  EXPECT_EQ(popup.rows()[0]->name_label()->text(), QStringLiteral("李思琪"));
  hub->NotifyTeamMembers("team1", {});
  EXPECT_TRUE(popup.rows().empty());
}

// Visibility is read inside the callback, because after OnClickAddMember returns one could no
// longer tell whether the popup hid before or after handing over the members.
TEST_F(TeamMembersTest, AddRowHidesThenHandsOverTheMembers) {
  MemberListForm popup("team1");
  ImEventHub::GetInstance()->NotifyTeamMembers("team1", {"stu1"});
  popup.show();
  bool hidden_first = false;
  std::vector<std::string> handed;
  popup.SetAddMemberCallback([&](const std::string&, const std::vector<std::string>& members) {
    hidden_first = !popup.isVisible();
    handed = members;
  });
  popup.OnClickAddMember();
  EXPECT_TRUE(hidden_first);
  EXPECT_EQ(handed, std::vector<std::string>{"stu1"});
}

TEST_F(TeamMembersTest, QuitLeavesByDefault) {
  // A team record without a set flag leaves rather than dismisses.
  MemberListForm popup("team1");
  EXPECT_FALSE(BaseSessionInfo().quitByDismiss);
  // Boxes another test left open are not this one's.
  std::set<QWidget*> before;
  // Remembers the boxes already visible, so the search below accepts only one that appears after
  // the click on quit.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("MsgBox")) before.insert(w);
  popup.OnClickQuit();
  QWidget* box = nullptr;
  ASSERT_TRUE(uitest::WaitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits("MsgBox") && !before.count(w)) box = w;
    return box != nullptr;
  }));
  auto buttons = box->findChildren<QPushButton*>();
  QPushButton* ok = nullptr;
  // The confirm button is found by its text, so changing that text breaks this test.
  for (QPushButton* b : buttons)
    if (b->text() == QStringLiteral("确定")) ok = b;
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  // The request may come after the click returns, so it is waited for. The emptiness check must
  // come first, since back() on an empty vector is undefined.
  ASSERT_TRUE(uitest::WaitUntil([&] {
    return !service.session_calls.empty() && service.session_calls.back() == "leave team1";
  }));
}

// Mode 1 shows the check box and mode 2 adds the delete button. The selection signal reports only
// full states, on or off.
TEST_F(TeamMembersTest, MemberRowModesAndSignals) {
  MemberItemForm row("stu1");
  row.show();
  EXPECT_FALSE(row.check_box()->isVisible());
  row.SetMode(1);
  EXPECT_TRUE(row.check_box()->isVisible());
  row.SetMode(2);
  EXPECT_TRUE(row.check_box()->isVisible()) << "modes never hide a control";
  EXPECT_TRUE(row.delete_button()->isVisible());
  std::vector<bool> selected;
  QObject::connect(&row, &MemberItemForm::SignalSetSelected,
                   [&](bool on, MemberItemForm*) { selected.push_back(on); });
  // With three states a click moves to the next one: from partly checked to checked, then to
  // unchecked. That gives exactly the signals true and false, and nothing for the partial state
  // set in code.
  row.check_box()->setTristate(true);
  row.check_box()->setCheckState(Qt::PartiallyChecked);
  EXPECT_TRUE(selected.empty());
  QTest::mouseClick(row.check_box(), Qt::LeftButton);
  QTest::mouseClick(row.check_box(), Qt::LeftButton);
  EXPECT_EQ(selected, (std::vector<bool>{true, false}));
}

// A row is white like the popup under it until the pointer tints it.
TEST_F(TeamMembersTest, RowIsWhiteUntilThePointerIsOverIt) {
  MemberItemForm row("stu1");
  row.resize(200, 40);
  const QPoint empty(150, 20);  // right of the name, where no child paints
  EXPECT_EQ(row.grab().toImage().pixelColor(empty), QColor(Qt::white));
  // The enter and leave events are sent directly, so the result does not depend on where the real
  // pointer is.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(&row, &enter);
  EXPECT_EQ(row.grab().toImage().pixelColor(empty), QColor("#f8f8f8"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&row, &leave);
  EXPECT_EQ(row.grab().toImage().pixelColor(empty), QColor(Qt::white));
}

// The caller owns the copy here, and destroying it unchecks the candidate it was made from. The
// copy may also outlive its candidate, which the second half tries by destroying the two in the
// opposite order.
TEST_F(TeamMembersTest, PickedCopyUnchecksItsCandidateWhenDestroyed) {
  MemberItemForm candidate("stu1");
  candidate.SetMode(1);
  candidate.check_box()->setChecked(true);
  std::unique_ptr<MemberItemForm> copy(candidate.CreatePickedCopy());
  copy.reset();
  EXPECT_FALSE(candidate.check_box()->isChecked());

  auto gone = std::make_unique<MemberItemForm>("stu2");
  std::unique_ptr<MemberItemForm> orphan(gone->CreatePickedCopy());
  gone.reset();
  orphan.reset();  // its candidate is gone: nothing happens
}

// Candidates 0, 1 and 2 are stu1, stu2 and stu3. Ticking 2 and 0 picks stu3 then stu1, so picks
// follow click order. Unticking 2 leaves stu1, ticking 1 appends stu2, and deleting the first
// picked row drops stu1, which leaves stu2 to invite.
TEST_F(TeamMembersTest, PickUnpickAndInviteInOrder) {
  AddMembersFormEx panel;
  panel.SetTeamId("team1");
  panel.AddCandidates({"stu1", "stu2", "stu3"});
  panel.show();
  // A click toggles the box, so the same helper both ticks and unticks a candidate.
  auto check = [&](int i) { QTest::mouseClick(panel.RowAt(panel.candidates(), i)->check_box(), Qt::LeftButton); };
  check(2);
  check(0);
  ASSERT_EQ(panel.picked()->count(), 2);
  EXPECT_EQ(panel.RowAt(panel.picked(), 0)->GetAccountId(), "stu3");
  check(2);  // unticked: its copy goes
  // The copy may leave the picked list after the click returns, so the count is waited for. Going
  // on too early could make row 0 below still stu3.
  ASSERT_TRUE(uitest::WaitUntil([&] { return panel.picked()->count() == 1; }));
  check(1);
  // The delete button of a picked row unticks its candidate.
  QTest::mouseClick(panel.RowAt(panel.picked(), 0)->delete_button(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([&] {
    return !panel.RowAt(panel.candidates(), 0)->check_box()->isChecked();
  }));
  EXPECT_EQ(panel.picked()->count(), 1);
  QTest::mouseClick(panel.add_button(), Qt::LeftButton);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(service.session_calls.back(), "invite team1 stu2");

  service.session_calls.clear();
  // With both lists cleared, the add button must send no invitation.
  panel.ClearLists();
  panel.show();
  QTest::mouseClick(panel.add_button(), Qt::LeftButton);
  EXPECT_TRUE(service.session_calls.empty()) << "nothing picked, nothing invited";
  panel.show();
  QTest::mouseClick(panel.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(panel.isVisible());
}

}  // namespace
