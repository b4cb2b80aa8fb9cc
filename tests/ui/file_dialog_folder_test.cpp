// Where a file dialog opens: the last folder taken from while it exists, else the first of
// the teacher's own folders that exists as the system names them, else his home; never a
// missing folder, which the dialog would offer as the name of a file to open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "support/test_env.h"
#include "ui/file_dialog_folder.h"

namespace {

class FileDialogFolderTest : public ::testing::Test {
 protected:
  FileDialogFolderTest() : config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QDir::cleanPath(testenv::MakeTempDir("config")).toUtf8());
  }
  ~FileDialogFolderTest() override { qputenv("XDG_CONFIG_HOME", config_); }

  // The user-dirs file naming the pictures and documents folders.
  static void Name(const QString& pictures, const QString& documents) {
    QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\nXDG_DOCUMENTS_DIR=\"" +
               documents.toUtf8() + "\"\n");
  }

  QByteArray config_;
};

TEST_F(FileDialogFolderTest, OpensInTheFirstOwnFolderThatExistsElseHome) {
  const QString pictures = QDir::cleanPath(testenv::MakeTempDir("pictures"));
  const QString documents = QDir::cleanPath(testenv::MakeTempDir("documents"));
  const QString gone = documents + "/gone";
  const struct {
    const char* what;
    QString pictures, documents, start;
  } cases[] = {{"pictures", pictures, documents, pictures},
               {"no pictures: documents", gone, documents, documents},
               {"neither: home", gone, gone, QDir::homePath()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Name(c.pictures, c.documents);
    const FileDialogFolder folder({QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
    EXPECT_EQ(folder.Start().toStdString(), c.start.toStdString());
  }
}

TEST_F(FileDialogFolderTest, TheLastFolderTakenFromWhileItExists) {
  const QString documents = QDir::cleanPath(testenv::MakeTempDir("documents"));
  Name(documents, documents);
  const QString games = QDir::cleanPath(testenv::MakeTempDir("games"));
  FileDialogFolder folder({QStandardPaths::DocumentsLocation});

  folder.Remember(games + "/first.sgf");
  EXPECT_EQ(folder.Start().toStdString(), games.toStdString());
  folder.Remember(QString());  // cancelled
  EXPECT_EQ(folder.Start().toStdString(), games.toStdString());

  // Removed since: his own folder again.
  ASSERT_TRUE(QDir(games).removeRecursively());
  EXPECT_EQ(folder.Start().toStdString(), documents.toStdString());
}

}  // namespace
