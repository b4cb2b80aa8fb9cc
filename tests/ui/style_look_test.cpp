// Widgets that take their whole look from the application style sheet, rendered: a rule
// or picture that is missing leaves them blank, which the pixels show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <memory>

#include "widget_test_util.h"

namespace {

QImage Render(QWidget* widget, const QColor& under) {
  widget->ensurePolished();
  QImage image(widget->size(), QImage::Format_ARGB32);
  image.fill(under);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Pixels that differ clearly from `colour`.
int PixelsNot(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                       std::abs(c.blue() - colour.blue()) > 60
               ? 1
               : 0;
    }
  return n;
}

TEST(StyleLookTest, PicturesOfNamedWidgetsAreDrawn) {
  uitest::SetUpUi();
  const QColor orange(0xFF, 0x5E, 0x00), white(Qt::white);
  struct Case {
    const char* name;
    bool button;
    QSize size;
    QColor under;  // what lies beneath in its window
    int least;     // pixels of the picture at least
  } cases[] = {
      {"btn_close_type_450", true, {15, 15}, orange, 10},  // the captcha window's close
      {"lb_logo_white", false, {60, 20}, orange, 60},     // update window, on the title
      {"lb_logo_black", false, {97, 31}, white, 150},     // update window, on the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> widget;
    if (c.button)
      widget = std::make_unique<QPushButton>();
    else
      widget = std::make_unique<QLabel>();
    widget->setObjectName(c.name);
    widget->setFixedSize(c.size);
    const QImage image = Render(widget.get(), c.under);
    EXPECT_GE(PixelsNot(image, c.under), c.least);
    // Drawn on what lies beneath: no square of its own around the picture.
    const QImage corner = image.copy(0, 0, 2, 2);
    EXPECT_EQ(PixelsNot(corner, c.under), 0);
  }
}

// The title strip spans any width without a seam: neighbouring columns differ little,
// and it is orange from end to end.
TEST(StyleLookTest, TitleStripStretchesWithoutASeam) {
  uitest::SetUpUi();
  for (const char* name : {"wid_title", "wid_13"}) {
    SCOPED_TRACE(name);
    QWidget strip;
    strip.setObjectName(name);
    strip.setAttribute(Qt::WA_StyledBackground);
    strip.setFixedSize(640, 40);
    const QImage image = Render(&strip, Qt::white);
    const int y = 20;
    for (int x = 1; x < image.width(); ++x) {
      const QColor a = image.pixelColor(x - 1, y), b = image.pixelColor(x, y);
      ASSERT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()),
                3)
          << "at x=" << x;
    }
    for (int x : {5, 320, 635}) {
      const QColor c = image.pixelColor(x, y);
      EXPECT_EQ(c.red(), 255) << x;
      EXPECT_LT(c.blue(), 40) << x;
    }
  }
}

}  // namespace
