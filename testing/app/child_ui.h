#pragma once
// What a program run as a child process for a process test does on its own windows, as a
// teacher would: clicks, typing, answering a message box. Used by the tests' children.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLatin1String>
#include <QPushButton>
#include <QTest>

#include "ui/msg_box.h"

namespace child_ui {

// A shown, enabled widget of that object name inside `parent`, or null.
template <typename T>
T* Shown(QWidget* parent, const char* name) {
  if (!parent) return nullptr;
  for (T* widget : parent->findChildren<T*>(QLatin1String(name)))
    if (widget->isVisible() && widget->isEnabled()) return widget;
  return nullptr;
}

// A left click on the button; false when there is none.
inline bool Click(QAbstractButton* button) {
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// Types text a key at a time: plain keys for ASCII, the rest as an input method hands
// Chinese text over.
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(widget, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The shown message box that says `text`, or null.
inline MsgBox* OpenMsgBox(const QString& text) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<MsgBox*>(widget);
    if (!box || !box->isVisible()) continue;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->text() == text) return box;
  }
  return nullptr;
}

// Clicks the button reading `answer` of the shown message box that says `text`; false
// while there is no such box.
inline bool AnswerMsgBox(const QString& text, const QString& answer) {
  MsgBox* box = OpenMsgBox(text);
  if (!box) return false;
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->isVisible() && button->text() == answer) return Click(button);
  return false;
}

}  // namespace child_ui
