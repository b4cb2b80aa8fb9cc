/*
 * Keeps the strokes of a teacher and a student and draws them into one transparent layer image.
 * Received records enter through ExecuteDrawCommand and local mouse events through eventFilter;
 * both build a side's current stroke, which FinishStroke puts on that side's finished list and
 * Render moves into the history. Undo and clean change the history and note the touched area as
 * damage without drawing, so a Render must follow; it repairs the damage first and then adds the
 * new segments. An undo that matches the snapshot taken before a clean restores the image
 * directly. paintEvent copies the image to the screen and draws the cursor over it.
 */
#include "courseware/whiteboard/paint_widget.h"

#include "common/log.h"
#include "courseware/courseware_resources.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const char kEraseName[] = "erase";

// The ranges take in the moves too, so the begin, move and end values of a tool must stay in that
// order. Undo, clear and colour records carry no point.
bool IsPointKind(int kind) {
  return (kind >= kDrawPenBegin && kind <= kDrawPenEnd) ||
         (kind >= kDrawEraserBegin && kind <= kDrawEraserEnd);
}

// A peer's point must be a finite fraction of the layer; anything else is dropped.
bool IsUsableFraction(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }

}  // namespace

// A fraction of 1 maps to the width or height itself, such as 516 on a layer 516 wide. That is one
// past the last pixel, but a unit accepts points on the canvas edge.
QPoint PaintWidget::ToLayerPixel(double x, double y) const {
  // Fractions travel as floats: 137 / 516 comes back a hair under 137 px. Truncating
  // that would move every such point one pixel away from where the sender drew it.
  constexpr double kFloatSlack = 1e-3;
  return QPoint(static_cast<int>(size_.width() * x + kFloatSlack),
                static_cast<int>(size_.height() * y + kFloatSlack));
}

PaintWidget::PaintWidget(int width, int height, int context, bool draw_enabled, int margin_h,
                         int margin_v, int page_index, bool student_side, QWidget* parent)
    : QWidget(parent),
      size_(width, height),
      draw_enabled_(draw_enabled),
      context_(context),
      page_index_(page_index),
      dirty_rect_(0, 0, width, height),
      student_side_(student_side) {
  (void)margin_h;
  (void)margin_v;
  for (const char* name : {"black", "red", "blue", "green", kEraseName})
    cursor_paths_[name] = CursorPath(name);
  setFixedSize(std::max(0, width), std::max(0, height));
  // The widget filters its own events, so eventFilter sees the mouse before QWidget's handlers do.
  installEventFilter(this);
  setStyleSheet(QStringLiteral("QWidget{margin:0px;padding-top:0px;padding-left:0px;}"));
  // Moves without a pressed button must arrive too, or the cursor picture would follow the mouse
  // only during a stroke.
  setAttribute(Qt::WA_MouseTracking, true);
  // While drawing is off the mouse belongs to whatever lies behind the layer.
  setAttribute(Qt::WA_TransparentForMouseEvents, !draw_enabled_);
  // Comes before LoadCursor, which reads the pen pictures from resource paths.
  InitCoursewareResources();
  LoadCursor("black");
}

PaintWidget::~PaintWidget() = default;

QString PaintWidget::CursorPath(const std::string& pen_name) {
  // There is no green picture: the green pen shows the black one.
  static const std::map<std::string, QString> kPaths = {
      {"black", QStringLiteral(":/res/images/image_pen/pen_black.png")},
      {"red", QStringLiteral(":/res/images/image_pen/pen_red.png")},
      {"blue", QStringLiteral(":/res/images/image_pen/pen_blue.png")},
      {"green", QStringLiteral(":/res/images/image_pen/pen_black.png")},
      {kEraseName, QStringLiteral(":/res/images/image_pen/erase.png")},
  };
  const auto it = kPaths.find(pen_name);
  return it == kPaths.end() ? QString() : it->second;
}

// A Side holds pointers to the members of one side, so the same code serves both and what it
// writes lands in the widget.
PaintWidget::Side PaintWidget::TeaSide() {
  return Side{&tea_mode_, &tea_colour_, &tea_stroke_, &tea_finished_};
}

PaintWidget::Side PaintWidget::StuSide() {
  return Side{&stu_mode_, &stu_colour_, &stu_stroke_, &stu_finished_};
}

