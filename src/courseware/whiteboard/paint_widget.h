#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel/draw_op_info.h"
#include "courseware/whiteboard/draw_unit.h"

// The transparent drawing layer over a page or a game board. It holds the strokes of
// both people of a lesson: the local side's come from the mouse and are reported one
// step at a time through the draw callback (positions as fractions of the layer);
// the other side's arrive as DrawOpInfo lists. The local side is the teacher unless
// the student-side flag is set.
//
// Strokes are kept in drawing order with per-side undo and clean; a clean only hides
// strokes, and the next clean of the same side drops what the previous one hid, so
// only the last clean can be undone. Everything can be drawn again at any size.
//
// Redraws cost what changed: an undo or a clean clears and redraws only the area of the
// strokes it removed, hid or showed again (with the strokes that cross that area), and
// the undo that takes back a clean puts back the picture from before it.
//
// A peer's drawing is bounded: a stroke keeps at most kMaxStrokePoints points, a page at
// most kMaxPageStrokes strokes, kMaxPagePoints points and kMaxPageWork of ink (see
// DrawUnit::Work), and one received list at most kMaxListWork; what lies beyond is
// dropped with one log line per list. Runs on the UI thread only.
class PaintWidget : public QWidget {
 public:
  enum DrawMode { kModePen = 0, kModeEraser = 4 };
  // Flags of a history entry.
  enum StrokeFlag {
    kStudentStroke = 1,
    kTeacherStroke = 2,
    kHiddenByStudentClean = 4,
    kHiddenByTeacherClean = 8,
  };
  struct StrokeEntry {
    int flags = 0;
    std::unique_ptr<DrawUnit> unit;
  };
  using DrawCallback = std::function<void(DrawOpInfo)>;

  // One unit of work (DrawUnit::Work) takes about a microsecond to draw on a busy
  // machine. A page of 10,000 ordinary strokes of 50 points holds about 7,000,000.
  static constexpr int kMaxStrokePoints = 5000;
  static constexpr int kMaxPageStrokes = 20000;
  static constexpr int kMaxPagePoints = 600000;
  static constexpr int64_t kMaxPageWork = 8000000;
  static constexpr int64_t kMaxListWork = 1000000;
  // What the page holds, in the units of the bounds above.
  struct Load {
    int strokes = 0;
    int64_t points = 0;
    int64_t work = 0;
  };

  PaintWidget(int width, int height, int context, bool draw_enabled, int margin_h, int margin_v,
              int page_index, bool student_side, QWidget* parent = nullptr);
  ~PaintWidget() override;

  // Applies a received list to one side; render = false only updates the strokes.
  void ExecuteTeaDrawCommand(const std::list<DrawOpInfo>& ops, bool render);
  void ExecuteStuDrawCommand(const std::list<DrawOpInfo>& ops, bool render);

  // The local stroke steps at a layer pixel.
  void OnMousePress(int x, int y);
  void OnMouseMove(int x, int y);
  void OnMouseRelease(int x, int y);

  void SetDrawEnabled(bool enabled);
  bool IsDrawEnabled() const { return draw_enabled_; }
  // 0 pen or 4 eraser; any other mode is ignored, since no stroke kind belongs to it.
  void SetTeaDrawType(int mode);
  int GetTeaDrawType() const { return tea_mode_; }
  int GetStuDrawType() const { return stu_mode_; }
  void SetTeaPenColor(const QColor& colour) { tea_colour_ = colour; }
  QColor GetTeaPenColor() const { return tea_colour_; }
  QColor GetStuPenColor() const { return stu_colour_; }
  void SetStuPenColor(const QColor& colour) { stu_colour_ = colour; }
  // Pen name: "black", "red", "blue", "green" or "erase".
  void SetCursorImage(const std::string& pen_name);
  void SetDrawCallback(DrawCallback callback) { draw_callback_ = std::move(callback); }
  void SetLayerVisible(bool visible);
  bool IsLayerVisible() const { return layer_visible_; }
  void Resize(int width, int height);
  // A copy of the layer image (null before the first show); clears the modified flag.
  QImage TakeImage();
  const QImage& GetLayerImage() const { return layer_image_; }
  bool IsModified() const { return modified_; }
  // Drops every finished stroke of both sides for good; strokes in progress stay.
  void ClearStrokes();
  int GetContext() const { return context_; }
  int GetPageIndex() const { return page_index_; }

