/*
 * Lets the teacher cut a rectangle out of a picture and saves it as a PNG. Init loads the full
 * picture into source_image_, FitImage derives the smaller display_image_, ResizeWindow sizes the
 * window around that and PlaceImage puts it on screen; a rotation repeats the last three steps in
 * the same order. Mouse drags change nothing but the sizes of four veil labels, and the layout
 * turns these into the selection. OnUploadImage maps that box back to source pixels through
 * FitScale, cuts, saves and reports the path.
 */
#include "courseware/image_tools/image_clip_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

#include "courseware/courseware_resources.h"
#include "ui/close_on_escape.h"
#include "ui/screen_work_area.h"
#include "common/picture_file.h"
#include "ui/msg_box.h"
#include "ui/window_registry.h"

namespace {

const char kImages[] = ":/res/images/image_clip/";

QString ClipImage(const char* name) { return QString::fromLatin1(kImages) + name; }

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QString ButtonStyle() {
  return QStringLiteral(
             "QPushButton{border:none;font-family:'Microsoft YaHei';font-size:13px;"
             "color:#555555;border-image:url(%1);}"
             "QPushButton:hover{border-image:url(%2);}"
             "QPushButton:pressed{border-image:url(%3);}")
      .arg(ClipImage("btnB51.png"), ClipImage("btnB52.png"), ClipImage("btnB53.png"));
}


}  // namespace

ImageClipWindow::ImageClipWindow(QWidget* parent) : BaseWindow(parent) {
  InitCoursewareResources();
  setObjectName(QStringLiteral("ImageClipForm"));
  resize(kMinWidth, kMinHeight);
  BuildForm();
}

ImageClipWindow::~ImageClipWindow() = default;

// Nests three frames. The button row lies under the outer frame, whose plain labels fill the space
// around a small picture; inside it the four shadow labels veil what is cut away; inside those,
// image_vlayout2_ holds the corner handles and is itself the selection. The layouts stay
// uninstalled until OnInitWindow.
void ImageClipWindow::BuildForm() {
  lab_image_ = NewLabel(this, "lab_image");
  lab_image_->setScaledContents(true);

  vlayout_box_ = new QVBoxLayout;
  vlayout_box_->setObjectName(QStringLiteral("vlayout_box"));
  vlayout_box_->setSpacing(10);
  vlayout_box_->setContentsMargins(12, 12, 12, 22);

  auto* outer = new QVBoxLayout;
  outer->setObjectName(QStringLiteral("verticalLayout"));
  outer->setSpacing(0);
  lab_top_ = NewLabel(this, "lab_top");
  lab_bottom_ = NewLabel(this, "lab_bottom");
  lab_left_ = NewLabel(this, "lab_left");
  lab_right_ = NewLabel(this, "lab_right");

  auto* crop = new QVBoxLayout;
  crop->setObjectName(QStringLiteral("image_vlayout"));
  crop->setSpacing(0);
  crop->setContentsMargins(0, 0, 0, 0);
  lab_top_shadow_ = NewLabel(this, "lab_top_shadow");
  lab_bottom_shadow_ = NewLabel(this, "lab_bottom_shadow");
  lab_left_shadow_ = NewLabel(this, "lab_left_shadow");
  lab_right_shadow_ = NewLabel(this, "lab_right_shadow");

  image_vlayout2_ = new QVBoxLayout;
  image_vlayout2_->setObjectName(QStringLiteral("image_vlayout2"));
  image_vlayout2_->setSpacing(0);
  image_vlayout2_->setContentsMargins(0, 0, 0, 0);
  auto* top_row = new QHBoxLayout;
  top_row->setObjectName(QStringLiteral("image_hlayout_top"));
  lab_top_left_ = NewLabel(this, "lab_top_left");
  lab_top_right_ = NewLabel(this, "lab_top_right");
  top_row->addWidget(lab_top_left_);
  // The stretches here and below push the four handles into the corners of the box, so they follow
  // it when a veil changes size.
  top_row->addStretch();
  top_row->addWidget(lab_top_right_);
  auto* bottom_row = new QHBoxLayout;
  bottom_row->setObjectName(QStringLiteral("image_hlayout_bottom"));
  lab_bottom_left_ = NewLabel(this, "lab_bottom_left");
  lab_bottom_right_ = NewLabel(this, "lab_bottom_right");
  bottom_row->addWidget(lab_bottom_left_);
  bottom_row->addStretch();
  bottom_row->addWidget(lab_bottom_right_);
  image_vlayout2_->addLayout(top_row);
  image_vlayout2_->addStretch();
  image_vlayout2_->addLayout(bottom_row);

  auto* crop_row = new QHBoxLayout;
  crop_row->setObjectName(QStringLiteral("image_hlayout"));
  crop_row->setSpacing(0);
  crop_row->addWidget(lab_left_shadow_);
  // Stretch 1 gives the box all the room that the fixed-size veils leave, so a wider veil means a
  // narrower selection.
  crop_row->addLayout(image_vlayout2_, 1);
  crop_row->addWidget(lab_right_shadow_);
  crop->addWidget(lab_top_shadow_);
  crop->addLayout(crop_row, 1);
  crop->addWidget(lab_bottom_shadow_);

  auto* middle = new QHBoxLayout;
  middle->setObjectName(QStringLiteral("horizontalLayout"));
  middle->setSpacing(0);
  middle->addWidget(lab_left_);
  middle->addLayout(crop, 1);
  middle->addWidget(lab_right_);
  outer->addWidget(lab_top_);
  outer->addLayout(middle, 1);
  outer->addWidget(lab_bottom_);

  auto* buttons = new QHBoxLayout;
  buttons->setObjectName(QStringLiteral("layout_bottom_bar"));
  btn_cancel_ = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel_->setObjectName(QStringLiteral("btn_cancel"));
  btn_rotate_ = new QPushButton(QStringLiteral("旋转"), this);
  btn_rotate_->setObjectName(QStringLiteral("btn_rotate"));
  btn_upload_2_ = new QPushButton(QStringLiteral("上传"), this);
  btn_upload_2_->setObjectName(QStringLiteral("btn_upload_2"));
  buttons->addStretch();
  buttons->addWidget(btn_cancel_);
  buttons->addWidget(btn_rotate_);
  buttons->addWidget(btn_upload_2_);
  buttons->addStretch();

  vlayout_box_->addLayout(outer, 1);
  vlayout_box_->addLayout(buttons);
}

