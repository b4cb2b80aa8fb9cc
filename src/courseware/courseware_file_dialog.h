#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Where the courseware panel asks the user for a picture file. The program uses the
// system's Qt file dialog; tests install their own answer so that every path runs
// headless. A result of "" means the user cancelled.
struct CoursewareFileDialogs {
  // (parent, caption, starting folder, filter) -> the chosen file.
  using Dialog = std::function<std::wstring(QWidget* parent, const QString& caption,
                                            const QString& dir, const QString& filter)>;
  Dialog open_file;
};

std::wstring ChooseOpenFile(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter);

// Replaces the dialog (a missing function keeps the Qt dialog); {} restores it.
void SetCoursewareFileDialogsForTesting(CoursewareFileDialogs dialogs);
