// A hostile peer against the running program (im_flood_child.cpp says what the child
// does): a 10 MB text full of emoji, a picture that declares itself 100,000,000 px tall
// and 10,000 messages reach the chat, and the program stays usable throughout: the UI
// thread never stalls long, the resident memory stays bounded, the text after the tall
// picture can be scrolled to, and only the open session builds bubbles, no more than its
// window.
#include <gtest/gtest.h>

#include <cstdio>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <vector>

#include "support/test_env.h"
#include "chat_process_run.h"
#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"

namespace {

using chat_process::After;

// What the teacher would call a frozen window, counted in the UI thread's own processor
// time across its longest gap between two ticks: a stall the program makes is work on that
// thread, while the machine's load only stretches the wall time around it. And the memory a
// chat may take for the whole flood (the window of bubbles and the bounded records: tens
// of MB).
constexpr int kMaxStallCpuMs = 2000;
constexpr int kMaxRssGrowthMb = 250;

TEST(ImFloodTest, AHostilePeerNeitherFreezesNorFillsTheProgram) {
  const QString files = testenv::MakeTempDir("files");
  ASSERT_TRUE(QFile::copy(QString(KMV_SERVICE_FILES) + "/photo.jpg", files + "photo.jpg"));
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error, {"--files", files.toStdString()})) << error;
  const child_run::Options options = chat_process::ChatRunOptions(
      service, [](const QString&) { return QString(KMV_DEMO_IM_FIXTURE); });
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_IM_FLOOD_CHILD), QString(KMV_QM_FILE), options);
  ASSERT_EQ(child_run::Failure(run), "");
  EXPECT_EQ(child_run::CrashDumps(run.dataDir), "");

  const QStringList& lines = run.trace;
  const std::string all = lines.join('\n').toStdString();
  child_expect::StepsInOrder(lines, {"login clicked", "signed_in main_window", "chat page shown",
                                     "session opened", "long text", "tall picture", "flood",
                                     "bounds", "logout popup", "returned 0"});

  // The long text is a bubble of the composer's longest message, not megabytes of layout.
  const QRegularExpressionMatch text =
      QRegularExpression("^ height (\\d+)$").match(After(lines, "long text"));
  ASSERT_TRUE(text.hasMatch()) << all;
  EXPECT_LT(text.captured(1).toInt(), 3000) << all;
  // The tall picture is bounded and the text after it is in view at the end.
  const QRegularExpressionMatch picture =
      QRegularExpression("^ height (\\d+) after in_view$").match(After(lines, "tall picture"));
  ASSERT_TRUE(picture.hasMatch()) << all;
  EXPECT_LE(picture.captured(1).toInt(), 1100) << all;
  // Only the open session built bubbles, no more than its window.
  const QRegularExpressionMatch flood =
      QRegularExpression("^ open_frames (\\d+) window (\\d+) closed_frames (\\d+)$")
          .match(After(lines, "flood"));
  ASSERT_TRUE(flood.hasMatch()) << all;
  EXPECT_EQ(flood.captured(1).toInt(), flood.captured(2).toInt()) << all;
  EXPECT_EQ(flood.captured(3).toInt(), 0) << all;
  const QRegularExpressionMatch bounds =
      QRegularExpression("^ stall_ms (\\d+) stall_cpu_ms (\\d+) rss_growth_mb (-?\\d+)$")
          .match(After(lines, "bounds"));
  ASSERT_TRUE(bounds.hasMatch()) << all;
  EXPECT_LT(bounds.captured(2).toInt(), kMaxStallCpuMs) << all;
  EXPECT_LT(bounds.captured(3).toInt(), kMaxRssGrowthMb) << all;
  // The figures, for whoever compares runs.
  std::printf("flood figures: long text bubble %s px, tall picture %s px, longest UI stall %s ms "
              "(wall), %s ms of UI thread processor time in one gap, resident growth %s MB\n",
              text.captured(1).toUtf8().constData(), picture.captured(1).toUtf8().constData(),
              bounds.captured(1).toUtf8().constData(), bounds.captured(2).toUtf8().constData(),
              bounds.captured(3).toUtf8().constData());
}

}  // namespace
