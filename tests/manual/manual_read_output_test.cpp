// manual_read keeps its standard output to the games themselves: the readers' trace lines,
// when asked for, go to standard error.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const char kGamesWithChecks[] =
    "[Event \"checks\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"evasions\"]\n[Result \"*\"]\n\n"
    "1. e4 f5 2. Qh5+ g6 3. exf5 Nf6 4. fxg6 Nxh5 5. g7+ Kf7 6. gxh8=Q Bg7 7. Qxh7 *\n";

// The output before the trace lines were written anywhere.
const char kExpectedOutput[] =
    "game 1 ok 8\n"
    "67 3 \"checks\" 1 \"{\\n   \\\"order\\\" : 1,\\n   \\\"role\\\" : 2\\n}\\n\"\n"
    "46 0 4 6 4 4\n46 10 4 1 4 3\n46 3 5 7 2 4\n46 12 1 0 2 2\n46 4 3 7 7 3\n46 12 6 0 5 2\n"
    "46 4 7 3 5 1\n"
    "fen r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4\n"
    "game 2 ok 14\n"
    "67 3 \"checks\" 1 \"{\\n   \\\"order\\\" : 1,\\n   \\\"role\\\" : 2\\n}\\n\"\n"
    "46 0 4 6 4 4\n46 10 5 1 5 3\n46 4 3 7 7 3\n46 10 6 1 6 2\n46 0 4 4 5 3\n46 12 6 0 5 2\n"
    "46 0 5 3 6 2\n46 12 5 2 7 3\n46 0 6 2 6 1\n46 15 4 0 5 1\n46 4 6 1 7 0\n46 13 5 0 6 1\n"
    "46 4 7 0 7 1\n"
    "fen rnbq4/pppppkbQ/8/7n/8/8/PPPP1PPP/RNB1KBNR b KQ - 0 7\n";

// The games on standard output either way; the readers' trace lines only when asked for,
// and then on standard error.
TEST(ManualReadOutput, TraceLinesOnlyWhenAskedAndOnStandardErrorOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("checks.pgn");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kGamesWithChecks);
  file.close();

  struct Case {
    QStringList arguments;
    bool traced;
  };
  const Case cases[] = {{{path}, false}, {{QStringLiteral("--trace"), path}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess process;
    process.start(QStringLiteral(MANUAL_READ_PATH), c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), kExpectedOutput);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (c.traced) {
      EXPECT_TRUE(errors.contains(QStringLiteral("尝试移动白方兵\n"))) << errors.toStdString();
      EXPECT_TRUE(errors.contains(QStringLiteral("尝试移动黑方王\n"))) << errors.toStdString();
    } else {
      EXPECT_EQ(errors.toStdString(), "");
    }
  }
}

}  // namespace
