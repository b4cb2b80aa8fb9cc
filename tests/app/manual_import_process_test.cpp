// The manual import from the library page, the program run as a child process against the
// service double on an X display and driven through its windows as a teacher does
// (manual_import_child.cpp says what the child does): the library's header card as it was
// while its new-item menu and the file dialog show; Qt's file dialog in Chinese, its
// files' sizes and dates too, opened
// first in the teacher's home (his documents folder is missing) and then where he took
// his games from; a good and a broken game imported; the broken one's list shown in its
// place over the dimmed main window (never moved while shown), and closed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "login/login_user_info.h"
#include "support/test_env.h"
#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "testing/app/file_dialog_expect.h"
#include "testing/service/launcher/service_launcher.h"

namespace {


QString After(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines)
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return QString();
}

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

TEST(ManualImportProcessTest, ImportedThroughChineseFileDialogsAndTheFailedFilesShownInPlace) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  // The teacher's documents folder as the system names it, but missing; the folder his
  // games lie in: a good and a broken game of either subject (the child takes his).
  const QString config = testenv::MakeTempDir("config");
  const QString documents = testenv::MakeTempDir("documents") + "gone";
  const QString games = QDir::cleanPath(testenv::MakeTempDir("games"));
  ASSERT_TRUE(file_dialog_expect::WriteUserFolders(config, testenv::MakeTempDir("pictures"), documents));
  ASSERT_TRUE(WriteFile(games + "/good.sgf", "(;GM[1]FF[4]SZ[19];B[pd];W[dp];B[pp];W[dd])\n"));
  ASSERT_TRUE(WriteFile(games + "/broken.sgf", "this is no game record\n"));
  ASSERT_TRUE(WriteFile(games + "/good.pgn", "[Event \"run\"]\n[Result \"1-0\"]\n\n1. e4 e5 "
                                             "2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n"));
  ASSERT_TRUE(WriteFile(games + "/broken.pgn", "[Event \"run\"]\n\n1. e4 Ke7 Kxx9 *\n"));

  child_run::Options options;
  options.env.insert("XDG_CONFIG_HOME", config);
  options.env.insert("KMV_IMPORT_GAMES", games);
  options.env.insert("KMV_QINIU_UP_HOST", QString::fromStdString(service.StorageUploadHost()));
  if (qEnvironmentVariableIsSet("KMV_IMPORT_ON_DISPLAY")) options.env.insert("QT_QPA_PLATFORM", "xcb");
  const QString shots = qEnvironmentVariable("KMV_IMPORT_SCREENSHOT_DIR");
  if (!shots.isEmpty()) options.env.insert("KMV_SCREENSHOT_DIR", shots);
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_MANUAL_IMPORT_CHILD), QString(KMV_QM_FILE), options);
  ASSERT_EQ(child_run::Failure(run), "");
  EXPECT_EQ(child_run::CrashDumps(run.dataDir), "");

  const QStringList& lines = run.trace;
  // The header card's shadow stays as the page had it, with the menu open and under the
  // file dialog: never painted again over itself in a darker band.
  child_expect::StepsInOrder(lines, {"login clicked", "signed_in main_window", "library shown",
                                     "new menu shown ring 0 of ", "import_dialog ring 0 of ",
                                     "import dialog caption ", "files opened 成功1个,失败1个",
                                     "fail list shown rows 1 moved while shown 0",
                                     "fail list closed", "new menu again ring 0 of ",
                                     "import_dialog_again ring 0 of ",
                                     "import dialog again caption ", "import dialog cancelled",
                                     "logout popup", "returned 0"});
  // Without his documents folder, his home; never the missing folder's name to open.
  file_dialog_expect::ChineseDialogIn(After(lines, "import dialog "), QStringLiteral("请选择棋谱文件"),
                                      QDir::homePath());
  file_dialog_expect::ChineseDialogIn(After(lines, "import dialog again "),
                                      QStringLiteral("请选择棋谱文件"), games, false, true);
  child_expect::OrderlyExit(run.dataDir);
}

}  // namespace
