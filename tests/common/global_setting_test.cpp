/*
 * Checks the settings store: a Json::Value that each set writes out whole, as Base64 of styled
 * JSON, into one file in the data folder. The fixture gives each test an empty folder and a fresh
 * general log, so that both the bytes on disk and the warnings can be compared exactly. Most tests
 * keep a store of their own in a local root, while the last two use the shared one from
 * GetGlobalSetting, which outlives a test. Saves are made to fail by a file size limit, a blocked
 * commit and a missing folder.
 */
#include "common/global_setting.h"

#include "common/app_data_folder.h"
#include "common/log_writer.h"
#include "commit_failure.h"
#include "file_size_limit.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <string>
#include <thread>
#include <vector>

namespace {

class GlobalSettingTest : public ::testing::Test {
 protected:
  // Runs before each test: first the folder is emptied, then the general log is pointed at a file
  // in a separate temporary folder, so that the log never shows up in the listings of folder_.
  void SetUp() override {
    folder_ =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kalmorvend_tea/";
    // The data folder is the whole binary's: other tests leave their subfolders in it,
    // and these tests check that a save leaves nothing beside the settings file.
    ASSERT_TRUE(QDir(folder_).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder_));
    path_ = folder_ + "_global_setting_.dat";
    log_path_ = testenv::MakeTempDir("log") + "log.txt";
    LogCommon::Instance()->GetWriter()->SetPath(log_path_.toStdWString());
  }

  // An empty path detaches the log, so later tests of the binary do not write into this test's
  // file.
  void TearDown() override { LogCommon::Instance()->GetWriter()->SetPath(L""); }

  // The general log's text so far, emptied for the next case.
  QByteArray TakeLog() {
    // ReadWrite creates a missing file, so a log that was never written reads as empty text.
    QFile file(log_path_);
    if (!file.open(QIODevice::ReadWrite)) return QByteArray();
    QByteArray text = file.readAll();
    file.resize(0);
    return text;
  }

  // The marker tells a missing file from an empty one, which would both read as no bytes.
  QByteArray FileBytes() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
  }

  // Decoding skips characters outside the Base64 alphabet, so this cannot show stray line breaks
  // or spaces; the exact form is checked through FileBytes.
  QByteArray FileText() const { return QByteArray::fromBase64(FileBytes()); }

  void WriteFileBytes(const QByteArray& bytes) const {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QString folder_;
  QString path_;
  QString log_path_;
};

TEST_F(GlobalSettingTest, FileIsBase64OfTheStyledTextWithReadKeysAsNull) {
  EXPECT_EQ(QString::fromStdWString(GetAppDataFolder()), folder_);

  Json::Value root;
  // Reading a key the store lacks adds it with a null value, which is why the saved text below has
  // agora_camera_path in it.
  EXPECT_EQ(GetGlobalSettingValue(root, "agora_camera_path"), "");
  const QByteArray text =
      "{\n"
      "   \"agora_camera_path\" : null,\n"
      "   \"chess_music\" : \"false\"\n"
      "}\n";
  // A successful set returns the number of bytes written, counted after the encoding.
  EXPECT_EQ(SetGlobalSettingValue(root, "chess_music", "false"), text.toBase64().size());
  EXPECT_EQ(FileBytes(), text.toBase64());  // padded, no line breaks

  // Keys stand in byte order; an empty object is "{}" and a line feed.
  Json::Value ordered;
  SetGlobalSettingValue(ordered, "b", "2");
  SetGlobalSettingValue(ordered, "B", "1");
  // "B" is 0x42 and "b" is 0x62, so the capital comes first although it was set second.
  EXPECT_EQ(FileText(), QByteArray("{\n   \"B\" : \"1\",\n   \"b\" : \"2\"\n}\n"));
  // "{}" and the line feed are three bytes, which Base64 turns into four characters.
  EXPECT_EQ(SaveGlobalSetting(Json::Value(Json::objectValue)), 4);
  EXPECT_EQ(FileText(), QByteArray("{}\n"));

  // Rewriting a value it already has still writes the file.
  QFile::remove(path_);
  SetGlobalSettingValue(ordered, "b", "2");
  EXPECT_EQ(FileText(), QByteArray("{\n   \"B\" : \"1\",\n   \"b\" : \"2\"\n}\n"));
}