// Null for a mode that is neither pen nor eraser; such a mode starts no stroke. The colour is
// fixed here, so a later colour change leaves a stroke already begun as it is.
std::unique_ptr<DrawUnit> PaintWidget::NewUnit(int mode, const QPoint& start,
                                               const QColor& colour) const {
  const QRect canvas(0, 0, size_.width(), size_.height());
  std::unique_ptr<DrawUnit> unit;
  if (mode == kModePen) {
    unit = std::make_unique<DrawUnitPen>(start, canvas);
  } else if (mode == kModeEraser) {
    unit = std::make_unique<DrawUnitErase>(start, canvas);
  } else {
    return nullptr;
  }
  unit->SetColor(colour);
  return unit;
}

// Does nothing without a stroke. A finished one waits in its side's list until Render has drawn
// its last segments, or until an undo or a clean moves it into the history.
void PaintWidget::FinishStroke(const Side& side) {
  if (*side.stroke) side.finished->push_back(std::move(*side.stroke));
  side.stroke->reset();
}

// ---- received lists ----

void PaintWidget::ExecuteTeaDrawCommand(const std::list<DrawOpInfo>& ops, bool render) {
  ExecuteDrawCommand(ops, render, true);
}

void PaintWidget::ExecuteStuDrawCommand(const std::list<DrawOpInfo>& ops, bool render) {
  ExecuteDrawCommand(ops, render, false);
}

void PaintWidget::ExecuteDrawCommand(const std::list<DrawOpInfo>& ops, bool render,
                                     bool teacher) {
  const Side side = teacher ? TeaSide() : StuSide();
  bool changed = false;
  // Adds up over the whole list and is not lowered by an undo or a clear in it, so it bounds the
  // work one list can ask for.
  int64_t list_work = 0;
  int dropped = 0;
  for (const DrawOpInfo& op : ops) {
    if (IsPointKind(op.kind) && (!IsUsableFraction(op.x) || !IsUsableFraction(op.y))) continue;
    const QPoint point = ToLayerPixel(op.x, op.y);
    if (IsPointKind(op.kind) && !AdmitPoint(side, op.kind, point, &list_work)) {
      ++dropped;
      // A refused end or start still ends the stroke before it, so that later points
      // never join a stroke they do not belong to.
      if (op.kind != kDrawPenMove && op.kind != kDrawEraserMove && *side.stroke) {
        FinishStroke(side);
        changed = true;
      }
      continue;
    }
    switch (op.kind) {
      case kDrawPenBegin:
      case kDrawEraserBegin: {
        const int mode = op.kind == kDrawPenBegin ? kModePen : kModeEraser;
        // The cursor picture is placed differently for each tool, so it is hidden until the next
        // mouse move places it again.
        if (*side.mode != mode) {
          *side.mode = mode;
          cursor_pos_ = QPoint(-1, -1);
          update();
        }
        // A begin also ends a stroke whose end never came, which keeps that stroke instead of
        // replacing it.
        FinishStroke(side);
        *side.stroke = NewUnit(mode, point, *side.colour);
        changed = true;
        break;
      }
      case kDrawPenMove:
      case kDrawEraserMove:
        // A move without a stroke starts one with the side's present mode and colour, so a stroke
        // whose begin is missing still appears from here on.
        if (!*side.stroke) {
          *side.stroke = NewUnit(*side.mode, point, *side.colour);
          changed = true;
        } else if ((*side.stroke)->AddPoint(point)) {
          changed = true;
        }
        break;
      case kDrawPenEnd:
      case kDrawEraserEnd:
        // The end counts even when its point is refused for not having moved: the stroke is
        // finished either way.
        if (*side.stroke) {
          (*side.stroke)->AddPoint(point);
          FinishStroke(side);
          changed = true;
        }
        break;
      case kDrawUndo:
        if (teacher) {
          UndoTeaStroke();
        } else {
          UndoStuStroke();
        }
        changed = true;
        break;
      case kDrawClear:
        if (teacher) {
          CleanTeaStrokes();
        } else {
          CleanStuStrokes();
        }
        changed = true;
        break;
      // Holds for strokes begun after this record.
      case kDrawPenColour:
        *side.colour = op.colour;
        break;
      default:
        break;
    }
  }
  // One line for the whole list, however many records were dropped.
  if (dropped > 0) {
    const Load load = GetLoad();
    LOG_WAR(L"whiteboard: dropped {0} of {1} drawing records of the {2} (page {3} strokes, "
            L"{4} points, work {5}; list work {6})")
        << dropped << static_cast<int>(ops.size()) << (teacher ? L"teacher" : L"student")
        << load.strokes << load.points << load.work << list_work;
  }
  // An undo or a clean left damage behind: the render repairs only that area.
  if (changed && render && !layer_image_.isNull()) Render(false);
}

