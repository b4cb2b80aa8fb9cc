#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <list>
#include <string>

#include "channel/draw_op_info.h"
#include "courseware/whiteboard/paint_image.h"

class PaintWidget;

// The drawable page as its owners see it: a page picture with a drawing layer over it.
class BaseBoard : public PaintImage {
  Q_OBJECT

 public:
  using PaintImage::PaintImage;

  void ShowPage(bool shown) override { PaintImage::ShowPage(shown); }
  virtual QImage ComposeImage() = 0;
  virtual void SetPenColor(const QColor& colour) = 0;
  virtual void SetPeerPenColor(const QColor& colour) = 0;
  virtual void SetDrawType(int mode) = 0;
  virtual void SetDrawTypeAlt(int mode) = 0;
  virtual void SetPenCursor(const std::string& pen_name) = 0;
  virtual void Resize(int width, int height) = 0;
  virtual void ExecuteStuDrawCommand(const std::list<DrawOpInfo>& ops, bool render) = 0;
  virtual void ExecuteTeaDrawCommand(const std::list<DrawOpInfo>& ops, bool render) = 0;
  virtual void SetDrawCallback(std::function<void(DrawOpInfo)> callback) = 0;
  virtual void SetDrawEnabled(bool enabled) = 0;
  virtual bool IsModified() = 0;
  virtual int GetContext() = 0;
  virtual int GetPageIndex() = 0;
  virtual QImage LoadBackground() = 0;
  virtual void MousePress(int x, int y) = 0;
  virtual void MouseMove(int x, int y) = 0;
  virtual void MouseRelease(int x, int y) = 0;
};

// The one board: page picture (PaintImage) under a drawing layer (PaintWidget) that
// covers it. Owners resize it as their page area changes (changes under 20 px in both
// directions are ignored), feed in the peer's drawing lists, collect the local
// strokes through the draw callback and take page plus strokes as one image.
class DrawBoard : public BaseBoard {
  Q_OBJECT

 public:
  // Changes of page size smaller than this in both directions are ignored.
  static constexpr int kMinResizeStep = 20;

  DrawBoard(int width, int height, int context, bool draw_enabled, int margin_h, int margin_v,
            int page_index, bool student_side, QWidget* parent = nullptr);
  ~DrawBoard() override;

  void ShowPage(bool shown) override;
  QImage ComposeImage() override;
  void SetPenColor(const QColor& colour) override;
  void SetPeerPenColor(const QColor& colour) override;
  void SetDrawType(int mode) override;
  void SetDrawTypeAlt(int mode) override;
  void SetPenCursor(const std::string& pen_name) override;
  void Resize(int width, int height) override;
  void ExecuteStuDrawCommand(const std::list<DrawOpInfo>& ops, bool render) override;
  void ExecuteTeaDrawCommand(const std::list<DrawOpInfo>& ops, bool render) override;
  void SetDrawCallback(std::function<void(DrawOpInfo)> callback) override;
  void SetDrawEnabled(bool enabled) override;
  bool IsModified() override;
  int GetContext() override;
  int GetPageIndex() override;
  QImage LoadBackground() override;
  void MousePress(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseRelease(int x, int y) override;
  virtual QImage GetImage(bool with_page);
  virtual QImage ComposeImageAlt();

  // Drops every finished stroke of both sides for good (the game board changed).
  void CleanDraws();
  PaintWidget* GetLayer() const { return layer_; }

 private:
  PaintWidget* layer_ = nullptr;
};
