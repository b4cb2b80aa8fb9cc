/*
 * Picks the first candidate that is an existing folder, testing afresh at each call, so a folder
 * deleted since is passed over.
 */
#include "ui/file_dialog_folder.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
}  // namespace

FileDialogFolder::FileDialogFolder(std::vector<QStandardPaths::StandardLocation> own)
    : own_(std::move(own)) {}

QString FileDialogFolder::Start() const {
  if (IsFolder(last_)) return last_;
  for (QStandardPaths::StandardLocation location : own_) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (IsFolder(folder)) return folder;
  }
  return QDir::homePath();
}

void FileDialogFolder::Remember(const QString& chosenFile) {
  if (chosenFile.isEmpty()) return;
  // Keeps only the folder: "C:/games/a.sgf" is stored as "C:/games".
  last_ = QFileInfo(chosenFile).absolutePath();
}
