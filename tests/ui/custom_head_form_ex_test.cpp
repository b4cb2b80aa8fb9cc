#include "ui/custom_head_form_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>
// A head picture of 25 million pixels is decoded at the head's size off the UI thread
// (the download's own thread here), so the UI thread only shows it.
TEST_F(HeadImageTest, AVastPictureReachesTheUiThreadDecoded) {
  FetchDouble fetch;
  CustomHeadFormEx head(52, 52, false);
  std::vector<std::wstring> reported;
  head.LoadHeadImage("https://img.example.com/u/vast.png",
                     [&](std::wstring path) { reported.push_back(path); });
  const QString vast = testenv::MakeTempDir("vast") + "vast.png";
  ASSERT_TRUE(testenv::WriteBlackPng(vast, 5000, 5000));
  fetch.Complete(0, vast.toStdString());
  // The UI thread's own processor time, which a loaded machine does not stretch: a whole
  // decode and scaling of the picture takes seconds of it.
  const auto uiCpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
  };
  const double before = uiCpuMs();
  ASSERT_TRUE(uitest::WaitUntil([&] { return !reported.empty(); }));
  const QImage shown = Composed(head);
  EXPECT_LT(uiCpuMs() - before, 500) << "the UI thread decoded the picture";
  EXPECT_EQ(reported[0], vast.toStdWString());
  EXPECT_EQ(shown.pixelColor(26, 26), QColor(Qt::black));
}

TEST_F(HeadImageTest, WidgetGoneBeforeTheDownloadEnds) {
  FetchDouble fetch;
  std::atomic<int> calls{0};
  auto* head = new CustomHeadFormEx(52, 52, true);
  head->LoadHeadImage("https://img.example.com/u/e5.png", [&](std::wstring) { ++calls; });
  delete head;
  fetch.Complete(0, SolidPng(Qt::red).toStdString());
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
