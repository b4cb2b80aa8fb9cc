// The main window's boxes and the chat page's first chat, the program run as a child
// process against the service double and driven through its windows as a teacher does
// (main_window_boxes_child.cpp says what the child does): the chat the page opens by
// itself is read; the tip of "通讯录", the questions of "关于班课" and the withdrawal notice
// close on Escape, and the notice goes when the teacher goes to another page.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

TEST(MainWindowBoxesProcessTest, TheFirstChatIsReadAndBoxesCloseOnEscape) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  child_run::Options options;
  // The demo teacher's chats, some of them with unread messages.
  options.env.insert("KMV_NIM_SIM_DEMO", QString(KMV_DEMO_IM_FIXTURE));
  if (qEnvironmentVariableIsSet("KMV_BOXES_ON_DISPLAY")) options.env.insert("QT_QPA_PLATFORM", "xcb");
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_MAIN_WINDOW_BOXES_CHILD), QString(KMV_QM_FILE), options);
  ASSERT_EQ(child_run::Failure(run), "");
  EXPECT_EQ(child_run::CrashDumps(run.dataDir), "");

  const QStringList& lines = run.trace;
  child_expect::StepsInOrder(lines, {"login clicked", "signed_in main_window", "unread before ",
                                     "chat opened row unread 0 listed ", "tip shown",
                                     "tip closed by escape", "class courses shown",
                                     "questions shown", "questions closed by escape",
                                     "account shown", "notice shown", "notice closed by escape",
                                     "notice again", "library shown", "logout popup",
                                     "returned 0"});
  // The opened chat's messages are no longer counted unread: fewer than before.
  const QRegularExpression opened(QStringLiteral("^chat opened row unread 0 listed (\\d+) of (\\d+)$"));
  for (const QString& line : lines) {
    const QRegularExpressionMatch m = opened.match(line);
    if (!m.hasMatch()) continue;
    EXPECT_LT(m.captured(1).toInt(), m.captured(2).toInt()) << line.toStdString();
  }
  child_expect::OrderlyExit(run.dataDir);
}

}  // namespace
