#include "tools/gallery/gallery_courseware.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <list>
#include <vector>

#include "courseware/image_tools/image_clip_window.h"
#include "courseware/image_tools/image_view_form.h"
#include "courseware/image_tools/image_view_manager.h"
#include "courseware/whiteboard/draw_board.h"
#include "tools/gallery/gallery_compose.h"
#include "ui/window_registry.h"

namespace {

constexpr int kPageWidth = 620;
constexpr int kPageHeight = 465;

DrawOpInfo Point(int kind, double x, double y) {
  DrawOpInfo op;
  op.kind = kind;
  op.x = x / kPageWidth;
  op.y = y / kPageHeight;
  return op;
}

DrawOpInfo Colour(const QColor& colour) {
  DrawOpInfo op;
  op.kind = kDrawPenColour;
  op.colour = colour;
  return op;
}

// One received stroke through the points (page pixels).
std::list<DrawOpInfo> Stroke(const std::vector<QPointF>& points, bool eraser = false) {
  std::list<DrawOpInfo> ops;
  for (size_t i = 0; i < points.size(); ++i) {
    const int kind = i == 0 ? kDrawPenBegin : (i + 1 == points.size() ? kDrawPenEnd : kDrawPenMove);
    ops.push_back(Point(eraser ? kind + 6 : kind, points[i].x(), points[i].y()));
  }
  return ops;
}

std::vector<QPointF> Ellipse(QPointF centre, double rx, double ry, double from = 0,
                             double to = 6.3) {
  std::vector<QPointF> points;
  for (double a = from; a <= to; a += 0.08)
    points.emplace_back(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a));
  return points;
}

std::vector<QPointF> Line(QPointF a, QPointF b, int steps = 12) {
  std::vector<QPointF> points;
  for (int i = 0; i <= steps; ++i) points.push_back(a + (b - a) * (double(i) / steps));
  return points;
}

// A wavy underline as a hand draws it.
std::vector<QPointF> Wave(QPointF from, double length, double height) {
  std::vector<QPointF> points;
  for (double t = 0; t <= length; t += 4)
    points.emplace_back(from.x() + t, from.y() + height * std::sin(t / 9));
  return points;
}

// A small Go position drawn as a picture, as a teacher would upload a diagram.
QString DiagramPicture(const QString& folder) {
  QImage image(1200, 900, QImage::Format_RGB32);
  image.fill(QColor(0xE8, 0xC2, 0x7A));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 40, 20), 3));
  const int cell = 70;
  const QPoint origin(180, 100);
  for (int i = 0; i < 11; ++i) {
    painter.drawLine(origin + QPoint(0, i * cell), origin + QPoint(10 * cell, i * cell));
    painter.drawLine(origin + QPoint(i * cell, 0), origin + QPoint(i * cell, 10 * cell));
  }
  const int stones[][3] = {{2, 2, 0}, {3, 2, 1}, {3, 3, 0}, {4, 3, 1}, {4, 4, 0}, {5, 4, 1},
                           {2, 4, 1}, {6, 6, 0}, {7, 5, 1}, {5, 6, 0}, {6, 4, 1}, {8, 7, 0}};
  for (const auto& s : stones) {
    painter.setBrush(s[2] == 0 ? QColor(25, 25, 25) : QColor(245, 245, 245));
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.drawEllipse(origin + QPoint(s[0] * cell, s[1] * cell), 32, 32);
  }
  painter.end();
  const QString path = folder + "diagram.png";
  image.save(path);
  return path;
}

QString PhotoPicture(const QString& folder, const QString& name, QColor top, QColor bottom,
                     int width = 1600, int height = 1000) {
  QImage full(1600, 1000, QImage::Format_RGB32);
  QImage& image = full;
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 1000);
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(255, 236, 160));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(1200, 260), 120, 120);
  QPainterPath hills;
  hills.moveTo(0, 1000);
  hills.cubicTo(300, 560, 700, 900, 1000, 640);
  hills.cubicTo(1250, 450, 1450, 760, 1600, 620);
  hills.lineTo(1600, 1000);
  painter.setBrush(QColor(52, 110, 70));
  painter.drawPath(hills);
  painter.end();
  const QString path = folder + name;
  full.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path);
  return path;
}

QLabel* Caption(const QString& text, QWidget* parent, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet("color:#ffffff;font-size:15px;font-weight:bold;");
  label->move(at);
  return label;
}

// A white framed board of the lesson's size on the backdrop.
DrawBoard* Board(QWidget* parent, QPoint at) {
  auto* board = new DrawBoard(kPageWidth, kPageHeight, 2, true, 0, 0, 0, false, parent);
  board->move(at);
  return board;
}

}  // namespace

