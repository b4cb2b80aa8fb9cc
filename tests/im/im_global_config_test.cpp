/*
 * Checks the process-wide IM configuration and the folder helpers that build on it. Init stores
 * the account and application name, and the path functions combine them with a session id into
 * folders below the local application data folder. SetCallbacks supplies the two actions handed
 * over to the rest of the program, and without it those actions do nothing. Because the helpers
 * read the current configuration on each call, the tests change the names with Init first and then
 * compare the paths.
 */
#include "im/im_global_config.h"

#include "base/file_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>
#include <vector>

namespace {

// The configuration is one per process: each test starts from a known account.
class ImGlobalConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGlobalConfig::GetInstance()->Init("t1", "Kalmorvend_tea");
    ImGlobalConfig::GetInstance()->SetCallbacks(ImUiCallbacks());
  }
  void TearDown() override {
    ImGlobalConfig::GetInstance()->Init("", "");
    ImGlobalConfig::GetInstance()->SetCallbacks(ImUiCallbacks());
  }
  // The expected paths start from the same base the helpers use, so they hold on whichever machine
  // the tests run.
  static std::wstring Local() { return GetLocalAppDataFolder(); }
};

TEST_F(ImGlobalConfigTest, CallbacksAreCalledOnlyOnceSet) {
  MemberInfo m;
  m.accId = "stu";
  ImGlobalConfig::GetInstance()->CallMember(m);  // nothing set: nothing happens
  ImGlobalConfig::GetInstance()->OpenClassCourse(5);

  std::vector<std::string> called;
  std::vector<int64_t> opened;
  ImUiCallbacks callbacks;
  // The callbacks capture locals of this test, which is why TearDown replaces them with empty
  // ones.
  callbacks.callMember = [&](const MemberInfo& who) { called.push_back(who.accId); };
  callbacks.openClassCourse = [&](int64_t id) { opened.push_back(id); };
  ImGlobalConfig::GetInstance()->SetCallbacks(callbacks);
  ImGlobalConfig::GetInstance()->CallMember(m);
  ImGlobalConfig::GetInstance()->OpenClassCourse(0);
  EXPECT_EQ(called, std::vector<std::string>{"stu"});
  EXPECT_EQ(opened, std::vector<int64_t>{0}) << "item id 0 still reaches the callback";
}

// One row: the helper to call, the session id given to it, and the path expected after the local
// data folder.
struct FolderCase {
  const char* name;
  std::wstring (*fn)(const std::string&);
  std::string session;
  std::wstring tail;
};

TEST_F(ImGlobalConfigTest, SessionFoldersAreMadeUnderTheOwnAccount) {
  // The account and session id are joined with nothing between them: t1 and s9 give t1s9. A slash
  // in the id becomes an underscore, so ../../x/y stays one folder name, .._.._x_y, after the
  // account.
  const FolderCase cases[] = {
      {"voice", &GetUserAudioDir, "s9", L"Kalmorvend_tea/im_files/t1s9/audio/"},
      {"files", &GetUserFileDir, "s9", L"Kalmorvend_tea/im_files/t1s9/file/"},
      {"pictures", &GetUserImageDir, "200123", L"Kalmorvend_tea/im_files/t1200123/image/"},
      {"separators stay inside", &GetUserAudioDir, "../../x/y",
       L"Kalmorvend_tea/im_files/t1.._.._x_y/audio/"},
      {"empty session id", &GetUserFileDir, "", L"Kalmorvend_tea/im_files/t1/file/"},
  };
  for (const FolderCase& c : cases) {
    const std::wstring path = c.fn(c.session);
    EXPECT_EQ(path, Local() + c.tail) << c.name;
    // The helpers create the folder as well as naming it.
    EXPECT_TRUE(QFileInfo(QString::fromStdWString(path)).isDir()) << c.name;
  }
  // With no account in front, the names stand alone: the application name .. turns into _. and the
  // session /etc into _etc.
  ImGlobalConfig::GetInstance()->Init("", "..");
  EXPECT_EQ(GetUserAudioDir("/etc"), Local() + L"_./im_files/_etc/audio/")
      << "an application name cannot climb out either";
}

TEST_F(ImGlobalConfigTest, BeforeInitPathsUseEmptyNames) {
  ImGlobalConfig::GetInstance()->Init("", "");
  EXPECT_EQ(GetUserImageDir("s9"), Local() + L"/im_files/s9/image/");
  // An empty name keeps its separator, hence the two slashes at the end.
  EXPECT_EQ(GetUserImRootDir(""), Local() + L"/im_files//");
}

TEST_F(ImGlobalConfigTest, RootAndCapturedPicturePaths) {
  EXPECT_EQ(GetUserImRootDir("t1"), Local() + L"Kalmorvend_tea/im_files/t1/");
  std::wstring stem;
  // The call returns the full file name and hands the same path without its extension back through
  // the second argument.
  const std::wstring png = MakeCapturedImagePath("s9", stem);
  const std::wstring folder = GetUserImageDir("s9");
  ASSERT_EQ(stem.compare(0, folder.size(), folder), 0);
  EXPECT_EQ(png, stem + L".png");
  // After the folder come 36 characters that differ from call to call, then the four of temp; the
  // extension is not part of the stem.
  EXPECT_EQ(stem.size(), folder.size() + 36 + 4);
  EXPECT_EQ(stem.substr(stem.size() - 4), L"temp");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(png))) << "no file is written";
  std::wstring other;
  MakeCapturedImagePath("s9", other);
  EXPECT_NE(other, stem);
}

}  // namespace