PaintWidget::Load PaintWidget::GetLoad() {
  if (load_stale_) {
    load_ = Load();
    auto count = [this](const DrawUnit* unit) {
      if (!unit) return;
      ++load_.strokes;
      load_.points += unit->PointCount();
      load_.work += unit->Work();
    };
    // Hidden strokes count as well: they stay in memory and an undo can bring them back.
    for (const StrokeEntry& entry : history_) count(entry.unit.get());
    for (auto* units : {&tea_finished_, &stu_finished_})
      for (const auto& unit : *units) count(unit.get());
    count(tea_stroke_.get());
    count(stu_stroke_.get());
    load_stale_ = false;
  }
  return load_;
}

// Checks a received point against the limits for strokes, points and work, and counts it when it
// fits. A refusal leaves the counts and list_work as they were.
bool PaintWidget::AdmitPoint(const Side& side, int kind, const QPoint& point,
                             int64_t* list_work) {
  const DrawUnit* stroke = side.stroke->get();
  // An end without a stroke does nothing.
  if (!stroke && (kind == kDrawPenEnd || kind == kDrawEraserEnd)) return true;
  // Recounts first if the count is stale, so that the additions at the end start from a correct
  // one.
  const Load load = GetLoad();
  const bool starts = kind == kDrawPenBegin || kind == kDrawEraserBegin || !stroke;
  if (starts ? load.strokes >= kMaxPageStrokes
             : stroke->PointCount() >= kMaxStrokePoints)
    return false;
  // A first point has no segment and costs kPointWork, 8. A pen point 100 px from the last one
  // costs 8 + 100 = 108.
  const int64_t cost = starts ? DrawUnit::kPointWork : stroke->WorkOfPoint(point);
  if (load.points >= kMaxPagePoints || load.work + cost > kMaxPageWork ||
      *list_work + cost > kMaxListWork)
    return false;
  // Counted as taken: a point the unit refuses (no move) only makes the count higher
  // than it is until the next recount.
  *list_work += cost;
  if (starts) ++load_.strokes;
  ++load_.points;
  load_.work += cost;
  return true;
}

// ---- local strokes ----

void PaintWidget::OnMousePress(int x, int y) {
  MoveCursor(x, y);
  // Stricter than for received points: the far edges are outside, so on a layer 516 wide the last
  // x is 515.
  if (x < 0 || y < 0 || x >= size_.width() || y >= size_.height()) return;
  const Side side = LocalSide();
  auto unit = NewUnit(LocalMode(), QPoint(x, y), *side.colour);
  if (!unit) return;
  if (*side.stroke) {
    // The stroke that never ended is released: its ink goes with it.
    AddDamage(side.stroke->get());
  }
  *side.stroke = std::move(unit);
  // Local strokes are not counted point by point: the next received list counts again.
  load_stale_ = true;
  // Nothing is rendered here: a single point has no segment yet. The first move draws, and it also
  // repairs the area of a released stroke.
  Report(LocalMode() == kModeEraser ? kDrawEraserBegin : kDrawPenBegin, x, y);
}

void PaintWidget::OnMouseMove(int x, int y) {
  MoveCursor(x, y);
  MoveStep(x, y);
}

void PaintWidget::MoveStep(int x, int y) {
  const Side side = LocalSide();
  const bool inside = x >= 0 && y >= 0 && x < size_.width() && y < size_.height();
  // AddPoint comes last because it changes the stroke. A point it refuses is not reported either,
  // so the receiver is sent just the points this stroke took.
  if (inside && *side.stroke && (*side.stroke)->PointCount() < kMaxStrokePoints &&
      (*side.stroke)->AddPoint(QPoint(x, y))) {
    Render(false);
    Report(LocalMode() == kModeEraser ? kDrawEraserMove : kDrawPenMove, x, y);
  }
  Render(false);
}

