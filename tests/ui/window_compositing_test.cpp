// Translucent windows where something composites them, opaque shaped windows where
// nothing does (a bare X server shows black for transparent pixels).
#include "ui/window_compositing.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QLabel>
#include <QRegion>

#include "support/window_shape_check.h"
#include "ui/msg_box.h"
#include "ui/my_menu.h"
#include "ui/s_toast.h"
#include "ui/shadow_box.h"
#include "ui/u_popup_window.h"
#include "ui_msg_box.h"
#include "widget_test_util.h"

namespace {

// Runs each test twice, with the compositing check forced to true and then to false. SetUp
// installs the forced answer before the test body constructs its window, so the attribute and the
// mask read there both follow from it.
class WindowCompositingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    const bool composited = GetParam();
    // Captured by value: the check is asked in the test body, after this local variable has gone.
    SetWindowCompositingCheckForTesting([composited] { return composited; });
  }
  void TearDown() override { SetWindowCompositingCheckForTesting(nullptr); }
};

// A rounded shape: the centre in, the very corner out.
void ExpectRoundedShape(const QRegion& mask, const QRect& card) {
  // Equal bounds mean that the shape reaches all four sides of the card even though its corners
  // are cut. QRect's bottomRight() is the last pixel inside the card, so both corner checks look
  // at pixels that a plain rectangle would contain.
  EXPECT_EQ(mask.boundingRect(), card);
  EXPECT_TRUE(mask.contains(card.center()));
  EXPECT_FALSE(mask.contains(card.topLeft()));
  EXPECT_FALSE(mask.contains(card.bottomRight()));
}

TEST_P(WindowCompositingTest, ToastIsTranslucentOrCutToItsPanel) {
  const bool composited = GetParam();
  SToast toast;
  toast.setMessageVDuration("网络不稳定", 3000, nullptr);
  EXPECT_EQ(toast.testAttribute(Qt::WA_TranslucentBackground), composited);
  if (composited) {
    EXPECT_TRUE(toast.mask().isEmpty());
    return;
  }
  ExpectRoundedShape(toast.mask(), toast.label()->geometry());
  // The panel itself is opaque.
  const QImage image = toast.grab().toImage();
  const QColor centre = image.pixelColor(toast.label()->geometry().center() + QPoint(0, 12));
  EXPECT_EQ(centre.alpha(), 255);
  EXPECT_LT(centre.red(), 100);
  // A longer message reshapes it.
  QString text;
  // Eight copies of a 14-character sentence give 112 characters. The label's geometry is read
  // again afterwards, so a mask left over from the short message fails.
  for (int i = 0; i < 8; ++i) text += QStringLiteral("课程已经开始，请尽快进入教室");
  toast.setMessageVDuration(text, 3000, nullptr);
  ExpectRoundedShape(toast.mask(), toast.label()->geometry());
  toast.fadeInAnimationFinished();
}

TEST_P(WindowCompositingTest, MessageBoxIsTranslucentOrCutToItsCard) {
  const bool composited = GetParam();
  MsgBox box;
  // The box lives on the stack, so closing it must not delete it.
  box.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(box.testAttribute(Qt::WA_TranslucentBackground), composited);
  if (composited) {
    EXPECT_TRUE(box.mask().isEmpty());
    return;
  }
  ExpectRoundedShape(box.mask(), box.form()->frame->geometry());
  QString text;
  for (int i = 0; i < 10; ++i) text += QStringLiteral("这是一条很长的提示信息，");
  box.SetContent("提示", text, "", "取消", true);
  // Shows that the long text really made the box grow; otherwise the next check would only repeat
  // the one on the unchanged shape.
  ASSERT_GT(box.height(), 185);
  ExpectRoundedShape(box.mask(), box.form()->frame->geometry());
  // The last row of the box is height - 1, so eight rows stay free below the card. At a height of
  // 200 the card would end at row 191, leaving rows 192 to 199.
  EXPECT_EQ(box.form()->frame->geometry().bottom(), box.height() - 1 - 8);
}

TEST_P(WindowCompositingTest, ShadowBoxIsTranslucentOrAThinOutline) {
  const bool composited = GetParam();
  ShadowBox box(300, 200);
  // The shadow adds 15 pixels on each side: 300 + 30 by 200 + 30.
  EXPECT_EQ(box.size(), QSize(330, 230));
  EXPECT_EQ(box.testAttribute(Qt::WA_TranslucentBackground), composited);
  if (composited) {
    EXPECT_TRUE(box.mask().isEmpty());
    return;
  }
  // One pixel around the window it shadows (at 15, 15), nothing inside or beyond.
  const QRegion mask = box.mask();
  // The outline starts one pixel before the window, at 15 - 1 = 14, and is two pixels larger each
  // way. It therefore covers columns 14 to 315 and rows 14 to 215, whose edges the next three
  // points touch.
  EXPECT_EQ(mask.boundingRect(), QRect(14, 14, 302, 202));
  EXPECT_TRUE(mask.contains(QPoint(14, 100)));
  EXPECT_TRUE(mask.contains(QPoint(315, 100)));
  EXPECT_TRUE(mask.contains(QPoint(100, 215)));
  EXPECT_FALSE(mask.contains(QPoint(15, 100)));
  EXPECT_FALSE(mask.contains(QPoint(150, 100)));
  EXPECT_FALSE(mask.contains(QPoint(5, 5)));
  EXPECT_EQ(box.grab().toImage().pixelColor(14, 100), QColor(0xC4, 0xC4, 0xC4));
}

TEST_P(WindowCompositingTest, SearchPopupIsTranslucentOrCutToItsCardAndArrow) {
  const bool composited = GetParam();
  UPopupWindow popup(nullptr);
  popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  popup.setFixedSize(336, 319);
  popup.SetItems({"李明", "王小围"});
  popup.show();
  EXPECT_EQ(popup.testAttribute(Qt::WA_TranslucentBackground), composited);
  if (composited) {
    EXPECT_TRUE(popup.mask().isEmpty());
    return;
  }
  const QRegion mask = popup.mask();
  // The popup is 336 wide, so x = 168 is its middle.
  EXPECT_TRUE(mask.contains(QPoint(168, 150)));  // the card
  EXPECT_TRUE(mask.contains(QPoint(168, 10)));   // the arrow, centred above it
  EXPECT_FALSE(mask.contains(QPoint(100, 5)));   // beside the arrow
  EXPECT_FALSE(mask.contains(QPoint(3, 150)));   // the soft border's room
  EXPECT_FALSE(mask.contains(QPoint(168, 316)));
}

TEST_P(WindowCompositingTest, MenuIsTranslucentOrCutToItsCard) {
  const bool composited = GetParam();
  MyMenu menu([](int, int64_t) {});
  menu.AddMenuItem(1, L"删除");
  menu.AddMenuItem(2, L"置顶");
  menu.show();
  testenv::ExpectCardWindow(&menu, menu.findChild<QWidget*>("fr_1"), composited, true);
}

// The generator turns the parameter into a readable suffix, so a failing case shows as "/on" or
// "/off".
INSTANTIATE_TEST_SUITE_P(Compositing, WindowCompositingTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "on" : "off"; });

// A plain TEST outside the fixture, so it installs no forced answer of its own before asking the
// check.
TEST(WindowCompositingCheckTest, OffScreenWindowsAlwaysBlend) {
  uitest::SetUpUi();
  EXPECT_TRUE(IsWindowCompositingActive());
}

}  // namespace
