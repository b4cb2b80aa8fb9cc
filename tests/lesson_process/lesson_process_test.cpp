// Whole one-to-one lessons with the simulated student, the program run as a child process against
// the service double: sign-in, then a Go lesson and a chess lesson, each opened through its entry
// point, each with its own IM id, driven by the teacher's clicks and keys on the window (start,
// stones and pieces with a take, a castle and a promotion, a new duel board, the end button and its
// question), drawn on, the student lost for 20 s and recovered while the window shows the loss,
// ended, closed and announced in the student's chat; the log-out through the user menu and the
// exit, in order (lesson_child.cpp says what the child does). No move is lost or doubled: the
// boards of both sides agree, and the whiteboard files restore to the same board through
// lesson_replay.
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
#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "tests/lesson_process/lesson_child_run.h"

namespace {

using child_trace::ReadLines;

// A lesson's two whiteboard files ("<course>_<ms>_tea.txt" and "_stu.txt") under the data folder,
// their records merged by time stamp (the teacher's first on a tie) into one file, as both sides'
// traffic in the channel's order; "" when there are none.
QString MergedWhiteboardFiles(const QString& dataDir, const QString& course) {
  QDirIterator it(dataDir, {course + "_*_tea.txt"}, QDir::Files, QDirIterator::Subdirectories);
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
      records.push_back(
          {static_cast<uint32_t>(r.timeOffset), side, QByteArray::fromStdString(one)});
    }
    ++side;
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return std::tie(a.offset, a.side) < std::tie(b.offset, b.side);
  });
  const QString merged = testenv::MakeTempDir("merged") + course + ".txt";
  QFile out(merged);
  if (!out.open(QIODevice::WriteOnly)) return QString();
  for (const Record& r : records) out.write(r.bytes);
  return merged;
}