void PaintWidget::OnMouseRelease(int x, int y) {
  MoveCursor(x, y);
  const bool inside = x >= 0 && y >= 0 && x < size_.width() && y < size_.height();
  // A release outside the layer leaves the stroke open; the Leave event can then end it at its
  // last point.
  if (inside) {
    const Side side = LocalSide();
    if (!*side.stroke) {
      Render(false);
    } else {
      (*side.stroke)->AddPoint(QPoint(x, y));
      FinishStroke(side);
      load_stale_ = true;  // its points were not counted one by one
      Render(false);
      // Reported even when the unit refused the point as unmoved, since the receiver needs the end
      // of the stroke.
      Report(LocalMode() == kModeEraser ? kDrawEraserEnd : kDrawPenEnd, x, y);
    }
  }
  Render(false);
}

// Points are sent as fractions of the layer, so a receiver can place them on a layer of another
// size: x = 129 on 516 px becomes 0.25. Callers pass points inside the layer, so neither divisor
// is zero.
void PaintWidget::Report(int kind, int x, int y) {
  if (!draw_callback_) return;
  DrawOpInfo op;
  op.kind = kind;
  op.x = double(x) / size_.width();
  op.y = double(y) / size_.height();
  draw_callback_(op);
}

bool PaintWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this || !draw_enabled_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) OnMousePress(mouse->pos().x(), mouse->pos().y());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      MoveCursor(mouse->pos().x(), mouse->pos().y());
      // The cursor has moved already; only the stroke step remains.
      if (mouse->buttons() == Qt::LeftButton) MoveStep(mouse->pos().x(), mouse->pos().y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) OnMouseRelease(mouse->pos().x(), mouse->pos().y());
      return true;
    }
    case QEvent::Leave: {
      // Leaving the layer ends the stroke where it last was. It goes through OnMouseRelease, so
      // the end is drawn and reported like any other.
      const Side side = LocalSide();
      if (*side.stroke) {
        const QPoint last = (*side.stroke)->LastPoint();
        if (last != QPoint(-1, -1)) OnMouseRelease(last.x(), last.y());
      }
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// ---- history ----

void PaintWidget::MoveFinishedToHistory() {
  // Their last points may not be drawn yet: the next render draws them in their area.
  for (auto& unit : tea_finished_) {
    AddDamage(unit.get());
    history_.push_back(StrokeEntry{kTeacherStroke, std::move(unit)});
  }
  tea_finished_.clear();
  // Teacher strokes go first, as in Render. The order decides what an eraser clears, so both ways
  // into the history must agree.
  for (auto& unit : stu_finished_) {
    AddDamage(unit.get());
    history_.push_back(StrokeEntry{kStudentStroke, std::move(unit)});
  }
  stu_finished_.clear();
}

// The damage is one rectangle around everything noted, so two small strokes in opposite corners
// make nearly the whole layer due for repair.
void PaintWidget::AddDamage(const DrawUnit* unit) {
  if (!unit) return;
  damage_ = damage_.united(unit->InkBounds(size_));
}

// Leaves the iterator on the entry after the erased one, so a loop must not step again. Damage and
// counts are taken before the erase, which destroys the unit. A hidden stroke has no ink on the
// layer and adds no damage.
void PaintWidget::EraseEntry(std::list<StrokeEntry>::iterator* it) {
  if (!((*it)->flags & (kHiddenByStudentClean | kHiddenByTeacherClean)))
    AddDamage((*it)->unit.get());
  // Taken off the count rather than counting again: a peer's undo must not cost a walk
  // over the whole page at its next list.
  if (!load_stale_) {
    const DrawUnit* unit = (*it)->unit.get();
    --load_.strokes;
    load_.points -= unit->PointCount();
    load_.work -= unit->Work();
  }
  *it = history_.erase(*it);
}

// Walks from the newest stroke back, bringing back what the teacher's clean hid, until it removes
// a visible teacher stroke. With T1 and T2 hidden by a clean and T3 drawn since, the first undo
// removes T3 and stops; the second finds no visible teacher stroke and brings back T2 and T1.
bool PaintWidget::UndoTeaStroke() {
  MoveFinishedToHistory();
  bool result = false;
  for (auto it = history_.end(); it != history_.begin();) {
    --it;
    if (it->flags & kHiddenByTeacherClean) {
      it->flags &= ~kHiddenByTeacherClean;
      // A stroke the student's clean hides as well stays invisible, so there is nothing to redraw.
      if (!(it->flags & kHiddenByStudentClean)) AddDamage(it->unit.get());
      result = true;
    } else if (it->flags & kTeacherStroke) {
      EraseEntry(&it);
      result = true;
      break;
    }
  }
  // The snapshot gets one chance: if it does not match the strokes now shown it is dropped, and
  // the damage noted above waits for the next Render.
  if (result && !RestoreCleanSnapshot()) snapshot_.reset();
  return result;
}

// As for the teacher, but teacher strokes are passed over, and so is a student stroke hidden by
// the teacher's clean alone: the student can neither remove it nor bring it back.
bool PaintWidget::UndoStuStroke() {
  MoveFinishedToHistory();
  bool result = false;
  for (auto it = history_.end(); it != history_.begin();) {
    --it;
    if (!(it->flags & kStudentStroke)) continue;
    if (it->flags & kHiddenByStudentClean) {
      it->flags &= ~kHiddenByStudentClean;
      if (!(it->flags & kHiddenByTeacherClean)) AddDamage(it->unit.get());
      result = true;
    } else if (!(it->flags & kHiddenByTeacherClean)) {
      EraseEntry(&it);
      result = true;
      break;
    }
  }
  if (result && !RestoreCleanSnapshot()) snapshot_.reset();
  return result;
}

// Hides the visible strokes of both sides instead of deleting them, so that an undo can bring them
// back. Strokes in progress are not touched.
bool PaintWidget::CleanTeaStrokes() {
  // Must come before MoveFinishedToHistory, whose damage would prevent the snapshot and which
  // empties the lists of partly drawn strokes.
  TakeCleanSnapshot();
  MoveFinishedToHistory();
  bool result = false;
  for (auto it = history_.begin(); it != history_.end();) {
    // What an earlier teacher's clean hid goes for good, so just the latest clean can be undone.
    if (it->flags & kHiddenByTeacherClean) {
      EraseEntry(&it);
      continue;
    }
    // Strokes hidden by the student's clean do not get the teacher's flag; they remain for the
    // student's undo.
    if (!(it->flags & kHiddenByStudentClean)) {
      it->flags |= kHiddenByTeacherClean;
      AddDamage(it->unit.get());
      result = true;
    }
    ++it;
  }
  return result;
}

// Hides the student's strokes alone. Those the teacher's clean already hides keep just that flag,
// so the student's undo does not concern them.
bool PaintWidget::CleanStuStrokes() {
  TakeCleanSnapshot();
  MoveFinishedToHistory();
  bool result = false;
  for (auto it = history_.begin(); it != history_.end();) {
    if (it->flags & kStudentStroke) {
      if (it->flags & kHiddenByStudentClean) {
        EraseEntry(&it);
        continue;
      }
      if (!(it->flags & kHiddenByTeacherClean)) {
        it->flags |= kHiddenByStudentClean;
        AddDamage(it->unit.get());
        result = true;
      }
    }
    ++it;
  }
  return result;
}

// Empties the history for good, hidden strokes included, so no undo brings them back. Finished
// strokes still waiting and strokes in progress stay, and the full render draws them.
void PaintWidget::ClearStrokes() {
  history_.clear();
  load_stale_ = true;
  Render(true);
}

// ---- the clean snapshot ----

namespace {

bool IsShown(const PaintWidget::StrokeEntry& entry) {
  return !(entry.flags &
           (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean));
}

}  // namespace

// Keeps the layer image from just before a clean, the serials of the strokes on it and how far the
// unfinished ones were drawn, so that undoing the clean need not draw the history again. The old
// snapshot goes first: if no new one can be taken, none is left.
void PaintWidget::TakeCleanSnapshot() {
  snapshot_.reset();
  // Only an image that shows the history as it is now (nothing left to repair).
  if (layer_image_.isNull() || !damage_.isEmpty()) return;
  auto snapshot = std::make_unique<CleanSnapshot>();
  snapshot->image = layer_image_;  // shared until the clean draws
  for (const StrokeEntry& entry : history_)
    if (IsShown(entry)) snapshot->visible.push_back(entry.unit->Serial());
  for (auto* units : {&tea_finished_, &stu_finished_})
    for (const auto& unit : *units) snapshot->partly_drawn[unit->Serial()] = unit->RenderedCount();
  for (const DrawUnit* unit : {tea_stroke_.get(), stu_stroke_.get()})
    if (unit) snapshot->partly_drawn[unit->Serial()] = unit->RenderedCount();
  snapshot_ = std::move(snapshot);
}

bool PaintWidget::RestoreCleanSnapshot() {
  // After a resize the image no longer fits the layer, and the strokes must be drawn again.
  if (!snapshot_ || layer_image_.isNull() || snapshot_->image.size() != layer_image_.size())
    return false;
  // The strokes shown now must be those the snapshot shows, in the same order, then
  // only strokes it does not hold whole.
  const CleanSnapshot& shot = *snapshot_;
  std::vector<DrawUnit*> after;
  size_t matched = 0;
  for (const StrokeEntry& entry : history_) {
    if (!IsShown(entry)) continue;
    if (matched < shot.visible.size()) {
      // Order counts as well as presence, since an eraser clears only what was drawn before it.
      if (entry.unit->Serial() != shot.visible[matched]) return false;
      ++matched;
    } else {
      after.push_back(entry.unit.get());
    }
  }
  if (matched != shot.visible.size()) return false;
  std::vector<DrawUnit*> in_progress;
  for (auto* units : {&tea_finished_, &stu_finished_})
    for (const auto& unit : *units) in_progress.push_back(unit.get());
  for (DrawUnit* unit : {tea_stroke_.get(), stu_stroke_.get()})
    if (unit) in_progress.push_back(unit);
  // Every stroke the snapshot holds in part must still be there.
  size_t found = 0;
  for (const auto* group : {&after, &in_progress})
    for (const DrawUnit* unit : *group) found += shot.partly_drawn.count(unit->Serial());
  // The ink of a partly drawn stroke that has since been hidden or removed could not be taken out
  // of the image again.
  if (found != shot.partly_drawn.size()) return false;

  auto drawn_in_shot = [&shot](const DrawUnit* unit) {
    const auto it = shot.partly_drawn.find(unit->Serial());
    return it == shot.partly_drawn.end() ? 0 : it->second;
  };
  layer_image_ = shot.image;
  {
    QPainter painter(&layer_image_);
    // These are in the history, where incremental renders no longer reach them, so they are drawn
    // to their last point. With 10 points, 6 of them drawn in the snapshot, the segments ending at
    // points 6 to 9 are added.
    for (DrawUnit* unit : after)
      painted_segments_ +=
          unit->RedrawFrom(&layer_image_, painter, drawn_in_shot(unit), unit->PointCount());
    // These go just as far as they were rendered: the next incremental render continues from that
    // count, and drawing more here would draw those segments twice.
    for (DrawUnit* unit : in_progress)
      painted_segments_ +=
          unit->RedrawFrom(&layer_image_, painter, drawn_in_shot(unit), unit->RenderedCount());
  }
  // The image is whole again, so the damage the undo noted must not lead to a second repair.
  damage_ = QRect();
  snapshot_.reset();
  last_repair_rect_ = rect();
  modified_ = true;
  dirty_rect_ = rect();
  update();
  return true;
}

// ---- drawing ----

QImage PaintWidget::NewLayerImage() const {
  QImage image(size_, QImage::Format_ARGB32);
  // Must be the same blank that RepairDamage writes.
  image.fill(QColor(255, 255, 255, 0));
  return image;
}

void PaintWidget::Render(bool full) {
  // Without an image, as before the layer is first shown, strokes still move into the history; the
  // full render at the first show draws them.
  const bool drawable = !layer_image_.isNull();
  QRect dirty;
  auto draw = [&](DrawUnit* unit, bool incremental) {
    if (!drawable || !unit) return;
    const int rendered = unit->RenderedCount();
    // Segment i joins points i-1 and i, so the first possible one is 1. With 10 points, 6 of them
    // rendered, segments 6 to 9 are due, 4 in all; a stroke not rendered yet has 9. Counted before
    // RenderFitted changes the rendered count.
    const int first = incremental && rendered >= 1 ? rendered : 1;
    painted_segments_ += std::max(0, unit->PointCount() - first);
    unit->RenderFitted(&layer_image_, incremental);
    dirty = dirty.united(unit->GetDirtyRect());
  };
  if (full) {
    snapshot_.reset();
    // A full render is a repair of the whole layer, so both ways of drawing share RepairDamage.
    damage_ = QRect(QPoint(0, 0), size_);
  }
  if (drawable && !damage_.isEmpty()) {
    RepairDamage();
    dirty = dirty.united(last_repair_rect_);
  }
  // A finished stroke is drawn only where its earlier renders did not reach: drawing
  // it whole over itself would darken its antialiased edges, so a stroke would look
  // different on the sender, on the receiver and after the next full render.
  for (auto& unit : tea_finished_) {
    draw(unit.get(), true);
    history_.push_back(StrokeEntry{kTeacherStroke, std::move(unit)});
  }
  tea_finished_.clear();
  draw(tea_stroke_.get(), true);
  for (auto& unit : stu_finished_) {
    draw(unit.get(), true);
    history_.push_back(StrokeEntry{kStudentStroke, std::move(unit)});
  }
  stu_finished_.clear();
  draw(stu_stroke_.get(), true);
  modified_ = true;
  if (full) {
    dirty_rect_ = rect();
    update();
  } else {
    dirty_rect_ = dirty;
    if (!dirty.isEmpty()) update(dirty);
  }
}

void PaintWidget::RepairDamage() {
  // Ink bounds can reach past the edges; the cut keeps the direct pixel writes below inside the
  // image.
  const QRect area = damage_.intersected(layer_image_.rect());
  damage_ = QRect();
  last_repair_rect_ = area;
  if (area.isEmpty()) return;
  // The blank of a new layer image, transparent white: a painter would store it as
  // transparent black, and the repaired area would differ from a full redraw.
  const QRgb blank = qRgba(255, 255, 255, 0);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(layer_image_.scanLine(y));
    std::fill(line + area.left(), line + area.right() + 1, blank);
  }
  QPainter painter(&layer_image_);
  // Strokes that cross the area are drawn whole but change pixels only inside it. Outside, their
  // antialiased edges would be drawn a second time and darken.
  painter.setClipRect(area);
  const QSize canvas = layer_image_.size();
  // Oldest first: an eraser must find the ink it cleared already there, and strokes made after it
  // must come on top.
  for (StrokeEntry& entry : history_) {
    if (!IsShown(entry) || !entry.unit->InkBounds(canvas).intersects(area)) continue;
    painted_segments_ += entry.unit->RedrawFrom(&layer_image_, painter, 0, entry.unit->PointCount());
  }
  // Strokes not in the history yet get back what earlier renders drew of them; the
  // render that follows adds the rest.
  auto partly = [&](DrawUnit* unit) {
    if (unit && unit->InkBounds(canvas).intersects(area))
      painted_segments_ += unit->RedrawFrom(&layer_image_, painter, 0, unit->RenderedCount());
  };
  for (auto* units : {&tea_finished_, &stu_finished_})
    for (auto& unit : *units) partly(unit.get());
  partly(tea_stroke_.get());
  partly(stu_stroke_.get());
}

