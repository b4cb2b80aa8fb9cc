// How teaching marks and numbered record stones look with the application style sheet:
// each is rendered and its pixels are read, so a missing rule or picture shows up as an
// empty or wrong-looking square.
#include "game/base_mark_form.h"
#include "game/game_resources.h"
#include "game/go_button.h"
#include "ui/resource_init.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QColor kWood(222, 178, 106);

bool IsRed(const QColor& c) { return c.red() > 190 && c.green() < 90 && c.blue() < 90; }

int RedPixels(const QImage& image, const QRect& rect) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += IsRed(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}
// The colour at a fraction of the rectangle (0..1 each way).
bool RedAt(const QImage& image, const QRect& r, double fx, double fy) {
  return IsRed(image.pixelColor(r.left() + static_cast<int>(fx * (r.width() - 1) + 0.5),
                                r.top() + static_cast<int>(fy * (r.height() - 1) + 0.5)));
}

// A window with the application style sheet, shown off screen.
class MarkLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitUiResources();
    game::InitGameResources();
    QFile qss(kDefaultStyleSheet);
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    window_ = std::make_unique<QWidget>();
    window_->setStyleSheet(QString::fromUtf8(qss.readAll()));
    window_->resize(540, 540);
  }
  // The widget drawn over wood, as on a board.
  static QImage Render(QWidget* widget) {
    widget->window()->show();
    QApplication::processEvents();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(kWood);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
  std::unique_ptr<QWidget> window_;
};

// What each shape must look like: red where it is drawn, wood where it is not.
struct ShapeCase {
  const char* name;
  int code;
  std::vector<std::pair<double, double>> red;
  std::vector<std::pair<double, double>> clear;
};

const std::vector<ShapeCase>& Shapes() {
  static const std::vector<ShapeCase> shapes = {
      {"cross", 0, {{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.75}}, {{0.5, 0.1}, {0.1, 0.5}}},
      {"solid rectangle", 1, {{0.5, 0.5}, {0.3, 0.3}, {0.7, 0.7}}, {{0.05, 0.05}}},
      {"circle", 2, {{0.5, 0.07}, {0.07, 0.5}}, {{0.5, 0.5}, {0.02, 0.02}}},
      {"solid triangle", 3, {{0.5, 0.5}, {0.2, 0.8}, {0.8, 0.8}}, {{0.1, 0.15}, {0.9, 0.15}}},
      {"solid circle", 4, {{0.5, 0.5}, {0.5, 0.3}}, {{0.05, 0.05}, {0.95, 0.95}}},
      {"solid star", 5, {{0.5, 0.5}, {0.5, 0.15}}, {{0.05, 0.95}, {0.5, 0.9}}},
  };
  return shapes;
}

void ExpectMarksDrawn(const QImage& image, BaseMarkForm& form, int columns) {
  int cell = 0;
  for (const ShapeCase& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    MarkLabel* label = form.FindMarkLabel(cell % columns, cell / columns);
    ++cell;
    ASSERT_NE(label, nullptr);
    const QRect r = label->geometry();
    EXPECT_GT(RedPixels(image, r), r.width() * r.height() / 8);
    for (const auto& p : shape.red) EXPECT_TRUE(RedAt(image, r, p.first, p.second)) << p.first << "," << p.second;
    for (const auto& p : shape.clear) EXPECT_FALSE(RedAt(image, r, p.first, p.second)) << p.first << "," << p.second;
  }
  // Number, capital and small letter: red text inside the label, wood around it.
  for (int i = 0; i < 3; ++i) {
    MarkLabel* label = form.FindMarkLabel(cell % columns, cell / columns);
    ++cell;
    ASSERT_NE(label, nullptr);
    const QRect r = label->geometry();
    EXPECT_GT(RedPixels(image, r), 6) << label->text().toStdString();
    EXPECT_LT(RedPixels(image, r), r.width() * r.height() / 2) << label->text().toStdString();
  }
}

void ApplyEveryKind(BaseMarkForm& form, int columns) {
  const int codes[] = {0, 1, 2, 3, 4, 5, 203, 'A', 'b'};
  int cell = 0;
  for (int code : codes) {
    form.ApplyMark(code, cell % columns, cell / columns);
    ++cell;
  }
}

TEST_F(MarkLookTest, EveryMarkKindIsDrawnOnTheChessPalette) {
  auto* form = new ChessMarkForm(516, 518, window_.get());
  form->SetBoardGeometry(26, 24, 58, 0, 0);
  ApplyEveryKind(*form, 8);
  const QImage image = Render(form);
  // With KMV_MARKS_PNG set the picture is also written there, for looking at it.
  if (const char* path = getenv("KMV_MARKS_PNG")) image.save(QString::fromLocal8Bit(path));
  ExpectMarksDrawn(image, *form, 8);
}

TEST_F(MarkLookTest, EveryMarkKindIsDrawnOnTheGoPalette) {
  auto* form = new GoMarkForm(516, 518, window_.get());
  form->SetBoardGeometry(19, 19, 4, 19, 464);
  ApplyEveryKind(*form, 19);
  ExpectMarksDrawn(Render(form), *form, 19);
}

// The number on a large record stone reads on black and on white: red digits over the
// stone's own colour.
TEST_F(MarkLookTest, RecordStoneNumbersReadOnBothColours) {
  struct Case {
    const char* picture;
    bool white;
  } cases[] = {{":/record/images/class_online/record/black_big.png", false},
               {":/record/images/class_online/record/white_big.png", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    auto* holder = new QWidget(window_.get());
    holder->resize(40, 40);
    auto* stone = new GoButton(20, 20, 9, c.white, c.picture, 17, 17, holder);
    stone->AddNumberLabel(12);
    const QImage image = Render(holder);
    const QRect r = stone->geometry();
    EXPECT_GT(RedPixels(image, r), 6);
    // The stone is there around the digits.
    int stonePixels = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const int l = image.pixelColor(x, y).lightness();
        stonePixels += c.white ? (l > 215 ? 1 : 0) : (l < 70 ? 1 : 0);
      }
    EXPECT_GT(stonePixels, r.width() * r.height() / 5);
  }
}

}  // namespace
