/*
 * Checks the program's data folders on the real disk under Qt's generic data location: how their
 * paths are built, how one is emptied, and how CacheCleaner empties those it was asked to. The
 * tests plant small files with Touch, run the code, then read back what is left with Entries. They
 * share one folder, so a test that needs a clean start removes it first.
 */
#include "common/app_data_folder.h"
#include "common/cache_cleaner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString AppFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kalmorvend_tea/";
}

// The assertions return from Touch alone: after a failure here the calling test still runs on.
void Touch(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

// A missing folder gives an empty list too, so tests that expect an emptied folder also check that
// it exists.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AppDataFolderTest, PathsAreBuiltWithoutCreatingFolders) {
  QDir(AppFolder()).removeRecursively();
  EXPECT_EQ(QString::fromStdWString(GetAppDataFolder()), AppFolder());
  EXPECT_EQ(QString::fromStdWString(GetAppNimFolder()), AppFolder() + "NIM/");
  EXPECT_EQ(QString::fromStdWString(GetAppFilesFolder()), AppFolder() + "files/");
  EXPECT_EQ(QString::fromStdWString(GetLessonTempFolder()), AppFolder() + "o2o_temp/");
  EXPECT_FALSE(QDir(AppFolder()).exists());
}

TEST(AppDataFolderTest, ClearFolderLeavesItEmpty) {
  const QString folder = AppFolder() + "files/";
  Touch(folder + "one2one_courseware/1700000000/ppt/page1.png");
  Touch(folder + "head.png");
  ClearFolder(folder.toStdWString());
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_TRUE(Entries(folder).isEmpty());

  // A missing folder is simply created.
  const QString missing = AppFolder() + "not_yet/";
  ClearFolder(missing.toStdWString());
  EXPECT_TRUE(QDir(missing).exists());
}

TEST(AppDataFolderTest, CacheCleanerClearsOnlyWhatWasRequested) {
  QDir(AppFolder()).removeRecursively();  // other tests of the binary leave files in it
  Touch(AppFolder() + "NIM/account/msg.db");
  Touch(AppFolder() + "files/head.png");
  Touch(AppFolder() + "o2o_temp/1_2_tea.txt");

  {
    // Nothing here calls ClearRequestedFolders: requests still pending are carried out when the
    // cleaner is destroyed, so the checks have to stand after the closing brace.
    CacheCleaner cleaner;
    cleaner.SetClearRequest(2, true);  // no such request
    cleaner.SetClearRequest(-1, true);
  }
  EXPECT_EQ(Entries(AppFolder() + "NIM/"), QStringList{"account"});
  EXPECT_EQ(Entries(AppFolder() + "files/"), QStringList{"head.png"});

  {
    CacheCleaner cleaner;
    cleaner.SetClearRequest(1, true);
    // Request 0 is the NIM folder and 1 the files folder; the last call for a number decides, so
    // only files/ is emptied.
    cleaner.SetClearRequest(0, true);
    cleaner.SetClearRequest(0, false);  // taken back
  }
  EXPECT_EQ(Entries(AppFolder() + "NIM/"), QStringList{"account"});
  EXPECT_TRUE(Entries(AppFolder() + "files/").isEmpty());

  Touch(AppFolder() + "files/again.png");
  CacheCleaner cleaner;
  cleaner.SetClearRequest(CacheCleaner::kClearFilesFolder, true);
  cleaner.SetClearRequest(CacheCleaner::kClearNimFolder, true);
  // Called directly this time, as the cleaner lives on to be run again below.
  cleaner.ClearRequestedFolders();
  EXPECT_TRUE(QDir(AppFolder() + "NIM/").exists());
  EXPECT_TRUE(Entries(AppFolder() + "NIM/").isEmpty());
  EXPECT_TRUE(QDir(AppFolder() + "files/").exists());
  EXPECT_TRUE(Entries(AppFolder() + "files/").isEmpty());
  EXPECT_EQ(Entries(AppFolder() + "o2o_temp/"), QStringList{"1_2_tea.txt"});

  // The requests were carried out and reset: new files survive the next run.
  Touch(AppFolder() + "files/kept.png");
  cleaner.ClearRequestedFolders();
  EXPECT_EQ(Entries(AppFolder() + "files/"), QStringList{"kept.png"});
}

}  // namespace