// Draws the visible history at whatever size the image has, since the units hold fractions.
// Strokes not yet moved into the history are left out.
void PaintWidget::DrawStrokesOnto(QImage* image) const {
  if (!image || image->isNull()) return;
  for (const StrokeEntry& entry : history_) {
    if (entry.flags & (kHiddenByStudentClean | kHiddenByTeacherClean)) continue;
    entry.unit->RenderFitted(image, false);
  }
}

// cursor_pos_ is the top left corner of the picture. An eraser is centred on the mouse, while a
// pen has its lower left corner there: a pen picture 32 px high with the mouse at (100, 80) goes
// to (100, 48).
void PaintWidget::MoveCursor(int x, int y) {
  const QPoint old = cursor_pos_;
  const int w = cursor_image_.width();
  const int h = cursor_image_.height();
  const int mode = LocalMode();
  if (mode == kModeEraser) {
    cursor_pos_ = QPoint(x - w / 2, y - h / 2);
  } else if (mode == kModePen) {
    cursor_pos_ = QPoint(x, y - h);
  } else {
    cursor_pos_ = QPoint(x, y);
  }
  // One rectangle covers the old and the new picture, so the old one is wiped by the same repaint.
  const QPoint top_left(std::min(old.x(), cursor_pos_.x()), std::min(old.y(), cursor_pos_.y()));
  const QPoint far(std::max(old.x(), cursor_pos_.x()) + w, std::max(old.y(), cursor_pos_.y()) + h);
  update(QRect(top_left, far));
}

