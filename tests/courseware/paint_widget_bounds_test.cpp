// What the drawing layer's redraws cost and what a peer's drawing may hold: redraws
// after undo and clean touch only what changed and still give the picture a full
// redraw gives; a hostile peer's strokes stay within the page's bounds.
#include "courseware/whiteboard/paint_widget.h"

#include <gtest/gtest.h>

#include "draw_ops.h"

#include <QImage>

#include <malloc.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using cwtest::Op;

constexpr int kWidth = 516;
constexpr int kHeight = 518;

// Bytes the heap has handed out and not taken back.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Processor time of the calling thread, whatever else the machine is doing.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Lcg {
  uint32_t state;
  double Unit() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

// A wandering stroke of `points` points about (x, y), in fractions of the layer.
std::list<DrawOpInfo> Wander(Lcg& lcg, double x, double y, int points, bool eraser = false) {
  std::list<DrawOpInfo> ops;
  for (int i = 0; i < points; ++i) {
    const int kind = i == 0 ? (eraser ? kDrawEraserBegin : kDrawPenBegin)
                            : i + 1 == points ? (eraser ? kDrawEraserEnd : kDrawPenEnd)
                                              : (eraser ? kDrawEraserMove : kDrawPenMove);
    ops.push_back(Op(kind, x, y));
    x = std::min(0.99, std::max(0.01, x + (lcg.Unit() - 0.5) * 0.04));
    y = std::min(0.99, std::max(0.01, y + (lcg.Unit() - 0.5) * 0.04));
  }
  return ops;
}

// One received list for one side.
struct Step {
  bool teacher;
  std::list<DrawOpInfo> ops;
};

void Apply(PaintWidget& layer, const Step& step) {
  if (step.teacher) {
    layer.ExecuteTeaDrawCommand(step.ops, true);
  } else {
    layer.ExecuteStuDrawCommand(step.ops, true);
  }
}

// The picture one full render of the same history draws: a resize draws everything on
// a new image, and resizing back does so at the size compared.
QImage FullRedrawOf(const std::vector<Step>& steps) {
  PaintWidget fresh(kWidth, kHeight, 0, false, 0, 0, 0, false);
  fresh.SetLayerVisible(true);
  for (const Step& step : steps) Apply(fresh, step);
  fresh.Resize(kWidth / 2, kHeight / 2);
  fresh.Resize(kWidth, kHeight);
  return fresh.TakeImage();
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) count += row_a[x] != row_b[x] ? 1 : 0;
  }
  return count;
}

Step Tea(std::list<DrawOpInfo> ops) { return Step{true, std::move(ops)}; }
Step Stu(std::list<DrawOpInfo> ops) { return Step{false, std::move(ops)}; }
Step TeaMark(int kind) { return Step{true, {Op(kind)}}; }
Step StuMark(int kind) { return Step{false, {Op(kind)}}; }

