// Whiteboard drawing speed on a 1280 x 720 layer with strokes of 50 points:
// - a received stroke applied and drawn, on a page of 10 and of 10,000 strokes (the
//   incremental path draws only the new stroke, so the two should cost the same; an
//   untimed undo after each keeps the page at its size, within the page's bounds);
// - the redraw of a page of 10,000 strokes after an undo (only the area of the stroke
//   it takes back is drawn again);
// each beside QPainter drawing the same polylines straight onto a QImage (the floor).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <vector>

#include "courseware/whiteboard/paint_widget.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPoints = 50;

struct Lcg {
  uint32_t state = 2026;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  double Unit() { return (Next() >> 8) / double(1u << 24); }
};

// A wandering stroke of whole pixels, as a mouse draws it.
std::vector<QPoint> Stroke(Lcg& lcg) {
  std::vector<QPoint> points;
  int x = 40 + int(lcg.Unit() * (kWidth - 80));
  int y = 40 + int(lcg.Unit() * (kHeight - 80));
  for (int i = 0; i < kPoints; ++i) {
    points.emplace_back(x, y);
    x = std::min(kWidth - 1, std::max(0, x + int(lcg.Unit() * 17) - 8));
    y = std::min(kHeight - 1, std::max(0, y + int(lcg.Unit() * 17) - 8));
    if (points.back() == QPoint(x, y)) ++x;
  }
  return points;
}

std::list<DrawOpInfo> AsOps(const std::vector<QPoint>& points) {
  std::list<DrawOpInfo> ops;
  for (size_t i = 0; i < points.size(); ++i) {
    DrawOpInfo op;
    op.kind = i == 0 ? kDrawPenBegin : (i + 1 == points.size() ? kDrawPenEnd : kDrawPenMove);
    op.x = double(points[i].x()) / kWidth;
    op.y = double(points[i].y()) / kHeight;
    ops.push_back(op);
  }
  return ops;
}

std::vector<std::list<DrawOpInfo>> Strokes(int count) {
  Lcg lcg;
  std::vector<std::list<DrawOpInfo>> strokes;
  strokes.reserve(count);
  for (int i = 0; i < count; ++i) strokes.push_back(AsOps(Stroke(lcg)));
  return strokes;
}

std::vector<std::vector<QPoint>> Polylines(int count) {
  Lcg lcg;
  std::vector<std::vector<QPoint>> lines;
  for (int i = 0; i < count; ++i) lines.push_back(Stroke(lcg));
  return lines;
}

DrawOpInfo Undo() {
  DrawOpInfo undo;
  undo.kind = kDrawUndo;
  return undo;
}

// The layer's pen: 1.5 px, round, antialiased.
void DrawPolyline(QPainter& painter, const std::vector<QPoint>& line) {
  for (size_t i = 1; i < line.size(); ++i) painter.drawLine(QLineF(line[i - 1], line[i]));
}

QPen LayerPen() { return QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A received stroke applied and drawn on a page that already holds `range(0)` strokes.
void BM_LayerStroke(benchmark::State& state) {
  PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
  layer.SetLayerVisible(true);
  for (const auto& ops : Strokes(int(state.range(0)))) layer.ExecuteTeaDrawCommand(ops, true);
  const auto strokes = Strokes(256);
  size_t i = 0;
  for (auto _ : state) {
    layer.ExecuteTeaDrawCommand(strokes[i++ % strokes.size()], true);
    benchmark::DoNotOptimize(layer.GetDirtyRect());
    state.PauseTiming();
    layer.ExecuteTeaDrawCommand({Undo()}, true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayerStroke)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: one 50-point polyline drawn with the same pen straight onto a QImage.
void BM_FloorStroke(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(QColor(255, 255, 255, 0));
  const auto lines = Polylines(256);
  size_t i = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setPen(LayerPen());
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawPolyline(painter, lines[i++ % lines.size()]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorStroke)->Unit(benchmark::kMicrosecond);

// A page of 10,000 strokes redrawn in full after a teacher undo.
void BM_LayerRedrawAfterUndo(benchmark::State& state) {
  PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
  layer.SetLayerVisible(true);
  for (const auto& ops : Strokes(10000)) layer.ExecuteTeaDrawCommand(ops, true);
  const auto extra = Strokes(1).front();
  for (auto _ : state) {
    state.PauseTiming();
    layer.ExecuteTeaDrawCommand(extra, false);  // the stroke the undo takes back
    state.ResumeTiming();
    layer.ExecuteTeaDrawCommand({Undo()}, true);
  }
}
BENCHMARK(BM_LayerRedrawAfterUndo)->Unit(benchmark::kMillisecond);

// The floor: a cleared image and the same 10,000 polylines.
void BM_FloorRedraw(benchmark::State& state) {
  const auto lines = Polylines(10000);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  for (auto _ : state) {
    image.fill(QColor(255, 255, 255, 0));
    QPainter painter(&image);
    painter.setPen(LayerPen());
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& line : lines) DrawPolyline(painter, line);
  }
}
BENCHMARK(BM_FloorRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
