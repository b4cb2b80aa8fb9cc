#pragma once

#include <QPixmap>

#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class QFrame;
class QLabel;

// A picture in a frame 36 px wider and 40 px higher than its display size. The picture
// arrives after construction (SetImage); a left click opens it in the picture viewer.
class ImageBubbleForm : public BaseBubbleForm {
  Q_OBJECT

 public:
  static constexpr int kExtraWidth = 36;
  static constexpr int kExtraHeight = 40;

  explicit ImageBubbleForm(ImageBubbleInfo info, QWidget* parent = nullptr);

  void OnSendResult(int status) override;
  // Stretched to the picture area; a null picture leaves the area as it is.
  void SetImage(QPixmap picture);
  QLabel* image_label() const { return image_; }
  QFrame* frame() const { return frame_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ImageBubbleInfo info_;
  QFrame* frame_ = nullptr;
  QLabel* image_ = nullptr;
};