  // Per-side undo and clean; true when the history changed what is shown.
  bool UndoTeaStroke();
  bool UndoStuStroke();
  bool CleanTeaStrokes();
  bool CleanStuStrokes();

  // Draws every visible stroke onto the image at the image's size.
  void DrawStrokesOnto(QImage* image) const;
  // Every stroke the layer holds: history, finished and in progress.
  Load GetLoad();
  // The area the last redraw after an undo or a clean cleared and drew again (empty
  // when there was none).
  QRect GetLastRepairRect() const { return last_repair_rect_; }
  // Stroke segments drawn into the layer image so far: the layer's render work.
  int64_t GetPaintedSegments() const { return painted_segments_; }

  // Views for tests and owners.
  QSize GetLayerSize() const { return size_; }
  const std::list<StrokeEntry>& History() const { return history_; }
  QPoint GetCursorPos() const { return cursor_pos_; }
  const QImage& GetCursorImage() const { return cursor_image_; }
  QRect GetDirtyRect() const { return dirty_rect_; }
  const DrawUnit* TeaStrokeInProgress() const { return tea_stroke_.get(); }
  const DrawUnit* StuStrokeInProgress() const { return stu_stroke_.get(); }
  static QString CursorPath(const std::string& pen_name);
  // A received fraction of the layer as the pixel the sender drew it at.
  QPoint ToLayerPixel(double x, double y) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Side {
    int* mode;
    QColor* colour;
    std::unique_ptr<DrawUnit>* stroke;
    std::vector<std::unique_ptr<DrawUnit>>* finished;
  };
  Side TeaSide();
  Side StuSide();
  Side LocalSide() { return student_side_ ? StuSide() : TeaSide(); }
  int LocalMode() const { return student_side_ ? stu_mode_ : tea_mode_; }

  void ExecuteDrawCommand(const std::list<DrawOpInfo>& ops, bool render, bool teacher);
  std::unique_ptr<DrawUnit> NewUnit(int mode, const QPoint& start, const QColor& colour) const;
  void FinishStroke(const Side& side);
  void MoveFinishedToHistory();
  void MoveStep(int x, int y);
  void Report(int kind, int x, int y);
  void Render(bool full);
  // Clears the damaged area of the layer image and draws again what lies in it.
  void RepairDamage();
  void AddDamage(const DrawUnit* unit);
  void EraseEntry(std::list<StrokeEntry>::iterator* it);
  // The clean snapshot (see TakeCleanSnapshot) when it fits the history as it is now.
  bool RestoreCleanSnapshot();
  void TakeCleanSnapshot();
  // Whether a received point op fits the bounds; counts what it adds.
  bool AdmitPoint(const Side& side, int kind, const QPoint& point, int64_t* list_work);
  void MoveCursor(int x, int y);
  QImage NewLayerImage() const;
  void LoadCursor(const std::string& pen_name);

  int tea_mode_ = kModePen;
  int stu_mode_ = kModePen;
  QSize size_;
  QImage layer_image_;
  bool draw_enabled_ = false;
  DrawCallback draw_callback_;
  int context_ = 0;
  int page_index_ = 0;
  bool modified_ = false;
  QColor tea_colour_{0, 0, 0, 255};
  QColor stu_colour_{6, 230, 19, 255};
  QPoint cursor_pos_{-1, -1};
  QImage cursor_image_;
  std::unique_ptr<DrawUnit> stu_stroke_;
  std::unique_ptr<DrawUnit> tea_stroke_;
  std::list<StrokeEntry> history_;
  std::vector<std::unique_ptr<DrawUnit>> stu_finished_;
  std::vector<std::unique_ptr<DrawUnit>> tea_finished_;
  std::map<std::string, QString> cursor_paths_;
  QRect dirty_rect_;
  bool student_side_ = false;
  bool layer_visible_ = false;
  // Area of the layer image that no longer shows the history; repaired at the next render.
  QRect damage_;
  QRect last_repair_rect_;
  int64_t painted_segments_ = 0;
  Load load_;
  // The load must be counted again (something was removed).
  bool load_stale_ = true;
  // The layer image just before the last clean, with the visible strokes it shows (in
  // history order) and how many segments of each it holds; dropped by any change of the
  // history other than new strokes.
  struct CleanSnapshot {
    QImage image;
    // Units not wholly drawn (not yet in the history): serial and segments drawn.
    std::map<uint64_t, int> partly_drawn;
    std::vector<uint64_t> visible;
  };
  std::unique_ptr<CleanSnapshot> snapshot_;
};