TEST_F(GlobalSettingTest, ValuesOfOtherTypesReadAsText) {
  const QByteArray text =
      "{\n"
      "   \"cmd_version\" : 14,\n"
      "   \"list\" : [ \"a\" ],\n"
      "   \"object\" : { \"x\" : 1 },\n"
      "   \"real\" : 1.5,\n"
      "   \"switch\" : true,\n"
      "   // written by hand\n"
      "   \"device\" : \"\xe9\xba\xa6\xe5\x85\x8b\xe9\xa3\x8e\"\n"
      "}\n";
  // Written past the store's own code, since its setter would turn each value into a string.
  WriteFileBytes(text.toBase64());
  Json::Value root;
  LoadGlobalSetting(root);
  // Numbers and booleans are turned into text, while arrays and objects read as empty, the same as
  // a missing key.
  EXPECT_EQ(GetGlobalSettingValue(root, "cmd_version"), "14");
  EXPECT_EQ(GetGlobalSettingValue(root, "list"), "");
  EXPECT_EQ(GetGlobalSettingValue(root, "object"), "");
  EXPECT_EQ(GetGlobalSettingValue(root, "real"), "1.5");
  EXPECT_EQ(GetGlobalSettingValue(root, "switch"), "true");
  EXPECT_EQ(GetGlobalSettingValue(root, "device"), "\xe9\xba\xa6\xe5\x85\x8b\xe9\xa3\x8e");

  // The next set stores the number as a string; the comment is written back.
  SetGlobalSettingValue(root, "cmd_version", "14");
  // Looks at the store itself, because the getter gives "14" for the number and for the string
  // alike.
  EXPECT_TRUE(root["cmd_version"].isString());
  const QByteArray saved = FileText();
  EXPECT_TRUE(saved.contains("\"cmd_version\" : \"14\"")) << saved.constData();
  EXPECT_TRUE(saved.contains("// written by hand")) << saved.constData();

  Json::Value reread;
  LoadGlobalSetting(reread);
  EXPECT_EQ(GetGlobalSettingValue(reread, "device"), "\xe9\xba\xa6\xe5\x85\x8b\xe9\xa3\x8e");
}

TEST_F(GlobalSettingTest, BadFilesGiveAnEmptyStore) {
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* key_left;  // a member the reader had built before the error, or null
  };
  // Each case is a file that must load with a warning. Only the cut-off text leaves something
  // behind: its cmd_version was complete before the input ended, so it reads as "15", while
  // chess_music, which has no value yet, reads as empty. The plain JSON case shows that text
  // without the encoding is not accepted as a fallback.
  const Case cases[] = {
      {"plain JSON, not Base64", "{\n   \"chess_music\" : \"false\"\n}\n", nullptr},
      {"Base64 with a line break", QByteArray("{\"chess_music\":\"false\"}").toBase64() + "\n",
       nullptr},
      {"empty file", "", nullptr},
      {"an array", QByteArray("[ \"chess_music\" ]").toBase64(), nullptr},
      {"a number", QByteArray("14").toBase64(), nullptr},
      {"cut off", QByteArray("{ \"cmd_version\" : \"15\", \"chess_music\" : ").toBase64(),
       "cmd_version"},
      {"nested too deep", (QByteArray(5000, '[') + QByteArray(5000, ']')).toBase64(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(c.bytes);
    Json::Value root;
    LoadGlobalSetting(root);
    // TakeLog also empties the log, so the check at the end of the loop sees only what the second
    // load wrote.
    EXPECT_TRUE(TakeLog().contains("LV_WAR] parse global setting file error."));
    EXPECT_EQ(GetGlobalSettingValue(root, "chess_music"), "");
    if (c.key_left) {
      EXPECT_EQ(GetGlobalSettingValue(root, c.key_left), "15");
    }
    // The next save replaces the file with the encoded form.
    ASSERT_GT(SetGlobalSettingValue(root, "chess_count", "true"), 0);
    Json::Value reread;
    LoadGlobalSetting(reread);
    EXPECT_EQ(GetGlobalSettingValue(reread, "chess_count"), "true");
    EXPECT_EQ(TakeLog(), QByteArray());  // a good file loads without a warning
  }

  // No file at all: root stays as it was.
  QFile::remove(path_);
  Json::Value untouched;
  LoadGlobalSetting(untouched);
  // Still null, not an empty object: a failed read does not touch the caller's value.
  EXPECT_TRUE(untouched.isNull());
  EXPECT_TRUE(TakeLog().contains("LV_WAR] read global setting file failed."));
}

TEST_F(GlobalSettingTest, FailedSaveKeepsTheOldFileAndTheValueInMemory) {
  Json::Value root;
  ASSERT_GT(SetGlobalSettingValue(root, "camera_path", "old camera"), 0);
  // Later compared byte for byte, so even a rewrite with equal settings but another layout would
  // show.
  const QByteArray before = FileBytes();

  // The disk fills up part way through the write.
  int written = 0;
  // The value alone is 4096 characters, far over the 16 bytes allowed, so the write breaks off
  // after it has begun.
  WithFileSizeLimit(
      16, [&] { written = SetGlobalSettingValue(root, "camera_path", std::string(4096, 'c')); });

  EXPECT_EQ(written, -1);
  EXPECT_EQ(FileBytes(), before);
  // Hidden files are listed as well, so a temporary file left by the failed write would be found.
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden),
            QStringList{"_global_setting_.dat"});
  // Memory is changed before the save and not rolled back, so the store may be ahead of the file
  // until a later save succeeds.
  EXPECT_EQ(GetGlobalSettingValue(root, "camera_path"), std::string(4096, 'c'));

  // The new file cannot take the old one's place.
  WithFailingCommit([&] { written = SetGlobalSettingValue(root, "camera_path", "new camera"); });
  EXPECT_EQ(written, -1);
  // The single entry is now the folder that the hook put in the file's place; the new file's
  // temporary must be gone. The folder is removed next, as it would block later saves too.
  EXPECT_EQ(QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"_global_setting_.dat"});
  ASSERT_TRUE(QDir(path_).removeRecursively());

  // Without the folder the save fails and creates nothing; the value is written later.
  ASSERT_TRUE(QDir(folder_).removeRecursively());
  // Only the save fails: speaker_path stays in root, and the set of another key further down
  // writes it, since each save writes the whole store.
  EXPECT_EQ(SetGlobalSettingValue(root, "speaker_path", "speaker"), -1);
  EXPECT_FALSE(QDir(folder_).exists());
  ASSERT_TRUE(QDir().mkpath(folder_));
  ASSERT_GT(SetGlobalSettingValue(root, "chess_music", "true"), 0);
  Json::Value reread;
  LoadGlobalSetting(reread);
  EXPECT_EQ(GetGlobalSettingValue(reread, "speaker_path"), "speaker");
}

