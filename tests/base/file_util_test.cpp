/*
 * Exercises path text handling, whole-file reads and writes, folder operations and descriptor
 * ownership against real files in temporary folders. Replacing a file goes through a temporary
 * beside it that is synced and renamed over the target, and much of the code here breaks one of
 * those steps on purpose. Failures come from a seccomp filter on a throwaway thread or from a
 * commit hook, which is process state and has to be cleared again. After each such failure the
 * tests look at both the target and the folder listing, so a leftover temporary shows up as well
 * as wrong content.
 */
#include "base/file_util.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <fcntl.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <fstream>
#include <thread>

namespace {

// Tests append file names straight to the result, so they depend on it ending with a separator.
std::wstring TempDir() { return testenv::MakeTempDir("file_util").toStdWString(); }

// Writes through a plain stream instead of the functions under test, so no temporary, lock or
// rename is involved.
void WriteAll(const std::wstring& path, const std::string& data) {
  std::ofstream(PathToNative(path), std::ios::binary | std::ios::trunc) << data;
}

// The mask drops the file type bits and keeps the permission bits, so results compare directly
// with values such as 0600.
mode_t ModeOf(const std::wstring& path) {
  struct stat st;
  EXPECT_EQ(stat(PathToNative(path).c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(PathTextTest, ExtractTable) {
  // A directory keeps its trailing separator, and a name must follow one. A separator at the very
  // first position does not count: "/a" yields neither part, while "/home/u/a.log" yields both.
  struct Case {
    const wchar_t* path;
    bool dir_ok;
    const wchar_t* dir;
    bool name_ok;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\logs\\a.log", true, L"C:\\logs\\", true, L"a.log"},
      {L"C:\\logs\\", true, L"C:\\logs\\", false, L""},
      {L"/home/u/a.log", true, L"/home/u/", true, L"a.log"},
      {L"C:/dir/name.dat", true, L"C:/dir/", true, L"name.dat"},
      {L"a.log", false, L"", false, L""},
      {L"\\a", false, L"", false, L""},
      {L"/a", false, L"", false, L""},
      {L"x", false, L"", false, L""},
      {L"", false, L"", false, L""},
  };
  for (const Case& c : cases) {
    // The outputs are compared just for successful calls; what they hold after a refusal is not
    // fixed here.
    std::wstring dir = L"?", name = L"?";
    EXPECT_EQ(ExtractFileDirectory(c.path, dir), c.dir_ok) << c.path;
    if (c.dir_ok) {
      EXPECT_EQ(dir, c.dir);
    }
    EXPECT_EQ(ExtractFileName(c.path, name), c.name_ok) << c.path;
    if (c.name_ok) {
      EXPECT_EQ(name, c.name);
    }
  }
  std::wstring out;
  EXPECT_TRUE(ExtractFileExtension(L"C:\\a.b\\file", out));
  // The dot is searched for in the whole text without regard to separators, so one in a folder
  // name gives an "extension" that contains the file name.
  EXPECT_EQ(out, L".b\\file");
  EXPECT_TRUE(ExtractFileExtension(L"file.", out));
  EXPECT_EQ(out, L".");
  EXPECT_FALSE(ExtractFileExtension(L"", out));
  EXPECT_FALSE(ExtractFileExtension(L"/a/b", out));
  EXPECT_TRUE(ReplacePathFileName(L"/a/b.txt", L"c.txt", out));
  EXPECT_EQ(out, L"/a/c.txt");
  EXPECT_FALSE(ReplacePathFileName(L"b.txt", L"c.txt", out));
  EXPECT_TRUE(PathEndsWithSeparator(L"a\\"));
  EXPECT_FALSE(PathEndsWithSeparator(L""));
  EXPECT_TRUE(PathStartsWithSeparator(L"/a"));
}

TEST(PathTextTest, Components) {
  std::list<std::wstring> parts = {L"stale"};
  // Backslashes come back as '/', a run of separators counts as one, and each folder part keeps
  // its separator. The stale entry must be gone, so the list is replaced.
  EXPECT_TRUE(ParsePathComponents(L"\\\\server\\x", parts));
  EXPECT_EQ(parts, (std::list<std::wstring>{L"/", L"server/", L"x"}));
  EXPECT_TRUE(ParsePathComponents(L"a/b\\", parts));
  EXPECT_EQ(parts, (std::list<std::wstring>{L"a/", L"b/"}));
  EXPECT_TRUE(ParsePathComponents(L"/tmp//a", parts));
  EXPECT_EQ(parts, (std::list<std::wstring>{L"/", L"tmp/", L"a"}));
  EXPECT_TRUE(ParsePathComponents(L"", parts));
  EXPECT_TRUE(parts.empty());
  EXPECT_FALSE(ParsePathComponents(nullptr, parts));
}

TEST(FileTest, WriteReadAndQuery) {
  const std::wstring dir = TempDir();
  const std::wstring file = dir + L"数据.dat";
  EXPECT_FALSE(PathExists(file));
  std::string out = "unchanged";
  EXPECT_FALSE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(GetFileSize64(file), -1);

  EXPECT_EQ(WriteStringToFile(file, ""), 0);
  EXPECT_TRUE(PathExists(file));
  // With the second argument set, the path must be a folder, so an existing plain file does not
  // qualify.
  EXPECT_FALSE(PathExists(file, true));
  EXPECT_TRUE(PathExists(dir, true));
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "");

  // The length is explicit because of the embedded zero: 5 bytes, the zero, then 8 more make 14.
  const std::string data("bytes\0with nul", 14);
  EXPECT_EQ(WriteStringToFile(file, data), 14);
  EXPECT_EQ(GetFileSize64(file), 14);
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, data);
  // Replaced whole, never appended to.
  EXPECT_EQ(WriteStringToFile(file, "new"), 3);
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "new");
  char buffer[3];
  EXPECT_EQ(ReadFileBytes(file, buffer, 3), 3);
  char more[8];
  // The byte count must be available in full: the file holds 3 bytes, so asking for 8 is a failure
  // and not a short read.
  EXPECT_EQ(ReadFileBytes(file, more, 8), -1);
  EXPECT_EQ(ReadFileBytes(dir + L"missing", more, 1), -1);
  EXPECT_EQ(WriteStringToFile(dir + L"no/such/folder/f", "x"), -1);
  // No temporary files are left beside it.
  EXPECT_EQ(QDir(QString::fromStdWString(dir)).entryList(QDir::Files).size(), 1);
}

TEST(FileTest, ReplacingKeepsPermissionsAndFollowsLinks) {
  const std::wstring dir = TempDir();
  const std::wstring file = dir + L"secret.dat";
  ASSERT_EQ(WriteStringToFile(file, "one"), 3);
  // A rename puts a new file in place of the old one, so its mode has to be carried over;
  // otherwise 0600 would widen to the default on the next write.
  ASSERT_EQ(chmod(PathToNative(file).c_str(), 0600), 0);
  ASSERT_EQ(WriteStringToFile(file, "two"), 3);
  EXPECT_EQ(ModeOf(file), 0600u);

  const std::wstring link = dir + L"link.dat";
  ASSERT_EQ(symlink(PathToNative(file).c_str(), PathToNative(link).c_str()), 0);
  // Writing by way of the link has to change the file it points to. Renaming over the link itself
  // would leave "two" in secret.dat.
  ASSERT_EQ(WriteStringToFile(link, "three"), 5);
  std::string out;
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "three");
  EXPECT_EQ(WriteStringToFile(dir, "a folder"), -1);

