/*
 * Clicks the lesson tool bar's real buttons and compares the exact order of signals that results.
 * MakeBar puts a bar into the fixture's window, attaches a SignalLog, plays the window's part by
 * answering default requests, and empties the log. A test then clicks and calls Take, which
 * returns the entries and clears them for the next step. The command manager is a singleton shared
 * by the tests, so it is reset around each one, and the peer version set in it decides which tools
 * the bar accepts.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "common/meta_types.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "ui/s_toast.h"

namespace {

// Every signal of the bar, in order, as short texts ("choose 5", "reset 11", "default").
class SignalLog : public QObject {
 public:
  // The bar is the parent, so the log dies with it. After a test deletes a bar, its entry in logs_
  // and any SignalLog reference dangle and must not be used.
  explicit SignalLog(ClassOnlineToolBarFormEx* bar) : QObject(bar) {
    connect(bar, &ClassOnlineToolBarFormEx::SignalToolBtnsClickChoose, this,
            [this](int id) { Add("choose " + std::to_string(id)); });
    connect(bar, &ClassOnlineToolBarFormEx::SignalToolBtnsClickReset, this,
            [this](int id) { Add("reset " + std::to_string(id)); });
    connect(bar, &ClassOnlineToolBarFormEx::SignalToolBtnsDefaultChoose, this,
            [this] { Add("default"); });
    connect(bar, &ClassOnlineToolBarFormEx::OnNotifyNewBoard, this, [this] { Add("new board"); });
    connect(bar, &ClassOnlineToolBarFormEx::SignalTeaLoadHistory, this,
            [this] { Add("history"); });
    connect(bar, &ClassOnlineToolBarFormEx::SignalClassLoadChessManual, this,
            [this](std::wstring name, std::string content, int mode, int a, int b) {
              Add("manual " + QString::fromStdWString(name).toStdString() + " " + content + " " +
                  std::to_string(mode) + std::to_string(a) + std::to_string(b));
            });
  }
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping leaves entries empty, so each Take covers only what happened since the one before.
    out.swap(entries);
    return out;
  }
  std::vector<std::string> entries;
};

using Log = std::vector<std::string>;

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMetaTypes();
    CommandManager::GetInstance()->Reset();
    // 14 is high enough for every tool clicked here; tests of refusals lower it themselves.
    SetPeerVersion(14);
    window_.resize(300, 700);
  }
  void TearDown() override {
    // An opener set by a test captures that test's locals by reference, so it must be gone before
    // the next test can click the load button.
    SetManualLoadDialogOpener(nullptr);
    CommandManager::GetInstance()->Reset();
  }
  static void SetPeerVersion(int version) {
    CommandManager::GetInstance()->SetPeerExchangeVersion(version);
  }
  // The commands waiting for the send pump.
  static LessonCommandList Pending() {
    LessonCommandList commands;
    EXPECT_TRUE(ParseFrameBytes(CommandManager::GetInstance()->GetPendingSend(), &commands));
    return commands;
  }
  ClassOnlineToolBarFormEx* MakeBar(int game_type, bool one_to_one) {
    // The window owns the bar, so tests need not delete it. One that does is also fine, as Qt
    // takes a deleted child off its parent.
    auto* bar = new ClassOnlineToolBarFormEx(game_type, one_to_one, &window_);
    bar->setGeometry(0, 0, 120, 680);
    window_.show();
    bar->show();
    // Made first, so that it sees each signal before the window's answer to it.
    logs_[bar] = new SignalLog(bar);
    // The window's answer to a default request: its default tool.
    const int default_id = game_type == 1047 ? 1 : 100;
    // Direct connections run in the order they were made, so the log writes "default" before the
    // resets and choices this handler causes. Connected the other way round, the expected
    // sequences would be reversed.
    QObject::connect(bar, &ClassOnlineToolBarFormEx::SignalToolBtnsDefaultChoose, bar,
                     [bar, default_id] { bar->SetToolButtonChecked(default_id, true); });
    // Starts each test from a chosen default tool; the Take after it drops the signals this
    // causes.
    bar->SetToolButtonChecked(default_id, true);
    logs_[bar]->Take();
    return bar;
  }
  SignalLog& LogOf(ClassOnlineToolBarFormEx* bar) { return *logs_.at(bar); }
  static void Click(ClassOnlineToolBarFormEx* bar, int id) {
    QTest::mouseClick(bar->tool_group()->button(id), Qt::LeftButton);
  }

  QWidget window_;
  std::map<ClassOnlineToolBarFormEx*, SignalLog*> logs_;
};

TEST_F(ToolBarTest, MovingBetweenToolsResetsTheOldAndChoosesTheNew) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1048, true);
  SignalLog& log = LogOf(bar);
  Click(bar, 11);
  // MakeBar left 100 checked, so even the first click has an old tool to reset.
  EXPECT_EQ(log.Take(), (Log{"reset 100", "choose 11"}));
  EXPECT_FALSE(bar->mark_highlight()->isVisible());
  Click(bar, 5);
  EXPECT_EQ(log.Take(), (Log{"reset 11", "choose 5"}));
  ASSERT_TRUE(bar->mark_highlight()->isVisible());
  const QRect mark = bar->tool_group()->button(5)->geometry();
  // The highlight reaches 8 pixels beyond the button on each side, so it is 16 wider and 16
  // higher.
  EXPECT_EQ(bar->mark_highlight()->geometry(), mark.adjusted(-8, -8, 8, 8));
  // A click on the highlight (over the chosen mark) asks for the default tool.
  QTest::mouseClick(bar->mark_highlight(), Qt::LeftButton);
  // The answer to "default" checks 100, which resets 5. No "choose 100" follows, because 100
  // stands for no tool and is entered without a choose signal.
  EXPECT_EQ(log.Take(), (Log{"default", "reset 5"}));
  EXPECT_FALSE(bar->mark_highlight()->isVisible());
}

TEST_F(ToolBarTest, SecondClickOnTheActiveToolAsksForTheDefault) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1048, true);
  SignalLog& log = LogOf(bar);
  Click(bar, 11);
  log.Take();
  Click(bar, 11);
  EXPECT_EQ(log.Take(), (Log{"default", "reset 11"}));
}

TEST_F(ToolBarTest, ToolCheckedByTheWindowTakesOneClickToArm) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1047, true);
  SignalLog& log = LogOf(bar);
  bar->SetToolButtonChecked(2, true);
  EXPECT_EQ(log.Take(), (Log{"reset 1", "choose 2"}));
  Click(bar, 2);  // only clears the toggle-seen flag
  EXPECT_EQ(log.Take(), Log{});
  Click(bar, 2);
  // Here the default is the real tool 1, so the window's answer both resets 2 and chooses 1,
  // unlike the 1048 bar where the sequence ends at the reset.
  EXPECT_EQ(log.Take(), (Log{"default", "reset 2", "choose 1"}));
}

TEST_F(ToolBarTest, OneShotActions) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1047, true);
  SignalLog& log = LogOf(bar);
  struct Case {
    int id;
    Log expected;
  };
  // Each one-shot leaves the default tool (1) checked again.
  const Case before_start[] = {
      {13, {"reset 1", "choose 13", "default", "reset 13", "choose 1"}},
      {10, {"reset 1", "choose 10", "default", "reset 10", "choose 1"}},
      {16, {"reset 1", "history", "default", "reset 16", "choose 1"}},
      {15, {"reset 1", "default", "reset 15", "choose 1"}},
  };
  for (const Case& c : before_start) {
    // For 13, the click resets 1 and chooses 13, then the bar asks for the default, and the answer
    // resets 13 and chooses 1. Tool 16 sends "history" in place of its choose, and 15 sends
    // nothing of its own until the course has started.
    Click(bar, c.id);
    EXPECT_EQ(log.Take(), c.expected) << c.id;
    EXPECT_TRUE(bar->tool_group()->button(1)->isChecked());
  }
  bar->SetCourseStarted(true);
  Click(bar, 15);
  // The same click as in the table's last case, now with "new board" ahead of the default request.
  EXPECT_EQ(log.Take(), (Log{"reset 1", "new board", "default", "reset 15", "choose 1"}));
}

TEST_F(ToolBarTest, MarksTheOldPeerCannotShowAreRefused) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1048, true);
  SignalLog& log = LogOf(bar);
  Click(bar, 11);
  log.Take();
  SetPeerVersion(13);
  // Empties the toast's message first, so the text checked below can only come from this click.
  SToast::Instance()->setMessageVDuration(QString(), 0);
  Click(bar, 17);
  // The click has already moved the check to 17 when the refusal comes, hence "reset 11" first.
  // The bar then undoes 17 and chooses 11 again, with no "choose 17" in between.
  EXPECT_EQ(log.Take(), (Log{"reset 11", "reset 17", "choose 11"}));
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("很抱歉，对方使用的版本不支持该功能!"));
  EXPECT_TRUE(bar->tool_group()->button(11)->isChecked());
  // From the no-tool state the refusal leaves no tool chosen.
  bar->SetToolButtonChecked(100, true);
  log.Take();
  Click(bar, 18);
  // Going back to 100 is silent, so the sequence stops at "reset 18".
  EXPECT_EQ(log.Take(), (Log{"reset 100", "reset 18"}));
  EXPECT_TRUE(bar->tool_group()->button(100)->isChecked());
  SetPeerVersion(14);
  Click(bar, 18);
  EXPECT_EQ(log.Take(), (Log{"reset 100", "choose 18"}));
}

TEST_F(ToolBarTest, LoadManualOpensTheLibraryDialogAndRelaysItsChoice) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1048, true);
  SignalLog& log = LogOf(bar);
  // The dialog's callback is kept here so that the test decides when the dialog completes, even
  // after the bar is deleted.
  ManualLoadedCallback done;
  bool one_to_one = false;
  QWidget* host = nullptr;
  int opened = 0;
  SetManualLoadDialogOpener([&](bool flag, ManualLoadedCallback cb, QWidget* h) {
    ++opened;
    one_to_one = flag;
    done = std::move(cb);
    host = h;
  });
  // Loading needs peer version 12: 11 is refused with the toast and the opener is not called,
  // while 12 opens the dialog once.
  SetPeerVersion(11);
  Click(bar, 14);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("很抱歉，对方使用的版本不支持该功能!"));
  EXPECT_EQ(log.Take(), (Log{"reset 100", "default", "reset 14"}));
  SetPeerVersion(12);
  Click(bar, 14);
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(one_to_one);
  // The dialog is hosted by the bar's parent, not by the bar.
  EXPECT_EQ(host, &window_);
  log.Take();
  done(L"名局", "(;GM[1])", 1, 2, 3);
  EXPECT_EQ(log.Take(), (Log{"manual 名局 (;GM[1]) 123"}));
  // A dialog that completes after the bar is gone reaches nobody.
  delete bar;
  // Passes by not crashing. The log was deleted with the bar, so there is nothing left to compare.
  done(L"x", "y", 0, 0, 0);
}

TEST_F(ToolBarTest, ChessLessonHasNoGoToolsAndClassroomNoSwitch) {
  ClassOnlineToolBarFormEx* chess = MakeBar(1048, false);
  for (int id : {1, 2, 3}) EXPECT_FALSE(chess->tool_group()->button(id)->isVisible());
  EXPECT_FALSE(chess->allow_check_box()->isVisible());
  // The first visible row is the pen: no empty rows above it.
  EXPECT_LE(chess->tool_group()->button(11)->y(), 12 + 1);
  // The button is hidden in a chess lesson, yet it can still be checked from code.
  chess->SetToolButtonChecked(1, true);
  EXPECT_TRUE(chess->tool_group()->button(1)->isChecked());

  ClassOnlineToolBarFormEx* go = MakeBar(1047, true);
  EXPECT_TRUE(go->tool_group()->button(1)->isVisible());
  EXPECT_TRUE(go->allow_check_box()->isVisible());
  EXPECT_GT(go->tool_group()->button(11)->y(), go->tool_group()->button(3)->y());
}

TEST_F(ToolBarTest, GoButtonsDisabledByState) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1047, true);
  const int ids[] = {1, 2, 3, 13};
  // The order carries the test: 1 disables, 2 must keep that, 0 enables, 5 must keep that. Each
  // ignored value follows a state it could wrongly change.
  for (const int state : {1, 2, 0, 5}) {
    bar->SetGoButtonsDisabled(state);
    const bool enabled = state == 0 || state == 5;  // 2 and 5 leave the last state
    for (int id : ids) EXPECT_EQ(bar->tool_group()->button(id)->isEnabled(), enabled) << state;
  }
}

TEST_F(ToolBarTest, StudentOperationSwitchSendsCommand41) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1047, true);
  EXPECT_TRUE(Pending().empty()) << "the initial state is not sent";
  // A check box signals only real changes, so ticking and then clearing it gives two commands. The
  // argument is inverted: ticked sends 0, cleared sends 1.
  bar->allow_check_box()->setChecked(true);
  bar->allow_check_box()->setChecked(false);
  const LessonCommandList sent = Pending();
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sent[i].code, 41);
    ASSERT_EQ(sent[i].args.size(), 1u);
    EXPECT_EQ(sent[i].args[0].type, 0);
    EXPECT_EQ(sent[i].args[0].intValue, static_cast<int32_t>(i)) << "0 allowed, then 1";
  }
}

TEST_F(ToolBarTest, ResetDrawButtonsUnchecksPenAndEraser) {
  ClassOnlineToolBarFormEx* bar = MakeBar(1048, true);
  SignalLog& log = LogOf(bar);
  for (int id : {11, 12}) {
    Click(bar, id);
    log.Take();
    bar->ResetDrawButtons();
    EXPECT_FALSE(bar->tool_group()->button(id)->isChecked());
    // Only the reset is sent, with no default request after it, so the bar is left with no button
    // checked and the next click has nothing to reset.
    EXPECT_EQ(log.Take(), (Log{"reset " + std::to_string(id)}));
  }
  Click(bar, 5);
  log.Take();
  bar->ResetDrawButtons();  // a mark stays
  EXPECT_TRUE(bar->tool_group()->button(5)->isChecked());
  EXPECT_EQ(log.Take(), Log{});
}

TEST_F(ToolBarTest, MarkNotLaidOutShowsNoHighlight) {
  auto* bar = new ClassOnlineToolBarFormEx(1048, true, nullptr);  // never shown, no layout
  // The slot is called directly, without a click, so mark 6 is chosen while its button has no
  // laid-out place for a highlight to surround.
  bar->SlotButtonsClicked(6);
  EXPECT_FALSE(bar->mark_highlight()->isVisibleTo(bar));
  delete bar;
}

}  // namespace
