#pragma once
// The teacher's hands on a classroom's seat panel, for the programs run as children and the
// classroom demo: a button of one of the panel's frames, the student selection popup and a
// student's tile in it.
#include <QApplication>
#include <QLatin1String>
#include <QPushButton>

#include <string>

#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "testing/app/child_ui.h"

namespace classroom_seat_ui {

// A shown, enabled button `name` inside the window's frame `frame` ("frame_tadd" and
// "frame_badd" hold a seat's add button, "frame_start" the duel's start and over buttons).
inline QPushButton* ButtonIn(QWidget* window, const char* frame, const char* name) {
  QWidget* parent = window ? window->findChild<QWidget*>(QLatin1String(frame)) : nullptr;
  return child_ui::Shown<QPushButton>(parent, name);
}

// The student selection popup, while it is shown.
inline ClassroomStuSelectFormEx* Popup() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* popup = qobject_cast<ClassroomStuSelectFormEx*>(widget))
      if (popup->isVisible()) return popup;
  return nullptr;
}

// The shown tile of `account` in the popup, or null.
inline ClassStudentItemFormEx* TileOf(ClassroomStuSelectFormEx* popup, const std::string& account) {
  if (!popup) return nullptr;
  for (int i = 0; i < popup->TileCount(); ++i) {
    ClassStudentItemFormEx* tile = popup->TileAt(i);
    if (tile && tile->isVisible() && tile->GetAccount() == account) return tile;
  }
  return nullptr;
}

}  // namespace classroom_seat_ui
