// The program's own style sheet: the top bar's logo rule reaches no other label named
// like the logo's.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "class_course/classcourse_about_form_ex.h"
#include "widget_test_util.h"

namespace {

// True when the label draws nothing of its own once its text is gone: every pixel of it
// is the same. An image from the style sheet would show as a picture.
bool DrawsOnlyItsText(QLabel* label) {
  const QString text = label->text();
  label->setText(QString());
  const QImage image = label->grab().toImage();
  label->setText(text);
  if (image.isNull() || image.width() < 2 || image.height() < 2) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

class StyleLookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::SetUpUi(); }
};

TEST_F(StyleLookTest, TheLogoIsDrawnInTheTopBarOnlyNotOverOtherTitles) {
  // The top bar as the main window names it: its logo label shows the logo.
  QWidget topBar;
  topBar.setObjectName(QStringLiteral("MainTopBarForm"));
  auto* logo = new QLabel(&topBar);
  logo->setObjectName(QStringLiteral("lb_title"));
  logo->setFixedSize(114, 32);
  topBar.resize(200, 40);
  topBar.show();
  EXPECT_FALSE(DrawsOnlyItsText(logo)) << "the logo picture must load for this test to mean anything";

  // A dialog whose question is its "lb_title", as the confirm dialogs have it.
  QDialog dialog;
  auto* question = new QLabel(QStringLiteral("确定要删除该班课吗？"), &dialog);
  question->setObjectName(QStringLiteral("lb_title"));
  question->setFixedSize(300, 40);
  (new QVBoxLayout(&dialog))->addWidget(question);
  dialog.show();
  EXPECT_TRUE(DrawsOnlyItsText(question));

  // The class courses' "关于班课".
  ClasscourseAboutFormEx about(nullptr);
  about.show();
  QLabel* title = nullptr;
  for (QLabel* label : about.findChildren<QLabel*>(QStringLiteral("lb_title")))
    if (label->text() == QStringLiteral("关于班课")) title = label;
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(DrawsOnlyItsText(title));
}

}  // namespace