void ImageClipWindow::OnInitWindow() {
  setWindowTitle(QStringLiteral("截取图片"));
  setLayout(vlayout_box_);
  // The picture lies under the layout's labels: the veils and handles cover it.
  lab_image_->lower();
  // All bands and veils start at zero thickness, so the selection first covers the whole crop
  // area. ResizeWindow sets the bands later, and running this after it would wipe them.
  for (QLabel* label : {lab_top_, lab_bottom_, lab_top_shadow_, lab_bottom_shadow_}) {
    label->setFixedHeight(0);
    label->setMinimumWidth(50);
  }
  for (QLabel* label : {lab_left_, lab_right_, lab_left_shadow_, lab_right_shadow_}) {
    label->setFixedWidth(0);
    label->setMinimumHeight(50);
  }
  const QPixmap veil(ClipImage("trans.png"));
  if (!veil.isNull()) {
    for (QLabel* label : {lab_top_shadow_, lab_bottom_shadow_, lab_left_shadow_,
                          lab_right_shadow_}) {
      label->setPixmap(veil);
      // Stretches the one veil picture over its label, whatever thickness a drag gives it.
      label->setScaledContents(true);
    }
  }
  // Opposite corners move along the same diagonal and so share a cursor shape.
  const struct {
    QLabel* label;
    const char* image;
    Qt::CursorShape cursor;
  } handles[] = {
      {lab_top_left_, "left_top.png", Qt::SizeFDiagCursor},
      {lab_top_right_, "right_top.png", Qt::SizeBDiagCursor},
      {lab_bottom_left_, "left_bottom.png", Qt::SizeBDiagCursor},
      {lab_bottom_right_, "right_bottom.png", Qt::SizeFDiagCursor},
  };
  for (const auto& h : handles) {
    h.label->setFixedSize(56, 56);
    h.label->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1);}").arg(ClipImage(h.image)));
    h.label->setCursor(h.cursor);
  }
  for (QPushButton* button : {btn_cancel_, btn_rotate_, btn_upload_2_}) {
    button->setFixedSize(76, 27);
    button->setStyleSheet(ButtonStyle());
  }
  connect(btn_cancel_, &QPushButton::clicked, this, &ImageClipWindow::OnCloseWindow);
  CloseOnEscape(this, btn_cancel_);
  connect(btn_rotate_, &QPushButton::clicked, this, &ImageClipWindow::OnRotateImage);
  connect(btn_upload_2_, &QPushButton::clicked, this, &ImageClipWindow::OnUploadImage);
}

