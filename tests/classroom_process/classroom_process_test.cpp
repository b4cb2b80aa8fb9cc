// A whole class with six simulated students, the program run as a child process against the
// service double: sign-in, the entry into a class-course room in progress, the rebuild, the
// start by the class button, the students' chat lines in the right bar, a raised hand,
// twenty stones by the teacher's clicks, a student who leaves and comes back up to date
// from the channel record, the teacher's own connection cut as he places a stone, down for
// 20 s and the lesson rebuilt from the channel record with that stone, a manual loaded
// from the library, two strokes drawn on the board, a whiteboard page added and drawn on,
// a seated student's stone while the teacher's drop is in progress, two students seated
// playing a Go duel under the teacher's turn control (a stone out of turn refused), a
// student's teacher's commands refused, hostile students' commands (a clear, a step back, a
// new board, a stone, a version answer, a manual on a silent host, envelopes the record
// does not hold, a hand with a clear in one message) refused live, more sent while the
// teacher's connection was cut, and all of it refused again by the rebuild, with the host
// of the teacher's own manual gone silent; a second cut with the one thing the rebuild takes
// from a gap without its sender, a stone a seated student could have played there, which
// the students refuse and his board takes: the boards then differ by that stone alone;
// the end by the class button and its question,
// then a chess course's room with two other students playing a duel (captures, a castle,
// a promotion), the log-out and the exit in order (classroom_child.cpp says what the
// child does). After each of these steps every student's board log equals the teacher's,
// but for that one stone after the second cut.
// And a fresh program rebuilding a lesson whose manual was loaded by the one before.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <json/json.h>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"

