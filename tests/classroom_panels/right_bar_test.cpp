/*
 * Tests the right bar: the lesson clock, the chat input and list, and the button that starts and
 * ends the class. Chat lines enter either as typed text sent from the input or through OnChatLine,
 * and are read back from the labels of the line widgets. The clock counts on a task thread and
 * reaches its label through events queued for the UI thread, so tests move time with Tick and
 * never wait for real seconds. The last test repeats the layout under the application's style
 * sheet, with a list long enough to scroll.
 */
#include "classroom/panels/classroom_right_bar_form_ex.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "classroom/panels/class_chat_item_form_ex.h"
#include "lesson/lesson_clock_fixture.h"
#include "panel_fixture.h"
#include "ui/resource_init.h"
#include "ui/text_fitting.h"

namespace {

// Puts the panel fixture over the lesson clock's, which supplies the clock_ that Tick moves. The
// bar is created after both are set up and destroyed before either is torn down.
class RightBarTest : public PanelFixtureT<LessonClockFixture> {
 protected:
  void SetUp() override {
    PanelFixtureT<LessonClockFixture>::SetUp();
    bar_.reset(new ClassroomRightBarFormEx());
    bar_->show();
  }
  void TearDown() override {
    bar_.reset();
    PanelFixtureT<LessonClockFixture>::TearDown();
  }
  // Types the text into the input and sends it with the key.
  void TypeAndSend(const QString& text, Qt::Key key = Qt::Key_Return,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    bar_->input()->setFocus();
    // This replaces whatever the input held, so text refused in an earlier round does not mix with
    // the new one.
    bar_->input()->setPlainText(text);
    QTest::keyClick(bar_->input(), key, modifiers);
  }
  // One second on the clock, once task thread 0 (which ticks the lesson clock) has run
  // everything due by then; then the UI thread takes the queued ticks.
  void Tick() {
    // The flag is shared with the task: if an assertion below ends Tick early, the task may still
    // run later and must not write to a dead local.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // The marker has to be posted before the clock advances, since its one-second delay counts
    // from the moment of posting. Posted afterwards, it would not come due and the wait below
    // would fail.
    ASSERT_TRUE(PostDelayedTask(kThreadApi, [ran] { *ran = true; }, nbase::TimeDelta::FromSeconds(1)));
    clock_.Advance(nbase::TimeDelta::FromSeconds(1));
    ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load(); }));
    // Delivers the ticks queued for the UI thread, as no event loop is running; without it the
    // label would keep its old time.
    QCoreApplication::sendPostedEvents();
  }
  ClassChatItemFormEx* Line(int index) {
    return qobject_cast<ClassChatItemFormEx*>(bar_->ChatLineAt(index));
  }

  std::unique_ptr<ClassroomRightBarFormEx> bar_;
};

TEST_F(RightBarTest, ClockCountsSecondsAsHoursMinutesAndSeconds) {
  // The carries are what is tested: 59 + 2 = 61 gives 00:01:01 and 3599 + 1 = 3600 gives 01:00:00.
  // Hours do not wrap at a day or at two digits, so 359999 + 1 = 360000 gives 100:00:00.
  const struct {
    int start;
    int ticks;
    const char* shown;
  } cases[] = {
      {0, 1, "00:00:01"}, {3599, 1, "01:00:00"}, {59, 2, "00:01:01"}, {359999, 1, "100:00:00"},
  };
  for (const auto& c : cases) {
    bar_->StartLessonClock(c.start);
    for (int i = 0; i < c.ticks; ++i) Tick();
    EXPECT_EQ(bar_->clock_label()->text(), c.shown) << c.start;
  }
}

TEST_F(RightBarTest, ClockShowsZeroUntilTheFirstTickAndIgnoresNegativeStarts) {
  EXPECT_EQ(bar_->clock_label()->text(), "00:00:00");
  bar_->StartLessonClock(10);
  EXPECT_EQ(bar_->clock_label()->text(), "00:00:00");
  Tick();
  // The first tick brought the clock from 10 to 11. The negative start leaves that run going, so
  // the next tick shows 12 rather than a restart or a stop.
  bar_->StartLessonClock(-5);
  Tick();
  EXPECT_EQ(bar_->clock_label()->text(), "00:00:12");
  // A restart replaces the running task: still one second per second.
  bar_->StartLessonClock(20);
  bar_->StartLessonClock(30);
  // Two ticks after the start at 30 must give 32; the replaced start at 20 adds nothing.
  Tick();
  Tick();
  EXPECT_EQ(bar_->clock_label()->text(), "00:00:32");
}

