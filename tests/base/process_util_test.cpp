#include "base/process_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/test_env.h"

namespace {

int FunctionInThisProgram() { return 1; }

TEST(ProcessUtilTest, ModulesByAddress) {
  const ModuleHandle self = GetCurrentModuleHandle();
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(IsModuleHandleValid(nullptr));
  EXPECT_TRUE(IsModuleHandleValid(self));
  EXPECT_FALSE(IsModuleHandleValid(static_cast<const char*>(self) + 16));
  EXPECT_TRUE(IsAddressInCurrentModule(reinterpret_cast<const void*>(&FunctionInThisProgram)));
  // A function of the Qt library lives in another module.
  const void* qt_function = reinterpret_cast<const void*>(&qVersion);
  EXPECT_FALSE(IsAddressInCurrentModule(qt_function));
  const ModuleHandle qt = GetModuleHandleFromAddress(qt_function);
  ASSERT_NE(qt, nullptr);
  EXPECT_NE(GetModuleFilePath(qt).find("libQt5Core"), std::string::npos);
  EXPECT_EQ(GetModuleFilePath(static_cast<const char*>(qt) + 1), "");
  EXPECT_EQ(GetModuleFilePath(self), GetModuleFilePath(nullptr));
  int stack_value = 0;
  EXPECT_EQ(GetModuleHandleFromAddress(&stack_value), nullptr);
}

// A lock is held until the process ends: each run of a test (--gtest_repeat) takes names
// of its own.
std::string FreshLockName(const std::string& prefix) {
  static int runs = 0;
  return prefix + std::to_string(getpid()) + "_" + std::to_string(runs++);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(ProcessUtilTest, SingletonLockIsTakenOnce) {
  const std::wstring name = Wide(FreshLockName("kmv_test_singleton_"));
  EXPECT_TRUE(CreateSingletonMutex(name.c_str()));
  EXPECT_FALSE(CreateSingletonMutex(name.c_str()));
  EXPECT_TRUE(CreateSingletonMutex((name + L"/other").c_str()));
  EXPECT_FALSE(CreateSingletonMutex(nullptr));
}

// Sets XDG_RUNTIME_DIR (or removes it, for null) for the life of the object.
class RuntimeDirOverride {
 public:
  explicit RuntimeDirOverride(const char* value) {
    const char* old = getenv("XDG_RUNTIME_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value)
      setenv("XDG_RUNTIME_DIR", value, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeDirOverride() {
    if (had_old_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  bool had_old_ = false;
  std::string old_;
};

std::string LockFileName(const std::string& name) {
  return name + "." + std::to_string(getuid()) + ".lock";
}

// The lock goes to the runtime folder when only this user can write there, else to the
// per-user data folder; never to the shared temporary folder.
TEST(ProcessUtilTest, SingletonLockLivesOnlyInAFolderOfThisUser) {
  const std::string root = testenv::MakeTempDir("singleton").toStdString();
  const std::string private_dir = root + "private", shared_dir = root + "shared";
  ASSERT_EQ(mkdir(private_dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(shared_dir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared_dir.c_str(), 01777), 0);  // as /tmp is
  const std::string data_dir =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  ASSERT_EQ(chmod(data_dir.c_str(), 0700), 0);  // whatever the umask made of it

  struct Case {
    const char* label;
    bool set;
    std::string runtime;
    std::string expected_folder;
  } cases[] = {
      {"private runtime folder", true, private_dir, private_dir},
      {"no runtime folder", false, "", data_dir},
      {"empty runtime folder", true, "", data_dir},
      {"shared runtime folder", true, shared_dir, data_dir},
      {"relative runtime folder", true, "relative", data_dir},
      {"missing runtime folder", true, root + "missing", data_dir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = FreshLockName("kmv_test_lock_place_");
    RuntimeDirOverride runtime(c.set ? c.runtime.c_str() : nullptr);
    const std::wstring wide_name = Wide(name);
    EXPECT_TRUE(CreateSingletonMutex(wide_name.c_str()));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(c.expected_folder + "/" + LockFileName(name))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString("/tmp/" + LockFileName(name))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(shared_dir + "/" + LockFileName(name))));
    EXPECT_FALSE(CreateSingletonMutex(wide_name.c_str()));  // held
  }
}

// Another user holding the name in /tmp (where the lock used to fall back to) must not
// keep the program from starting.
TEST(ProcessUtilTest, ALockHeldInTheSharedTemporaryFolderDoesNotBlock) {
  const std::string name = FreshLockName("kmv_test_squatted_");
  const std::string squatted = "/tmp/" + LockFileName(name);
  const int fd = open(squatted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  {
    RuntimeDirOverride no_runtime(nullptr);
    EXPECT_TRUE(CreateSingletonMutex(Wide(name).c_str()));
  }
  close(fd);
  unlink(squatted.c_str());
}

TEST(ProcessUtilTest, HostNameAndTrim) {
  EXPECT_FALSE(GetComputerNameString().empty());
  EXPECT_TRUE(TrimProcessWorkingSet());
}

TEST(ProcessUtilTest, ResourceData) {
  const void* data = nullptr;
  int size = -1;
  EXPECT_FALSE(LoadResourceData(L"missing.png", L"images", &data, &size));
  EXPECT_EQ(size, 0);
  // Any resource compiled into the program reads whole (Qt brings some of its own).
  QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
  if (!it.hasNext()) GTEST_SKIP() << "no compiled-in resource";
  const QString path = it.next();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray expected = file.readAll();
  const QFileInfo info(path);
  const QString type = info.path().mid(2);  // after ":/"
  ASSERT_TRUE(LoadResourceData(info.fileName().toStdWString().c_str(),
                               type.toStdWString().c_str(), &data, &size))
      << path.toStdString();
  EXPECT_EQ(QByteArray(static_cast<const char*>(data), size), expected);
}

}  // namespace