bool ImageClipWindow::Init(const std::wstring& path, const std::wstring& output_folder,
                           ImageClipCallback on_clipped) {
  if (path.empty()) return false;
  source_image_ = ReadPictureFile(path);
  // A picture whose whole decode takes more memory than one decode may (a progressive
  // JPEG of tens of megapixels holds its coefficients beside its pixels) is taken at half
  // its size each way: still more than a page shows.
  if (source_image_.isNull()) {
    // Each half is kept at 1 or more, since a side of 1 px would halve to 0. The reduced picture
    // becomes the source, so later cuts are made at this size too.
    const QSize size = DecodablePictureSize(QString::fromStdWString(path));
    if (size.isValid())
      source_image_ = ReadPictureFitted(path, std::max(1, size.width() / 2),
                                        std::max(1, size.height() / 2), Qt::KeepAspectRatio);
  }
  if (source_image_.isNull() || source_image_.width() < 1 || source_image_.height() < 1)
    return false;
  // Folder and callback are taken over once a picture is in hand; a failed Init leaves both as
  // they were.
  output_folder_ = output_folder;
  on_clipped_ = std::move(on_clipped);
  const QSize size = FitImage();
  ResizeWindow(std::max(size.width(), kMinWidth), std::max(size.height(), kMinHeight));
  PlaceImage();
  return true;
}

// Works in tenths: 10 is full size, and the floor of 1 keeps the picture from shrinking below a
// tenth. It is never enlarged. A 4000 x 1500 picture on a 1050 x 847 work area gives min(1000 * 10
// / 4000, 750 * 10 / 1500) = min(2.5, 5), so the scale is 0.25 and the picture is shown at 1000 x
// 375.
double ImageClipWindow::FitScale() const {
  const QRect area = ScreenWorkArea();
  const int aw = area.width();
  const int ah = area.height();
  const int sw = source_image_.width();
  const int sh = source_image_.height();
  if (sw < 1 || sh < 1) return 1.0;
  double f = 10;
  if (aw - sw - kExtraWidth < 0 || ah - sh - kExtraHeight < 0) {
    f = std::min((aw - kExtraWidth) * 10.0 / sw, (ah - kExtraHeight) * 10.0 / sh);
    f = std::max(f, 1.0);
  }
  return f / 10;
}