namespace {

TEST(ClassroomProcessTest, AClassWithSixSimulatedStudentsFromSignInToExit) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASSROOM_CHILD),
                                                QString(KMV_QM_FILE), QProcessEnvironment(), 480000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);

  const QStringList& lines = run.trace;
  const QStringList wanted = {
      "login clicked",
      "signed_in main_window",
      "classroom opened room class_880001 students entered 1",
      "students in 7",  // the teacher and six students online
      "lesson rebuilt",
      "start clicked",
      "lesson started students_saw_start 6",
      "chat lines shown 6",
      "hand raised stu3003",
      "hand lowered stu3003",
      "stones played 20",
      "student left stu3006",
      "stones played while away 22",
      "student returned stu3006 up to date",
      "board chains equal 6 of 6 moves 22 chain ",
      "teacher cut, loss shown",
      "away 20 s countdown ",
      "teacher back on the socket",
      "rebuilt after the drop moves ",
      "sync notice closed",
      // The stone placed at the cut came back. The hand raised while the teacher was away
      // reached the record with no sender: a hand names a student the room knows and harms
      // no one but him, so it is taken as his and shows raised.
      "after the drop chains equal 6 moves 24 hand up, the stone of the cut shown",
      "manual library clicked",
      "manual confirmed",
      "manual heard by 6 students",
      // The manual's six stones on the teacher's board and the same board everywhere.
      "manual loaded, says 成功导入棋谱数据！ stones 6 chains equal 6 of 6 moves 6 chain ",
      "pen taken",
      "strokes drawn 2",
      "strokes heard by every student, starts 2 ends 2 with points",
      // A whiteboard page added, drawn on, and the board again.
      "whiteboard tab clicked",
      "whiteboard shown to 6 students, page added",
      "students on page 1, stroke drawn",
      "whiteboard stroke on page 1 for 6 students, board tab clicked",
      "back on the board with 6 students",
      // Two students seated and playing a duel under the teacher's turn control.
      "seated top stu3001 heard by 6",
      "seated bottom stu3002 heard by 6",
      // A seated student's stone came while the teacher held the button down.
      "drop with a student's stone, teacher 0 student 1 moves 2 chains equal 6 of 6",
      "duel start clicked",
      "duel dialog 对弈模式 19路",
      "duel started heard by 6 board held",
      "teacher held off, board -1 moves 0 stepping closed",
      "out of turn refused on the teacher's board empty, chains equal 6 of 6 moves 6",
      "duel stones applied 20 of 20 out of turn refused moves 20 turn shown 20",
      "duel over heard by 6 board free stepping open",
      "go duel chains equal 6 of 6 moves 20 chain ",
      // A step back, a cleared board, a new board and the end, sent by a student.
      "teacher's commands from a student refused, board kept chains equal 6 of 6 lesson open ended for 0",
      // Hostile students' commands refused (in envelopes the record keeps and in ones it
      // does not; a hand with a clear in one message shows the hand only), then the
      // teacher cut while they send more that no student of the room could send there (a
      // clear, a step back, a new board, a stone where the duel's black stands, a manual),
      // and the host of his own manual silent: the rebuild refuses all of it too, asks no
      // update, fetches and waits for no manual (his own is kept: its board is back in the
      // lesson's history), and shows what the log holds.
      "hostile students refused, own hand shown, board kept chains equal 6 of 6 shown as logged room open",
      "hostile stage: teacher cut, loss shown, sent while away, refused by 6 students",
      "hostile stage: back on the socket",
      "after the rebuild hostile commands still refused, board kept chains equal 6 of 6 shown as "
      "logged room open, no manual failure, manual hosts asked 0, history kept with the manual's "
      "board 1 of 1",
      // Cut again, one of them sends a black stone on a free point, in turn for the student
      // on the bottom seat. The students know its sender and refuse it; the record keeps no
      // sender, and the rebuild takes it where a seated student could have played it: the
      // teacher's board is every student's with that stone last, and nothing else changed.
      "hostile stage: teacher cut again, a stone the bottom seat could have played sent while "
      "away, refused by 6 students",
      "hostile stage: back on the socket",
      "after the second rebuild the stone the bottom seat could have played taken last, the rest "
      "kept chains equal 6 of 6 but for it, teacher's changed, shown as logged with the stone, room "
      "open, no manual failure, manual hosts asked 0, history kept with the manual's board 1 of 1",
      "end clicked",
      "end confirmed",
      "classroom closed",
      // A chess course's room: two other students play a duel.
      "chess room asked",
      "chess classroom opened room class_880002 students entered 1",
      "chess students in",
      "chess lesson rebuilt",
      "start clicked",
      "chess lesson started students_saw_start 6",
      "seated top stu3003 heard by 6",
      "seated bottom stu3004 heard by 6",
      "duel start clicked",
      "duel dialog 对弈模式 白先",
      "duel started heard by 6 board held",
      "teacher held off, board PPPPPPPP moves 0 stepping closed",
      // After 1. h4 d5 2. h5 Bf5 3. h6 Nc6 4. hxg7 Qd7 5. gxh8=Q O-O-O 6. Nf3 e5 7. d3 e4
      // 8. Nc3 exf3 9. exf3 Bb4 10. Qxg8 Kb8: the promoted queen took on h8 and g8, black
      // castled long, the knight of f3 was taken and taken back.
      "chess moves applied 20 turn shown 20 board .k.r..Q./pppq.p.p/..n...../...p.b../.b....../..NP.P../PPP..PP./R.BQKB.R/",
      "duel over heard by 6 board free stepping open",
      "chess duel chains equal 6 of 6 moves 20 chain ",
      "end clicked",
      "end confirmed",
      "classroom closed",
      "user menu clicked",
      "logout clicked",
      "exit confirmed",
      "returned 0"};
  child_expect::StepsInOrder(lines, wanted);

  // The chain compared is a chain of something; the 20 s away were counted down on the
  // clock, well short of the reconnection's 60 s.
  for (const QString& line : lines) {
    // Nothing lost, nothing doubled: the stone placed at the cut comes with its echo, which
    // may come before the rebuild is seen or after.
    const QRegularExpressionMatch rebuilt =
        QRegularExpression("^rebuilt after the drop moves ([0-9]+)$").match(line);
    if (rebuilt.hasMatch()) {
      EXPECT_GE(rebuilt.captured(1).toInt(), 22) << line.toStdString();
      EXPECT_LE(rebuilt.captured(1).toInt(), 23) << line.toStdString();
    }
    const QRegularExpressionMatch away =
        QRegularExpression("^away 20 s countdown ([0-9]+) window open$").match(line);
    if (away.hasMatch()) {
      // The program's own seconds run on beside the steps: a loaded machine shows less. A
      // step made as the toast shows, before its countdown runs, is not counted (one more).
      EXPECT_LE(away.captured(1).toInt(), 41) << line.toStdString();
      EXPECT_GE(away.captured(1).toInt(), 10) << line.toStdString();
    }
    const QRegularExpressionMatch m =
        QRegularExpression("chains equal .* chain ([0-9a-f]*)$").match(line);
    if (m.hasMatch()) {
      EXPECT_EQ(m.captured(1).size(), 32) << line.toStdString();
    }
  }

  // The service saw the room entered, started with its IM room, and left.
  const std::string events = service.Fetch("GET", "/__test/classroom").body;
  for (const char* event : {"start", "start_im", "leave"})
    EXPECT_NE(events.find(event), std::string::npos) << event << "\n" << events;
  EXPECT_EQ(service.Requests("/member/external/teacher/teacher/logout").size(), 1u);

  // The exit ran its steps in order.
  child_expect::OrderlyExit(run.dataDir);
}

