#pragma once
// Finding a shown message box by what it says and answering it with a click, as a teacher
// does; for the tests' children and for window tests alike.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "ui/msg_box.h"

namespace child_ui {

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
  for (QPushButton* button : box->findChildren<QPushButton*>()) {
    if (button->isVisible() && button->text() == answer) {
      QTest::mouseClick(button, Qt::LeftButton);
      return true;
    }
  }
  return false;
}

}  // namespace child_ui
