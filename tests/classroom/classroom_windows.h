#pragma once

// The windows of a test's classroom: what their labels show, and their end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <string>

#include "classroom/classroom_window.h"
#include "testing/app/msg_box_answer.h"

// The texts of the shown labels of the shown top-level windows.
inline QStringList VisibleLabelTexts() {
  QStringList texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

// Ends the open classroom window through the room's own close path and waits until it is
// deleted, then closes and deletes every other shown window. A closed window is deleted
// only when the event loop next gets to it: left for later, it would go while the next
// test's room is open, and take that room for its own.
inline void CloseClassroomWindows() {
  if (auto* open = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow())) {
    const QPointer<ClassRoomWindow> window(open);
    ClassRoomWindow::s_classRoomClosing = true;
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000))
        << "the classroom window was closed but not deleted";
    EXPECT_EQ(FindClassRoomWindow(), nullptr);
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) top->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a click at a point of a window lands on, as a failure message names it.
inline std::string WidgetName(const QWidget* widget) {
  if (!widget) return "nothing";
  const std::string name = widget->objectName().toStdString();
  return name.empty() ? std::string("a ") + widget->metaObject()->className() : name;
}

// The teacher clicks `control` where his window shows it (its centre unless `at`, in the
// control's own coordinates): it is visible and nothing covers it there (no mask, overlay or
// box of the window), and the click goes through the window, as his pointer's does.
inline void ClickWhereShown(QWidget* control, const QPoint* at = nullptr) {
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(control->isVisible()) << WidgetName(control) << " is not shown";
  QWidget* window = control->window();
  const QPoint point = control->mapTo(window, at ? *at : control->rect().center());
  QWidget* under = window->childAt(point);
  ASSERT_TRUE(under == control || control->isAncestorOf(under))
      << "his click on " << WidgetName(control) << " lands on " << WidgetName(under);
  ASSERT_NE(window->windowHandle(), nullptr);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
}

// The entry's first sync ends with a question when the board is not the lesson's first
// (the record holds moves, or an earlier lesson of the process changed it): the teacher
// keeps it ("否") before he clicks anything under the box's overlay. The box shows, if at
// all, as the sync ends.
inline void KeepTheBoardIfAsked() {
  (void)child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否"));
}
