// The crash-dump upload against the double's storage host.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <future>
#include <memory>

#include "base/file_util.h"
#include "homepage/crash_dump_upload.h"
#include "homepage_service_suite.h"

namespace {

// Uploads small dump files and checks the text handed to the callback: a URL containing the file
// name on success, or "upload error" when the token request or the file fails. UploadAndWait turns
// the asynchronous upload into a blocking call through a promise, and WriteDump supplies a real
// file for it to send.
class CrashDumpUploadTest : public hometest::HomepageServiceSuite {
 protected:
  static std::string UploadAndWait(const std::wstring& path) {
    // Shared because the callback has to keep the promise alive on its own. It can be fulfilled
    // only once, so a second callback would throw.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = result->get_future();
    UploadCrashDump(path, [result](std::string text) { result->set_value(text); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  }
  std::wstring WriteDump(const char* name) {
    const std::wstring folder = QDir::tempPath().toStdWString() + L"/kmv_dumps/";
    CreateDirectoryRecursive(folder);
    const std::wstring path = folder + QString::fromUtf8(name).toStdWString();
    QFile file(QString::fromStdWString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is flushed when the local QFile closes on return, so the dump is complete before
    // any upload opens it.
    file.write("signal: 11 (SIGSEGV)\n");
    return path;
  }
};

TEST_F(CrashDumpUploadTest, TheDumpIsStoredUnderItsFileName) {
  const std::wstring path = WriteDump("2019-05-01-101500.dmp");
  const std::string url = UploadAndWait(path);
  EXPECT_NE(url.find("2019-05-01-101500.dmp"), std::string::npos) << url;
  EXPECT_TRUE(Service().Storage().isMember("2019-05-01-101500.dmp"));
}

TEST_F(CrashDumpUploadTest, FailuresEndWithTheErrorText) {
  // No token: the dialog still hears the end of it.
  Service().Fetch("POST", "/__test/fault?path=/third/external/qiniu/get-uploadToken&kind=server_error");
  EXPECT_EQ(UploadAndWait(WriteDump("a.dmp")), "upload error");
  // Without this the token fault could still cause the second error, and the missing file would go
  // untested.
  ASSERT_TRUE(Service().Reset());
  EXPECT_EQ(UploadAndWait(L"/no/such/folder/b.dmp"), "upload error");
}

}  // namespace
