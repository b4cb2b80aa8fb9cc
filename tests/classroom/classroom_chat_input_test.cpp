// The room's chat input as the teacher uses it: a megabyte pasted from the clipboard with
// Ctrl+V into the input he clicked, a key typed after it, and the send, by the button and
// by Enter, refused for its length with the text kept whole in the input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QTranslator>

#include <time.h>

#include <cstdio>

#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "lesson/forms/board_log_rules.h"
#include "login/login_user_info.h"
#include "ui/composer_text_edit.h"
#include "ui/msg_box.h"
#include "classroom_window_access.h"
#include "classroom_windows.h"

namespace {

using ChatWindow = ClassRoomWindowTestAccess;

// The UI thread's processor time, in milliseconds.
double ThreadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// About a megabyte of chat text (UTF-8): lines of Chinese and ASCII, as a long copied
// document brings them.
QString MegabyteOfText() {
  const QString line = QStringLiteral("第%1行：黑棋先行，白棋应对 move %1 of the lesson's notes\n");
  QString text;
  for (int i = 0, bytes = 0; bytes < (1 << 20) - 200; ++i) {
    const QString next = line.arg(i);
    text += next;
    bytes += next.toUtf8().size();
  }
  return text;
}

// The shown message boxes' texts, each box's labels joined.
QStringList ShownBoxTexts() {
  QStringList texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !qobject_cast<MsgBox*>(top)) continue;
    QStringList labels;
    for (QLabel* label : top->findChildren<QLabel*>()) labels << label->text();
    texts << labels.join(' ');
  }
  return texts;
}

void CloseBoxes() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<MsgBox*>(top)) top->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ClassroomChatInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
    // The program's own texts, as it loads them.
    static QTranslator translator;
    if (translator.isEmpty() && translator.load(QStringLiteral(KMV_QM_FILE)))
      QCoreApplication::installTranslator(&translator);
  }

  void SetUp() override {
    LoginUserInfo* me = LoginUserInfo::GetInstance();
    me->userId = 4294967297LL;
    me->SetNickName("王老师");
    me->SetAccId("tea1s");
    ChatRoomModule::GetInstance()->ClearMembers();
  }

  void TearDown() override {
    CloseBoxes();
    CommandManager::GetInstance()->StopReconnectCountdown();
    CloseClassroomWindows();
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->Clear();
    ChatRoomModule::GetInstance()->ClearMembers();
    QGuiApplication::clipboard()->clear();
  }

  ChatWindow* Open() {
    ClassroomInfo info;
    info.courseId = 6000000779LL;
    info.subjectId = 1047;
    info.boardSize = 19;
    info.teaNickName = "王老师";
    info.dataChannelName = "room_779";
    ChatWindow* window = ChatWindow::Of(OpenTestClassRoomWindow("room_779", info));
    EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window->Window()));
    return window;
  }
};

TEST_F(ClassroomChatInputTest, APastedMegabyteIsKeptWholeAndItsSendRefusedWithTheTextKept) {
  ChatWindow* window = Open();
  ASSERT_NE(window, nullptr);
  auto* input = window->Window()->findChild<QTextEdit*>("ted_301");
  ASSERT_NE(input, nullptr);
  auto* send = window->Window()->findChild<QPushButton*>("btn_sendmsg300");
  ASSERT_NE(send, nullptr);
  ASSERT_TRUE(input->isVisible() && send->isVisible());
  auto* bar = window->Window()->findChild<ClassroomRightBarFormEx*>();
  ASSERT_NE(bar, nullptr);
  const int lines = bar->ChatLineCount();

  const QString pasted = MegabyteOfText();
  QGuiApplication::clipboard()->setText(pasted);
  QTest::mouseClick(input->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  ASSERT_EQ(QApplication::focusWidget(), input);
  const double before = ThreadMs();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::processEvents();
  const double pasteMs = ThreadMs() - before;
  std::printf("paste of %lld bytes into the room's chat input: %.1f ms of the UI thread "
              "(floor: 50 ms)\n",
              static_cast<long long>(pasted.toUtf8().size()), pasteMs);

  // Laid out only up to the input's share (the rest waits behind one mark), so that a key
  // typed next costs no layout of the megabyte.
  EXPECT_LE(input->document()->characterCount(), ComposerTextEdit::kShownUnits + 2);
  // The mark fits the narrow input's line: nothing to scroll sideways.
  EXPECT_EQ(input->horizontalScrollBar()->maximum(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  const QString kept = pasted + "x";
  // The text the input holds, as the teacher takes it out: all of it copied.
  const auto copied = [&] {
    QGuiApplication::clipboard()->clear();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  };
  EXPECT_TRUE(copied() == kept) << "the paste and the key after it are kept whole";

  // The send, by the button and by Enter: refused for the length, the text still there.
  struct Case {
    const char* how;
    bool button;
  };
  for (const Case& c : {Case{"button", true}, Case{"Enter", false}}) {
    SCOPED_TRACE(c.how);
    if (c.button) {
      QTest::mouseClick(send, Qt::LeftButton);
    } else {
      input->setFocus();
      QTest::keyClick(input, Qt::Key_Return);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !ShownBoxTexts().isEmpty(); }, 5000));
    const QString box = ShownBoxTexts().join('\n');
    EXPECT_TRUE(box.contains(QStringLiteral("不能超过500个字"))) << box.toStdString();
    EXPECT_EQ(bar->ChatLineCount(), lines) << "nothing was sent";
    CloseBoxes();
    EXPECT_TRUE(copied() == kept) << "the refused text stays in the input";
  }
}

}  // namespace
