// The head image against the local service double: real downloads through the
// API client's file fetcher, completed on task thread 3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "common/meta_types.h"
#include "support/service_suite.h"
#include "ui/custom_head_form_ex.h"
#include "widget_test_util.h"

namespace {

class HeadImageServiceTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    uitest::SetUpUi();
    static bool registered = (RegisterMetaTypes(), RegisterUiMetaTypes(), true);
    (void)registered;
    // Each test starts with no picture downloaded, also when the binary repeats them.
    const QString folder = QString::fromStdString(CustomHeadFormEx::HeadImageFolder());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
  // Loads the URL into the widget and waits for the callback's path.
  static std::wstring Load(CustomHeadFormEx& head, const std::string& url) {
    auto result = std::make_shared<std::vector<std::wstring>>();
    head.LoadHeadImage(url, [result](std::wstring path) { result->push_back(path); });
    EXPECT_TRUE(uitest::WaitUntil([&] { return !result->empty(); }, std::chrono::seconds(15)));
    return result->empty() ? L"<no answer>" : result->front();
  }
};

TEST_F(HeadImageServiceTest, DownloadsTheSizedPictureOnceAndShowsIt) {
  CustomHeadFormEx head(52, 52, false);
  const std::wstring path = Load(head, Service().FileUrl("portrait.png"));
  ASSERT_FALSE(path.empty());
  const QFileInfo file(QString::fromStdWString(path));
  EXPECT_TRUE(file.isFile());
  EXPECT_EQ(file.fileName(), QString("portrait.png"));
  EXPECT_EQ(file.absolutePath() + "/",
            QString::fromStdString(CustomHeadFormEx::HeadImageFolder()));
  EXPECT_EQ(head.head_path(), path);
  const Json::Value requests = Service().Requests("/files/portrait.png");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"].asString(), "imageView2/2/w/300");

  // The same URL again: the complete file is used, without a request.
  CustomHeadFormEx other(52, 52, false);
  EXPECT_EQ(Load(other, Service().FileUrl("portrait.png")), path);
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 1u);
}

// A list of students sharing one picture: one download into one file, and every head
// shows it.
TEST_F(HeadImageServiceTest, HeadsAskingForOnePictureAtOnceShareOneDownload) {
  std::vector<std::unique_ptr<CustomHeadFormEx>> heads;
  auto paths = std::make_shared<std::vector<std::wstring>>();
  for (int i = 0; i < 40; ++i) {
    heads.push_back(std::make_unique<CustomHeadFormEx>(52, 52, false));
    heads.back()->LoadHeadImage(Service().FileUrl("portrait.png"),
                                [paths](std::wstring path) { paths->push_back(path); });
  }
  ASSERT_TRUE(uitest::WaitUntil([&] { return paths->size() == heads.size(); },
                                std::chrono::seconds(15)));
  for (const std::wstring& path : *paths) {
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(path, paths->front());
  }
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 1u);
  for (const auto& head : heads) EXPECT_EQ(head->head_path(), paths->front());
}

TEST_F(HeadImageServiceTest, FailedDownloadKeepsThePicture) {
  CustomHeadFormEx head(52, 52, true);
  EXPECT_EQ(Load(head, Service().FileUrl("no-such-portrait.png")), std::wstring());
  EXPECT_EQ(head.head_path(), std::wstring(CustomHeadFormEx::kDefaultTeacherHead));
}

TEST_F(HeadImageServiceTest, NoDownloadWithoutAnApplicationDataFolder) {
  // The data folder cannot be made (its parent is a file): the fetch fails instead
  // of downloading into the working folder.
  const QString base = QDir::temp().filePath("kmv_head_nofolder_" + QString::number(getpid()));
  QDir(base).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(base + "/cwd"));
  QFile blocker(base + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray saved_home = qgetenv("XDG_DATA_HOME");
  const QString saved_cwd = QDir::currentPath();
  qputenv("XDG_DATA_HOME", (base + "/file/data").toUtf8());
  QDir::setCurrent(base + "/cwd");
  CustomHeadFormEx head(52, 52, true);
  const std::wstring path = Load(head, Service().FileUrl("portrait.png"));
  QDir::setCurrent(saved_cwd);
  qputenv("XDG_DATA_HOME", saved_home);
  EXPECT_EQ(path, std::wstring());
  EXPECT_EQ(QDir(base + "/cwd").entryList(QDir::Files), QStringList());
  EXPECT_EQ(Service().Requests("/files/portrait.png").size(), 0u);
  QDir(base).removeRecursively();
}

}  // namespace
