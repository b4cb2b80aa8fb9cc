#pragma once

#include <QStandardPaths>
#include <QString>

#include <vector>

// Where one of the teacher's file dialogs opens: the folder he last took a file from in
// it, while that folder still exists; before that, the first of his own folders for such
// files that exists, as the system names them (his pictures for pictures, his documents
// for game records); else his home folder. A folder is always an existing one: a file
// dialog handed a folder that is missing opens its parent and offers the missing name as
// the file to open. Kept for the run of the program. UI thread only.
class FileDialogFolder {
 public:
  explicit FileDialogFolder(std::vector<QStandardPaths::StandardLocation> own);

  // The folder to open the dialog in.
  QString Start() const;
  // After the dialog: the folder of the file he chose becomes the start; an empty choice
  // (cancelled) changes nothing.
  void Remember(const QString& chosenFile);

 private:
  std::vector<QStandardPaths::StandardLocation> own_;
  QString last_;
};