// What lesson_replay prints of a board, from a board's rows ("/" after each, from the top): a Go
// board's rows as they are, a chess board as the placement field of its FEN.
QString ReplayForm(const QString& rows, bool chess) {
  if (!chess) return rows;
  QString fen;
  for (const QString& row : rows.split('/', Qt::SkipEmptyParts)) {
    if (!fen.isEmpty()) fen += '/';
    int empty = 0;
    for (QChar c : row) {
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty) fen += QString::number(empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += QString::number(empty);
  }
  return fen;
}

// The board lesson_replay printed after "board <kind> ...", in the form ReplayForm gives.
QString ReplayedBoard(const QStringList& printed, bool chess) {
  const int at = chess ? printed.indexOf("board 3 chess") : printed.indexOf("board 2 go 19");
  if (at < 0) return QString();
  return chess ? printed.value(at + 1) : printed.mid(at + 1, 19).join('/') + "/";
}

QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

TEST(LessonProcessTest, AGoLessonAndAChessLessonWithTheSimulatedStudentFromSignInToExit) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const child_run::Outcome run = RunLessonChild(service, QString(KMV_LESSON_CHILD));
  ASSERT_EQ(child_run::Failure(run), "");
  const QString& dataDir = run.dataDir;

  const QStringList& lines = run.trace;
  const std::string all = lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("refused")) << all;
  EXPECT_FALSE(lines.join('\n').contains("differ")) << all;
  QStringList wanted = {"login clicked", "student joined 1", "signed_in main_window"};
  // Each lesson: ten moves each way (twenty in both logs), the strokes, the teacher's moves while
  // the student is silently gone, twenty seconds of loss, and every move back after the recovery.
  const struct {
    QString name;
    QString imId;
    int away;
  } lessons[] = {{"go", "7100000001", 2}, {"chess", "7100000002", 1}};
  for (const auto& lesson : lessons) {
    const QString n = lesson.name + " ";
    const QString moves = QString::number(20 + lesson.away);
    wanted += QStringList{n + "lesson opened im " + lesson.imId,
                          n + "start clicked peer_version 14",
                          n + "lesson started course", n + "start notice closed"};
    if (lesson.name == "chess")
      wanted += QStringList{n + "new board clicked", n + "new board dialog filled 1 name 对局",
                            n + "new board created", n + "duel board shown mode 1",
                            n + "promotion queen clicked"};
    wanted += QStringList{
        n + "boards game log_vs_student equal window_vs_student equal moves 20 student_moves 20",
        n + "strokes sent",
        n + "strokes student_saw 4 teacher_saw 3",
        n + "student dropped",
        n + "moved while away " + QString::number(lesson.away),
        n + "reconnect display cover 1 toast 1 countdown ",
        n + "teacher saw student lost",
        n + "student back",
        n + "reconnect display cleared 1",
        n + "boards after_recovery log_vs_student equal window_vs_student equal moves " + moves +
            " student_moves " + moves,
        n + "final_board ",
        n + "sync notice closed",
        n + "end clicked",
        n + "end confirmed",
        n + "lesson window closed student_saw_end 1",
        // The service ends each lesson's own IM session once and answers its time span.
        n + "end notice to kmvstu2001 type 4 flag 1 timespan 1"};
  }
  wanted += QStringList{"user menu clicked", "logout clicked", "exit confirmed", "returned 0"};
  child_expect::StepsInOrder(lines, wanted);

  // While the student was lost the window covered the board, showed the toast with the student's
  // loss, and its countdown ran down.
  for (const QString& line : lines) {
    const QRegularExpressionMatch shown = QRegularExpression(
        "^(go|chess) reconnect display .* countdown (\\S*) tip (.*)$").match(line);
    if (!shown.hasMatch()) continue;
    EXPECT_EQ(shown.captured(3), "学生已断线，正在尝试重新连接...") << line.toStdString();
    const QStringList values = shown.captured(2).split(',', Qt::SkipEmptyParts);
    EXPECT_GE(values.size(), 2) << line.toStdString();
    for (int i = 0; i < values.size(); ++i) {
      EXPECT_GT(values[i].toInt(), 0) << line.toStdString();
      if (i > 0) {
        EXPECT_LT(values[i].toInt(), values[i - 1].toInt()) << line.toStdString();
      }
    }
  }

  // The exit ran its steps in order, after the sign-out reached the service.
  child_expect::OrderlyExit(dataDir);
  const QStringList log = ReadLines(dataDir + "Kalmorvend_tea/NIM/log.txt");
  EXPECT_FALSE(log.join('\n').contains("ExitProcess with exception"));
  EXPECT_FALSE(log.join('\n').contains("end im failed")) << log.join('\n').toStdString();
  EXPECT_EQ(service.Requests("/member/external/teacher/teacher/logout").size(), 1u);

  // The service saw two lessons: each started, checked, ended by the teacher, its IM ended.
  const Json::Value starts = service.Requests("/course/external/online/start");
  ASSERT_EQ(starts.size(), 2u);
  for (const Json::Value& start : starts) {
    EXPECT_EQ(Field(start, "parentId"), "2001");
    EXPECT_EQ(Field(start, "type"), "balance");
  }
  const Json::Value checks = service.Requests("/course/external/online/check");
  const Json::Value ends = service.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 2u);
  QStringList checked;
  for (const Json::Value& check : checks) checked << Field(check, "courseId");
  QStringList courses;
  for (const Json::Value& end : ends) {
    EXPECT_EQ(Field(end, "endBy"), "0");
    EXPECT_TRUE(checked.contains(Field(end, "courseId"))) << Field(end, "courseId").toStdString();
    courses << Field(end, "courseId");
  }
  EXPECT_NE(courses.value(0), courses.value(1));
  // Each lesson ended its own IM session.
  QStringList imIds;
  for (const Json::Value& end : service.Requests("/im/external/im/end-im/"))
    imIds << Field(end, "imId");
  EXPECT_EQ(imIds, (QStringList{"7100000001", "7100000002"}));

  // Each lesson's whiteboard files, merged by their time stamps, restore through lesson_replay to
  // the board both sides ended with.
  for (const QString& line : lines) {
    const QRegularExpressionMatch final =
        QRegularExpression("^(go|chess) final_board (\\d+) (\\S+)$").match(line);
    if (!final.hasMatch()) continue;
    const bool chess = final.captured(1) == "chess";
    const QString course = final.captured(2);
    EXPECT_TRUE(courses.contains(course)) << course.toStdString();
    const QString merged = MergedWhiteboardFiles(dataDir, course);
    ASSERT_FALSE(merged.isEmpty())
        << "no whiteboard files of " << course.toStdString() << " under " << dataDir.toStdString();
    QProcess replay;
    replay.start(QString(KMV_LESSON_REPLAY), {merged});
    ASSERT_TRUE(replay.waitForFinished(120000));
    const QStringList printed = QString::fromUtf8(replay.readAllStandardOutput()).split('\n');
    EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
    // The opening (40), the start (7), the duel board (67, chess) and every move, once.
    EXPECT_TRUE(printed.contains("commands 24 refused 0")) << printed.join('\n').toStdString();
    EXPECT_EQ(ReplayedBoard(printed, chess), ReplayForm(final.captured(3), chess))
        << printed.join('\n').toStdString();
  }
  EXPECT_EQ(lines.filter(QRegularExpression("^(go|chess) final_board ")).size(), 2) << all;
}

}  // namespace