// A lesson whose manual was loaded from the library, rebuilt by a fresh program (its own
// data folder: nothing of the manual kept): the record names the manual only by its file,
// which the rebuild fetches, so that its stones stand on the teacher's board, and every
// student (fresh clients brought up to date from the record) has the teacher's board.
TEST(ClassroomProcessTest, AFreshProgramRebuildsTheManualLoadedBefore) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const struct {
    const char* run;
    QStringList wanted;
  } runs[] = {
      {"manual-load",
       {"login clicked", "classroom opened room class_880001 students entered 1", "lesson rebuilt",
        "start clicked", "lesson started students_saw_start 6", "manual library clicked",
        "manual confirmed", "manual heard by 6 students",
        "manual loaded, says 成功导入棋谱数据！ stones 6 chains equal 6 of 6",
        "program stopped with the lesson open"}},
      {"manual-rebuild",
       {"login clicked", "classroom opened room class_880001 students entered 1", "lesson rebuilt",
        "students caught up 6", "fresh program shows the manual, stones 6 chains equal 6 of 6"}},
  };
  for (const auto& r : runs) {
    QProcessEnvironment env;
    env.insert("KMV_CLASSROOM_RUN", r.run);
    const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASSROOM_CHILD),
                                                  QString(KMV_QM_FILE), env, 240000);
    ASSERT_TRUE(run.error.isEmpty()) << r.run << " " << run.error.toStdString();
    SCOPED_TRACE(r.run);
    ASSERT_TRUE(run.finished) << child_run::Failure(run);
    EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
    child_expect::StepsInOrder(run.trace, r.wanted);
  }
}

