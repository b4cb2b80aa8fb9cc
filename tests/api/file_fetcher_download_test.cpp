// Downloads named by a peer or a server, against the service double: the file lands in
// the folder asked for whatever its name says, an existing file counts only when it is
// ours, and what a picture fetch refuses does not stay behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QBuffer>

#include <chrono>
#include <future>
#include <algorithm>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/file_fetcher.h"
#include "api/helper_thread_post.h"
#include "base/base_thread_manager.h"
#include "support/declared_png.h"
#include "support/jpeg_segments.h"
#include "support/long_pictures.h"
#include "support/test_env.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

class FetchedFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new QString(testenv::MakeTempDir("served"));
    WriteServed("hello.txt", "hello from the service\n");
    WriteServed("page.html", "<html><body>not a picture</body></html>\n");
    ASSERT_TRUE(testenv::WriteBlackPng(*files_ + "bomb.png", 20000, 20000));
    QImage small(32, 24, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    ASSERT_TRUE(small.save(*files_ + "small.png"));
    service_ = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(service_->Start(&error, {"--files", files_->toStdString()})) << error;
    service_->TrustInThisProcess();
    kmvtest::PointClientAtService(*service_, false);
    BaseThreadManager::GetInstance().StartThreads();
  }
  static void TearDownTestSuite() {
    BaseThreadManager::GetInstance().StopThreads();
    delete service_;
    service_ = nullptr;
    delete files_;
    files_ = nullptr;
  }
  static void WriteServed(const QString& name, const QByteArray& bytes) {
    QFile f(*files_ + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // The path the fetch reports (on its thread), or "<none>" when it never completes.
  static std::string Await(const std::function<void(FetchCompletion)>& start) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    start([promise](std::string path) { promise->set_value(path); });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<none>";
    return future.get();
  }
  std::string FetchFile(const std::string& served, const std::string& name, bool useExisting) {
    return Await([&](FetchCompletion done) {
      FileFetcher().FetchFile(service_->FileUrl(served), folder_, done, useExisting, nullptr, name,
                              "");
    });
  }
  static size_t Downloads(const std::string& served) {
    return service_->Requests("/files/" + served).size();
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  static void SetFault(const std::string& served, const std::string& kind) {
    ASSERT_EQ(service_->Fetch("POST", "/__test/fault?path=/files/" + served + "&kind=" + kind).status,
              200);
  }
  // How many requests for `served` the double holds.
  static int Held(const std::string& served) {
    const auto reply = service_->Fetch("GET", "/__test/held?path=/files/" + served);
    Json::Value value;
    Json::Reader().parse(reply.body, value);
    return value["held"].asInt();
  }
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // Runs `task` on task thread 3, where fetches report, and waits for it: everything
  // posted there before has run.
  static void OnThread3(const std::function<void()>& task) {
    std::promise<void> ran;
    ASSERT_TRUE(PostToUiHelperThread([&] {
      task();
      ran.set_value();
    }));
    ran.get_future().wait();
  }
  // The entries of the fetch folder.
  QStringList Entries() const {
    return QDir(QString::fromStdString(folder_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  }

  inline static kmvtest::ServiceDoubleProcess* service_ = nullptr;
  inline static QString* files_ = nullptr;
  // A folder two levels below a fresh one, so that "../" names have somewhere to go.
  QString root_ = testenv::MakeTempDir("fetchroot");
  std::string folder_ = [this] {
    QDir().mkpath(root_ + "im/session/");
    return (root_ + "im/session/").toStdString();
  }();
};

TEST_F(FetchedFilesTest, APeersFileNameNeverLeavesTheFolder) {
  const std::string outside = (root_ + "x.txt").toStdString();
  // Where the system's temporary folder would get it: a name no other run uses.
  const std::string escape = "kmv_fetch_escape_" + std::to_string(QCoreApplication::applicationPid()) + ".txt";
  const struct {
    std::string name;
    std::string landed;  // the file's name in the folder
  } cases[] = {
      {"../../x.txt", "x.txt"},
      {"../../../../../../../../tmp/" + escape, escape},
      {"..\\..\\x.txt", "x.txt"},
      {outside, "x.txt"},
      {"a/b/../c.txt", "c.txt"},
      {"..", "hello.txt"},
      {"../", "hello.txt"},
      {".hidden", "hidden"},
      {"name\x01\x1b[31m.txt", "name[31m.txt"},
      {"\xe4\xbd\x9c\xe4\xb8\x9a\xe2\x80\xae" "txt.exe", "\xe4\xbd\x9c\xe4\xb8\x9atxt.exe"},
      {"bad\xff\xfe utf8.txt", "bad utf8.txt"},
      {std::string(600, 'n') + ".pdf", std::string(196, 'n') + ".pdf"},
  };
  for (const auto& c : cases) {
    const std::string label = c.name.substr(0, 60);
    for (const QString& entry : Entries()) QFile::remove(QString::fromStdString(folder_) + entry);
    const std::string path = FetchFile("hello.txt", c.name, true);
    EXPECT_EQ(path, folder_ + c.landed) << label;
    EXPECT_EQ(Entries(), QStringList{QString::fromStdString(c.landed)}) << label;
    EXPECT_EQ(Read(QString::fromStdString(path)), "hello from the service\n") << label;
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outside)));
  EXPECT_FALSE(QFileInfo::exists(root_ + "im/x.txt"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString("/tmp/" + escape)));
}

TEST_F(FetchedFilesTest, AFileOutsideTheFolderIsNeverTakenForTheDownload) {
  // What an old download of that name would be (reused), and files of others.
  const QString secret = root_ + "secret.txt";
  {
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the teacher's own file\n");
  }
  for (const std::string& name : {std::string("../../secret.txt"), secret.toStdString()}) {
    const size_t before = Downloads("hello.txt");
    const std::string path = FetchFile("hello.txt", name, true);
    EXPECT_EQ(path, folder_ + "secret.txt") << name;
    EXPECT_EQ(Downloads("hello.txt"), before + 1) << name << ": fetched, not reported at once";
    EXPECT_EQ(Read(QString::fromStdString(path)), "hello from the service\n") << name;
    QFile::remove(QString::fromStdString(path));
  }
  // A link in the folder that points outside is no file of ours: the download replaces
  // the link and leaves its target alone.
  ASSERT_TRUE(QFile::link(secret, QString::fromStdString(folder_) + "link.txt"));
  const size_t before = Downloads("hello.txt");
  const std::string path = FetchFile("hello.txt", "link.txt", true);
  EXPECT_EQ(path, folder_ + "link.txt");
  EXPECT_EQ(Downloads("hello.txt"), before + 1);
  EXPECT_FALSE(QFileInfo(QString::fromStdString(path)).isSymLink());
  EXPECT_EQ(Read(secret), "the teacher's own file\n");

  // A file of ours that is there already is used as it is.
  const size_t again = Downloads("hello.txt");
  EXPECT_EQ(FetchFile("hello.txt", "link.txt", true), folder_ + "link.txt");
  EXPECT_EQ(Downloads("hello.txt"), again);
}

TEST_F(FetchedFilesTest, WhatAPictureFetchRefusesIsDeleted) {
  for (const char* served : {"page.html", "bomb.png"}) {
    const std::string path = Await([&](FetchCompletion done) {
      FileFetcher().FetchImage(service_->FileUrl(served), folder_, done, true, nullptr, "");
    });
    EXPECT_EQ(path, "") << served;
    EXPECT_EQ(Entries(), QStringList()) << served << ": the refused download stays";
  }
  // A picture is kept, and its name from the caller stays in the folder too.
  const std::string path = Await([&](FetchCompletion done) {
    FileFetcher().FetchImage(service_->FileUrl("small.png"), folder_, done, true, nullptr,
                             "../../small.png");
  });
  EXPECT_EQ(path, folder_ + "small.png");
  EXPECT_EQ(Entries(), QStringList{"small.png"});
}

// The pictures the download check meets, downloaded into an empty folder and found there
// again by the next fetch of their name. A whole picture is kept and then used as it is,
// with no request; one cut short, with its end in its first half or further from its end
// than the bounded tail (a peer's padding), or of another format, is refused: deleted
// after its download, fetched again when found in the folder. The end markers lie at and
// across the border of the 64 KiB blocks the end is read in, and at the tail's edge.
TEST_F(FetchedFilesTest, TheDownloadCheckKeepsWholePicturesOnly) {
  using testenv::LongJpeg;
  using testenv::LongPng;
  constexpr int kBlock = 64 * 1024;
  constexpr int kTail = int(FileFetcher::kEndSearchBytes);
  // `pad` bytes after the picture's end.
  const auto padded = [](const QByteArray& picture, int pad) {
    return picture + QByteArray(pad, '\0');
  };
  const QByteArray bmp = testenv::EncodeSmallPicture("BMP");
  const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01"
                       "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                       43);
  const struct {
    const char* name;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"plain.jpg", LongJpeg(0), true},
      {"plain.png", LongPng(0), true},
      {"plain.bmp", bmp, true},
      {"camera_padding.jpg", padded(LongJpeg(8000), 4000), true},
      // FF D9 first in the last block, across the border (FF in the block before), last
      // in the block before.
      {"end_starts_last_block.jpg", padded(LongJpeg(3 * kBlock), kBlock - 2), true},
      {"end_across_blocks.jpg", padded(LongJpeg(3 * kBlock), kBlock - 1), true},
      {"end_ends_block_before.jpg", padded(LongJpeg(3 * kBlock), kBlock), true},
      {"end_across_blocks.png", padded(LongPng(3 * kBlock), kBlock - 3), true},
      {"end_at_tail_edge.jpg", padded(LongJpeg(kTail + 4096), kTail - 2), true},
      {"end_at_tail_edge.png", padded(LongPng(kTail + 4096), kTail - 5), true},
      // A peer's whole picture with its end past the middle and the tail after it.
      {"end_past_tail.jpg", padded(LongJpeg(kTail + 4096), kTail - 1), false},
      {"end_past_tail.png", padded(LongPng(kTail + 4096), kTail - 4), false},
      {"end_in_first_half.jpg", padded(LongJpeg(2000), 3000), false},
      {"end_in_first_half.png", padded(LongPng(2000), 3000), false},
      {"cut_in_end.jpg", LongJpeg(3 * kBlock).chopped(1), false},
      {"cut.png", LongPng(3 * kBlock).chopped(3), false},
      {"cut.bmp", bmp.chopped(3), false},
      {"whole.gif", gif, false},
      // A camera's picture with its metadata, and floods of the segments the JPEG decoder
      // keeps (40,000 empty comments held a header read for 1.9 s): refused before any
      // decoder reads them.
      {"camera.jpg", jpegtest::AfterStart(
                         jpegtest::Encoded(64, 48),
                         jpegtest::ExifSegment(6, jpegtest::Encoded(16, 12)) +
                             jpegtest::XmpSegment() +
                             jpegtest::IccSegments(jpegtest::SrgbProfile(), 200)),
       true},
      {"comment_flood.jpg",
       jpegtest::AfterStart(jpegtest::Encoded(64, 48), jpegtest::EmptySegments(0xFE, 40000)),
       false},
      {"app1_flood.jpg",
       jpegtest::AfterStart(jpegtest::Encoded(64, 48), jpegtest::EmptySegments(0xE1, 4096)),
       false},
      {"app2_flood.jpg",
       jpegtest::AfterStart(jpegtest::Encoded(64, 48), jpegtest::EmptySegments(0xE2, 4096)),
       false},
  };
  for (const auto& c : cases) {
    ASSERT_LE(c.bytes.size(), FileFetcher::kMaxImageBytes) << c.name;
    WriteServed(c.name, c.bytes);
  }
  const QString folder = QString::fromStdString(folder_);

  // Every fetch at once: a refused download gets its second look 2 s later.
  const auto fetch_all = [&](std::vector<int>* results) {
    std::vector<std::shared_ptr<std::promise<std::string>>> promises;
    for (const auto& c : cases) {
      auto promise = std::make_shared<std::promise<std::string>>();
      promises.push_back(promise);
      results->push_back(FileFetcher().FetchImage(
          service_->FileUrl(c.name), folder_,
          [promise](std::string path) { promise->set_value(path); }, true, nullptr, ""));
    }
    std::vector<std::string> paths;
    for (auto& promise : promises) {
      auto future = promise->get_future();
      paths.push_back(future.wait_for(std::chrono::seconds(60)) == std::future_status::ready
                          ? future.get()
                          : "<none>");
    }
    return paths;
  };
  QStringList kept;
  for (const auto& c : cases)
    if (c.whole) kept << c.name;
  kept.sort();

  std::vector<int> downloaded;
  const std::vector<std::string> first = fetch_all(&downloaded);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(Downloads(c.name), 1u) << c.name;
    EXPECT_EQ(first[i], c.whole ? folder_ + c.name : "") << c.name;
  }
  EXPECT_EQ(Entries(), kept) << "what was refused stays";

  // Found in the folder (each as it was served) by the next fetch of its name.
  for (const auto& c : cases) {
    QFile file(folder + c.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
  }
  std::map<std::string, size_t> before;
  for (const auto& c : cases) before[c.name] = Downloads(c.name);
  std::vector<int> again;
  const std::vector<std::string> second = fetch_all(&again);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // A whole file in the folder is used as it is, with no request.
    EXPECT_EQ(Downloads(c.name), before[c.name] + (c.whole ? 0 : 1)) << c.name;
    EXPECT_EQ(second[i], c.whole ? folder_ + c.name : "") << c.name;
  }
  EXPECT_EQ(Entries(), kept);
}

