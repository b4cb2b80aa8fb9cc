#include "base/process_util.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <QtGlobal>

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

TEST(ProcessUtilTest, SingletonLockIsTakenOnce) {
  EXPECT_TRUE(CreateSingletonMutex(L"kmv_test_singleton"));
  EXPECT_FALSE(CreateSingletonMutex(L"kmv_test_singleton"));
  EXPECT_TRUE(CreateSingletonMutex(L"kmv_test_singleton/other"));
  EXPECT_FALSE(CreateSingletonMutex(nullptr));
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
