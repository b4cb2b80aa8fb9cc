#pragma once

#include <QString>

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

}  // namespace classroom_panels
