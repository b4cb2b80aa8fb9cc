#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Where the courseware and image tools ask the user for a file. The program uses the
// system's Qt file dialogs; tests install their own answers so that every path runs
// headless. A result of "" means the user cancelled.
struct CoursewareFileDialogs {
  // (parent, caption, starting folder or proposed path, filter) -> the chosen file.
  using Dialog = std::function<std::wstring(QWidget* parent, const QString& caption,
                                            const QString& where, const QString& filter)>;
  Dialog open_file;
  Dialog save_file;
};

std::wstring ChooseOpenFile(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter);
std::wstring ChooseSaveFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filter);

// Replaces the dialogs (a missing function keeps the Qt dialog); {} restores them.
void SetCoursewareFileDialogsForTesting(CoursewareFileDialogs dialogs);