  // A folder closed to new files still lets an existing writable file be rewritten.
  const std::wstring locked = TempDir();
  ASSERT_EQ(WriteStringToFile(locked + L"f", "old"), 3);
  // Without write permission on the folder no temporary can be created in it, so the write has to
  // reach the existing file another way.
  ASSERT_EQ(chmod(PathToNative(locked).c_str(), 0555), 0);
  EXPECT_EQ(WriteStringToFile(locked + L"f", "new!"), 4);
  EXPECT_TRUE(ReadFileToString(locked + L"f", &out));
  EXPECT_EQ(out, "new!");
  // Entries can be removed from the folder again once it is writable.
  chmod(PathToNative(locked).c_str(), 0755);
}

TEST(FileTest, CopyDeleteRename) {
  const std::wstring dir = TempDir();
  const std::wstring a = dir + L"a.txt", b = dir + L"b.txt";
  ASSERT_EQ(WriteStringToFile(a, "A"), 1);
  ASSERT_EQ(WriteStringToFile(b, "B"), 1);
  EXPECT_TRUE(CopyFilePath(a, b));
  std::string out;
  EXPECT_TRUE(ReadFileToString(b, &out));
  EXPECT_EQ(out, "A");
  // A 5000 character name is beyond what Linux file systems accept, so creating the target fails.
  EXPECT_FALSE(CopyFilePath(a, dir + std::wstring(5000, L'x')));

  const std::wstring c = dir + L"c.txt";
  // Unlike the copy above, which overwrote b, a rename refuses an occupied target and leaves both
  // files as they were.
  EXPECT_FALSE(RenameFilePath(a, b));  // never replaces an existing target
  EXPECT_TRUE(ReadFileToString(b, &out));
  EXPECT_EQ(out, "A");
  EXPECT_TRUE(RenameFilePath(a, c));
  EXPECT_FALSE(PathExists(a));
  EXPECT_TRUE(DeleteFilePath(c));
  EXPECT_FALSE(DeleteFilePath(c));
  EXPECT_FALSE(DeleteFilePath(dir));
}

