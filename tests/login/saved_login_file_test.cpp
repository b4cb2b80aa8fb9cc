// The remembered account: exact bytes, round trips, owner-only mode, and files that
// were damaged or edited by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "login/saved_login_file.h"

namespace {

std::string Path() { return UTF16ToUTF8(SavedLoginFile::FilePath()); }

// The fatal assertion needs a void return type and ends only this helper, so a calling test runs
// on after a failed open. Mode "wb" truncates the old content but keeps an existing file's
// permission bits.
void WriteRaw(const std::string& bytes) {
  FILE* f = fopen(Path().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

std::string ReadRaw() {
  std::string out;
  ReadFileToString(SavedLoginFile::FilePath(), &out);
  return out;
}

std::string B64(const std::string& text) {
  std::string out;
  Base64Encode(text, &out);
  return out;
}

// Reads through a fresh object, so the result comes from the disk and not from an earlier Save.
// Both strings start as "x", so an empty result shows that GetLogin overwrote them.
std::pair<std::string, std::string> LoadBack() {
  SavedLoginFile file;
  file.Load();
  std::pair<std::string, std::string> out{"x", "x"};
  file.GetLogin(out.first, out.second);
  return out;
}

TEST(SavedLoginFileTest, WritesStyledJsonInBase64OwnerOnly) {
  SavedLoginFile().Load();  // makes the folder, as the login page does
  SavedLoginFile().Save("13800138000", "pa\"ss 王");
  const std::string bytes = ReadRaw();
  // The JSON layout is pinned to the byte: three-space indent, a space on both sides of the colon
  // and a final newline. The quote is escaped, while 王 stays as raw UTF-8.
  EXPECT_EQ(bytes, B64("{\n   \"account\" : \"13800138000\",\n   \"pwd\" : \"pa\\\"ss 王\"\n}\n"));
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode; 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(LoadBack(), std::make_pair(std::string("13800138000"), std::string("pa\"ss 王")));

  // A save with the box cleared forgets the account; the file stays, with empty members.
  SavedLoginFile().Save("", "");
  EXPECT_EQ(LoadBack(), std::make_pair(std::string(), std::string()));
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SavedLoginFileTest, AnExistingReadableFileBecomesOwnerOnly) {
  SavedLoginFile().Load();
  WriteRaw(SavedLoginFile::Encode("1", "2"));
  // Sets the starting mode explicitly, so the process umask cannot decide it.
  ASSERT_EQ(chmod(Path().c_str(), 0644), 0);
  SavedLoginFile().Save("13800138000", "secret");
  struct stat st {};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SavedLoginFileTest, BadFilesReadAsNothingRemembered) {
  SavedLoginFile().Load();
  const std::pair<std::string, std::string> none{"", ""};
  // Members are judged one by one: the number 138 reads as an empty account, while "p" beside it
  // is still returned.
  struct Case {
    const char* name;
    std::string bytes;
    std::pair<std::string, std::string> expected;
  } cases[] = {
      {"empty", "", none},
      {"not base64", "%%%% not base64 %%%%", none},
      {"not json", B64("account=1"), none},
      {"array", B64("[\"13800138000\"]"), none},
      {"string", B64("\"13800138000\""), none},
      {"members of other types", B64("{\"account\":[1],\"pwd\":{\"a\":1}}"), none},
      {"number account", B64("{\"account\":138,\"pwd\":\"p\"}"), {"", "p"}},
      {"extra members", B64("{\"x\":1,\"account\":\"a\",\"pwd\":\"b\"}"), {"a", "b"}},
      {"oversized", std::string(SavedLoginFile::kMaxFileBytes + 1, 'A'), none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(c.bytes);
    EXPECT_EQ(LoadBack(), c.expected);
  }
  // The next write starts from a fresh value: extra members are dropped.
  WriteRaw(B64("{\"x\":1,\"account\":\"a\",\"pwd\":\"b\"}"));
  SavedLoginFile file;
  // Loading first puts the extra member x within this object's reach, so the comparison shows that
  // Save does not carry it over.
  file.Load();
  file.Save("a", "b");
  EXPECT_EQ(ReadRaw(), SavedLoginFile::Encode("a", "b"));

  // Removal must succeed, so the last check really loads with no file present.
  ASSERT_EQ(remove(Path().c_str()), 0);
  EXPECT_EQ(LoadBack(), none);
}

}  // namespace