TEST_F(RightBarTest, SendsTrimmedTextWithEveryEnterKeyAndKeepsRefusedInput) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  // Length is counted in UTF-16 units, not visible characters: 249 emoji and one letter are 2 *
  // 249 + 1 = 499 units and pass, 250 emoji are 500 and are refused. Text of spaces alone is
  // refused as well, and Shift, Ctrl or the keypad does not change what Enter does.
  const struct {
    QString text;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool sent;
  } cases[] = {
      {"  你好  ", Qt::Key_Return, Qt::NoModifier, true},
      {"shift", Qt::Key_Return, Qt::ShiftModifier, true},
      {"ctrl", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
      {"   ", Qt::Key_Return, Qt::NoModifier, false},
      {emoji.repeated(249) + "a", Qt::Key_Return, Qt::NoModifier, true},    // 499 units
      {emoji.repeated(250), Qt::Key_Return, Qt::NoModifier, false},         // 500 units
  };
  for (const auto& c : cases) {
    const int before = bar_->ChatLineCount();
    TypeAndSend(c.text, c.key, c.modifiers);
    EXPECT_EQ(bar_->ChatLineCount(), before + (c.sent ? 1 : 0)) << c.text.size();
    // Sent text leaves the input; refused text stays for the teacher to change.
    EXPECT_EQ(bar_->input()->toPlainText(), c.sent ? QString() : c.text) << c.text.size();
    // The Enter key must be taken by the bar and not also typed into the edit, whether the text
    // was sent or refused.
    EXPECT_FALSE(bar_->input()->toPlainText().contains('\n'));
    // Closes a message box that a round may have opened, so it does not stay over the next one.
    // The class is matched by its meta-object name.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("MsgBox")) w->close();
  }
  ClassChatItemFormEx* own = Line(0);
  EXPECT_EQ(own->name_label()->text(), QStringLiteral("[自己]:"));
  EXPECT_EQ(own->name_label()->objectName(), "lb_text_439");
  EXPECT_EQ(own->first_line_label()->text(), QStringLiteral("你好"));
}

TEST_F(RightBarTest, TheSendButtonSendsLikeEnter) {
  bar_->input()->setPlainText("hello");
  QTest::mouseClick(bar_->send_button(), Qt::LeftButton);
  EXPECT_EQ(bar_->ChatLineCount(), 1);
  EXPECT_TRUE(bar_->input()->toPlainText().isEmpty());
}

TEST_F(RightBarTest, LinesShowTheBracketedNameByKind) {
  const std::wstring long_name = L"一二三四五六七八九十";
  // A student's name is followed by a colon after the bracket, a system line's is not. Five
  // characters still fit uncut, ten do not.
  const struct {
    std::wstring nick;
    bool system;
    const char* exact;   // "" to check the cut form
  } cases[] = {
      {L"五个字名字", false, "[五个字名字]:"},
      {L"小明", true, "[小明]"},
      {long_name, false, ""},
  };
  for (const auto& c : cases) {
    ChatLineInfo line;
    line.account = "stu1";
    line.nickName = c.nick;
    line.text = L"hi";
    line.isSystem = c.system;
    bar_->OnChatLine(line);
    QLabel* name = Line(bar_->ChatLineCount() - 1)->name_label();
    EXPECT_EQ(name->objectName(), "lb_text_438");
    if (*c.exact) {
      EXPECT_EQ(name->text(), QString::fromUtf8(c.exact));
    } else {
      EXPECT_TRUE(name->text().endsWith("...]:")) << name->text().toStdString();
      // Uncut, the ten characters with "[" and "]:" would make 13; the cut form must be shorter
      // than that even with its dots.
      EXPECT_LT(name->text().size(), static_cast<int>(long_name.size()) + 3);
    }
  }
}

TEST_F(RightBarTest, ALeaveLineIsReportedAndShown) {
  std::vector<std::string> left;
  // The lambda runs directly inside OnChatLine, so the account can be checked right after the call
  // without processing events.
  QObject::connect(bar_.get(), &ClassroomRightBarFormEx::SignalStuLeave,
                   [&](std::string account) { left.push_back(account); });
  ChatLineInfo line;
  line.account = "stu7";
  line.nickName = L"小七";
  line.text = L"离开了教室";
  line.isSystem = true;
  line.isLeave = true;
  bar_->OnChatLine(line);
  EXPECT_EQ(left, (std::vector<std::string>{"stu7"}));
  EXPECT_EQ(bar_->ChatLineCount(), 1);
}