// A room the teacher enters before any student: the lesson socket's greeting is the first
// word the teacher's channel hears, so the rebuild runs, the sync ends and the class button
// starts the lesson with nobody else in the room. A student who comes later is brought up
// to date from the channel record and has the teacher's board; a stone after it reaches
// him live.
TEST(ClassroomProcessTest, ATeacherAloneInTheRoomStartsAndALateStudentHasTheBoard) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QProcessEnvironment env;
  env.insert("KMV_CLASSROOM_RUN", "empty-room");
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASSROOM_CHILD),
                                                QString(KMV_QM_FILE), env, 240000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);
  child_expect::StepsInOrder(
      run.trace,
      {"login clicked", "signed_in main_window", "classroom opened room class_880001 alone",
       "lesson rebuilt alone, on the socket 1", "start clicked", "lesson started alone",
       "stones played alone 2",
       "late student stu3001 caught up, course started chains equal 1 of 1 moves 2",
       "stone reached the late student, chains equal 1 of 1 moves 3 chain ", "end clicked",
       "end confirmed", "classroom closed", "user menu clicked", "logout clicked",
       "exit confirmed", "returned 0"});
  for (const char* event : {"start", "start_im", "leave"})
    EXPECT_NE(service.Fetch("GET", "/__test/classroom").body.find(event), std::string::npos) << event;
  child_expect::OrderlyExit(run.dataDir);
}

// Reconnects in a lesson where every student's heartbeat comes each second, through every
// sync: a seated student's stone and the teacher's, twelve manual loads and a cut; then a
// Go duel whose side to move plays while the teacher is away. After each rebuild nothing
// is lost, the history is whole and every student has the teacher's board.
TEST(ClassroomProcessTest, ReconnectsWithHeartbeatsLoseNothingAndKeepTheDuel) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QProcessEnvironment env;
  env.insert("KMV_CLASSROOM_RUN", "reconnects");
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASSROOM_CHILD),
                                                QString(KMV_QM_FILE), env, 360000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);
  const QStringList& lines = run.trace;
  child_expect::StepsInOrder(
      lines,
      {"login clicked", "signed_in main_window", "classroom opened room class_880001 students entered 1",
       "students in 7", "lesson rebuilt", "start clicked", "lesson started students_saw_start 6",
       "seated top stu3001 heard by 6", "seated bottom stu3002 heard by 6",
       "stones placed student 1 teacher 0 moves 2 chains equal 6 of 6",
       "manual loads 12 history ",
       "teacher cut, loss shown", "away 20 s countdown ", "teacher back on the socket",
       "heartbeats of 6 students sent into the sync, the record held until they came",
       "rebuilt, sync notice closed",
       "after the reconnect stones lost 0 history ",
       "duel start clicked", "duel dialog 对弈模式 19路", "duel started heard by 6 board held",
       "duel moves before the cut 4 chains equal 6 of 6",
       "teacher cut, loss shown", "move in the gap heard by 6 students", "away 20 s countdown ",
       "teacher back on the socket",
       "heartbeats of 6 students sent into the sync, the record held until they came",
       "rebuilt, sync notice closed", "after the reconnect the move of the gap shown moves 5 chains equal 6 of 6",
       "duel went on live moves 9 chains equal 6 of 6",
       "duel over heard by 6 board free stepping open", "go duel chains equal 6 of 6 moves 9 chain ",
       "end clicked", "end confirmed", "classroom closed", "user menu clicked", "logout clicked",
       "exit confirmed", "returned 0"});

  int historyChecked = 0;
  for (const QString& line : lines) {
    // The twelve manuals each put a board into the history after the board of the stones
  // (the last one the current board, counted too).
    const QRegularExpressionMatch loads =
        QRegularExpression("^manual loads 12 history ([0-9]+) boards chains equal 6 of 6$").match(line);
    if (loads.hasMatch()) {
      EXPECT_GE(loads.captured(1).toInt(), 13) << line.toStdString();
      ++historyChecked;
    }
    // Nothing lost by the rebuild: both stones where they were, every board of the history
    // the same, as many, the last manual shown and every student equal.
    const QRegularExpressionMatch kept = QRegularExpression(
        "^after the reconnect stones lost ([0-9]+) history ([0-9]+) of ([0-9]+) now ([0-9]+) "
        "last manual (shown|not shown) chains equal ([0-9]+) of 6$").match(line);
    if (kept.hasMatch()) {
      EXPECT_EQ(kept.captured(1).toInt(), 0) << line.toStdString();
      EXPECT_GE(kept.captured(3).toInt(), 13) << line.toStdString();
      EXPECT_EQ(kept.captured(2).toInt(), kept.captured(3).toInt()) << line.toStdString();
      EXPECT_EQ(kept.captured(4).toInt(), kept.captured(3).toInt()) << line.toStdString();
      EXPECT_EQ(kept.captured(5).toStdString(), "shown") << line.toStdString();
      EXPECT_EQ(kept.captured(6).toInt(), 6) << line.toStdString();
      ++historyChecked;
    }
    // The 20 s away were counted down on the clock, well short of the reconnection's 60 s.
    // The program's own seconds run on beside the steps (a loaded machine shows less), and
    // a step made as the toast shows before its countdown runs is not counted (one more).
    const QRegularExpressionMatch away =
        QRegularExpression("^away 20 s countdown ([0-9]+) window open$").match(line);
    if (away.hasMatch()) {
      EXPECT_LE(away.captured(1).toInt(), 41) << line.toStdString();
      EXPECT_GE(away.captured(1).toInt(), 10) << line.toStdString();
    }
    EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
  }
  EXPECT_EQ(historyChecked, 2);
  child_expect::OrderlyExit(run.dataDir);
}

