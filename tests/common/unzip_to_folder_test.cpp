/*
 * Builds small zip archives on the fly, unpacks them into temporary folders and compares the
 * folder tree, file contents and returned path with what is expected. MakeZip writes entries with
 * chosen names, Unix modes or a wrong checksum, and MakeZipDeclaring writes entries whose stated
 * size differs from their data. Each test makes its own temporary root and unpacks into a folder
 * below it, so that files landing beside that folder show up in the listing. ReadText and Tree
 * then read the result back.
 */
#include "common/unzip_to_folder.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned long kMadeByDos = 20;
// In the zip format the high byte names the host system, 3 for Unix, and the low byte the format
// version, 20 for 2.0. The host tells a reader how to interpret the external attributes.
constexpr unsigned long kMadeByUnix = (3ul << 8) | 20;

// The defaults describe an ordinary DOS entry with a correct checksum, so most tests give only a
// name and data.
struct Entry {
  std::string name;
  std::string data;
  unsigned long made_by = kMadeByDos;
  unsigned long external_fa = 0;
  bool bad_crc = false;
};

// Unix hosts keep the file mode in the upper 16 bits of the external attributes: S_IFREG | 0600 is
// 0x8180 and is stored as 0x81800000.
Entry UnixEntry(std::string name, std::string data, unsigned mode) {
  return Entry{std::move(name), std::move(data), kMadeByUnix,
               static_cast<unsigned long>(mode) << 16};
}

