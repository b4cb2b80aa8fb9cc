/*
 * Holds the widget plumbing that panels call while they are built or refreshed, plus one query
 * that reads the current game through the two command managers.
 */
#include "classroom/panels/classroom_panel_util.h"

#include <QFrame>
#include <QLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "lesson/forms/lesson_form_resources.h"

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitPanelPictures() { Q_INIT_RESOURCE(classroom_panels_res); }

namespace classroom_panels {

void InitResources() {
  // The comma expression runs both loaders while the static is initialised, which C++ does a
  // single time even if several threads arrive together.
  static const bool done = (InitPanelPictures(), InitLessonFormResources(), true);
  (void)done;
}

QString TeacherName() { return QStringLiteral("老师"); }

void Rename(QWidget* widget, const char* objectName) {
  widget->setObjectName(objectName);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

QVBoxLayout* FillWithFrame(QWidget* form, const char* frameName, int left, int top, int right,
                           int bottom, QFrame** frame_out) {
  form->setWindowTitle("Form");
  auto* outer = new QVBoxLayout(form);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(form);
  frame->setObjectName(frameName);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  outer->addWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->setSpacing(0);
  inner->setContentsMargins(left, top, right, bottom);
  if (frame_out) *frame_out = frame;
  return inner;
}

void RemoveWidgetsFrom(QLayout* layout, int n) {
  // Going backwards keeps the remaining indexes valid: with five items and n = 3, items 4 and 3 go
  // and 0 to 2 stay.
  for (int i = layout->count() - 1; i >= n; --i) {
    QLayoutItem* item = layout->takeAt(i);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      // Deleting the layout item does not delete its widget. Deferring that to the event loop lets
      // a widget remove itself from its own handler.
      widget->deleteLater();
    }
    delete item;
  }
}

CreateResult RoomsGame() {
  CreateResult game;
  ChessCommandManager::GetInstance()->ReadCurrentBoardStateAfter(
      CommandManager::GetInstance()->OwnCommandsInFlight(), &game);
  return game;
}

}  // namespace classroom_panels