// Cuts close to a rebuild's end: while the rebuild waits for its last manual, right as it
// ends, just after the sync toast hid, as the teacher closes the sync notice. Each time the
// teacher sees the loss as after any cut (the toast's words, the mask, the countdown
// running), and once he is back the room syncs again and its countdown has stopped (a
// minute more closes nothing). Kept down, the loss shows to the countdown's end, where the
// room says that it closes, and the window closes.
TEST(ClassroomProcessTest, ACutCloseToARebuildsEndShowsTheLoss) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QProcessEnvironment env;
  env.insert("KMV_CLASSROOM_RUN", "cuts");
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASSROOM_CHILD),
                                                QString(KMV_QM_FILE), env, 420000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);
  QStringList wanted = {"login clicked", "signed_in main_window",
                        "classroom opened room class_880001 students entered 1", "students in 7",
                        "lesson rebuilt", "start clicked", "lesson started students_saw_start 6"};
  for (const char* row : {"before the last manual", "at the rebuild's end", "after the toast hid",
                          "as the notice closed"}) {
    wanted << QString("cut %1: 已断线，正在尝试重新连接... mask shown, countdown running after 3 s")
                  .arg(row)
           << QString("cut %1: back, rebuilt in sync, room open after 65 s more, countdown stopped")
                  .arg(row);
  }
  wanted << "cut at the rebuild's end, kept down: loss shown "
         << "cut at the rebuild's end, kept down: classroom closed"
         << "classroom closed" << "user menu clicked" << "logout clicked" << "exit confirmed"
         << "returned 0";
  child_expect::StepsInOrder(run.trace, wanted);
  for (const QString& line : run.trace) {
    EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
    // Every second of the countdown showed the loss, down to its last, and then the room
    // said that it closes.
    const QRegularExpressionMatch down = QRegularExpression(
        "^cut at the rebuild's end, kept down: loss shown ([0-9]+) s down to ([0-9]+)s, then "
        "重新连接失败，即将离开教室 room closing$").match(line);
    if (line.contains("kept down: loss shown")) {
      EXPECT_TRUE(down.hasMatch()) << line.toStdString();
      // The program's own seconds run on beside the steps: a loaded machine shows fewer.
      EXPECT_GE(down.captured(1).toInt(), 20) << line.toStdString();
      EXPECT_EQ(down.captured(2).toInt(), 1) << line.toStdString();
    }
  }
  // The room was left at the countdown's end.
  EXPECT_NE(service.Fetch("GET", "/__test/classroom").body.find("leave"), std::string::npos);
  child_expect::OrderlyExit(run.dataDir);
}

}  // namespace
