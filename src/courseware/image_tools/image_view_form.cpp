/*
 * Shows one picture in a preview window that can fit, zoom, rotate, maximise and save it.
 * LoadImage lays the window out from the size in the file's header, then posts a decode whose
 * result comes back through a weak callback and runs ShowLoaded a second time. FitImage computes
 * the scale and the window size, ResizeWindow places the window and its controls, and
 * CentreImageLabel places the picture. Zoom sizes and limits are computed from source_size_, while
 * source_image_ holds the decoded pixels, which may be fewer. OnInitWindow creates the tool bar
 * and its layout, so code that may run earlier tests those pointers for null.
 */
#include "courseware/image_tools/image_view_form.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegion>
#include <QStandardPaths>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "courseware/courseware_resources.h"
#include "courseware/image_tools/image_view_manager.h"
#include "courseware/image_tools/image_view_tool_box.h"
#include "ui/screen_work_area.h"
#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "ui/clock_timer.h"
#include "ui/msg_box.h"
#include "ui/window_compositing.h"

namespace {

const char kViewImages[] = ":/res/images/image_view/";
constexpr int kHintMs = 2000;
// The corner radius of the window's framed background picture.
constexpr int kFrameRadius = 6;
// Scales are floats: 1.4f is 1.3999999. Tenths and percents are read with this slack,
// so that a step from 1.4 goes to 1.6 and not back to 1.5.
constexpr float kScaleSlack = 1e-4f;
// The smallest zoom, a tenth: the fitted view and the zoom-out steps stop there.
constexpr double kMinScale = 0.1;

QString ViewImage(const char* name) { return QString::fromLatin1(kViewImages) + name; }

// The arrows have two pictures, not the four of ImageViewButtonStyle: "left" gives left1.png for
// the enabled button and left0.png for the disabled one.
QString ArrowStyle(const char* stem) {
  return QStringLiteral(
             "QToolButton{border:none;border-image:url(%1);}"
             "QToolButton:disabled{border-image:url(%2);}")
      .arg(ViewImage((std::string(stem) + "1.png").c_str()),
           ViewImage((std::string(stem) + "0.png").c_str()));
}

// The default save dialog. On cancel it returns false and leaves both outputs untouched, so the
// caller must not read them then.
bool FileDialogSave(const QString& start_folder, QString* file, QString* folder) {
  QFileDialog dialog(nullptr, QStringLiteral("保存"), start_folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setNameFilters({QStringLiteral("*.jpeg"), QStringLiteral("*.jpg"), QStringLiteral("*.png")});
  dialog.setDefaultSuffix(QStringLiteral("png"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *file = dialog.selectedFiles().first();
  *folder = dialog.directory().absolutePath();
  return true;
}

ImageViewForm::SaveDialog& SaveDialogService() {
  // One dialog function for all viewer windows, created on first use. It is returned by reference
  // so that SetSaveDialogForTesting can replace it in place.
  static ImageViewForm::SaveDialog dialog = FileDialogSave;
  return dialog;
}

// Two comparisons are enough because RotateImage keeps the angle to 0, 90, 180 or 270.
bool QuarterTurned(int angle) { return angle == 90 || angle == 270; }

}  // namespace

void ImageViewForm::SetSaveDialogForTesting(SaveDialog dialog) {
  SaveDialogService() = dialog ? std::move(dialog) : SaveDialog(FileDialogSave);
}

ImageViewForm::ImageViewForm(QWidget* parent) : BaseWindow(parent) {
  InitCoursewareResources();
  setObjectName(QStringLiteral("imageViewForm"));
  resize(kMinWidth, kMinHeight);
  save_folder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("frame"));
  frame_->setFrameShape(QFrame::StyledPanel);
  frame_->setFrameShadow(QFrame::Raised);
  layout->addWidget(frame_);
  // The framed picture has rounded corners; the maximised one fills its rectangle.
  MakeTranslucentWindow(
      this,
      [this] {
        // is_maximized_ is read at each call, so the one callback serves both shapes of the
        // window.
        return is_maximized_ ? QRegion(rect()) : RoundedCardRegion(this, frame_, kFrameRadius);
      },
      {frame_});
  // The label is in no layout: its geometry is set by hand, which lets it grow beyond the window
  // and be dragged. It is created before the counter and the buttons, so they stack above the
  // picture.
  lab_image_ = new QLabel(frame_);
  lab_image_->setObjectName(QStringLiteral("lab_image"));
  lab_image_->setScaledContents(true);
  lab_num_ = new QLabel(frame_);
  lab_num_->setObjectName(QStringLiteral("lab_num"));
  lab_num_->setGeometry(60, 60, 50, 20);
  lab_num_->hide();
  auto button = [this](const char* name) {
    auto* b = new QToolButton(frame_);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  btn_close_ = button("btn_close");
  btn_close2_ = button("btn_close2");
  btn_pre_ = button("btn_pre");
  btn_next_ = button("btn_next");
  btn_pre_->hide();
  btn_next_->hide();
}

ImageViewForm::~ImageViewForm() = default;

void ImageViewForm::SetFrameStyle() {
  // The framed picture is cut 16 pixels from each edge, so its corners and shadow keep their size
  // while the middle stretches. The selector names the frame because QLabel is a QFrame too, and a
  // plain QFrame rule would paint the background on the labels inside.
  frame_->setStyleSheet(
      is_maximized_
          ? QStringLiteral("QFrame#frame{border-image:url(%1);}").arg(ViewImage("win_bg_2.png"))
          : QStringLiteral("QFrame#frame{border-image:url(%1) 16 16 16 16;border-width:16px;}")
                .arg(ViewImage("win_bg.png")));
}

void ImageViewForm::OnInitWindow() {
  for (QToolButton* b : {btn_close_, btn_close2_, btn_pre_, btn_next_})
    b->setCursor(Qt::PointingHandCursor);
  setWindowTitle(QStringLiteral("图片预览"));
  SetFrameStyle();
  btn_close_->setStyleSheet(ImageViewButtonStyle("close"));
  btn_close2_->setStyleSheet(ImageViewButtonStyle("close_max"));
  btn_pre_->setStyleSheet(ArrowStyle("left"));
  btn_next_->setStyleSheet(ArrowStyle("right"));
  lab_num_->setStyleSheet(
      QStringLiteral("QLabel{border-image:url(%1);color:#ffffff;font-family:'Microsoft YaHei';"
                     "font-size:10px;}")
          .arg(ViewImage("num_tip.png")));
  lab_num_->setFixedSize(50, 20);
  lab_num_->setAlignment(Qt::AlignCenter);
  lab_num_->hide();
  tool_layout_ = new QHBoxLayout;
  tool_bar_ = new ImageViewToolBox(this);
  tool_layout_->addWidget(tool_bar_, 0, Qt::AlignLeft | Qt::AlignTop);
  // Installing the layout makes the tool bar a child of frame_. ResizeWindow later positions the
  // bar through this layout's margins.
  frame_->setLayout(tool_layout_);
  btn_next_->hide();
  btn_pre_->hide();
  connect(btn_close_, &QToolButton::clicked, this, &ImageViewForm::OnCloseWindow);
  connect(btn_close2_, &QToolButton::clicked, this, &ImageViewForm::OnCloseWindow);
  connect(btn_pre_, &QToolButton::clicked, this, &ImageViewForm::OnPreImage);
  connect(btn_next_, &QToolButton::clicked, this, &ImageViewForm::OnNextImage);
}

// Computes the scale at which the whole picture fits the work area, rebuilds display_image_ at
// that scale and the current rotation, and returns the sizes for the window and the label. It
// moves nothing itself, but it reads is_maximized_, which must be up to date before the call.
ImageViewForm::Fit ImageViewForm::FitImage() {
  Fit fit;
  int w = source_size_.width();
  int h = source_size_.height();
  if (QuarterTurned(rotation_angle_)) std::swap(w, h);
  fit.margin = is_maximized_ ? 0 : 30;
  const QRect area = ScreenWorkArea();
  const int aw = area.width();
  const int ah = area.height();
  // The scale is counted in tenths, so 10 is full size and a picture that already fits is never
  // enlarged.
  double f = 10;
  if (w > 0 && h > 0 && (aw - fit.margin - w < 0 || ah - fit.margin - h < 0)) {
    // The tighter side decides. For 4000 x 3000 on a 1920 x 1040 area with margin 30, the sides
    // give 4.725 and about 3.37, so the scale is about 0.337. The next line holds it at 1, a
    // tenth, for huge pictures.
    f = std::min((aw - fit.margin) * 10.0 / w, (ah - fit.margin) * 10.0 / h);
    f = std::max(f, 1.0);
  }
  fit.scale = static_cast<float>(f / 10);
  w = static_cast<int>(w * fit.scale);
  h = static_cast<int>(h * fit.scale);
  fit.image = QSize(std::max(1, w), std::max(1, h));
  display_image_ = source_image_.isNull()
                       ? QImage()
                       : source_image_
                             .transformed(QTransform().rotate(rotation_angle_),
                                          Qt::SmoothTransformation)
                             .scaled(fit.image, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Keeping the aspect ratio can make the result a little smaller than asked, so the label takes
  // the real size and the pixmap is not stretched. Before the decode arrives, the computed size
  // stands.
  if (!display_image_.isNull()) fit.image = display_image_.size();
  // At the smallest scale the picture can still exceed the screen, so the window is capped
  // separately: a picture 30000 wide is 3000 at a tenth, but on a screen 1920 wide the window gets
  // 1890.
  fit.width = std::min(w, aw - fit.margin);
  fit.height = std::min(h, ah - fit.margin);
  return fit;
}

void ImageViewForm::ResizeWindow(int w, int h) {
  setFixedSize(w, h);
  frame_->setFixedSize(w, h);
  const QRect available = ScreenAvailableArea();
  move((available.width() - w) / 2, (available.height() - h) / 2);
  // Two close buttons share the job: the maximised one sits right in the corner, the framed one 16
  // pixels in, clear of the frame's border. Just one is visible at a time.
  btn_close2_->setGeometry(w - 42, 0, 42, 42);
  btn_close2_->setVisible(is_maximized_);
  btn_close_->setGeometry(w - 40, 16, 24, 24);
  btn_close_->setVisible(!is_maximized_);
  btn_close_->raise();
  btn_pre_->setGeometry(20, (h - 66) / 2, 32, 66);
  btn_next_->setGeometry(w - 52, (h - 66) / 2, 32, 66);
  // The margins push the tool bar to its place: a 700 x 500 window gives 142 from the left and 380
  // from the top. The layout does not exist before OnInitWindow.
  if (tool_layout_) tool_layout_->setContentsMargins(std::max(0, (w - 415) / 2), h - 120, 0, 0);
}

void ImageViewForm::CentreImageLabel(const QSize& size) {
  // A picture larger than the window gets a negative offset and is cut equally on both sides: 1000
  // wide in a 700 window starts at -150.
  lab_image_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2,
                          size.width(), size.height());
}

QSize ImageViewForm::DecodeSize(const QSize& size) const {
  const QRect area = ScreenWorkArea();
  if (size.isEmpty() || area.isEmpty()) return size;
  const double w = size.width();
  const double h = size.height();
  const double upright = std::min(area.width() / w, area.height() / h);
  // The larger of the two fits is used, so that the decoded picture is sharp enough after a
  // quarter turn as well. For 4000 x 3000 on 1920 x 1040, upright gives about 0.347 and turned
  // 0.26, so it is decoded at 1387 x 1040.
  const double turned = std::min(area.width() / h, area.height() / w);
  // Never below the smallest zoom: a picture whose tenth is still larger than the screen
  // is shown at a tenth, and a smaller decoding would be stretched up to it.
  const double scale = std::min(1.0, std::max({upright, turned, kMinScale}));
  // Rounded up, less the rounding error of the scale: a tenth of 1500 is 150, not 151,
  // or the decoded picture's proportions would no longer be the file's.
  return QSize(std::max(1, static_cast<int>(std::ceil(w * scale - 1e-6))),
               std::max(1, static_cast<int>(std::ceil(h * scale - 1e-6))));
}

void ImageViewForm::LoadImage(const std::wstring& path, bool fit, bool disable_save) {
  // The number is raised before anything else, so a result from an earlier load that still arrives
  // after the cancel no longer matches and is dropped.
  const int generation = ++load_generation_;
  decode_.Cancel();
  path_ = path;
  if (tool_bar_) tool_bar_->SetSaveState(!disable_save, !disable_save);
  // The header alone gives the size: the window is laid out before the picture is read,
  // and what a decode walks (a JPEG's scans, up to the download's 32 MiB) is walked off
  // the UI thread, by the decode, which refuses what the header did not show.
  source_size_ = path.empty() ? QSize() : PictureHeaderSize(QString::fromStdWString(path));
  source_image_ = QImage();
  auto placeholder = [this] {
    source_image_ = QImage(ViewImage("unload_image.png"));
    source_size_ = source_image_.size();
  };
  // Without a readable size there is nothing to decode: the placeholder is shown at its own size
  // and no job is posted.
  if (!source_size_.isValid() || source_size_.isEmpty()) {
    placeholder();
    ShowLoaded(fit);
    return;
  }
  // First pass, with no pixels yet: the window gets its final size and the label stays blank until
  // the callback below runs.
  ShowLoaded(fit);
  auto show = ToWeakCallback([this, generation, fit, placeholder](QImage picture) {
    if (generation != load_generation_) return;
    source_image_ = picture;
    // The header can be readable while the picture is not. The placeholder then also replaces
    // source_size_, so the second layout uses its size.
    if (source_image_.isNull()) placeholder();
    ShowLoaded(fit);
  });
  const QSize size = DecodeSize(source_size_);
  PictureDecode job;
  job.path = path;
  // The weak callback expires with the window, which tells the pool that the result is no longer
  // wanted.
  job.wanted = [show] { return !show.Expired(); };
  job.run = [show, path, size] { show(ReadPictureThumbnail(path, size)); };
  decode_ = PostPictureDecode(std::move(job));
}

// Fits the picture and refreshes the label, arrows, counter and tool bar. It resets the zoom to
// the fitted scale, so a zoom made while the decode was running is lost when the picture comes.
void ImageViewForm::ShowLoaded(bool fit) {
  const Fit f = FitImage();
  zoom_scale_ = f.scale;
  // A maximised window keeps its size when another picture is loaded; only the label changes.
  if (fit && !is_maximized_) {
    ResizeWindow(std::max(f.width + f.margin, kMinWidth), std::max(f.height + f.margin, kMinHeight));
  }
  CentreImageLabel(f.image);
  if (display_image_.isNull()) {
    lab_image_->clear();
  } else {
    lab_image_->setPixmap(QPixmap::fromImage(display_image_));
  }
  lab_image_->setScaledContents(true);
  lab_image_->show();
  UpdateNavigation();
}

void ImageViewForm::UpdateNavigation() {
  ImageViewManager* manager = ImageViewManager::GetInstance();
  const bool next = manager->HasNeighbour(true);
  const bool previous = manager->HasNeighbour(false);
  btn_next_->setEnabled(next);
  btn_next_->setToolTip(next ? QString() : QStringLiteral("最后一张"));
  btn_pre_->setEnabled(previous);
  btn_pre_->setToolTip(previous ? QString() : QStringLiteral("最早一张"));
  UpdateCounter();
  UpdateToolBox();
}

void ImageViewForm::UpdateCounter() {
  const auto position = ImageViewManager::GetInstance()->GetPosition();
  // The position counts from 1. A single picture needs no counter, and an empty list reports a
  // count of 0, so it is hidden too.
  if (position.second > 1 && position.first > 0) {
    lab_num_->setText(QStringLiteral("%1 / %2").arg(position.first).arg(position.second));
    lab_num_->show();
  } else {
    lab_num_->hide();
  }
}

void ImageViewForm::UpdateToolBox() {
  // This only ever shows the arrows; hiding them is left to SetNavigationVisible. Whether they can
  // be clicked is set in UpdateNavigation.
  if (navigation_allowed_) {
    btn_pre_->setVisible(true);
    btn_next_->setVisible(true);
  }
  if (!tool_bar_) return;
  // The 100 % button is live only when full size is within the zoom limit and is not already
  // shown.
  const bool normal = CanScaleTo(1.0f) && std::fabs(zoom_scale_ - 1.0f) > 0.000001f;
  // Kept in place when unavailable, so the other buttons do not move.
  tool_bar_->SetNormalState(true, normal);
  tool_bar_->SetMaxState(!is_maximized_, true);
  tool_bar_->SetRestoreState(is_maximized_, true);
}

void ImageViewForm::SetNavigationVisible(bool visible) {
  if (!visible) {
    btn_pre_->hide();
    btn_next_->hide();
  }
  // Set before UpdateToolBox, which reads it to decide whether to show the arrows.
  navigation_allowed_ = visible;
  UpdateToolBox();
}

bool ImageViewForm::CanScaleTo(float scale) const {
  if (scale <= 0) return false;
  int w = source_size_.width();
  int h = source_size_.height();
  const QRect available = ScreenAvailableArea();
  int aw = available.width();
  int ah = available.height();
  if (QuarterTurned(rotation_angle_)) {
    std::swap(w, h);
    std::swap(aw, ah);
  }
  w = static_cast<int>(w * scale);
  h = static_cast<int>(h * scale);
  // Up to twice the available screen on both sides. With 1920 x 1040, a 3000 x 2000 picture may be
  // shown at 1.0, but 1.2 makes it 2400 high, over the 2080 allowed.
  return w <= 2 * aw && h <= 2 * ah;
}

void ImageViewForm::SetScale(float scale) {
  // A refused scale changes nothing: the zoom, the label and the hint stay as they were.
  if (!CanScaleTo(scale)) return;
  int w = source_size_.width();
  int h = source_size_.height();
  if (QuarterTurned(rotation_angle_)) std::swap(w, h);
  zoom_scale_ = scale;
  // Only the label is resized; its scaled contents stretch the existing pixmap. Centring also
  // undoes an earlier drag.
  CentreImageLabel(QSize(static_cast<int>(w * scale), static_cast<int>(h * scale)));
  ShowScaleHint(true);
  UpdateToolBox();
}

void ImageViewForm::StepScale(bool magnify) {
  // A fitted scale between steps is cut down to its tenth first: 0.337 counts as 3, so zooming in
  // gives 0.4 and zooming out gives 0.2.
  int t = static_cast<int>(zoom_scale_ * 10 + kScaleSlack);
  if (magnify) {
    if (zoom_scale_ >= 5.0f - kScaleSlack) return;
    t += t < 10 ? 1 : (t < 20 ? 2 : 5);
    t = std::min(t, 50);
  } else {
    if (zoom_scale_ <= kMinScale + kScaleSlack) {
      ShowScaleHint(true);  // already at the smallest: the hint says so again
      return;
    }
    // The bounds include 10 and 20 here but not when magnifying, so stepping out retraces the
    // steps in: 2.5, 2.0, 1.8 and 1.0, 0.9.
    t -= t <= 10 ? 1 : (t <= 20 ? 2 : 5);
    t = std::max(t, 1);
  }
  SetScale(t / 10.0f);
}

// Shows the zoom as a percentage in the middle of the window for kHintMs. It borrows the label of
// the picture counter and overwrites its text.
void ImageViewForm::ShowScaleHint(bool show) {
  if (!show) {
    lab_num_->hide();
    return;
  }
  // Each hint has its timer; the first to expire hides the label.
  auto* timer = new ClockTimer(this);
  connect(timer, &ClockTimer::SignalTimeout, this, [this, timer] {
    OnHideScaleHite();
    // Deleted later, not at once, because this runs inside the timer's own signal.
    timer->deleteLater();
  });
  timer->StartMs(kHintMs, false);
  const int p = static_cast<int>(zoom_scale_ * 100 + kScaleSlack);
  // Rounded to the nearest ten: 33 is shown as 30 and 47 as 50. zoom_scale_ itself keeps the exact
  // value.
  const int shown = p - p % 10 + (p % 10 >= 5 ? 10 : 0);
  lab_num_->setText(QStringLiteral("%1%").arg(shown));
  lab_num_->setGeometry((width() - 50) / 2, (height() - 20) / 2, 50, 20);
  lab_num_->show();
  lab_num_->raise();
}

void ImageViewForm::OnHideScaleHite() { lab_num_->hide(); }

void ImageViewForm::MaximizeImage() {
  // Set first, because SetFrameStyle and ResizeWindow choose the background and the close button
  // by it.
  is_maximized_ = true;
  SetFrameStyle();
  const QRect available = ScreenAvailableArea();
  ResizeWindow(available.width(), available.height());
  // The picture keeps its current size and is only centred again in the larger window.
  CentreImageLabel(lab_image_->size());
  UpdateToolBox();
}

void ImageViewForm::RestoreImage() {
  is_maximized_ = false;
  SetFrameStyle();
  // Called after is_maximized_ is cleared, so that the fit includes the frame's margin of 30.
  const Fit f = FitImage();
  ResizeWindow(std::max(f.width + f.margin, kMinWidth), std::max(f.height + f.margin, kMinHeight));
  CentreImageLabel(lab_image_->size());
  UpdateToolBox();
}

void ImageViewForm::RotateImage() {
  // Adding 270 is a quarter turn anticlockwise without going negative: 0, 270, 180, 90, 0. It must
  // agree with the -90 on the next line, since FitImage rebuilds the picture from this angle.
  rotation_angle_ = (rotation_angle_ + 270) % 360;
  display_image_ = display_image_.transformed(QTransform().rotate(-90), Qt::SmoothTransformation);
  // The label's current sides are swapped, so the zoom survives the turn. The window keeps its
  // size.
  const QSize turned(lab_image_->height(), lab_image_->width());
  CentreImageLabel(turned);
  lab_image_->setPixmap(QPixmap::fromImage(
      display_image_.scaled(turned, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  UpdateToolBox();
}

void ImageViewForm::SaveImage() {
  QString file;
  QString folder;
  if (!SaveDialogService()(save_folder_, &file, &folder)) return;
  // A name typed without a suffix is a PNG, whichever filter was chosen.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
  // The copy is the whole picture, not the one decoded for the screen.
  QImage whole = source_image_;
  // The sizes differ when the picture was decoded smaller for the screen, and also while the
  // decode is still pending, so the file is read again in full.
  if (source_image_.size() != source_size_) whole = ReadPictureFile(path_);
  // The format follows the file's suffix, so an unsupported suffix ends in the same message as an
  // unreadable picture.
  if (whole.isNull() || !whole.save(file)) {
    ShowMsgBox(L"保存失败！请检查文件名或文件类型！", L"提示", 3);
  }
  // Remembered for the next dialog even if writing failed, but not after a cancel.
  save_folder_ = QFileInfo(folder).absoluteFilePath();
}

void ImageViewForm::OnCloseWindow() { close(); }

void ImageViewForm::OnPreImage() { ImageViewManager::GetInstance()->StepImage(false); }

void ImageViewForm::OnNextImage() { ImageViewManager::GetInstance()->StepImage(true); }

// True when the point is on the picture and the picture exceeds the window in at least one
// direction, which is when dragging pans it.
bool ImageViewForm::IsOnOversizedImage(const QPoint& pos) const {
  return lab_image_->geometry().contains(pos) &&
         (lab_image_->width() > width() || lab_image_->height() > height());
}

// The press decides what the whole drag moves: the picture if it is oversized and under the
// pointer, otherwise the window.
void ImageViewForm::mousePressEvent(QMouseEvent* event) {
  last_pos_ = event->pos();
  if (IsOnOversizedImage(event->pos())) {
    image_drag_ = true;
  } else {
    window_drag_ = true;
  }
}

void ImageViewForm::mouseMoveEvent(QMouseEvent* event) {
  if (window_drag_) {
    // last_pos_ is not updated here: positions are relative to the window, so once it has moved,
    // the pointer is back at the same spot in it.
    move(pos() + event->pos() - last_pos_);
    return;
  }
  if (!IsOnOversizedImage(event->pos())) return;
  if (image_drag_) {
    if (event->pos() == last_pos_) return;
    lab_image_->move(lab_image_->pos() + event->pos() - last_pos_);
    // The window stands still while the picture is panned, so the start point must follow the
    // pointer, or each move would add the whole distance again.
    last_pos_ = event->pos();
    lab_image_->setCursor(Qt::PointingHandCursor);
  } else {
    lab_image_->setCursor(Qt::SizeAllCursor);
  }
}

void ImageViewForm::mouseReleaseEvent(QMouseEvent*) {
  if (image_drag_) {
    image_drag_ = false;
    lab_image_->setCursor(Qt::SizeAllCursor);
  }
  window_drag_ = false;
}

void ImageViewForm::keyPressEvent(QKeyEvent* event) {
  // Escape only leaves the maximised view; it does not close a framed window.
  if (event->key() == Qt::Key_Escape && is_maximized_) RestoreImage();
}