// What every caller of one fetch got: the paths, in the order they came.
struct Results {
  std::mutex mutex;
  std::vector<std::string> paths;
  std::map<int, int> calls;  // by caller

  FetchCompletion For(int caller) {
    return [this, caller](std::string path) {
      std::lock_guard<std::mutex> lock(mutex);
      paths.push_back(path);
      ++calls[caller];
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return paths.size();
  }
};

// Callers asking for one address into one file while it is under way share its one
// download, whatever it ends with: the file for each of them, or the failure for each.
TEST_F(FetchedFilesTest, CallersOfOneFileAtOnceShareOneDownloadAndItsEnd) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkRed);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  WriteServed("shared.png", png);
  const struct {
    const char* served;
    bool found;
  } cases[] = {{"shared.png", true}, {"never-served.png", false}};
  for (const auto& c : cases) {
    SetFault(c.served, "hold");
    Results results;
    for (int i = 0; i < 50; ++i)
      FileFetcher().FetchImage(service_->FileUrl(c.served), folder_, results.For(i), true, nullptr,
                               "");
    ASSERT_TRUE(WaitUntil([&] { return Held(c.served) >= 1; })) << c.served;
    ASSERT_EQ(service_->Fetch("POST", std::string("/__test/release?path=/files/") + c.served).status, 200);
    ASSERT_TRUE(WaitUntil([&] { return results.Count() == 50; })) << c.served;
    SetFault(c.served, "none");
    EXPECT_EQ(Downloads(c.served), 1u) << c.served;
    for (const std::string& path : results.paths)
      EXPECT_EQ(path, c.found ? folder_ + c.served : "") << c.served;
    EXPECT_EQ(results.calls.size(), 50u) << c.served;
  }

  // The file is there now: callers at once share one look at it, on task thread 3 and
  // never on their own, and no request.
  int64_t checks_there = 0;
  std::promise<void> go;
  ASSERT_TRUE(PostToUiHelperThread([&] {
    checks_there = FileFetcher::ImageChecksOnThisThread();
    go.get_future().wait();  // until every caller has asked
  }));
  const int64_t checks_here = FileFetcher::ImageChecksOnThisThread();
  Results again;
  for (int i = 0; i < 50; ++i)
    FileFetcher().FetchImage(service_->FileUrl("shared.png"), folder_, again.For(i), true, nullptr,
                             "");
  EXPECT_EQ(FileFetcher::ImageChecksOnThisThread(), checks_here) << "checked on the caller's thread";
  go.set_value();
  ASSERT_TRUE(WaitUntil([&] { return again.Count() == 50; }));
  OnThread3([&] { checks_there = FileFetcher::ImageChecksOnThisThread() - checks_there; });
  EXPECT_EQ(checks_there, 1);
  EXPECT_EQ(Downloads("shared.png"), 1u);
  for (const std::string& path : again.paths) EXPECT_EQ(path, folder_ + "shared.png");
}

