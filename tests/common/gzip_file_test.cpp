/*
 * Checks that whole files are written and read as gzip, through real files in a new temporary
 * folder for each test. Good data must come back byte for byte, and plain or joined files must be
 * readable. For damage, an oversized content or a failed write, the tests look at the result flag
 * and at what is left on disk. The raw helpers go around the gzip code, to inspect its output or
 * to plant files it would not write itself.
 */
#include "common/gzip_file.h"

#include "commit_failure.h"
#include "file_size_limit.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>
#include <string>

namespace {

std::wstring Wide(const QString& path) { return path.toStdWString(); }

QByteArray ReadRaw(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// 200000 bytes in a pattern that repeats every 251, so it compresses well. They include zero
// bytes, which would cut the data short if it were handled as a C string. The largest product,
// 199999 * 7919, still fits an int.
std::string SampleData() {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 7919) % 251);
  data[10] = '\0';
  return data;
}

TEST(GzipFileTest, RoundTripKeepsEveryByte) {
  const QString dir = testenv::MakeTempDir("gz");
  const std::string data = SampleData();
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "记录.gz"), data));

  const QByteArray raw = ReadRaw(dir + "记录.gz");
  ASSERT_GE(raw.size(), 2);
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);  // a real gzip stream
  EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);

  bool ok = false;
  EXPECT_EQ(ReadGzipFile(Wide(dir + "记录.gz"), &ok), data);
  EXPECT_TRUE(ok);

  // Empty data gives a valid gzip file with empty content.
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "empty.gz"), std::string()));
  EXPECT_GT(ReadRaw(dir + "empty.gz").size(), 0);
  EXPECT_EQ(ReadGzipFile(Wide(dir + "empty.gz"), &ok), "");
  EXPECT_TRUE(ok);

  // A second write replaces the first.
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "记录.gz"), "short"));
  EXPECT_EQ(ReadGzipFile(Wide(dir + "记录.gz")), "short");
}

TEST(GzipFileTest, MissingPlainAndMultiMemberFiles) {
  const QString dir = testenv::MakeTempDir("gz");
  // Set to the opposite of the expected result, so the test notices if the read leaves the flag
  // alone.
  bool ok = true;
  EXPECT_EQ(ReadGzipFile(Wide(dir + "missing.gz"), &ok), "");
  EXPECT_FALSE(ok);

  WriteRaw(dir + "plain.txt", "not compressed\n");
  // A file without the gzip header is handed back as it is and counts as success.
  EXPECT_EQ(ReadGzipFile(Wide(dir + "plain.txt"), &ok), "not compressed\n");
  EXPECT_TRUE(ok);

  ASSERT_TRUE(WriteGzipFile(Wide(dir + "a.gz"), "first "));
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "b.gz"), "second"));
  // Gzip allows several members one after another; a reader that stops at the end of the first
  // would return only "first ".
  WriteRaw(dir + "joined.gz", ReadRaw(dir + "a.gz") + ReadRaw(dir + "b.gz"));
  EXPECT_EQ(ReadGzipFile(Wide(dir + "joined.gz"), &ok), "first second");
  EXPECT_TRUE(ok);
}

TEST(GzipFileTest, DamagedStreamsAreReported) {
  const QString dir = testenv::MakeTempDir("gz");
  const std::string data = SampleData();
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "whole.gz"), data));
  const QByteArray whole = ReadRaw(dir + "whole.gz");

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // A gzip file ends in eight bytes: four of checksum, then four of length. The sixth byte from
  // the end thus lies in the checksum. Cutting four bytes takes the length away and keeps the
  // checksum.
  QByteArray flipped = whole;
  flipped[flipped.size() - 6] = static_cast<char>(flipped[flipped.size() - 6] ^ 0x55);  // CRC
  QByteArray corrupt = whole;
  // Starts well behind the 10 byte header, so the file is still recognised as gzip and the error
  // comes up during decompression.
  for (int i = 100; i < 140; ++i) corrupt[i] = static_cast<char>(0xff);
  const Case cases[] = {
      {"cut in the middle", whole.left(whole.size() / 2)},
      {"cut before the trailer", whole.left(whole.size() - 4)},
      {"checksum mismatch", flipped},
      {"corrupt deflate data", corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw(dir + "damaged.gz", c.bytes);
    bool ok = true;
    const std::string read = ReadGzipFile(Wide(dir + "damaged.gz"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_LE(read.size(), data.size());
    // Whatever is returned along with the failure must be a true beginning of the data; an empty
    // string passes as well.
    EXPECT_EQ(read, data.substr(0, read.size()));  // at most the bytes before the damage
  }
}

TEST(GzipFileTest, FailedWriteKeepsTheOldFile) {
  const QString dir = testenv::MakeTempDir("gz");
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "keep.gz"), "old content"));
  const QByteArray before = ReadRaw(dir + "keep.gz");

  // The disk "fills up" part way through: a file size limit makes the write fail.
  std::mt19937 random(7);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  bool written = true;
  WithFileSizeLimit(64 * 1024, [&] { written = WriteGzipFile(Wide(dir + "keep.gz"), noise); });

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(dir + "keep.gz"), before);
  // Hidden files are included, so a leftover temporary file would fail this.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.gz"});

  // Missing folder, or a folder in the way of the file: false, nothing replaced.
  EXPECT_FALSE(WriteGzipFile(Wide(dir + "no such folder/x.gz"), "x"));
  ASSERT_TRUE(QDir().mkpath(dir + "folder.gz"));
  EXPECT_FALSE(WriteGzipFile(Wide(dir + "folder.gz"), "new"));
  EXPECT_TRUE(QFileInfo(dir + "folder.gz").isDir());
}

TEST(GzipFileTest, AFailedCommitIsAFailedWrite) {
  const QString dir = testenv::MakeTempDir("gz");
  bool written = true;
  // The file does not exist beforehand: the record.gz found below is the folder made by the commit
  // hook, and no temporary file may lie beside it.
  WithFailingCommit([&] { written = WriteGzipFile(Wide(dir + "record.gz"), "data"); });
  EXPECT_FALSE(written);
  EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"record.gz"});
  EXPECT_TRUE(QFileInfo(dir + "record.gz").isDir());
}

TEST(GzipFileTest, ContentBeyondTheLimitIsRefused) {
  const QString dir = testenv::MakeTempDir("gz");
  // Members of one MiB of zeros each, about a KiB apiece on disk.
  ASSERT_TRUE(WriteGzipFile(Wide(dir + "mib.gz"), std::string(1 << 20, '\0')));
  const QByteArray member = ReadRaw(dir + "mib.gz");
  // Keeps the test cheap: even 65 members take less than 65 * 4 KiB = 260 KiB on disk.
  ASSERT_LT(member.size(), 4096);

  struct Case {
    int members;
    bool whole;
  };
  // The limit is 64 MiB of unpacked content and is itself allowed: 64 members come back as
  // 67108864 bytes, one more member makes the read fail. Unlike with a damaged stream, nothing is
  // returned then, not even the part within the limit.
  for (const Case c : {Case{64, true}, Case{65, false}}) {
    SCOPED_TRACE(c.members);
    WriteRaw(dir + "many.gz", member.repeated(c.members));
    bool ok = !c.whole;
    const std::string read = ReadGzipFile(Wide(dir + "many.gz"), &ok);
    EXPECT_EQ(ok, c.whole);
    EXPECT_EQ(read.size(), c.whole ? size_t(64) << 20 : 0u);
  }
}

}  // namespace