TEST(PaintWidgetRedrawTest, RepairsAfterUndoAndCleanGiveThePictureOfAFullRedraw) {
  struct Case {
    const char* name;
    std::function<std::vector<Step>(Lcg&)> script;
  };
  // Pen strokes of both sides over one area, so that every repair crosses others.
  auto crowd = [](Lcg& lcg, std::vector<Step>* steps, int count) {
    for (int i = 0; i < count; ++i) {
      auto ops = Wander(lcg, 0.3 + 0.4 * lcg.Unit(), 0.3 + 0.4 * lcg.Unit(), 12);
      steps->push_back(i % 3 == 0 ? Stu(ops) : Tea(ops));
    }
  };
  const Case cases[] = {
      {"undo of each side",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 60);
         for (int k : {0, 1, 2}) {
           (void)k;
           s.push_back(TeaMark(kDrawUndo));
           s.push_back(StuMark(kDrawUndo));
         }
         return s;
       }},
      {"undo of an eraser shows what it cleared",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 40);
         s.push_back(Tea(Wander(lcg, 0.5, 0.5, 8, true)));
         s.push_back(Stu(Wander(lcg, 0.45, 0.5, 10)));
         s.push_back(TeaMark(kDrawUndo));
         return s;
       }},
      {"teacher clean, student strokes, teacher undo",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 30);
         s.push_back(TeaMark(kDrawClear));
         s.push_back(Stu(Wander(lcg, 0.5, 0.5, 10)));
         s.push_back(TeaMark(kDrawUndo));
         s.push_back(TeaMark(kDrawUndo));
         return s;
       }},
      {"student clean, teacher strokes, student undo",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 30);
         s.push_back(StuMark(kDrawClear));
         s.push_back(Tea(Wander(lcg, 0.5, 0.5, 10)));
         s.push_back(StuMark(kDrawUndo));
         return s;
       }},
      {"a stroke goes on across a clean and its undo",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 30);
         auto open = Wander(lcg, 0.5, 0.5, 30);
         open.pop_back();  // never ends
         auto head = open;
         head.resize(10);
         std::list<DrawOpInfo> tail(std::next(open.begin(), 10), open.end());
         s.push_back(Stu(head));
         s.push_back(TeaMark(kDrawClear));
         s.push_back(Stu(tail));
         s.push_back(TeaMark(kDrawUndo));
         return s;
       }},
      {"a new stroke after a clean is undone first",
       [&](Lcg& lcg) {
         std::vector<Step> s;
         crowd(lcg, &s, 30);
         s.push_back(TeaMark(kDrawClear));
         s.push_back(Tea(Wander(lcg, 0.5, 0.5, 10)));
         s.push_back(TeaMark(kDrawUndo));
         s.push_back(TeaMark(kDrawUndo));
         s.push_back(StuMark(kDrawClear));
         s.push_back(TeaMark(kDrawClear));
         s.push_back(StuMark(kDrawUndo));
         s.push_back(TeaMark(kDrawUndo));
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lcg lcg{7};
    const std::vector<Step> steps = c.script(lcg);
    PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
    layer.SetLayerVisible(true);
    std::vector<Step> done;
    for (const Step& step : steps) {
      Apply(layer, step);
      done.push_back(step);
      // After each undo and clean, and at the end.
      const int kind = step.ops.front().kind;
      if (kind != kDrawUndo && kind != kDrawClear && done.size() < steps.size()) continue;
      ASSERT_EQ(DifferentPixels(layer.GetLayerImage(), FullRedrawOf(done)), 0)
          << "after step " << done.size();
    }
  }
}

