// A whole one-to-one lesson with the simulated student, the program run as a child process
// against the service double: sign-in, the lesson opened through its entry point, start,
// a Go game, the student lost for 20 s and recovered, the end, the close, the sign-out and
// the exit, in order (lesson_child.cpp says what the child does).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <json/json.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "command/whiteboard_record.h"
#include "support/test_env.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
}

// Index of each wanted line (by prefix) after the previous one; -1 where missing.
std::vector<int> InOrder(const QStringList& lines, const QStringList& wanted) {
  std::vector<int> at;
  int from = 0;
  for (const QString& w : wanted) {
    int found = -1;
    for (int i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(w)) {
        found = i;
        break;
      }
    at.push_back(found);
    if (found >= 0) from = found + 1;
  }
  return at;
}

// The lesson's two whiteboard files ("<course>_<ms>_tea.txt" and "_stu.txt") under the data
// folder, their records merged by time stamp (the teacher's first on a tie) into one file,
// as both sides' traffic in the channel's order; "" when there are none.
QString MergedWhiteboardFiles(const QString& dataDir) {
  QDirIterator it(dataDir, {"*_tea.txt"}, QDir::Files, QDirIterator::Subdirectories);
  if (!it.hasNext()) return QString();
  const QString tea = it.next();
  const QString stu = tea.left(tea.size() - 8) + "_stu.txt";
  struct Record {
    uint32_t offset;
    int side;
    QByteArray bytes;
  };
  std::vector<Record> records;
  int side = 0;
  for (const QString& path : {tea, stu}) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray data = file.readAll();
    std::vector<WhiteboardRecord> split;
    SplitManualRecords(data.toStdString(), false, &split);
    for (const WhiteboardRecord& r : split) {
      std::string one;
      AppendWhiteboardRecord(&one, static_cast<uint32_t>(r.timeOffset), r.payload);
      records.push_back({static_cast<uint32_t>(r.timeOffset), side, QByteArray::fromStdString(one)});
    }
    ++side;
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return std::tie(a.offset, a.side) < std::tie(b.offset, b.side);
  });
  const QString merged = testenv::MakeTempDir("merged") + "lesson.txt";
  QFile out(merged);
  if (!out.open(QIODevice::WriteOnly)) return QString();
  for (const Record& r : records) out.write(r.bytes);
  return merged;
}

QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

TEST(LessonProcessTest, OneLessonWithTheSimulatedStudentFromSignInToExit) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QString deployError;
  const QString program =
      program_deployment::Deploy(testenv::MakeTempDir("program"), QString(KMV_LESSON_CHILD),
                                 QString(KMV_QM_FILE), service, &deployError);
  ASSERT_FALSE(program.isEmpty()) << deployError.toStdString();

  const QString dataDir = testenv::MakeTempDir("child");
  ASSERT_TRUE(program_deployment::PrepareDataFolder(dataDir));
  const QString trace = dataDir + "trace.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QProcessEnvironment signIn = program_deployment::SignInEnvironment(service);
  for (const QString& key : signIn.keys()) env.insert(key, signIn.value(key));
  env.insert("XDG_DATA_HOME", dataDir);
  env.insert("KMV_APP_TRACE", trace);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, QStringList());
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForFinished(240000)) << ReadLines(trace).join('\n').toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);

  const QStringList lines = ReadLines(trace);
  const std::string all = lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("failed ")) << all;
  EXPECT_FALSE(lines.join('\n').contains("refused")) << all;
  const QStringList wanted = {"login clicked",
                              "signed_in main_window",
                              "student joined 1",
                              "lesson opened",
                              "start pressed peer_version 14",
                              "lesson started course",
                              "boards go log_vs_student equal window_vs_student equal entries 21",
                              "strokes sent",
                              "strokes student_saw 4 teacher_saw 3",
                              "student dropped",
                              "student back",
                              "boards after_recovery log_vs_student equal window_vs_student equal entries 23",
                              "final_board ",
                              "end requested",
                              "lesson window closed student_saw_end 1",
                              "logout popup",
                              "returned 0"};
  const std::vector<int> at = InOrder(lines, wanted);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << wanted[i].toStdString() << "\n" << all;

  // The service saw one lesson: started, checked, ended by the teacher, its IM ended.
  const Json::Value starts = service.Requests("/course/external/online/start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(Field(starts[0], "parentId"), "2001");
  EXPECT_EQ(Field(starts[0], "type"), "balance");
  EXPECT_GE(service.Requests("/course/external/online/check").size(), 1u);
  const Json::Value ends = service.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Field(ends[0], "endBy"), "0");
  EXPECT_EQ(Field(ends[0], "courseId"), Field(service.Requests("/course/external/online/check")[0], "courseId"));
  EXPECT_EQ(service.Requests("/im/external/im/end-im/").size(), 1u);

  // The whiteboard files, merged by their time stamps, restore through lesson_replay to the
  // board both sides ended with.
  QString finalBoard;
  for (const QString& line : lines)
    if (line.startsWith("final_board ")) finalBoard = line.mid(12);
  const QString merged = MergedWhiteboardFiles(dataDir);
  ASSERT_FALSE(merged.isEmpty()) << "no whiteboard files under " << dataDir.toStdString();
  QProcess replay;
  replay.start(QString(KMV_LESSON_REPLAY), {merged});
  ASSERT_TRUE(replay.waitForFinished(60000));
  const QStringList printed = QString::fromUtf8(replay.readAllStandardOutput()).split('\n');
  const int board = printed.indexOf("board 2 go 19");
  ASSERT_GE(board, 0) << printed.join('\n').toStdString();
  EXPECT_EQ(printed.mid(board + 1, 19).join('/') + "/", finalBoard)
      << printed.join('\n').toStdString();
}

}  // namespace
