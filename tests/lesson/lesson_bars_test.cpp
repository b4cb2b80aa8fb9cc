/*
 * Sends mouse clicks to the lesson's bars and checks their signals, styling and toasts. The top
 * bar contains the tab bar and passes its selectWindow signal on with the same arguments, so the
 * tab tests click the inner bar and spy on the outer one. Until the course is started a refused
 * tab gives only a toast; afterwards a switch reports the old and new tab ids and changes the
 * background. The toast is a single shared object, so its message outlives a test.
 */
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "lesson/forms/class_online_headbar_form_ex.h"
#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "ui/custom_head_form_ex.h"
#include "ui/s_toast.h"

namespace {

QRadioButton* Tab(QWidget* bar, const char* name) {
  return bar->findChild<QRadioButton*>(QString::fromLatin1(name));
}

// The bar marks the selected tab with white in that tab's own style sheet, apart from the button
// group's check, so both need testing.
bool IsWhite(QWidget* tab) { return tab->styleSheet().contains(QStringLiteral("#ffffff")); }

TEST(ClassOnlineTabbarTest, BeforeTheStartOtherTabsAreRefusedWithTheirToast) {
  ClassOnlineTopbarFormEx top(0);
  ClassOnlineTabbarFormEx* tabs = top.GetTabbar();
  ASSERT_NE(tabs, nullptr);
  top.show();
  QSignalSpy relayed(&top, &ClassOnlineTopbarFormEx::selectWindow);
  EXPECT_TRUE(Tab(tabs, "btn_qipan")->isChecked());
  EXPECT_TRUE(IsWhite(Tab(tabs, "btn_qipan")));
  // The top bar is shown, so this tab is invisible because it is itself hidden.
  EXPECT_FALSE(Tab(tabs, "btn_ppt")->isVisible());

  struct Case {
    const char* tab;
    int id;
    const char* toast;
  };
  const Case cases[] = {{"btn_baiban", 2, "还没开始上课，不能使用白板哦~"},
                        {"btn_pic", 3, "还没开始上课，不能使用图片哦~"}};
  for (const Case& c : cases) {
    QTest::mouseClick(Tab(tabs, c.tab), Qt::LeftButton);
    EXPECT_EQ(SToast::Instance()->message(), QString::fromUtf8(c.toast));
    // The group moved the check; the bar leaves it there but switches nothing.
    EXPECT_TRUE(IsWhite(Tab(tabs, c.tab)));
    EXPECT_EQ(tabs->current_tab(), 0);
    // The background is a texture brush in the palette. Pixmaps have no equality operator, so the
    // pixels are compared as images; the board's picture is still in place.
    EXPECT_EQ(tabs->palette().brush(tabs->backgroundRole()).texture().toImage(),
              QPixmap(QStringLiteral(":/image_online_class/tab1_bk.svg")).toImage());
  }
  // The hidden tab cannot be clicked, so its id goes straight to the handler.
  tabs->filterButtonsClicked(1);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("还没开始上课，不能使用PPT哦~"));
  QTest::mouseClick(Tab(tabs, "btn_qipan"), Qt::LeftButton);  // board: nothing, no toast
  EXPECT_EQ(relayed.count(), 0);
}

