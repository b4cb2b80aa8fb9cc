// Page base, blank page, flow layout, menu item and hover label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "ui/base_widget.h"
#include "ui/common_blank_page.h"
#include "ui/custom_menu_item.h"
#include "ui/flow_layout.h"
#include "ui/hover_label.h"
#include "ui_common_blank_page.h"
#include "ui_q_menu_item_ui.h"
#include "widget_test_util.h"

namespace {

class SmallWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::SetUpUi(); }
};

class CountingPage : public BaseWidget {
 public:
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(SmallWidgetsTest, PagesEnrolInConstructionOrderAndLeaveWhenDestroyed) {
  auto* early = new CountingPage;  // built before the form manager exists
  std::vector<BaseWidget*> created;
  std::vector<BaseWidget*> destroyed;
  // Setting the hooks also reports pages that already exist, so the early page is announced
  // although it was built before any hook.
  BaseWidget::SetPageHooks([&](BaseWidget* p) { created.push_back(p); },
                           [&](BaseWidget* p) { destroyed.push_back(p); });
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(created.back(), early);
  auto* a = new CountingPage;
  auto* b = new CountingPage;
  ASSERT_GE(created.size(), 3u);
  // Checked from the end of the list, so other pages alive in the process before this test do not
  // disturb the result.
  EXPECT_EQ(created[created.size() - 2], a);
  EXPECT_EQ(created.back(), b);
  delete a;
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0], a);
  // The hooks capture local vectors by reference and must be cleared before those go out of scope.
  // With no hook set, deleting the two remaining pages leaves the destroyed count at 1.
  BaseWidget::SetPageHooks(nullptr, nullptr);
  delete b;
  delete early;
  EXPECT_EQ(destroyed.size(), 1u);

  BaseWidget plain;
  plain.Refresh();  // the base does nothing
}

TEST_F(SmallWidgetsTest, BlankPageShowsPictureAndNote) {
  CommonBlankPage page(L"该棋谱库中暂无棋谱", L"", nullptr);
  QSignalSpy clicked(&page, &CommonBlankPage::SignalButtonClicked);
  page.resize(600, 400);
  page.show();
  QApplication::processEvents();
  Ui::CommonBlankPage* form = page.form();
  EXPECT_EQ(form->lb_note->text(), QString("该棋谱库中暂无棋谱"));
  EXPECT_EQ(form->lb_note->objectName(), QString("lb_text_63"));
  EXPECT_EQ(form->lb_image->objectName(), QString("lb_blank_image"));
  EXPECT_EQ(form->lb_image->size(), QSize(200, 131));
  EXPECT_FALSE(form->btn_action->isVisible());
  // Picture centred above the note.
  EXPECT_LT(form->lb_image->geometry().bottom(), form->lb_note->geometry().top());
  EXPECT_NEAR(form->lb_image->geometry().center().x(), page.width() / 2, 2);

  page.SetText(L"第一行\n第二行");
  // The style is switched by renaming the label, because the style sheet selects its picture by
  // object name.
  page.SetImageStyle("lb_blank_type_402");
  page.SetImageSize(120, 80);
  QApplication::processEvents();
  EXPECT_EQ(form->lb_image->objectName(), QString("lb_blank_type_402"));
  EXPECT_EQ(form->lb_image->size(), QSize(120, 80));
  // A hint taller than one line of the font shows that the line break in the note was kept.
  EXPECT_GT(form->lb_note->sizeHint().height(), QFontMetrics(form->lb_note->font()).height());

  page.SetBackgroundColor(QColor("#f5f5f5"));
  EXPECT_TRUE(page.autoFillBackground());
  // The inactive colour group is read because the background has to hold while the window is not
  // the active one.
  EXPECT_EQ(page.palette().color(QPalette::Inactive, QPalette::Window), QColor("#f5f5f5"));

  // click() works on a hidden button as long as it is enabled, so the signal can be tested without
  // showing it.
  form->btn_action->click();
  EXPECT_EQ(clicked.count(), 1);
}

