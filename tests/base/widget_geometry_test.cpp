/*
 * Checks the geometry, child-widget and pixmap helpers against values worked out by hand, on
 * widgets that are never shown. Three coordinate frames are in play: a child's position counts
 * from its parent, a top-level window's from the screen, and WidgetCenter from the widget itself.
 * The later tests cover deferred deletion of widgets and nine-patch scaling. Widgets and pixmaps
 * need a QApplication to exist before the tests run.
 */
#include "base/widget_geometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// A top-level window is placed on the screen, whether or not another window owns it (a
// room's popup or dialog made with the room as its parent): its position is global.
TEST(WidgetGeometryTest, CenterTopLevelOverWindow) {
  const struct {
    const char* name;
    bool owned;
    Qt::WindowFlags flags;
  } cases[] = {
      {"without an owner", false, Qt::Window},
      {"a dialog owned by the window", true, Qt::Dialog},
      {"a frameless tool owned by the window", true, Qt::Tool | Qt::FramelessWindowHint},
      {"a popup owned by the window", true, Qt::Popup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setGeometry(100, 100, 1000, 700);
    // The flags make the box a window even when it has an owner. It is declared after its owner so
    // that it is destroyed first; in the other order the owner would delete a stack object.
    QWidget box(c.owned ? &window : nullptr, c.flags);
    box.resize(300, 200);
    CenterWidgetOn(&box, &window);
    // Window origin plus half the difference in size: 100 + (1000 - 300) / 2 = 450 and 100 + (700
    // - 200) / 2 = 350.
    EXPECT_EQ(box.pos(), QPoint(450, 350));
    MoveWidgetToWidgetOrigin(&box, &window);
    EXPECT_EQ(box.pos(), QPoint(100, 100));
  }
}

TEST(WidgetGeometryTest, CenterChildMapsIntoItsParent) {
  QWidget window;
  window.setGeometry(0, 0, 800, 600);
  QWidget panel(&window);
  panel.setGeometry(50, 40, 301, 200);  // odd width: centre at 150
  QWidget overlay(&window);
  overlay.resize(100, 50);
  CenterWidgetOn(&overlay, &panel);
  EXPECT_EQ(overlay.pos(), QPoint(50 + 150 - 50, 40 + 100 - 25));
  // Counted from the panel's own corner, so its offset of (50, 40) in the window is left out.
  EXPECT_EQ(WidgetCenter(&panel), QPoint(150, 100));
}

TEST(WidgetGeometryTest, AnchorsAndGlobalPoints) {
  QWidget window;
  window.setGeometry(10, 20, 400, 300);
  QWidget child(&window);
  child.setGeometry(30, 40, 100, 60);
  MoveWidgetCenterTo(&child, QPoint(200, 150));
  EXPECT_EQ(child.pos(), QPoint(150, 120));
  EXPECT_EQ(WidgetCenterPoint(&child), QPoint(200, 150));
  MoveWidgetBottomRightTo(&child, QPoint(400, 300));
  EXPECT_EQ(child.pos(), QPoint(300, 240));
  // The corner is position plus size, 300 + 100 and 240 + 60, one more each way than
  // QRect::bottomRight() would give.
  EXPECT_EQ(WidgetBottomRight(&child), QPoint(400, 300));
  EXPECT_EQ(WidgetTopLeft(&child), QPoint(300, 240));
  EXPECT_EQ(WidgetTopCenter(&child), QPoint(350, 240));

  const QPoint origin = window.mapToGlobal(QPoint(300, 240));
  EXPECT_EQ(WidgetGlobalRect(&child), QRect(origin, QSize(100, 60)));
  EXPECT_EQ(WidgetCenterToGlobal(&child), origin + QPoint(50, 30));
  EXPECT_TRUE(WidgetContainsGlobalPoint(&child, origin));
  // The far edge counts as inside, although the last pixel of a 100 x 60 widget is at (99, 59).
  EXPECT_TRUE(WidgetContainsGlobalPoint(&child, origin + QPoint(100, 60)));
  EXPECT_FALSE(WidgetContainsGlobalPoint(&child, origin + QPoint(101, 0)));
  EXPECT_FALSE(WidgetContainsGlobalPoint(&child, origin - QPoint(1, 0)));
}

TEST(WidgetGeometryTest, ChildrenDisabledClearedAndDeleted) {
  QWidget parent;
  auto* layout = new QHBoxLayout(&parent);
  QPointer<QLabel> a = new QLabel("a");
  QPointer<QLabel> b = new QLabel("b");
  // Adding to an installed layout makes the label a child of parent, which is how the disabling
  // below reaches it.
  layout->addWidget(a);
  layout->addStretch();
  layout->addWidget(b);
  DisableChildWidgetsExcept(&parent, {b.data()});
  EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(b->isEnabled());

  ClearLayoutWidgets(layout);
  ASSERT_EQ(layout->count(), 1);
  EXPECT_NE(layout->itemAt(0)->spacerItem(), nullptr);
  // No event loop runs here, so deferred deletions have to be delivered by hand before the
  // QPointers turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());

  QPointer<QWidget> inner = new QWidget(&parent);
  QPointer<QWidget> nested = new QWidget(inner);
  DeleteChildWidgetsLater(&parent);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(inner.isNull());
  EXPECT_TRUE(nested.isNull());
}

TEST(WidgetGeometryTest, NinePatchKeepsCornersAndStretchesTheRest) {
  QImage source(30, 30, QImage::Format_ARGB32);
  source.fill(Qt::blue);
  QPainter painter(&source);
  painter.fillRect(0, 0, 10, 10, Qt::red);     // top-left corner
  painter.fillRect(20, 20, 10, 10, Qt::green); // bottom-right corner
  painter.fillRect(10, 10, 10, 10, Qt::yellow);
  painter.end();
  // The helper returns a raw pointer that the caller owns, or nullptr when there is no source
  // image.
  std::unique_ptr<QPixmap> result(
      StretchPixmapNinePatch(QPixmap::fromImage(source), 10, 10, 100, 50));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), QSize(100, 50));
  const QImage out = result->toImage();
  EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(out.pixelColor(9, 9), QColor(Qt::red));
  EXPECT_EQ(out.pixelColor(10, 10), QColor(Qt::yellow));   // centre now 80 x 30
  EXPECT_EQ(out.pixelColor(89, 39), QColor(Qt::yellow));
  EXPECT_EQ(out.pixelColor(90, 40), QColor(Qt::green));
  EXPECT_EQ(out.pixelColor(99, 49), QColor(Qt::green));
  // The top edge between the corners stretches sideways and keeps the blue of the source.
  EXPECT_EQ(out.pixelColor(50, 5), QColor(Qt::blue));

  EXPECT_EQ(StretchPixmapNinePatch(QPixmap(), 1, 1, 10, 10), nullptr);
  EXPECT_EQ(StretchPixmapNinePatch(QString("/no/such.png"), 1, 1, 10, 10), nullptr);
}

}  // namespace