TEST(ClassOnlineTabbarTest, AfterTheStartTabsSwitchAndTheTopBarRelays) {
  ClassOnlineTopbarFormEx top(0);
  ClassOnlineTabbarFormEx* tabs = top.GetTabbar();
  top.show();
  top.SetCourseStarted();
  QSignalSpy own(tabs, &ClassOnlineTabbarFormEx::selectWindow);
  QSignalSpy relayed(&top, &ClassOnlineTopbarFormEx::selectWindow);
  const char* backgrounds[] = {":/image_online_class/tab3_bk.svg",
                               ":/image_online_class/tab4_bk.svg",
                               ":/image_online_class/tab1_bk.svg",
                               ":/image_online_class/tab1_bk.svg"};
  // Matched by index with the backgrounds above. The board comes twice to cover a click on the tab
  // already selected.
  const char* names[] = {"btn_baiban", "btn_pic", "btn_qipan", "btn_qipan"};
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(Tab(tabs, names[i]), Qt::LeftButton);
    const QImage shown = tabs->palette().brush(tabs->backgroundRole()).texture().toImage();
    EXPECT_EQ(shown, QPixmap(QString::fromLatin1(backgrounds[i])).toImage()) << names[i];
  }
  // Old id, then new id: each pair starts with the id the previous one ended on. The last pair, 0
  // to 0, shows that clicking the current tab again is still reported.
  const QList<QPair<int, int>> expected = {{0, 2}, {2, 3}, {3, 0}, {0, 0}};
  ASSERT_EQ(own.count(), expected.size());
  ASSERT_EQ(relayed.count(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(own[i][0].toInt(), expected[i].first);
    EXPECT_EQ(own[i][1].toInt(), expected[i].second);
    EXPECT_EQ(relayed[i], own[i]);
  }
  EXPECT_TRUE(IsWhite(Tab(tabs, "btn_qipan")));
  EXPECT_FALSE(IsWhite(Tab(tabs, "btn_pic")));

  // Clears the shared toast, so the check below cannot pass on an older message.
  SToast::Instance()->setMessageVDuration(QString(), 0);
  tabs->filterButtonsClicked(1);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("PPT课件功能暂未开放，敬请期待~"));
  // The PPT tab stays closed after the start too: its toast comes without a switch, and the count
  // remains 4.
  EXPECT_EQ(own.count(), expected.size());
}

TEST(ClassOnlineTabbarTest, RedPointShowsAndHides) {
  ClassOnlineTabbarFormEx tabs;
  tabs.show();
  // The red point is found as the bar's only label, so adding another label to the bar breaks this
  // lookup.
  auto labels = tabs.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_FALSE(labels[0]->isVisible());
  tabs.SlotShowRedPoint();
  EXPECT_TRUE(labels[0]->isVisible());
  // A label's geometry is in the bar's coordinates; a point outside this rectangle would be
  // clipped.
  EXPECT_TRUE(QRect(QPoint(0, 0), tabs.size()).contains(labels[0]->geometry()));
  tabs.SlotHideRedPoint();
  EXPECT_FALSE(labels[0]->isVisible());
}

TEST(ClassOnlineTopbarTest, EachButtonEmitsOnlyItsSignal) {
  ClassOnlineTopbarFormEx top(1);
  top.show();
  QSignalSpy min(&top, &ClassOnlineTopbarFormEx::OnNotifyMin);
  QSignalSpy close(&top, &ClassOnlineTopbarFormEx::OnNitifyClose);
  QSignalSpy detect(&top, &ClassOnlineTopbarFormEx::SignalShowDetectForm);
  QSignalSpy setting(&top, &ClassOnlineTopbarFormEx::SignalSettingDialogClicked);
  QSignalSpy* spies[] = {&min, &close, &detect, &setting};
  const char* buttons[] = {"btn_min", "btn_close", "btn_detect", "btn_setting"};
  for (int i = 0; i < 4; ++i) {
    auto* button = top.findChild<QPushButton*>(QString::fromLatin1(buttons[i]));
    ASSERT_NE(button, nullptr) << buttons[i];
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // Counts build up: after the third click they must read 1, 1, 1, 0. A button that fires twice,
    // or fires another's signal, breaks the pattern.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << buttons[i];
  }
  EXPECT_TRUE(top.isVisible()) << "the bar neither closes nor minimises anything itself";
}

TEST(ClassOnlineHeadbarTest, ShowsTheNameBesideAMaskedBorderedHead) {
  // The empty name checks that the label still stands to the right of the head when it has no
  // text.
  for (const std::string& name : {std::string("王小明"), std::string()}) {
    ClassOnlineHeadbarFormEx bar("", name);
    bar.show();
    EXPECT_EQ(bar.name_label()->text(), QString::fromStdString(name));
    ASSERT_NE(bar.head(), nullptr);
    EXPECT_EQ(bar.head()->size(), QSize(30, 30));
    // QRect's right edge is its last pixel inside: a head 30 wide at x 0 ends at 29, so a label
    // starting at 30 passes.
    EXPECT_LT(bar.head()->geometry().right(), bar.name_label()->geometry().left());
  }
}

}  // namespace
