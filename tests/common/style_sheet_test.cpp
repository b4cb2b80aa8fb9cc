/*
 * Checks that loading a style sheet replaces the application-wide one and that a failed load
 * leaves it alone. The steps share the one qApp, so each starts from the look the previous step
 * left.
 */
#include "common/style_sheet.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(StyleSheetTest, LoadsAppliesAndKeepsTheLookOnFailure) {
  const QString dir = testenv::MakeTempDir("qss");
  const QByteArray sheet =
      u8"/* 默认样式 */\nQMenu { background: white; border: 1px solid #c4c4c4; }\n";
  WriteFile(dir + "style.qss", sheet);

  ASSERT_TRUE(LoadStyleSheet(dir + "style.qss"));
  EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(sheet));

  // Comes after a successful load, so that there is a look to lose.
  EXPECT_FALSE(LoadStyleSheet(dir + "missing.qss"));
  EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(sheet));

  // An empty file removes every style.
  WriteFile(dir + "empty.qss", QByteArray());
  EXPECT_TRUE(LoadStyleSheet(dir + "empty.qss"));
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

}  // namespace
