#pragma once

#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QWidget;

// Small builders shared by the creation pages (widgets made in code, named as the
// pages' style and tests find them).
namespace class_course_ui {

QLabel* MakeLabel(const QString& text, const char* name, const QString& style, QWidget* parent);
// A grey input box of the given size holding `inner` (a combo box or editor).
QFrame* MakeInputBox(const char* name, int width, int height, QWidget* inner, QWidget* parent);
// A fixed-height empty frame between rows.
QFrame* MakeSpacer(const char* name, int height, QWidget* parent);
// Red 12 px warning, hidden.
QLabel* MakeErrorLabel(const QString& text, const char* name, QWidget* parent);
// Integer of a text, 0 when it is none.
int ToInt(const QString& text);

}  // namespace class_course_ui