TEST_F(RightBarTest, AShortMessageTakesOneRowAndALongOneContinuesBelow) {
  ChatLineInfo line;
  line.nickName = L"小明";
  line.text = L"好";
  bar_->OnChatLine(line);
  // A maximum height of 0 folds the second label away, so a short message takes no space below its
  // first row.
  EXPECT_EQ(Line(0)->rest_label()->maximumHeight(), 0);
  EXPECT_EQ(Line(0)->first_line_label()->text(), QStringLiteral("好"));

  line.text = std::wstring(60, L'好');
  bar_->OnChatLine(line);
  ClassChatItemFormEx* item = Line(1);
  EXPECT_GT(item->rest_label()->maximumHeight(), 0);
  const QString first = item->first_line_label()->text();
  const QString rest = item->rest_label()->text();
  EXPECT_FALSE(first.isEmpty());
  // The row breaks are added by the layout and are not part of the message. Without them both
  // labels together must hold the 60 characters, none lost or doubled at the split. The copy is
  // needed because remove changes the string in place.
  EXPECT_EQ(first.size() + QString(rest).remove('\n').size(), 60);
  EXPECT_TRUE(rest.contains('\n'));
}

// The button is disabled at first, and a click then does nothing. Once enabled, a click emits the
// start signal and disables it again, so a double click cannot start the class twice. After
// SetCourseStarted the same button emits the end signal and stays enabled, which is why two clicks
// count as two.
TEST_F(RightBarTest, ClassButtonStartsOnceThenEndsOnEveryClick) {
  QSignalSpy start(bar_.get(), &ClassroomRightBarFormEx::SignalStartCourse);
  QSignalSpy end(bar_.get(), &ClassroomRightBarFormEx::SignalEndCourse);
  QPushButton* button = bar_->start_button();
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(start.count(), 0);

  bar_->ApplyStartButtonState();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(start.count(), 1);
  EXPECT_FALSE(button->isEnabled());
  bar_->SetStartButtonEnabled(true);  // a failed start

  bar_->SetCourseStarted();
  EXPECT_EQ(button->objectName(), "btn_endclassroom");
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(start.count(), 1);
  EXPECT_EQ(end.count(), 2);
  EXPECT_TRUE(button->isEnabled());
}

}  // namespace

namespace {

// Every chat line fits the chat column whole, also once the list scrolls: no text is cut at
// the right edge.
TEST_F(RightBarTest, ChatLinesFitTheColumnWhenTheListScrolls) {
  // In the application's look: the column's room and the fonts are the style sheet's.
  InitUiResources();
  QFile sheet(kDefaultStyleSheet);
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  // The style sheet belongs to the whole application and would reach later tests. The destructor
  // removes it even when an ASSERT below leaves the test early.
  struct Unstyle {
    ~Unstyle() { qApp->setStyleSheet(QString()); }
  } unstyle;
  // SetUp built its bar before the sheet was set; this one is built under it from the start.
  bar_.reset(new ClassroomRightBarFormEx());
  bar_->show();
  const wchar_t* names[] = {L"小明", L"小红", L"小刚", L"小丽", L"小强", L"小芳", L"欧阳小明明"};
  // Three rounds of seven names and the teacher's own line make 22 lines, meant to overflow the
  // list. The check on the scroll bar below makes sure they do, since the bar takes width from the
  // column.
  for (int round = 0; round < 3; ++round) {
    for (const wchar_t* name : names) {
      ChatLineInfo line;
      line.nickName = name;
      // A line that just fills the first row, and one that runs on below.
      line.text = round == 2 ? std::wstring(L"老师好，我想问一下这道死活题黑先能不能活？") + name
                             : std::wstring(L"老师好，我是") + name;
      bar_->OnChatLine(line);
    }
  }
  ChatLineInfo own;
  own.isOwnLine = true;
  own.text = L"班课正式开始啦！注意认真听讲哦~";  // the row is full just before the "！"
  bar_->OnChatLine(own);
  // Lets the pending layout run, so that the sizes read below are final.
  QApplication::processEvents();
  auto* area = bar_->findChild<QScrollArea*>("scrollArea");
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->verticalScrollBar()->isVisible());
  const int room = area->viewport()->width();
  for (int i = 0; i < bar_->ChatLineCount(); ++i) {
    ClassChatItemFormEx* item = Line(i);
    ASSERT_NE(item, nullptr);
    for (QLabel* label : {item->name_label(), item->first_line_label(), item->rest_label()}) {
      const QRect shown = QRect(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
      // A label narrower than its size hint would cut its text even if its frame lay inside the
      // column, so both the width and the right edge are checked.
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      EXPECT_LE(shown.right(), room) << label->text().toStdString();
    }
    // Punctuation is not pushed to the start of a row.
    const QString opening = QStringLiteral("！？，");
    // The first row here follows the first-line label, so the break between the two labels is
    // covered too. An empty label splits into one empty row, which the check skips before it reads
    // a first character.
    for (const QString& row : item->rest_label()->text().split('\n')) {
      const bool punctuationFirst = !row.isEmpty() && opening.contains(row.at(0));
      EXPECT_FALSE(punctuationFirst) << row.toStdString();
    }
  }
}

}  // namespace