QSize ImageClipWindow::FitImage() {
  const QRect area = ScreenWorkArea();
  const double s = FitScale();
  int w = static_cast<int>(source_image_.width() * s);
  int h = static_cast<int>(source_image_.height() * s);
  display_image_ = source_image_.scaled(std::max(1, w), std::max(1, h), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
  // The margins are added where the work area has room for them. A picture held at the floor scale
  // can still be larger than the screen, and that side then gets no margin.
  if (area.width() >= w + kExtraWidth) w += kExtraWidth;
  if (area.height() >= h + kExtraHeight) h += kExtraHeight;
  return QSize(w, h);
}

// Needs the display_image_ of the current picture, so FitImage comes first. A 400 x 300 picture in
// the minimum 700 x 500 window gets bands of (500 - 97 - 300) / 2 = 51 above and below and (700 -
// 50 - 400) / 2 = 125 at each side.
void ImageClipWindow::ResizeWindow(int width, int height) {
  setFixedSize(width, height);
  const int dw = display_image_.width();
  const int dh = display_image_.height();
  const int band = std::max(0, (height - kExtraHeight - dh) / 2);
  const int side = std::max(0, (width - kExtraWidth - dw) / 2);
  lab_top_->setFixedHeight(band);
  lab_bottom_->setFixedHeight(band);
  lab_left_->setFixedWidth(side);
  lab_right_->setFixedWidth(side);
  // Veil sizes are in pixels of the picture shown before and mean nothing for a new one.
  ResetSelection();
  const QRect available = ScreenAvailableArea();
  move((available.width() - width) / 2, (available.height() - height) / 2);
}

void ImageClipWindow::ResetSelection() {
  lab_top_shadow_->setFixedHeight(0);
  lab_bottom_shadow_->setFixedHeight(0);
  lab_left_shadow_->setFixedWidth(0);
  lab_right_shadow_->setFixedWidth(0);
}

void ImageClipWindow::PlaceImage() {
  const int dw = display_image_.width();
  const int dh = display_image_.height();
  // The label is in no layout, so it is centred by hand on the crop area, using the size
  // ResizeWindow has just set. Above that area is a margin of 12, below it 22 + 27 (buttons) + 10
  // (spacing) = 59; the difference is the 47. A change to the margins or the button height has to
  // change this number as well.
  lab_image_->setGeometry((width() - dw) / 2, (height() - dh - 47) / 2, dw, dh);
  lab_image_->setPixmap(QPixmap::fromImage(display_image_));
  lab_image_->setScaledContents(true);
  lab_image_->show();
}

QLabel* ImageClipWindow::HandleLabel(Handle handle) const {
  switch (handle) {
    case kTopLeft: return lab_top_left_;
    case kTopRight: return lab_top_right_;
    case kBottomRight: return lab_bottom_right_;
    case kBottomLeft: return lab_bottom_left_;
    default: return nullptr;
  }
}

// No rectangle is stored: the box is what the veils leave over, as of the last time the layout
// ran.
QRect ImageClipWindow::SelectionGeometry() const { return image_vlayout2_->geometry(); }

void ImageClipWindow::OnCloseWindow() { close(); }

void ImageClipWindow::OnRotateImage() {
  // Turns the source itself clockwise, so a later upload cuts from the turned picture. Width and
  // height swap, which is why scale, window and selection are all worked out again.
  source_image_ = source_image_.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
  const QSize size = FitImage();
  ResizeWindow(std::max(size.width(), kMinWidth), std::max(size.height(), kMinHeight));
  PlaceImage();
}

void ImageClipWindow::OnUploadImage() {
  // A veil resized by the last drag may still wait for its layout pass; activating the layout now
  // makes the box current before it is read.
  if (layout()) layout()->activate();
  const double s = FitScale();
  const QRect box = SelectionGeometry();
  const QRect img = lab_image_->geometry();
  const int sw = source_image_.width();
  const int sh = source_image_.height();
  int w = static_cast<int>(box.width() / s);
  int h = static_cast<int>(box.height() / s);
  // Subtracting the picture's corner and dividing by the scale gives source pixels: at scale 0.25,
  // a box starting 100 px right of the picture's edge gives x = 400.
  const int x = std::max(0, static_cast<int>((box.left() - img.left()) / s));
  const int y = std::max(0, static_cast<int>((box.top() - img.top()) / s));
  // The crop area reaches 13 px beyond the picture on each side. For a 400 x 300 picture at full
  // scale an untouched box starts at -13, which became 0 above, and is 426 wide, which is cut to
  // 400 here.
  if (x + w > sw) w = sw - x;
  if (y + h > sh) h = sh - y;
  // A selection dragged off the picture still cuts one pixel rather than nothing.
  const QRect cut(std::min(x, sw - 1), std::min(y, sh - 1), std::max(1, w), std::max(1, h));
  const QPixmap crop = QPixmap::fromImage(source_image_.copy(cut));
  // The name is appended directly to the folder, so the folder has to end with a separator.
  const std::wstring path =
      output_folder_ + L"image_tea_" +
      std::to_wstring(static_cast<long long>(QDateTime::currentMSecsSinceEpoch())) + L".png";
  const bool saved = crop.save(QString::fromStdWString(path), "PNG");
  // The caller uploads what it gets: a failed save must not hand it a missing file.
  if (on_clipped_) on_clipped_(saved ? path : std::wstring());
  // Closes after the callback has returned, whether or not the save worked.
  close();
}

ImageClipWindow::Handle ImageClipWindow::HitHandle(const QPoint& pos) const {
  // kNoHandle is left out because HandleLabel returns null for it. The handles are children of the
  // window, so their geometry and pos share its coordinates.
  for (Handle handle : {kTopLeft, kTopRight, kBottomRight, kBottomLeft}) {
    if (HandleLabel(handle)->geometry().contains(pos)) return handle;
  }
  return kNoHandle;
}

void ImageClipWindow::DragHandle(int dx, int dy) {
  QLabel* vertical = nullptr;
  QLabel* horizontal = nullptr;
  int v = 0;
  int h = 0;
  // Each corner moves the two veils that meet there, and the opposite corner stays put. Moving by
  // (20, 10) at the top left makes the left veil 20 px wider and the top one 10 px taller; at the
  // bottom right the same move makes both veils thinner, hence the minus signs.
  switch (active_handle_) {
    case kTopLeft:
      vertical = lab_top_shadow_, v = lab_top_shadow_->height() + dy;
      horizontal = lab_left_shadow_, h = lab_left_shadow_->width() + dx;
      break;
    case kTopRight:
      vertical = lab_top_shadow_, v = lab_top_shadow_->height() + dy;
      horizontal = lab_right_shadow_, h = lab_right_shadow_->width() - dx;
      break;
    case kBottomRight:
      vertical = lab_bottom_shadow_, v = lab_bottom_shadow_->height() - dy;
      horizontal = lab_right_shadow_, h = lab_right_shadow_->width() - dx;
      break;
    case kBottomLeft:
      vertical = lab_bottom_shadow_, v = lab_bottom_shadow_->height() - dy;
      horizontal = lab_left_shadow_, h = lab_left_shadow_->width() + dx;
      break;
    default:
      return;
  }
  // A veil cannot go below zero, which stops the box at the edge of the crop area.
  v = std::max(0, v);
  h = std::max(0, h);
  vertical->setFixedHeight(v);
  horizontal->setFixedWidth(h);
  // Read before this move is laid out: a box at or under the minimum is pushed back.
  const QRect box = SelectionGeometry();
  // A veil asked to be 60 px high while the box measures 140 is set to 60 + 140 - 150 = 50, which
  // gives the missing 10 px back to the box.
  if (box.height() <= kMinSelection)
    vertical->setFixedHeight(std::max(0, v + box.height() - kMinSelection));
  if (box.width() <= kMinSelection)
    horizontal->setFixedWidth(std::max(0, h + box.width() - kMinSelection));
}

// Plain labels ignore mouse presses, so a press on a handle or veil arrives here in window
// coordinates. A hit on a handle starts a resize, anything else moves the window; a press while
// another button is down is ignored.
void ImageClipWindow::mousePressEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::LeftButton) return;
  active_handle_ = kNoHandle;
  handle_drag_ = false;
  last_pos_ = event->pos();
  active_handle_ = HitHandle(event->pos());
  handle_drag_ = active_handle_ != kNoHandle;
  window_drag_ = !handle_drag_;
}

