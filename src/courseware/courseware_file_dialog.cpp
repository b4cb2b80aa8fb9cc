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

CoursewareFileDialogs::Dialog Installed(
    CoursewareFileDialogs::Dialog CoursewareFileDialogs::*which) {
  std::lock_guard<std::mutex> guard(DialogsLock());
  return Dialogs().*which;
}

}  // namespace

std::wstring ChooseOpenFile(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) {
  if (auto open = Installed(&CoursewareFileDialogs::open_file))
    return open(parent, caption, dir, filter);
  return QFileDialog::getOpenFileName(parent, caption, dir, filter).toStdWString();
}

std::wstring ChooseSaveFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filter) {
  if (auto save = Installed(&CoursewareFileDialogs::save_file))
    return save(parent, caption, path, filter);
  return QFileDialog::getSaveFileName(parent, caption, path, filter).toStdWString();
}

void SetCoursewareFileDialogsForTesting(CoursewareFileDialogs dialogs) {
  std::lock_guard<std::mutex> guard(DialogsLock());
  Dialogs() = std::move(dialogs);
}
