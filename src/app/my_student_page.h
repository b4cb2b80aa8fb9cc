#pragma once

class QWidget;

// The my-students page (page 1), with the main window's services it uses installed.
QWidget* NewMyStudentPage(QWidget* parent);