// Runs fn on a thread of its own on which one system call fails with the given error, as
// where a file system or a container refuses it. False when that cannot be set up.
template <typename Fn>
bool RunWithFailingSyscall(unsigned syscall_number, int error, Fn fn) {
  // Written on the helper thread and read after join, so no lock is needed.
  bool installed = false;
  std::thread([&] {
    // Loads the system call number and compares it. A match falls through to the errno return;
    // anything else skips one instruction and reaches the allow. The error travels in the low 16
    // bits of the return value.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, syscall_number, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // An installed filter cannot be taken off again, which is why the thread is thrown away
    // afterwards. An unprivileged thread must set no-new-privs first or the kernel refuses the
    // filter.
    sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])),
                          filter};
    // Both settings hold for this thread only.
    installed = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    if (installed) fn();
  }).join();
  return installed;
}

TEST(FileTest, RenameWithoutTheNoReplaceFlagStillNeverReplaces) {
  const std::wstring dir = TempDir();
  const std::wstring a = dir + L"a.log", b = dir + L"b.log", c = dir + L"c.log";
  ASSERT_EQ(WriteStringToFile(a, "A"), 1);
  ASSERT_EQ(WriteStringToFile(b, "B"), 1);
  // Both start at the opposite of the expected result, so the checks cannot pass unless the calls
  // ran.
  bool moved = false, replaced = true;
  // As on file systems that know no RENAME_NOREPLACE.
  if (!RunWithFailingSyscall(__NR_renameat2, EINVAL, [&] {
        // The first rename has a free target and must succeed without the flag; the second aims at
        // the existing b and must be refused.
        moved = RenameFilePath(a, c);
        replaced = RenameFilePath(c, b);
      }))
    GTEST_SKIP() << "no seccomp filter here";
  EXPECT_TRUE(moved);
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(PathExists(a));
  std::string out;
  EXPECT_TRUE(ReadFileToString(c, &out));
  EXPECT_EQ(out, "A");
  EXPECT_TRUE(ReadFileToString(b, &out));
  EXPECT_EQ(out, "B");
}

