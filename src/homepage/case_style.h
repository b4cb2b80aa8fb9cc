#pragma once

class QWidget;

// The style rules of the demand page and the appraisal windows (":/case/case_style.qss"),
// set on a top-level form or page so that its children take them beside the program's
// style sheet; the first call makes the folder's pictures available.
void ApplyCaseStyleSheet(QWidget* widget);
