#pragma once

#include <QFrame>

class QWidget;

// The settings and device-check windows' own style rules (":/setting/setting_style.qss"),
// set on a top-level form so that its children pick them up beside the program's
// style sheet.
void ApplySettingStyleSheet(QWidget* widget);

// Makes the compiled-in pictures and style rules of this folder available.
void InitSettingResources();

// A frame of the forms here: object name, shape, raised shadow.
QFrame* NewSettingFrame(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame);
