#pragma once
// What a process test expects of a file dialog the program opened, as the child read it
// (file_dialog_ui::Describe), and the teacher's own folders it gives the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace file_dialog_expect {

// The teacher's pictures and documents folders as the system names them: a user-dirs
// file in `configHome`, the program's XDG_CONFIG_HOME. True when written.
inline bool WriteUserFolders(const QString& configHome, const QString& pictures,
                             const QString& documents) {
  QFile file(configHome + "/user-dirs.dirs");
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = "XDG_PICTURES_DIR=\"" + QDir::cleanPath(pictures).toUtf8() +
                          "\"\nXDG_DOCUMENTS_DIR=\"" + QDir::cleanPath(documents).toUtf8() +
                          "\"\n";
  return file.write(text) == text.size();
}

// The dialog's line: its caption, the folder it opened in (a folder starting with
// `folder` when `folderPrefix`), an empty name box, Qt's own labels, buttons and column
// titles in Chinese, and the sizes and dates of the files it lists too (at least one file
// listed when `filesListed`).
inline void ChineseDialogIn(const QString& line, const QString& caption, const QString& folder,
                            bool folderPrefix = false, bool filesListed = false) {
  const QStringList parts = line.split(QStringLiteral(" | "));
  ASSERT_EQ(parts.size(), 7) << "no dialog line: '" << line.toStdString() << "'";
  EXPECT_EQ(parts[0].toStdString(), ("caption " + caption).toStdString());
  const QString wanted = "folder " + QDir::cleanPath(folder);
  if (folderPrefix)
    EXPECT_TRUE(parts[1].startsWith(wanted)) << parts[1].toStdString() << " is not in " << wanted.toStdString();
  else
    EXPECT_EQ(parts[1].toStdString(), wanted.toStdString());
  // A folder that is missing is offered as the name of a file to open.
  EXPECT_EQ(parts[2].toStdString(), "name ''");
  const QString qtTexts = parts.mid(3, 3).join(' ');
  const bool english = qtTexts.contains(QRegularExpression("[A-Za-z]{2,}"));
  EXPECT_FALSE(english) << "Qt's own texts of the dialog are not in Chinese ('"
                        << qtTexts.toStdString()
                        << "'): is qtbase_zh_CN.qm of qttranslations5-l10n installed "
                           "(scripts/install-deps.sh)?";
  for (const char* shown : {"查找范围", "文件名", "文件类型", "打开", "取消", "修改日期"})
    EXPECT_TRUE(qtTexts.contains(QString::fromUtf8(shown)))
        << shown << " missing from '" << qtTexts.toStdString() << "'";
  // Each file as "<n> 字节" (or Qt's "<n.nn> KiB" and larger units, the same in every
  // language) and "<year>/<month>/<day> <上午|下午><h>:<mm>", never "279 bytes 28 Dec 2025 ...".
  const QString files = parts[6];
  ASSERT_TRUE(files.startsWith(QStringLiteral("files"))) << files.toStdString();
  const QStringList listed = files.mid(6).split(QStringLiteral("; "), Qt::SkipEmptyParts);
  if (filesListed) {
    EXPECT_FALSE(listed.isEmpty()) << "no file listed: " << line.toStdString();
  }
  const QRegularExpression chinese(QStringLiteral(
      "^(\\d+ 字节|\\d+(\\.\\d+)? [KMGTPE]iB) \\d{4}/\\d{1,2}/\\d{1,2} (上午|下午)\\d{1,2}:\\d{2}$"));
  for (const QString& file : listed)
    EXPECT_TRUE(chinese.match(file).hasMatch())
        << "a file's size and date not in Chinese: '" << file.toStdString() << "'";
}

}  // namespace file_dialog_expect