// One row of item widths with the positions they should get; both lists need the same length, as
// the test compares the layout's count with the expected one.
struct FlowCase {
  const char* name;
  std::vector<int> widths;
  std::vector<QPoint> expected;  // top-left of each item
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

// Takes the UI set-up from SmallWidgetsTest and adds only the parameter.
class FlowLayoutTest : public SmallWidgetsTest, public ::testing::WithParamInterface<FlowCase> {};

// 300 px wide, no margins, 10 px gaps, items 40 px high.
TEST_P(FlowLayoutTest, WrapsWhenTheNextItemPassesTheRightEdge) {
  const FlowCase& c = GetParam();
  QWidget host;
  auto* layout = new FlowLayout(&host, 0, 10, 10);
  for (int w : c.widths) {
    auto* item = new QWidget;
    item->setFixedSize(w, 40);
    layout->addWidget(item);
  }
  // Calling setGeometry directly places the items at once, without showing the host or waiting for
  // a layout pass.
  layout->setGeometry(QRect(0, 0, 300, 500));
  ASSERT_EQ(layout->count(), static_cast<int>(c.expected.size()));
  for (int i = 0; i < layout->count(); ++i)
    EXPECT_EQ(layout->itemAt(i)->geometry().topLeft(), c.expected[i]) << c.name << " item " << i;
  // Rows are 50 px apart, 40 for the item and 10 for the gap. A last item at y = 100 is in row 100
  // / 50 + 1 = 3, and the height is 3 * 40 + 2 * 10 = 140.
  const int rows = c.expected.empty() ? 0 : c.expected.back().y() / 50 + 1;
  EXPECT_EQ(layout->heightForWidth(300), rows == 0 ? 0 : rows * 40 + (rows - 1) * 10);
}

// After two 90 px items and two gaps the next item starts at x = 200. A width of 100 ends at 300,
// which touches the edge and wraps, while 99 ends at 299 and stays. A 400 px item fits no row, so
// it gets one of its own and overflows it.
const FlowCase kFlowCases[] = {
    {"three_of_100", {100, 100, 100}, {{0, 0}, {110, 0}, {0, 50}}},
    {"exact_edge_wraps", {90, 90, 100}, {{0, 0}, {100, 0}, {0, 50}}},
    {"one_short_of_the_edge_stays", {90, 90, 99}, {{0, 0}, {100, 0}, {200, 0}}},
    {"wide_item_alone", {50, 400, 50}, {{0, 0}, {0, 50}, {0, 100}}},
    {"empty", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, FlowLayoutTest, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallWidgetsTest, FlowLayoutItemsAndMargins) {
  QWidget host;
  auto* layout = new FlowLayout(&host, 7, 5, 5);
  // With no items only the margins remain: 7 + 7 = 14.
  EXPECT_EQ(layout->heightForWidth(300), 14);
  EXPECT_TRUE(layout->hasHeightForWidth());
  EXPECT_EQ(layout->expandingDirections(), Qt::Orientations());
  EXPECT_EQ(layout->takeAt(-1), nullptr);
  EXPECT_EQ(layout->takeAt(0), nullptr);
  EXPECT_EQ(layout->itemAt(0), nullptr);

  auto* a = new QPushButton("a");
  auto* b = new QPushButton("b");
  // Index -1 appends, index 0 inserts in front, and a null widget is ignored, which leaves the
  // order b, a.
  layout->InsertWidget(-1, a);
  layout->InsertWidget(0, b);
  layout->InsertWidget(0, nullptr);
  ASSERT_EQ(layout->count(), 2);
  EXPECT_EQ(layout->itemAt(0)->widget(), b);
  EXPECT_EQ(layout->itemAt(1)->widget(), a);
  EXPECT_EQ(a->parentWidget(), &host);
  const QSize largest = a->minimumSizeHint().expandedTo(b->minimumSizeHint());
  // The minimum is the largest single item plus 14 px of margins, not the sum of a row, since
  // items can wrap down to one per row.
  EXPECT_EQ(layout->minimumSize(), largest.expandedTo(a->minimumSize()) + QSize(14, 14));
  EXPECT_EQ(layout->sizeHint(), layout->minimumSize());
  QLayoutItem* taken = layout->takeAt(1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->widget(), a);
  // takeAt passes ownership of the layout item to the caller. Deleting it does not delete the
  // button, which is still a child of the host.
  delete taken;
  EXPECT_EQ(layout->count(), 1);

  // Negative spacing comes from the parent's style.
  FlowLayout nested;
  // This layout has no parent to ask for a spacing, so the result stays -1; the explicit 5 below
  // is returned as given.
  EXPECT_EQ(nested.HorizontalSpace(), -1);
  EXPECT_EQ(layout->HorizontalSpace(), 5);
}

TEST_F(SmallWidgetsTest, MenuItemHoverLookAndLeftClickOnly) {
  std::vector<int> clicks;
  CustomMenuItem item(7, L"删除", [&](int id) { clicks.push_back(id); });
  EXPECT_EQ(item.height(), 30);
  EXPECT_EQ(item.form()->lb_action_name->text(), QString("删除"));
  EXPECT_EQ(item.form()->fr_main->objectName(), QString("fr_3"));
  EXPECT_EQ(item.form()->lb_action_name->objectName(), QString("lb_text_410"));
  QEvent enter(QEvent::Enter);
  // sendEvent delivers synchronously, so the renamed widgets can be checked straight after it
  // without a real pointer.
  QApplication::sendEvent(&item, &enter);
  EXPECT_EQ(item.form()->fr_main->objectName(), QString("fr_menu_item_hover"));
  EXPECT_EQ(item.form()->lb_action_name->objectName(), QString("lb_text_5"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&item, &leave);
  EXPECT_EQ(item.form()->fr_main->objectName(), QString("fr_3"));

  // mouseClick aims at the centre of the widget, so the item gets a definite size first.
  item.resize(100, 30);
  QTest::mouseClick(&item, Qt::RightButton);
  EXPECT_TRUE(clicks.empty());
  QTest::mouseClick(&item, Qt::LeftButton);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], 7);

  CustomMenuItem silent(1, L"复制", nullptr);
  QTest::mouseClick(&silent, Qt::LeftButton);  // nothing to call, nothing breaks
}

TEST_F(SmallWidgetsTest, HoverLabelSignalsRestAndLeave) {
  HoverLabel label;
  label.setText("案例");
  QSignalSpy hover(&label, &HoverLabel::SignalHover);
  QSignalSpy left(&label, &HoverLabel::SignalLeave);
  // Sending the tooltip event by hand stands in for the pointer resting on the label and avoids
  // waiting for Qt's tooltip delay.
  QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), QPoint(2, 2));
  QApplication::sendEvent(&label, &tip);
  EXPECT_EQ(hover.count(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  EXPECT_EQ(left.count(), 1);
}

}  // namespace