int RunCoursewareGallery(const QString& screenshot) {
  const QString folder = QDir::tempPath() + "/kmv_gallery_courseware/";
  QDir().mkpath(folder);

  auto* backdrop = new QWidget;
  backdrop->setObjectName("courseware_backdrop");
  backdrop->setStyleSheet("QWidget#courseware_backdrop{background:#5d6470;}");
  backdrop->setGeometry(0, 0, 1640, 1180);
  Caption(QStringLiteral("白板：老师（红、蓝）与学生（绿）的笔迹"), backdrop, {60, 20});
  Caption(QStringLiteral("图片课件页"), backdrop, {780, 20});
  Caption(QStringLiteral("截取图片"), backdrop, {40, 555});
  Caption(QStringLiteral("图片预览"), backdrop, {890, 555});

  // The whiteboard page: the teacher's red and blue pen, the student's green pen, an
  // eraser pass through the student's wave.
  DrawBoard* whiteboard = Board(backdrop, {60, 50});
  whiteboard->ShowPage(true);
  whiteboard->ExecuteTeaDrawCommand({Colour(QColor(255, 0, 0))}, true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Ellipse({200, 150}, 110, 70)), true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Line({300, 210}, {430, 300})), true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Line({430, 300}, {402, 296}, 4)), true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Line({430, 300}, {420, 274}, 4)), true);
  whiteboard->ExecuteTeaDrawCommand({Colour(QColor(0, 151, 219))}, true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Wave({60, 380}, 240, 10)), true);
  whiteboard->ExecuteTeaDrawCommand(Stroke(Ellipse({500, 110}, 45, 45)), true);
  whiteboard->ExecuteStuDrawCommand(Stroke(Wave({330, 400}, 240, 14)), true);
  whiteboard->ExecuteStuDrawCommand(Stroke(Line({470, 180}, {560, 250})), true);
  whiteboard->ExecuteStuDrawCommand(Stroke(Line({560, 180}, {470, 250})), true);
  whiteboard->ExecuteStuDrawCommand(Stroke(Line({420, 330}, {460, 440}, 6), true), true);

  // A picture page: the teacher's diagram, centred, with its caption and the strokes
  // of both over it.
  DrawBoard* picture = Board(backdrop, {780, 50});
  picture->SetCentred(true);
  picture->SetCaption(L"老师上传");
  picture->LoadPicture(DiagramPicture(folder).toStdWString());
  picture->ShowPage(true);
  picture->ExecuteTeaDrawCommand({Colour(QColor(255, 0, 0))}, true);
  picture->ExecuteTeaDrawCommand(Stroke(Ellipse({285, 185}, 58, 58)), true);
  picture->ExecuteStuDrawCommand(Stroke(Line({380, 260}, {455, 330})), true);
  backdrop->show();

  // The clip window over a photo, the selection pulled in from the top-left corner.
  ShowImageClipWindow(PhotoPicture(folder, "photo.png", QColor(90, 160, 230), QColor(220, 235, 250), 760, 470)
                          .toStdWString(),
                      folder.toStdWString(), [](std::wstring) {});
  auto* clip = dynamic_cast<ImageClipWindow*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageClipWindow", L"ImageClipWindow"));
  if (clip) {
    clip->findChild<QLabel*>("lab_top_shadow")->setFixedHeight(60);
    clip->findChild<QLabel*>("lab_left_shadow")->setFixedWidth(90);
    clip->findChild<QLabel*>("lab_right_shadow")->setFixedWidth(40);
    clip->move(40, 590);
  }

  // The viewer on the second of three pictures, zoomed in one step.
  ImageViewManager::GetInstance()->ShowImages(
      {{PhotoPicture(folder, "view1.png", QColor(240, 150, 90), QColor(250, 220, 180), 640, 400)
            .toStdWString()},
       {PhotoPicture(folder, "view2.png", QColor(70, 130, 200), QColor(230, 240, 250), 640, 400)
            .toStdWString()},
       {PhotoPicture(folder, "view3.png", QColor(60, 60, 120), QColor(160, 170, 220), 640, 400)
            .toStdWString()}},
      1);
  auto* viewer = dynamic_cast<ImageViewForm*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageViewForm", L"ImageViewForm"));
  if (viewer) viewer->move(890, 590);

  if (!screenshot.isEmpty()) {
    QTimer::singleShot(2000, [backdrop, screenshot] {
      QImage shot(backdrop->size(), QImage::Format_ARGB32);
      shot.fill(Qt::white);
      QPainter painter(&shot);
      painter.drawImage(0, 0, backdrop->grab().toImage());
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != backdrop && w->isVisible() && w->isWindow()) DrawWindowAsShown(painter, w);
      painter.end();
      const bool ok = shot.save(screenshot);
      std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
