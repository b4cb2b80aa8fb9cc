/*
 * Shows one picture message in a fixed-size bubble and decodes its file only while the bubble is
 * in or near the view. A new file or a new place both lead to RequestPicture, which posts,
 * reprioritises or cancels a single decode ticket. The decoded image comes back through a weak
 * callback, which clears the pending file and fills the label.
 */
#include "im/ui/image_bubble_form.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "im/ui/im_ui_hooks.h"
#include "ui/style_paint.h"

ImageBubbleForm::ImageBubbleForm(ImageBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_ = new QFrame(this);
  outer->addWidget(frame_);
  auto* inner = new QVBoxLayout(frame_);
  inner->setSpacing(0);
  inner->setContentsMargins(0, 0, 0, 0);
  image_ = new QLabel(frame_);
  image_->setObjectName("lb_img");
  image_->setAlignment(Qt::AlignCenter);
  inner->addWidget(image_, 0, Qt::AlignCenter);

  // Negative sizes are clamped to 0. A 200 x 100 picture gives a frame of 236 x 140; a width of 0
  // leaves an empty area, for which SetImageFile posts no decode.
  image_->setFixedSize(std::max(0, info_.displayWidth), std::max(0, info_.displayHeight));
  frame_->setFixedSize(image_->width() + kExtraWidth, image_->height() + kExtraHeight);
  setFixedSize(frame_->size());
  SetStyledName(frame_, SideStyleName(info_.side, "fr_bubble_self", "fr_bubble_peer"));
}

void ImageBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

void ImageBubbleForm::SetImage(QPixmap picture) {
  if (picture.isNull()) return;
  image_->setPixmap(
      picture.scaled(image_->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void ImageBubbleForm::SetImageFile(const std::wstring& path) {
  if (path.empty()) return;
  // Stored before the size test, so a click can open the file even when there is no area to draw
  // it in.
  info_.SetImagePath(path);
  if (image_->size().isEmpty()) return;
  // The ticket belongs to the former file; it is dropped before file_ changes so that
  // RequestPicture starts from the new path.
  decode_.Cancel();
  file_ = path;
  RequestPicture();
}

void ImageBubbleForm::SetPlace(Place place) {
  if (place == place_) return;
  place_ = place;
  RequestPicture();
}

void ImageBubbleForm::RequestPicture() {
  if (file_.empty()) return;
  if (place_ == Place::kAway) {
    decode_.Cancel();
    return;
  }
  const PictureUrgency urgency =
      place_ == Place::kShown ? PictureUrgency::kShown : PictureUrgency::kSoon;
  // A decode already waiting is only moved in the queue, so scrolling between near and shown never
  // posts a second one.
  if (decode_.pending()) {
    decode_.SetUrgency(urgency);
    return;
  }
  if (decode_.ran()) return;  // its picture is on its way
  const std::wstring path = file_;
  const QSize size = image_->size();
  auto show = ToWeakCallback([this, path](QImage picture) {
    // Decoded (or no picture): nothing more to decode for this file.
    if (file_ == path) file_.clear();
    // A null image still cleared the file above, so a file that is no picture is not decoded again
    // at each change of place.
    if (!picture.isNull()) SetImage(QPixmap::fromImage(picture));
  });
  PictureDecode job;
  job.path = path;
  job.urgency = urgency;
  job.wanted = [show] { return !show.Expired(); };
  // Works on copies of the path and size and never touches the widget, as it runs off the UI
  // thread. It yields a QImage because a QPixmap belongs to the UI thread.
  job.run = [show, path, size] { show(ReadPictureThumbnail(path, size)); };
  decode_ = PostPictureDecode(std::move(job));
}

void ImageBubbleForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::wstring path = info_.GetImagePath();
  ImUiHooks& hooks = GetImUiHooks();
  if (!path.empty() && hooks.showImage) hooks.showImage(path);
}
