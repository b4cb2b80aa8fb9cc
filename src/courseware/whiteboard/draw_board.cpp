/*
 * Joins a page picture, kept by the PaintImage base, with a PaintWidget child that holds the
 * strokes. Pens, draw modes, mouse input, drawing commands and the draw callback are forwarded to
 * the layer, while resizing and showing go to both. The image methods bring the two together:
 * ComposeImage and GetImage take the strokes, LoadBackground has the layer draw them onto the
 * picture file's image, and ComposeImageAlt reads them without taking. Forwarders check layer_
 * because it is null until the constructor body has made it.
 */
#include "courseware/whiteboard/draw_board.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>

#include <cstdlib>

#include "common/picture_file.h"
#include "courseware/whiteboard/paint_widget.h"

DrawBoard::DrawBoard(int width, int height, int context, bool draw_enabled, int margin_h,
                     int margin_v, int page_index, bool student_side, QWidget* parent)
    : BaseBoard(width, height, context, draw_enabled, margin_h, margin_v, page_index,
                student_side, parent) {
  // The layer is the page less a margin on each side: 800 x 600 with margins 10 and 20 gives 780 x
  // 560. Margins too large for the page make this negative, hence the clamp to 0 for setFixedSize.
  const int layer_width = width - 2 * margin_h;
  const int layer_height = height - 2 * margin_v;
  layer_ = new PaintWidget(layer_width, layer_height, context, draw_enabled, margin_h, margin_v,
                           page_index, student_side, this);
  layer_->setFixedSize(std::max(0, layer_width), std::max(0, layer_height));
  auto* layout = new QHBoxLayout;
  layout->setSpacing(0);
  layout->setContentsMargins(margin_h, margin_v, margin_h, margin_v);
  layout->addWidget(layer_);
  setLayout(layout);
  setFixedSize(std::max(0, width), std::max(0, height));
}

DrawBoard::~DrawBoard() = default;

void DrawBoard::ShowPage(bool shown) {
  PaintImage::ShowPage(shown);
  if (layer_) layer_->SetLayerVisible(shown);
}

QImage DrawBoard::ComposeImage() {
  QImage page = TakePageImage();
  if (!layer_) return page;
  const QImage strokes = layer_->TakeImage();
  // Without a page picture the null page is returned as it is; ComposeImageAlt makes a white page
  // instead.
  if (!page.isNull() && !strokes.isNull()) {
    QPainter painter(&page);
    painter.drawImage(0, 0, strokes);
  }
  return page;
}

void DrawBoard::SetPenColor(const QColor& colour) {
  if (layer_) layer_->SetTeaPenColor(colour);
}

// The layer's Stu pen is the peer's and its Tea pen the board's own, whatever student_side says.
void DrawBoard::SetPeerPenColor(const QColor& colour) {
  if (layer_) layer_->SetStuPenColor(colour);
}

void DrawBoard::SetDrawType(int mode) {
  if (layer_) layer_->SetTeaDrawType(mode);
}

void DrawBoard::SetDrawTypeAlt(int mode) { SetDrawType(mode); }

void DrawBoard::SetPenCursor(const std::string& pen_name) {
  if (layer_) layer_->SetCursorImage(pen_name);
}

void DrawBoard::Resize(int width, int height) {
  const QSize old = GetPageSize();
  // Compared with the page's current size, which an ignored change leaves alone, so small steps
  // add up: from 800 wide, 815 is ignored but a following 820 is taken, since 20 is not below the
  // limit.
  if (std::abs(width - old.width()) < kMinResizeStep &&
      std::abs(height - old.height()) < kMinResizeStep)
    return;
  setFixedSize(std::max(0, width), std::max(0, height));
  PaintImage::Resize(width, height);
  if (layer_) layer_->Resize(width, height);
}

void DrawBoard::ExecuteStuDrawCommand(const std::list<DrawOpInfo>& ops, bool render) {
  if (layer_) layer_->ExecuteStuDrawCommand(ops, render);
}

void DrawBoard::ExecuteTeaDrawCommand(const std::list<DrawOpInfo>& ops, bool render) {
  if (layer_) layer_->ExecuteTeaDrawCommand(ops, render);
}

void DrawBoard::SetDrawCallback(std::function<void(DrawOpInfo)> callback) {
  if (layer_) layer_->SetDrawCallback(std::move(callback));
}

void DrawBoard::SetDrawEnabled(bool enabled) {
  if (layer_) layer_->SetDrawEnabled(enabled);
}

bool DrawBoard::IsModified() { return IsPageModified() || (layer_ && layer_->IsModified()); }

int DrawBoard::GetContext() { return layer_ ? layer_->GetContext() : 0; }

int DrawBoard::GetPageIndex() { return layer_ ? layer_->GetPageIndex() : 0; }

QImage DrawBoard::LoadBackground() {
  const QString path = QString::fromStdWString(GetLocalPath());
  if (path.isEmpty() || !QFileInfo(path).isFile()) return QImage();
  QImage image = ReadPictureFile(GetLocalPath());
  if (image.isNull()) return QImage();
  // QPainter cannot draw on indexed formats, so the picture becomes ARGB32 before strokes go on
  // it. It keeps its own size, not the page's.
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (layer_) layer_->DrawStrokesOnto(&image);
  return image;
}

void DrawBoard::MousePress(int x, int y) {
  if (layer_) layer_->OnMousePress(x, y);
}

void DrawBoard::MouseMove(int x, int y) {
  if (layer_) layer_->OnMouseMove(x, y);
}

void DrawBoard::MouseRelease(int x, int y) {
  if (layer_) layer_->OnMouseRelease(x, y);
}

QImage DrawBoard::GetImage(bool with_page) {
  if (with_page) return ComposeImage();
  return layer_ ? layer_->TakeImage() : QImage();
}

QImage DrawBoard::ComposeImageAlt() {
  QImage page = TakePageImage();
  if (page.isNull()) {
    page = QImage(GetPageSize(), QImage::Format_ARGB32);
    page.fill(Qt::white);
    // Decoded straight to the page's size: never the whole picture.
    const QImage picture =
        ReadPictureFitted(GetLocalPath(), page.width(), page.height(), Qt::KeepAspectRatio);
    // Drawn from the top left corner; whatever the picture leaves uncovered, or the whole page
    // when it cannot be read, stays white.
    if (!picture.isNull()) {
      QPainter painter(&page);
      painter.drawImage(0, 0, picture);
    }
  }
  // Reads the strokes without taking them: the layer's modified flag stays.
  if (layer_ && !layer_->GetLayerImage().isNull()) {
    QPainter painter(&page);
    painter.drawImage(0, 0, layer_->GetLayerImage());
  }
  return page;
}

void DrawBoard::CleanDraws() {
  if (layer_) layer_->ClearStrokes();
}
