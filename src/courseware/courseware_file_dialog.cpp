/*
 * Sends a request for a file to the installed replacement if there is one, otherwise to Qt's
 * dialog; a mutex guards the process-wide replacement.
 */
#include "courseware/courseware_file_dialog.h"

#include <QFileDialog>
#include <mutex>

namespace {

std::mutex& DialogsLock() {
  static std::mutex lock;
  return lock;
}

CoursewareFileDialogs& Dialogs() {
  static CoursewareFileDialogs dialogs;
  return dialogs;
}

// Returns a copy, so the lock is free again before the dialog runs and an open dialog does not
// block an install.
CoursewareFileDialogs::Dialog InstalledOpenFile() {
  std::lock_guard<std::mutex> guard(DialogsLock());
  return Dialogs().open_file;
}

}  // namespace

std::wstring ChooseOpenFile(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) {
  if (auto open = InstalledOpenFile()) return open(parent, caption, dir, filter);
  return QFileDialog::getOpenFileName(parent, caption, dir, filter).toStdWString();
}

void SetCoursewareFileDialogsForTesting(CoursewareFileDialogs dialogs) {
  std::lock_guard<std::mutex> guard(DialogsLock());
  Dialogs() = std::move(dialogs);
}
