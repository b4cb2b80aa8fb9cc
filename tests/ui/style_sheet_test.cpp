// The class-wide rules of the application style sheet.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "widget_test_util.h"

namespace {

class StyleSheetTest : public ::testing::Test {
 protected:
  // Runs before each test, so a widget created in a test body is already subject to whatever the
  // shared set-up installs.
  void SetUp() override { uitest::SetUpUi(); }
};

TEST_F(StyleSheetTest, EveryWidgetWritesAt13PixelsInGrey) {
  QLabel label("提示");
  // Style sheet rules take effect when a widget is polished, which normally waits for its first
  // show. This label is never shown, so without the call the checks would read default values.
  label.ensurePolished();
  EXPECT_EQ(label.font().pixelSize(), 13);
  EXPECT_EQ(label.font().family(), QString("Microsoft Yahei"));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#555555"));
  // Rules by object name still win.
  QLabel title("标题");
  // The name has to be set before polishing, because the rules are matched at that moment.
  title.setObjectName("lb_text_3");
  title.ensurePolished();
  EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(StyleSheetTest, VerticalScrollBarIsThinWithoutArrows) {
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 1000);
  bar.setPageStep(100);
  bar.resize(bar.sizeHint().width(), 300);
  bar.ensurePolished();
  EXPECT_EQ(bar.sizeHint().width(), 8);
  // The option is filled by hand because the scroll bar's own initStyleOption is protected.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.pageStep = bar.pageStep();
  option.sliderPosition = 0;
  option.rect = bar.rect();
  const QRect add = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                QStyle::SC_ScrollBarAddLine, &bar);
  const QRect sub = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                QStyle::SC_ScrollBarSubLine, &bar);
  // A missing arrow may come back as an empty or an invalid rectangle, and the latter can have a
  // negative height.
  EXPECT_LE(add.height(), 0);
  EXPECT_LE(sub.height(), 0);
  // The handle is grey (black at 24 %) on white.
  const QImage image = bar.grab().toImage();
  const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                   QStyle::SC_ScrollBarSlider, &bar);
  ASSERT_GT(handle.height(), 10);
  const QColor inside = image.pixelColor(4, handle.center().y());
  // 24 % of 255 is 61, so black at that opacity over white gives 255 - 61 = 194. The tolerance of
  // 3 absorbs rounding.
  EXPECT_NEAR(inside.red(), 255 - 61, 3);
  // Slider position 0 puts the handle at the top, so row 290 of 300 shows the bare groove.
  EXPECT_EQ(image.pixelColor(4, 290), QColor(Qt::white));
}

TEST_F(StyleSheetTest, MenuIsWhiteWithAGreyBorderAndABlueSelection) {
  QMenu menu;
  menu.addAction("重命名");
  menu.addSeparator();
  QAction* remove = menu.addAction("删除");
  menu.setActiveAction(remove);
  menu.resize(menu.sizeHint());
  const QImage image = menu.grab().toImage();
  const QRect item = menu.actionGeometry(remove);
  EXPECT_EQ(image.pixelColor(item.right() - 2, item.center().y()), QColor("#2DABF9"));
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor("#C4C4C4"));
  // The first action is not the active one, so its row shows the menu's plain background.
  EXPECT_EQ(image.pixelColor(image.width() / 2, menu.actionGeometry(menu.actions().at(0)).center().y()),
            QColor(Qt::white));
}

}  // namespace
