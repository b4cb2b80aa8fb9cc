// The lesson window as it is drawn, checked by pixels where its look was found broken:
// the window's own background pictures were missing, a rule the application style sheet
// could not parse dropped every rule of the program, and the tab bar drew a grey frame
// and a radio mark beside each tab.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFrame>
#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "tests/lesson/class_online_window_fixture.h"
#include "ui/resource_init.h"

namespace lessontest {
namespace {

class LookTest : public LessonWindowTest {
 protected:
  void SetUp() override {
    LessonWindowTest::SetUp();
    InitUiResources();
    QFile sheet(kDefaultStyleSheet);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  }
  void TearDown() override {
    LessonWindowTest::TearDown();
    qApp->setStyleSheet(QString());
  }

  // The largest difference of one colour channel between two pixels.
  static int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
  }
  // The window's backgrounds are a dark warm brown, behind the white texts of its columns.
  static bool IsBackgroundBrown(QRgb p) {
    return qAlpha(p) == 255 && qRed(p) - qBlue(p) >= 30 && qRed(p) < 150;
  }
};

TEST_F(LookTest, BoardAndCoursewareTabsShowTheWindowsBackgroundPictures) {
  RecordingLessonWindow* window = Open(Call(kGo));
  // Below the video column and right of it only the window's background shows.
  const QPoint below_video(930, 587), right_of_video(1023, 300);
  QImage shot = window->grab().toImage();
  EXPECT_TRUE(IsBackgroundBrown(shot.pixel(below_video))) << std::hex << shot.pixel(below_video);
  EXPECT_TRUE(IsBackgroundBrown(shot.pixel(right_of_video)));

  window->SelectWindowById(0, 2);  // the whiteboard tab has a background of its own
  shot = window->grab().toImage();
  EXPECT_TRUE(IsBackgroundBrown(shot.pixel(below_video))) << std::hex << shot.pixel(below_video);
  EXPECT_TRUE(IsBackgroundBrown(shot.pixel(right_of_video)));
}

TEST_F(LookTest, TheBoardMaskTipIsDrawnByTheApplicationStyleSheet) {
  RecordingLessonWindow* window = Open(Call(kGo));
  auto* tip = window->findChild<QFrame*>(QStringLiteral("fr_406"));
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->isVisible());
  // The tip's dark veil (its style rule) over the light board, beside its text.
  const QImage shot = window->grab().toImage();
  const QRgb veil = shot.pixel(tip->mapTo(window, QPoint(8, tip->height() / 2)));
  EXPECT_LT(qGray(veil), 80) << std::hex << veil;
}

TEST_F(LookTest, TabsHaveNoFrameAndNoRadioMark) {
  RecordingLessonWindow* window = Open(Call(kGo));
  ClassOnlineTabbarFormEx* bar = window->top_bar_->GetTabbar();
  const QImage shot = bar->grab().toImage();
  // Before each tab's text (its left padding, where a radio mark would stand) lies only
  // the bar's picture: flat along each row.
  for (QAbstractButton* tab : bar->findChild<QButtonGroup*>()->buttons()) {
    if (!tab->isVisible()) continue;
    const QRect r = tab->geometry();
    int worst = 0;
    for (int y = r.top() + 8; y <= r.bottom() - 8; ++y)
      for (int x = r.left() + 6; x < r.left() + 31; ++x)
        worst = std::max(worst, Distance(shot.pixel(x, y), shot.pixel(r.left() + 6, y)));
    EXPECT_LE(worst, 12) << tab->objectName().toStdString();
  }
  // The bar's picture has round ends: its corners stay clear, where a frame would be drawn.
  for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0),
                              QPoint(0, shot.height() - 1),
                              QPoint(shot.width() - 1, shot.height() - 1)})
    EXPECT_EQ(qAlpha(shot.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

}  // namespace
}  // namespace lessontest
