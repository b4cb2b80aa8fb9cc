#pragma once

#include <QPixmap>

#include "base/weak_callback.h"
#include "common/picture_decode_pool.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class QFrame;
class QLabel;

// A picture in a frame 36 px wider and 40 px higher than its display size. The picture
// arrives after construction (SetImageFile, or SetImage when already decoded); a left
// click opens its file in the picture viewer.
class ImageBubbleForm : public BaseBubbleForm, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kExtraWidth = 36;
  static constexpr int kExtraHeight = 40;

  explicit ImageBubbleForm(ImageBubbleInfo info, QWidget* parent = nullptr);

  void OnSendResult(int status) override;
  // Stretched to the picture area; a null picture leaves the area as it is.
  void SetImage(QPixmap picture);
  // The picture's file (a received picture's download): kept for the viewer, and
  // decoded at the size shown on a task thread, since a large picture takes seconds to
  // decode whole; the area shows it once decoded. A file that is no picture leaves the
  // area as it is.
  void SetImageFile(const std::wstring& path);

  // Where the bubble stands against its list's view. Its picture is decoded only in the
  // view or near it (those in it first); a decode still waiting when the bubble leaves
  // the view is dropped, and posted again when it comes back. A bubble no list places is
  // in view.
  enum class Place { kShown, kNear, kAway };
  void SetPlace(Place place);
  Place place() const { return place_; }
  // A decode of its picture is posted and has not ended.
  bool picture_pending() const { return decode_.pending(); }
  const std::wstring& image_path() const { return info_.localPath; }
  QLabel* image_label() const { return image_; }
  QFrame* frame() const { return frame_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Posts the decode of the file, or moves or drops the one posted, by the place.
  void RequestPicture();

  ImageBubbleInfo info_;
  QFrame* frame_ = nullptr;
  QLabel* image_ = nullptr;
  Place place_ = Place::kShown;
  std::wstring file_;       // the file to decode, until its decode has ended
  PictureDecodeTicket decode_;
};
