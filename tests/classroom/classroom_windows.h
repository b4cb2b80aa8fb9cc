#pragma once

// The windows of a test's classroom: what their labels show, and their end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include "classroom/classroom_window.h"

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
