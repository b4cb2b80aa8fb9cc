#pragma once

#include <QString>

#include "common/lesson_records.h"

class QFrame;
class QLayout;
class QVBoxLayout;
class QWidget;

// Small helpers shared by the classroom panels.
namespace classroom_panels {

// Loads the panels' pictures (and the lesson forms' they share) once per process.
void InitResources();

// The name every teacher account is shown with.
QString TeacherName();

// Gives the widget a new object name and applies its style again, so that the style
// sheet rule of the new name takes effect.
void Rename(QWidget* widget, const char* objectName);

// Fills the form with one styled, raised frame of that name (no margins, no spacing) and
// returns the frame's own vertical layout, with the given margins.
QVBoxLayout* FillWithFrame(QWidget* form, const char* frameName, int left, int top, int right,
                           int bottom, QFrame** frame = nullptr);

// Hides the widgets of the layout from position n on, takes them out and deletes them
// later: the tile lists shrink from their end.
void RemoveWidgetsFrom(QLayout* layout, int n);

// The game of the room's current board (mode, started in flag1, paused in flag2): the
// board log's, with his own commands on their way folded in, so that his click shows at
// once what its echo will leave, and a rebuild, its resend and the echo show the same.
CreateResult RoomsGame();

}  // namespace classroom_panels