// One caller leaving leaves the download to the others; the last one leaving stops it,
// and the next caller gets a download of its own.
TEST_F(FetchedFilesTest, ACallerLeavingLeavesTheDownloadToTheOthers) {
  SetFault("hello.txt", "hold");
  const std::string url = service_->FileUrl("hello.txt");
  Results results;
  int first = 0;
  const int ids[] = {
      first = FileFetcher().FetchFile(url, folder_, results.For(0), true, nullptr, "left.txt", ""),
      FileFetcher().FetchFile(url, folder_, results.For(1), true, nullptr, "left.txt", ""),
      FileFetcher().FetchFile(url, folder_, results.For(2), true, nullptr, "left.txt", ""),
  };
  ASSERT_TRUE(WaitUntil([&] { return Held("hello.txt") == 1; }));
  EXPECT_TRUE(FileFetcher::CancelFetch(first));
  EXPECT_FALSE(FileFetcher::CancelFetch(first)) << "gone already";
  ASSERT_EQ(service_->Fetch("POST", "/__test/release?path=/files/hello.txt").status, 200);
  ASSERT_TRUE(WaitUntil([&] { return results.Count() == 2; }));
  OnThread3([] {});
  EXPECT_EQ(results.calls, (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(Read(QString::fromStdString(folder_) + "left.txt"), "hello from the service\n");
  EXPECT_FALSE(FileFetcher::CancelFetch(ids[1])) << "ended";

  // Every caller leaves: the download stops, and a later caller's is a new one.
  Results gone;
  const int a = FileFetcher().FetchFile(url, folder_, gone.For(0), true, nullptr, "gone.txt", "");
  const int b = FileFetcher().FetchFile(url, folder_, gone.For(1), true, nullptr, "gone.txt", "");
  ASSERT_TRUE(WaitUntil([&] { return Held("hello.txt") == 1; }));
  EXPECT_TRUE(FileFetcher::CancelFetch(a));
  EXPECT_TRUE(FileFetcher::CancelFetch(b));
  Results later;
  FileFetcher().FetchFile(url, folder_, later.For(0), false, nullptr, "gone.txt", "");
  ASSERT_TRUE(WaitUntil([&] { return Held("hello.txt") == 2; })) << "the new caller waits for "
                                                                     "the stopped download";
  ASSERT_EQ(service_->Fetch("POST", "/__test/release?path=/files/hello.txt").status, 200);
  ASSERT_TRUE(WaitUntil([&] { return later.Count() == 1; }));
  SetFault("hello.txt", "none");
  OnThread3([] {});
  EXPECT_EQ(later.paths, std::vector<std::string>{folder_ + "gone.txt"});
  EXPECT_EQ(gone.Count(), 0u) << "a caller that left heard of the end";
}

// A file asked for anew gets what the host has now, though a download of its address
// into that file is held by the host: the lesson's manual asked again after a cut while
// its first load waits. Each download is written beside the file and takes its place
// whole; nothing else is left in the folder.
TEST_F(FetchedFilesTest, AFileAskedForAnewIsADownloadOfItsOwn) {
  SetFault("hello.txt", "hold");
  const std::string url = service_->FileUrl("hello.txt");
  Results held;
  FileFetcher().FetchFile(url, folder_, held.For(0), false, nullptr, "anew.txt", "");
  ASSERT_TRUE(WaitUntil([&] { return Held("hello.txt") == 1; }));
  SetFault("hello.txt", "none");
  EXPECT_EQ(FetchFile("hello.txt", "anew.txt", false), folder_ + "anew.txt");
  EXPECT_EQ(Read(QString::fromStdString(folder_) + "anew.txt"), "hello from the service\n");
  EXPECT_EQ(held.Count(), 0u) << "the held download is not the new caller's";
  ASSERT_EQ(service_->Fetch("POST", "/__test/release?path=/files/hello.txt").status, 200);
  ASSERT_TRUE(WaitUntil([&] { return held.Count() == 1; }));
  OnThread3([] {});
  EXPECT_EQ(held.paths, std::vector<std::string>{folder_ + "anew.txt"});
  EXPECT_EQ(Entries(), QStringList{"anew.txt"});
}

// A fetch is known by what identifies its result: the same address into two files is two
// downloads; a caller of the other kind for a file under way waits for it and then goes
// its own way, here finding the file just written.
TEST_F(FetchedFilesTest, OneFileIsWrittenByOneDownloadAtATime) {
  SetFault("small.png", "hold");
  const std::string url = service_->FileUrl("small.png");
  QDir().mkpath(root_ + "other/");
  const std::string other = (root_ + "other/").toStdString();
  Results results;
  const size_t before = Downloads("small.png");
  FileFetcher().FetchImage(url, folder_, results.For(0), true, nullptr, "");
  FileFetcher().FetchImage(url, other, results.For(1), true, nullptr, "");
  FileFetcher().FetchFile(url, folder_, results.For(2), true, nullptr, "", "");
  // Queued behind the picture fetch too, and leaving before it ends: never told.
  Results left;
  EXPECT_TRUE(FileFetcher::CancelFetch(
      FileFetcher().FetchFile(url, folder_, left.For(0), true, nullptr, "", "")));
  ASSERT_TRUE(WaitUntil([&] { return Held("small.png") == 2; }));
  ASSERT_EQ(service_->Fetch("POST", "/__test/release?path=/files/small.png").status, 200);
  ASSERT_TRUE(WaitUntil([&] { return results.Count() == 3; }));
  SetFault("small.png", "none");
  EXPECT_EQ(Downloads("small.png"), before + 2) << "one per file";
  OnThread3([] {});
  EXPECT_EQ(left.Count(), 0u);
  std::lock_guard<std::mutex> lock(results.mutex);
  std::vector<std::string> paths = results.paths;
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected{folder_ + "small.png", folder_ + "small.png", other + "small.png"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
}

}  // namespace