// The two readers differ for everything but the exact words "true" and "false". One asks for
// "true", so unset or odd text counts as off; the other only rules out "false", so the same text
// counts as on. The comparison is case sensitive: "TRUE" is not true, and "False" is not false.
TEST_F(GlobalSettingTest, ReadersInterpretTheStoreValues) {
  struct Case {
    const char* value;
    bool exactly_true;
    bool not_false;
  };
  const Case cases[] = {
      {"true", true, true},   {"false", false, false}, {"TRUE", false, true},
      {"False", false, true}, {"", false, true},       {"0", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetGlobalSettingValue(GetGlobalSetting(), kSettingChessCount, c.value);
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, c.value);
    EXPECT_EQ(IsGlobalSettingNotFalse(kSettingChessCount), c.not_false);
    EXPECT_EQ(IsGlobalSettingTrue(kSettingCefInitialized), c.exactly_true);
  }
  // The shared store keeps keys between tests, so these names must not be set by any other test.
  EXPECT_TRUE(IsGlobalSettingNotFalse("never_written_option"));
  EXPECT_FALSE(IsGlobalSettingTrue("never_written_switch"));
  EXPECT_EQ(GetGlobalSettingInt("never_written_number"), 0);

  SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "15");
  EXPECT_EQ(GetGlobalSettingInt(kSettingCmdVersion), 15);
  // Text that is not a number gives 0, the same as a key that was never set.
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "abc");
  EXPECT_EQ(GetGlobalSettingInt(kSettingCmdVersion), 0);
}

// Four threads write 20 keys each, 80 in all, every set saving the whole store to the same file.
// The reads in between matter as well: a read of an unknown key adds it, so it changes the store
// that other threads are writing out.
TEST_F(GlobalSettingTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        const std::string key = "key_" + std::to_string(t) + "_" + std::to_string(i);
        SetGlobalSettingValue(GetGlobalSetting(), key, std::to_string(i));
        GetGlobalSettingValue(GetGlobalSetting(), "read_" + std::to_string(t));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Loaded from disk into a new value, so a key counts only if the file left by the last save has
  // it.
  Json::Value reread;
  LoadGlobalSetting(reread);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(GetGlobalSettingValue(reread, "key_" + std::to_string(t) + "_" + std::to_string(i)),
                std::to_string(i));
    }
  }
}

}  // namespace