void ImageClipWindow::mouseMoveEvent(QMouseEvent* event) {
  if (handle_drag_) {
    if (event->pos() == last_pos_) return;
    DragHandle(event->pos().x() - last_pos_.x(), event->pos().y() - last_pos_.y());
    // DragHandle takes steps, not totals, so each move becomes the start of the next.
    last_pos_ = event->pos();
  } else if (window_drag_) {
    // Here last_pos_ stays at the press point, because positions are relative to the window and
    // the window follows the cursor. Pressed at x = 100 and moved to 110, the window shifts by 10
    // and the cursor is at 100 in it again.
    move(pos() + event->pos() - last_pos_);
  }
}

void ImageClipWindow::mouseReleaseEvent(QMouseEvent*) {
  window_drag_ = false;
  handle_drag_ = false;
  active_handle_ = kNoHandle;
}

void ShowImageClipWindow(const std::wstring& path, const std::wstring& output_folder,
                         ImageClipCallback on_clipped) {
  // Serves as both class name and id and has to equal what GetWindowClassName and GetWindowId
  // return, or an open window would not be found.
  const std::wstring key = L"ImageClipWindow";
  if (BaseWindow* open = WindowRegistry::GetInstance()->GetWindow(key, key)) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* window = new ImageClipWindow;
  // The layout and the zeroed bands have to be in place before Init sizes them for the picture.
  window->InitWindow();
  if (window->Init(path, output_folder, std::move(on_clipped))) {
    window->show();
    return;
  }
  // The window has not been shown at this point, so the user sees just the notice.
  ShowMsgBox(ImageClipWindow::tr("COMMON_NOT_SUPPORTED").toStdWString(), L"提示", 3);
  window->close();
}