void PaintWidget::paintEvent(QPaintEvent* event) {
  if (!layer_visible_ || layer_image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect area = event->rect();
  painter.drawImage(area, layer_image_, area);
  // The hidden position (-1, -1) is negative both ways; a single negative coordinate is a picture
  // that hangs over an edge. The cursor is drawn on the widget, not into the layer image, so
  // TakeImage does not contain it.
  if (cursor_pos_.x() >= 0 || cursor_pos_.y() >= 0) painter.drawImage(cursor_pos_, cursor_image_);
}

// ---- settings ----

void PaintWidget::SetDrawEnabled(bool enabled) {
  draw_enabled_ = enabled;
  setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  cursor_pos_ = QPoint(-1, -1);
  update();
}

// Works from the next stroke on; one in progress keeps the tool it began with. The cursor picture
// is not changed here, which is left to SetCursorImage.
void PaintWidget::SetTeaDrawType(int mode) {
  if (mode != kModePen && mode != kModeEraser) return;
  if (mode == tea_mode_) return;
  tea_mode_ = mode;
  cursor_pos_ = QPoint(-1, -1);
  update();
}

void PaintWidget::LoadCursor(const std::string& pen_name) {
  const auto it = cursor_paths_.find(pen_name);
  const QString path = it == cursor_paths_.end() ? QString() : it->second;
  cursor_image_ = path.isEmpty() ? QImage() : QImage(path);
  if (pen_name == kEraseName && !cursor_image_.isNull()) {
    // A tenth of the height is the diameter of the eraser's disc, whose radius is 5 % of it: on a
    // layer 600 px high the picture fits a 60 px square. Below 10 px of height the side comes to 0
    // and there is no picture.
    const int side = static_cast<int>(size_.height() * 0.1);
    cursor_image_ = side > 0 ? cursor_image_.scaled(side, side, Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation)
                             : QImage();
  }
}

void PaintWidget::SetCursorImage(const std::string& pen_name) { LoadCursor(pen_name); }

void PaintWidget::SetLayerVisible(bool visible) {
  if (visible == layer_visible_) return;
  layer_visible_ = visible;
  // Many hidden pages may exist: none keeps a second image.
  if (!visible) snapshot_.reset();
  // The image is made when the layer is first shown, so a page never shown costs none. Hiding
  // keeps it, and showing the layer again at the same size needs just a repaint.
  if (visible && (layer_image_.isNull() || layer_image_.size() != size_)) {
    layer_image_ = NewLayerImage();
    setFixedSize(size_);
    Render(true);
  } else {
    update();
  }
}

void PaintWidget::Resize(int width, int height) {
  const QSize size(width, height);
  // Without an image the new size is merely noted; SetLayerVisible applies it to the widget and
  // makes the image.
  if (layer_image_.isNull()) {
    size_ = size;
    return;
  }
  if (size == size_) return;
  size_ = size;
  layer_image_ = NewLayerImage();
  setFixedSize(size_);
  // The strokes hold fractions, so drawing them all again gives them at the new size with no
  // change to their points.
  Render(true);
  // The eraser picture is sized from the layer's height, so it must be loaded again; the pen
  // pictures keep their size.
  if (LocalMode() == kModeEraser) LoadCursor(kEraseName);
}

// Clears the modified mark until the next change. The result is null as long as the layer has no
// image.
QImage PaintWidget::TakeImage() {
  modified_ = false;
  return layer_image_.copy();
}