TEST(PaintWidgetRedrawTest, AnUndoRedrawsOnlyTheAreaOfWhatItRemoves) {
  Lcg lcg{11};
  PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
  layer.SetLayerVisible(true);
  // 2,000 strokes on the left half, then one on the right and one among them.
  for (int i = 0; i < 2000; ++i)
    layer.ExecuteStuDrawCommand(
        Wander(lcg, 0.05 + 0.3 * lcg.Unit(), 0.1 + 0.8 * lcg.Unit(), 20), true);
  struct Case {
    const char* name;
    double x;
    int64_t most_segments;  // what the undo may draw again, of the page's 38,000
  };
  const Case cases[] = {
      {"alone on the right", 0.9, 200},
      // Strokes whose box meets the removed stroke's box are drawn again (clipped).
      {"among the others", 0.2, 38000 / 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer.ExecuteTeaDrawCommand(Wander(lcg, c.x, 0.5, 10), true);
    const QRect bounds = layer.History().back().unit->InkBounds(QSize(kWidth, kHeight));
    const int64_t before = layer.GetPaintedSegments();
    layer.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
    EXPECT_LE(layer.GetPaintedSegments() - before, c.most_segments);
    EXPECT_TRUE(bounds.contains(layer.GetLastRepairRect()));
    EXPECT_EQ(layer.GetDirtyRect(), layer.GetLastRepairRect());
  }
}

TEST(PaintWidgetRedrawTest, TheUndoOfACleanPutsThePictureBack) {
  Lcg lcg{3};
  PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
  layer.SetLayerVisible(true);
  for (int i = 0; i < 500; ++i)
    layer.ExecuteTeaDrawCommand(Wander(lcg, lcg.Unit(), lcg.Unit(), 20), true);
  const QImage before = layer.GetLayerImage().copy();
  // A peer alternating clean and undo, with or without a stroke point between.
  auto open = Wander(lcg, 0.5, 0.5, 200);
  open.pop_back();
  auto point = open.begin();
  layer.ExecuteStuDrawCommand({*point++}, true);
  for (int round = 0; round < 50; ++round) {
    const int64_t painted = layer.GetPaintedSegments();
    layer.ExecuteStuDrawCommand({Op(kDrawClear)}, true);
    layer.ExecuteTeaDrawCommand({Op(kDrawClear)}, true);
    if (round % 2) layer.ExecuteStuDrawCommand({*point++}, true);
    layer.ExecuteTeaDrawCommand({Op(kDrawUndo)}, true);
    // The student's stroke in progress is drawn again, never the 500 strokes.
    ASSERT_LE(layer.GetPaintedSegments() - painted, 2 * (round + 1)) << round;
  }
  layer.ExecuteStuDrawCommand({Op(kDrawPenEnd, 0.5, 0.5)}, true);
  layer.ExecuteStuDrawCommand({Op(kDrawUndo)}, true);
  EXPECT_EQ(DifferentPixels(layer.GetLayerImage(), before), 0);
}

TEST(PaintWidgetBoundsTest, AHostilePeersDrawingStaysWithinThePagesBounds) {
  // Points on opposite corners: every segment crosses the whole layer.
  auto corners = [](int index, bool begin, bool eraser) {
    const double v = index % 2 ? 0.0 : 1.0;
    const int kind = eraser ? (begin ? kDrawEraserBegin : kDrawEraserMove)
                            : (begin ? kDrawPenBegin : kDrawPenMove);
    return Op(kind, v, index % 4 < 2 ? v : 1.0 - v);
  };
  struct Case {
    const char* name;
    int lists;
    std::function<std::list<DrawOpInfo>(int list)> make;
    PaintWidget::Load most;
    // Filling a page to its bounds takes seconds of drawing: those pages stay hidden,
    // which takes the strokes without drawing them.
    bool shown;
  };
  const Case cases[] = {
      {"one endless short-stepped stroke", 1,
       [](int) {
         std::list<DrawOpInfo> ops{Op(kDrawPenBegin, 0.5, 0.5)};
         for (int i = 1; i < 20000; ++i)
           ops.push_back(Op(kDrawPenMove, 0.5 + (i % 2) * 0.01, 0.5 + (i % 4 < 2) * 0.01));
         return ops;
       },
       {1, PaintWidget::kMaxStrokePoints, PaintWidget::kMaxListWork}, true},
      {"one list of long pen segments", 1,
       [&](int) {
         std::list<DrawOpInfo> ops;
         for (int i = 0; i < 20000; ++i) ops.push_back(corners(i, i == 0, false));
         return ops;
       },
       {1, 20000, PaintWidget::kMaxListWork}, true},
      {"one list of long eraser segments", 1,
       [&](int) {
         std::list<DrawOpInfo> ops;
         for (int i = 0; i < 20000; ++i) ops.push_back(corners(i, i == 0, true));
         return ops;
       },
       {1, 20000, PaintWidget::kMaxListWork}, true},
      {"lists of long segments without end", 60,
       [&](int list) {
         std::list<DrawOpInfo> ops;
         for (int i = 0; i < 4000; ++i) ops.push_back(corners(i, i == 0, list % 2));
         return ops;
       },
       {60, 60 * 4000, PaintWidget::kMaxPageWork}, false},
      {"strokes without end", 25000,
       [](int list) {
         const double y = (list % 500) / 500.0;
         return std::list<DrawOpInfo>{Op(kDrawPenBegin, 0.1, y), Op(kDrawPenEnd, 0.2, y)};
       },
       {PaintWidget::kMaxPageStrokes, 2 * PaintWidget::kMaxPageStrokes,
        PaintWidget::kMaxPageWork}, false},
      {"points without end", 200,
       [](int list) {
         const double y = 0.1 + (list % 400) * 0.002;
         std::list<DrawOpInfo> ops{Op(kDrawPenBegin, 0.1, y)};
         for (int i = 1; i < 5000; ++i) ops.push_back(Op(kDrawPenMove, 0.1 + (i % 2) * 0.002, y));
         return ops;
       },
       {200, PaintWidget::kMaxPagePoints, PaintWidget::kMaxPageWork}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
    if (c.shown) layer.SetLayerVisible(true);
    for (int list = 0; list < c.lists; ++list) layer.ExecuteStuDrawCommand(c.make(list), true);
    const PaintWidget::Load load = layer.GetLoad();
    EXPECT_LE(load.strokes, c.most.strokes);
    EXPECT_LE(load.points, c.most.points);
    EXPECT_LE(load.work, c.most.work);
    // The page is full: of more of the same, a stroke's start at most still fits.
    if (!c.shown) {
      layer.ExecuteStuDrawCommand(c.make(0), true);
      const PaintWidget::Load after = layer.GetLoad();
      EXPECT_LE(after.points - load.points, 1);
      EXPECT_LE(after.strokes - load.strokes, 1);
      EXPECT_LE(after.work, c.most.work);
    }
    for (const auto& entry : layer.History())
      EXPECT_LE(entry.unit->PointCount(), PaintWidget::kMaxStrokePoints);
    if (!c.shown) continue;
    // The render work follows what was kept: every segment drawn once.
    EXPECT_LE(layer.GetPaintedSegments(), load.points);
    // An undo costs at most what the page holds.
    const int64_t painted = layer.GetPaintedSegments();
    layer.ExecuteStuDrawCommand({Op(kDrawPenEnd, 0.5, 0.5), Op(kDrawUndo)}, true);
    EXPECT_LE(layer.GetPaintedSegments() - painted, load.points);
  }
}

// The bound in the numbers the layer promises, not in its own constants: a raised cap
// must fail here. A 200,000-point stroke from a peer keeps at most 5,000 points, draws
// at most that many segments, and costs the UI thread and the heap a fixed amount.
TEST(PaintWidgetBoundsTest, AStrokeOfTwoHundredThousandPointsCostsAFixedAmount) {
  constexpr int kSent = 200000;
  constexpr int kKeptAtMost = 5000;
  std::list<DrawOpInfo> ops{Op(kDrawPenBegin, 0.5, 0.5)};
  for (int i = 1; i + 1 < kSent; ++i)
    ops.push_back(Op(kDrawPenMove, 0.2 + (i % 600) * 0.001, 0.2 + (i % 7) * 0.05));
  ops.push_back(Op(kDrawPenEnd, 0.5, 0.5));

  PaintWidget layer(kWidth, kHeight, 0, false, 0, 0, 0, false);
  layer.SetLayerVisible(true);
  const size_t heap_before = HeapInUse();
  const double cpu_before = ThreadCpuSeconds();
  layer.ExecuteStuDrawCommand(ops, true);
  const double cpu = ThreadCpuSeconds() - cpu_before;
  const int64_t heap_growth = static_cast<int64_t>(HeapInUse()) - static_cast<int64_t>(heap_before);

  const PaintWidget::Load load = layer.GetLoad();
  EXPECT_EQ(load.strokes, 1);
  EXPECT_LE(load.points, kKeptAtMost);
  int64_t kept = 0;
  for (const auto& entry : layer.History()) kept += entry.unit->PointCount();
  EXPECT_LE(kept, kKeptAtMost);
  EXPECT_LE(layer.GetPaintedSegments(), kKeptAtMost);
  // 5,000 points are a few hundred kilobytes at most, whatever the representation.
  EXPECT_LE(heap_growth, 1 << 20) << "bytes kept for one stroke";
  // Drawing 5,000 short segments takes milliseconds; 200,000 take far longer.
  EXPECT_LT(cpu, 1.0) << "seconds of the UI thread for one stroke";
}

}  // namespace