// Hidden entries are listed too, so a temporary with a leading dot would not go unnoticed. Sorting
// makes lists comparable with ==.
QStringList Entries(const std::wstring& dir) {
  QStringList names = QDir(QString::fromStdWString(dir))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

// Turns the file about to be replaced into a folder that is not empty, so that the
// commit's rename fails for real.
void BlockTheRename(int folder, const std::string& name) {
  // The result is not checked, because the target may not exist yet, as with other.dat below.
  unlinkat(folder, name.c_str(), 0);
  ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
  const std::string inside = name + "/keep";
  // The descriptor is closed on return; what matters is the file left inside, which keeps the
  // folder from being empty.
  ScopedHandle keep(openat(folder, inside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(keep.IsValid());
}

TEST(FileReplacerTest, AFailedCommitIsAFailure) {
  const std::wstring dir = TempDir();
  const std::wstring file = dir + L"settings.dat";
  ASSERT_EQ(WriteStringToFile(file, "old"), 3);

  // The temporary cannot reach the disk: the file keeps its old content.
  int written = 0;
  // With fsync failing, the new content must not be renamed into place. The write reports -1, and
  // the single entry left shows that the temporary was removed.
  if (!RunWithFailingSyscall(__NR_fsync, EIO, [&] { written = WriteStringToFile(file, "new"); }))
    GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(written, -1);
  std::string out;
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "old");
  EXPECT_EQ(Entries(dir), QStringList{"settings.dat"});

  // The rename fails.
  SetFileCommitHookForTesting(BlockTheRename);
  EXPECT_EQ(WriteStringToFile(file, "new"), -1);
  FileReplacer replacer;
  ASSERT_TRUE(replacer.Open(dir + L"other.dat"));
  EXPECT_TRUE(replacer.Write("x", 1));
  EXPECT_FALSE(replacer.Commit());
  SetFileCommitHookForTesting(nullptr);
  // Both names are now the folders made by the hook; a third entry would be a temporary left by a
  // failed commit.
  EXPECT_EQ(Entries(dir), (QStringList{"other.dat", "settings.dat"}));
  EXPECT_TRUE(PathExists(file, true));
}

TEST(FileReplacerTest, ACrashedWritersTemporaryGoesWithTheNextWrite) {
  const std::wstring dir = TempDir();
  const std::wstring file = dir + L"f";
  ASSERT_EQ(WriteStringToFile(file, "first"), 5);

  // What a writer killed before its commit leaves behind: its temporary, unlocked.
  std::string crashed;
  {
    // Opened just to learn what a temporary of f is called: the folder holds f and one other
    // entry, and that other one is it. Leaving the scope without a commit abandons the write.
    FileReplacer writer;
    ASSERT_TRUE(writer.Open(file));
    const QStringList during = Entries(dir);
    ASSERT_EQ(during.size(), 2);
    crashed = during[0] == "f" ? during[1].toStdString() : during[0].toStdString();
  }
  // Puts a file back under that name with no writer holding it, which is how a crash would leave
  // it.
  WriteAll(dir + NativeToPath(crashed), "half a file");
  // Near misses that the cleanup has to spare: other suffixes, incomplete or lettered numbering,
  // something after the numbers, and a temporary belonging to another file.
  const QStringList unrelated = {"f.old", "f.tmp", "f.tmp12", "f.tmpx_1", "f.tmp1_2.bak", "g.tmp1_1"};
  for (const QString& name : unrelated) WriteAll(dir + name.toStdWString(), "keep");

  // A writer still at work holds its temporary: it stays, and commits afterwards.
  FileReplacer living;
  ASSERT_TRUE(living.Open(file));
  ASSERT_TRUE(living.Write("living", 6));
  const QStringList before = Entries(dir);

  ASSERT_EQ(WriteStringToFile(file, "second"), 6);
  QStringList expected = before;
  // Does nothing if the crashed temporary is already missing from the list, so the test holds
  // whether opening the second writer or the next write cleared it.
  expected.removeOne(QString::fromStdString(crashed));
  EXPECT_EQ(Entries(dir), expected);

  // The writer opened first commits last, and its content wins over "second".
  ASSERT_TRUE(living.Commit());
  std::string out;
  EXPECT_TRUE(ReadFileToString(file, &out));
  EXPECT_EQ(out, "living");
  QStringList left = unrelated;
  left << "f";
  left.sort();
  EXPECT_EQ(Entries(dir), left);
}

TEST(FileReplacerTest, SecretsAreOwnerOnly) {
  const std::wstring dir = TempDir();
  // With no mask the requested mode reaches the disk unchanged, so 0666 and 0600 can be compared
  // exactly. The mask belongs to the whole process and is put back below.
  const mode_t old_mask = umask(0);
  FileReplacer plain, secret, existing;
  ASSERT_TRUE(plain.Open(dir + L"plain"));
  ASSERT_TRUE(plain.Commit());
  ASSERT_TRUE(secret.Open(dir + L"secret", true));
  ASSERT_TRUE(secret.Commit());
  ASSERT_EQ(WriteStringToFile(dir + L"login", "x"), 1);
  // The existing file was created open to everyone; an owner-only replacement has to tighten it to
  // 0600 instead of carrying its mode over.
  ASSERT_TRUE(existing.Open(dir + L"login", true));
  ASSERT_TRUE(existing.Commit());
  umask(old_mask);
  EXPECT_EQ(ModeOf(dir + L"plain"), 0666u);
  EXPECT_EQ(ModeOf(dir + L"secret"), 0600u);
  EXPECT_EQ(ModeOf(dir + L"login"), 0600u);
}

TEST(FileTest, TimesComeFromTheFileSystem) {
  const std::wstring dir = TempDir();
  const std::wstring file = dir + L"t.log";
  const int64_t before = static_cast<int64_t>(time(nullptr));
  ASSERT_EQ(WriteStringToFile(file, "x"), 1);
  const int64_t created = GetFileCreationTime(file);
  // Leaves slack, since time() counts whole seconds and file systems may stamp from a coarser
  // clock.
  EXPECT_GE(created, before - 2);
  EXPECT_LE(created, before + 5);
  // Setting the modification time back leaves the creation time alone when the file
  // system records births.
  struct timespec times[2] = {{0, UTIME_OMIT}, {before - 86400 * 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, PathToNative(file).c_str(), times, 0), 0);
  EXPECT_EQ(GetFileModificationTime(file), before - 86400 * 10);
  const int64_t again = GetFileCreationTime(file);
  // Either the recorded birth time is unchanged or, where none is kept, the modification time just
  // set is returned.
  EXPECT_TRUE(again == created || again == before - 86400 * 10);
  EXPECT_EQ(GetFileCreationTime(dir + L"missing"), -1);

  // Where statx is refused (older container profiles), the modification time stands in.
  int64_t refused = -1, missing = 0;
  if (!RunWithFailingSyscall(__NR_statx, EPERM, [&] {
        refused = GetFileCreationTime(file);
        missing = GetFileCreationTime(dir + L"missing");
      }))
    GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(refused, before - 86400 * 10);
  // The fallback must not invent a time: a file that does not exist still gives -1.
  EXPECT_EQ(missing, -1);
}

TEST(FolderTest, CreateRecursiveAndDelete) {
  const std::wstring dir = TempDir();
  EXPECT_TRUE(CreateDirectoryRecursive(dir));
  // Doubled and mixed separators are accepted, and all three levels are created in one call.
  EXPECT_TRUE(CreateDirectoryRecursive(dir + L"a//b\\c"));
  EXPECT_TRUE(PathExists(dir + L"a/b/c", true));
  ASSERT_EQ(WriteStringToFile(dir + L"file", "x"), 1);
  // A plain file stands where a folder is needed, so creation has to fail.
  EXPECT_FALSE(CreateDirectoryRecursive(dir + L"file/sub"));
  EXPECT_FALSE(CreateDirectoryRecursive(L""));

  EXPECT_TRUE(CreateDirectoryPath(dir + L"p/q"));
  // Repeating the call succeeds, since the folder being there already is the wanted outcome.
  EXPECT_TRUE(CreateDirectoryPath(dir + L"p/q"));
  EXPECT_FALSE(CreateDirectoryPath(dir + L"file"));

  // A folder that is already gone counts as deleted, but a plain file under that name is refused.
  EXPECT_TRUE(DeleteDirectoryPath((dir + L"missing").c_str()));
  EXPECT_FALSE(DeleteDirectoryPath((dir + L"file").c_str()));
  ASSERT_EQ(WriteStringToFile(dir + L"a/b/c/leaf", "x"), 1);
  // The tree is removed with its contents, including the leaf three levels down.
  EXPECT_TRUE(DeleteDirectoryPath((dir + L"a").c_str()));
  EXPECT_FALSE(PathExists(dir + L"a"));
}

TEST(FolderTest, KnownFoldersEndWithSeparator) {
  const std::wstring data = GetLocalAppDataFolder();
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), L'/');
  EXPECT_EQ(QString::fromStdWString(data), testenv::DataDir() + "/");
  EXPECT_TRUE(PathExists(data, true));

  const std::wstring app = GetAppDirectory();
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back(), L'/');
  EXPECT_EQ(app, GetCurrentModuleDirectory());
  // Ties the test to the name of its executable; renaming the build target means changing this
  // line and the next.
  EXPECT_EQ(GetCurrentModuleFileNamePart(), L"kmv_base_tests");
  EXPECT_EQ(GetCurrentModulePath(), app + L"kmv_base_tests");
  EXPECT_EQ(GetModulePath(nullptr), GetCurrentModulePath());

  std::wstring cwd;
  EXPECT_TRUE(GetCurrentDirectoryPath(cwd));
  EXPECT_EQ(cwd.back(), L'/');
  EXPECT_EQ(GetTempDirectoryPath().back(), L'/');
  // There is no such folder on this platform, and the empty result has no trailing separator
  // either.
  EXPECT_EQ(GetSystemDirectoryPath(), L"");
}

TEST(ScopedHandleTest, ClosesWhatItHolds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    ScopedHandle read_end(fds[0]);
    ScopedHandle write_end;
    EXPECT_FALSE(write_end.IsValid());
    write_end.Reset(fds[1]);
    EXPECT_TRUE(write_end.IsValid());
    write_end.Close();
    EXPECT_FALSE(write_end.IsValid());
    // fcntl fails on a closed descriptor. The check comes right after the close, before another
    // open could reuse the number.
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
  }
  // The read end was never closed by hand, so this shows the destructor doing it.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
}

}  // namespace