// Writes a zip archive with minizip's own writer; names are stored exactly as given.
void MakeZip(const QString& path, const std::vector<Entry>& entries) {
  zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
  // A fatal assertion leaves only this helper, not the calling test, which goes on and then fails
  // on the missing archive.
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    // The fields run from seconds to year, and the month counts from 0, so 4 is May.
    info.tmz_date = {10, 8, 7, 6, 4, 2020};  // 2020-05-06 07:08:10
    info.external_fa = entry.external_fa;
    // Outside raw mode minizip computes the checksum itself, so a wrong one can only be supplied
    // in raw mode. The method is then 0 (stored), which makes the plain bytes valid entry data.
    const bool raw = entry.bad_crc;
    ASSERT_EQ(zipOpenNewFileInZip4_64(
                  zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                  raw ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS,
                  DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, entry.made_by, 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
              ZIP_OK);
    if (raw) {
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                              static_cast<uInt>(entry.data.size()));
      // Flipping one bit guarantees a value that differs from the true checksum, while the size
      // stays right.
      ASSERT_EQ(zipCloseFileInZipRaw64(zip, entry.data.size(), crc ^ 1), ZIP_OK);
    } else {
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
  }
  // Closing writes the central directory, without which the archive cannot be read.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

QString ReadText(const QString& path) {
  QFile file(path);
  // A marker rather than an empty string, so that a missing file is not mistaken for an empty one.
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

// Every path below root, relative to it.
QStringList Tree(const QString& root) {
  QStringList found;
  // Hidden and System bring in dot files, broken links and pipes, so leftovers of those kinds
  // cannot go unnoticed. Linked folders are listed but not entered.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
  // The iterator promises no order, and the tests compare whole lists.
  found.sort();
  return found;
}

std::string U8(const QString& s) { return s.toStdString(); }

TEST(UnzipToFolderTest, EveryEntryStaysInsideTheFolder) {
  const QString root = testenv::MakeTempDir("zip");
  // The names try parent steps, an absolute path, a drive letter and backslashes. Expected is that
  // each keeps only its harmless parts: "a/../../middle.txt" becomes "middle.txt" with no folder
  // "a", "tail/.." becomes a file "tail", and ".." alone writes nothing.
  MakeZip(root + "hostile.zip", {
                                    {"../../two-up.txt", "1"},
                                    {"../one-up.txt", "2"},
                                    {"/absolute.txt", "3"},
                                    {"C:\\drive.txt", "4"},
                                    {"..\\..\\backslashes.txt", "5"},
                                    {"a/../../middle.txt", "6"},
                                    {"sub/./deep\\file.txt", "7"},
                                    {"tail/..", "8"},
                                    {"..", "9"},
                                });
  const QString base = root + "base/";
  // The seventh entry is the last one whose name contains "txt"; the two after it do not.
  EXPECT_EQ(UnzipToFolder(U8(root + "hostile.zip"), U8(base), L"txt"),
            (base + "sub/deep/file.txt").toStdWString());

  EXPECT_EQ(Tree(root),
            (QStringList{"base", "base/absolute.txt", "base/backslashes.txt", "base/drive.txt",
                         "base/middle.txt", "base/one-up.txt", "base/sub", "base/sub/deep",
                         "base/sub/deep/file.txt", "base/tail", "base/two-up.txt", "hostile.zip"}));
  EXPECT_EQ(ReadText(base + "two-up.txt"), "1");
  EXPECT_EQ(ReadText(base + "drive.txt"), "4");
  EXPECT_EQ(ReadText(base + "middle.txt"), "6");
  EXPECT_TRUE(QFileInfo(base + "tail").isFile());
  EXPECT_EQ(ReadText(base + "tail"), "8");
}

TEST(UnzipToFolderTest, LastMatchingEntryIsTheResult) {
  const QString root = testenv::MakeTempDir("zip");
  MakeZip(root + "update.zip", {
                                   {"kmv-pc-old.exe", "old"},
                                   {"readme.txt", "text"},
                                   {"bin/", ""},
                                   {"bin/kmv-pc-setup.exe", "new"},
                                   {"KMV-PC.txt", "case differs"},
                               });
  const QString folder = root + "updates/";
  // The part may stand anywhere in the path, and case counts: "KMV-PC.txt" comes last but does not
  // match, so the result is the entry in "bin".
  EXPECT_EQ(UnzipToFolder(U8(root + "update.zip"), U8(folder), L"kmv-pc"),
            (folder + "bin/kmv-pc-setup.exe").toStdWString());
  EXPECT_EQ(ReadText(folder + "kmv-pc-old.exe"), "old");

  // An empty part still unpacks everything; no match gives "".
  const QString again = root + "again/";
  EXPECT_EQ(UnzipToFolder(U8(root + "update.zip"), U8(again), L""), L"");
  EXPECT_EQ(ReadText(again + "bin/kmv-pc-setup.exe"), "new");
  EXPECT_EQ(UnzipToFolder(U8(root + "update.zip"), U8(again), L"absent"), L"");

  // Unreadable archives give "" and unpack nothing.
  QFile junk(root + "junk.zip");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not a zip archive");
  junk.close();
  EXPECT_EQ(UnzipToFolder(U8(root + "junk.zip"), U8(root + "j/"), L"kmv-pc"), L"");
  EXPECT_EQ(UnzipToFolder(U8(root + "missing.zip"), U8(root + "m/"), L"kmv-pc"), L"");
  EXPECT_TRUE(Tree(root + "j/").isEmpty());
}

TEST(UnzipToFolderTest, OnlyFoldersAndPlainFilesAreWritten) {
  const QString root = testenv::MakeTempDir("zip");
  const QString outside = testenv::MakeTempDir("outside");
  const QString base = root + "base/";
  ASSERT_TRUE(QDir().mkpath(base));
  // A link already inside the folder must not carry an entry out of it.
  ASSERT_EQ(symlink(outside.toUtf8().constData(), (base + "escape").toUtf8().constData()), 0);

  MakeZip(root + "special.zip",
          {
              UnixEntry("kmv-pc-link", "/etc/passwd", S_IFLNK | 0777),
              UnixEntry("setuid-tool", "#!/bin/sh\n", S_IFREG | 04755 | S_ISGID),
              UnixEntry("plain.txt", "plain", S_IFREG | 0600),
              UnixEntry("fifo", "", S_IFIFO | 0644),
              UnixEntry("folder", "", S_IFDIR | 0755),
              {"dos-folder", "", kMadeByDos, 0x10},
              {"escape/pwned.txt", "no"},
          });
  // The only name containing "kmv-pc" is the symbolic link, which must not be created, so there is
  // no path to return.
  EXPECT_EQ(UnzipToFolder(U8(root + "special.zip"), U8(base), L"kmv-pc"), L"");

  struct stat info {};
  // lstat looks at the name itself; a check that follows links would report on the link's target
  // instead.
  EXPECT_NE(lstat((base + "kmv-pc-link").toUtf8().constData(), &info), 0);
  EXPECT_NE(lstat((base + "fifo").toUtf8().constData(), &info), 0);
  ASSERT_EQ(lstat((base + "setuid-tool").toUtf8().constData(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Stored modes are not copied as they are: 06755 loses its setuid and setgid bits and becomes
  // 0755, and 0600 below becomes 0644.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_EQ(lstat((base + "plain.txt").toUtf8().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_TRUE(QFileInfo(base + "folder").isDir());
  EXPECT_TRUE(QFileInfo(base + "dos-folder").isDir());
  EXPECT_TRUE(Tree(outside).isEmpty());
  // Zip times are local and count in steps of two seconds; 10 is even, so it survives exactly.
  EXPECT_EQ(QFileInfo(base + "plain.txt").lastModified(),
            QDateTime(QDate(2020, 5, 6), QTime(7, 8, 10)));
}

TEST(UnzipToFolderTest, SecondUnpackingReplacesFilesButNotWithDamagedData) {
  const QString root = testenv::MakeTempDir("zip");
  const QString base = root + "base/";
  MakeZip(root + "good.zip", {{"a.txt", "archive a"}, {"b.txt", "archive b"}});
  UnzipToFolder(U8(root + "good.zip"), U8(base), L"a");
  QFile changed(base + "a.txt");
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write("changed locally");
  changed.close();
  // Opening a read-only file for writing fails for an ordinary user, so the next unpacking has to
  // replace it some other way.
  ASSERT_TRUE(QFile::setPermissions(base + "b.txt", QFileDevice::ReadOwner));

  EXPECT_EQ(UnzipToFolder(U8(root + "good.zip"), U8(base), L"b"), (base + "b.txt").toStdWString());
  EXPECT_EQ(ReadText(base + "a.txt"), "archive a");
  EXPECT_EQ(ReadText(base + "b.txt"), "archive b");

  // The damaged entry comes first, so that "c.txt" shows whether unpacking goes on after it.
  Entry damaged{"a.txt", "damaged a"};
  damaged.bad_crc = true;
  MakeZip(root + "bad.zip", {damaged, {"c.txt", "archive c"}});
  // The other entries are written, but the unpacking is not whole: no result.
  EXPECT_EQ(UnzipToFolder(U8(root + "bad.zip"), U8(base), L"c"), L"");
  // Still the text from the good archive: the damaged data must not replace or truncate an
  // existing file.
  EXPECT_EQ(ReadText(base + "a.txt"), "archive a");
  EXPECT_EQ(ReadText(base + "c.txt"), "archive c");
  EXPECT_EQ(Tree(base), (QStringList{"a.txt", "b.txt", "c.txt"}));  // no temporary left
}

// Stored entries of the four bytes "data" whose central directory declares `declared`
// bytes.
struct Declared {
  std::string name;
  uint64_t declared;
};

void MakeZipDeclaring(const QString& path, const std::vector<Declared>& entries) {
  zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Declared& entry : entries) {
    zip_fileinfo info{};
    // Raw mode takes the uncompressed size from the caller at closing, so an entry can claim
    // hundreds of MiB while the archive holds four bytes. The checksum is that of the real data.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, 0, 0, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByDos, 0, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "data", 4), ZIP_OK);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>("data"), 4);
    ASSERT_EQ(zipCloseFileInZipRaw64(zip, entry.declared, crc), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

TEST(UnzipToFolderTest, ArchivesBeyondTheLimitsWriteNothing) {
  const QString root = testenv::MakeTempDir("zip");
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    const char* what;
    std::vector<Declared> entries;
  };
  // The first case goes over with a single entry. In the second each entry is smaller than that,
  // so it is the sum of 1,200 MiB that must be refused, and before the first entry is written.
  const Case cases[] = {
      {"one entry too large", {{"kmv-pc-a.txt", 512 * kMiB + 1}}},
      {"too much in all", {{"kmv-pc-a.txt", 400 * kMiB}, {"b", 400 * kMiB}, {"c", 400 * kMiB}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(root + "big.zip");
    MakeZipDeclaring(root + "big.zip", c.entries);
    const QString base = root + "base/";
    EXPECT_EQ(UnzipToFolder(U8(root + "big.zip"), U8(base), L"kmv-pc"), L"");
    EXPECT_TRUE(Tree(base).isEmpty());
  }

  // Small entries, but too many of them.
  std::vector<Declared> many(20001, Declared{"", 4});
  // Names are unique, and the sizes come to only 80,004 bytes, so the count alone is what must be
  // refused.
  for (size_t i = 0; i < many.size(); ++i) many[i].name = "kmv-pc-" + std::to_string(i);
  MakeZipDeclaring(root + "many.zip", many);
  EXPECT_EQ(UnzipToFolder(U8(root + "many.zip"), U8(root + "many/"), L"kmv-pc"), L"");
  EXPECT_TRUE(Tree(root + "many/").isEmpty());
}

TEST(UnzipToFolderTest, TemporariesOfAnInterruptedUnpackingGo) {
  const QString root = testenv::MakeTempDir("zip");
  const QString base = root + "base/";
  ASSERT_TRUE(QDir().mkpath(base + "bin"));
  // Three names end in ".tmp", digits, an underscore and a digit, and must go, even "old.dll",
  // which the archive does not contain. "notes.tmp" lacks that ending and must stay.
  for (const char* name : {"bin/kmv-pc-setup.exe.tmp4242_0", "bin/old.dll.tmp4242_1",
                              "bin/notes.tmp", "kmv-pc.txt.tmp4242_2"}) {
    QFile file(base + QString::fromUtf8(name));
    // Opening for writing is enough to create the empty file; it closes at the end of each pass.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  MakeZip(root + "update.zip", {{"bin/kmv-pc-setup.exe", "new"}, {"readme.txt", "text"}});
  EXPECT_EQ(UnzipToFolder(U8(root + "update.zip"), U8(base), L"kmv-pc"),
            (base + "bin/kmv-pc-setup.exe").toStdWString());
  EXPECT_EQ(Tree(base), (QStringList{"bin", "bin/kmv-pc-setup.exe", "bin/notes.tmp",
                                     "readme.txt"}));
}

}  // namespace
