#pragma once

#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class QLabel;

// A call record: one red line with a call icon; under the mouse it turns blue and
// offers a call, which a left click starts with the session's peer.
class CalloutBubbleForm : public BaseBubbleForm {
  Q_OBJECT

 public:
  explicit CalloutBubbleForm(CalloutBubbleInfo info, QWidget* parent = nullptr);

  void OnSendResult(int status) override;
  QLabel* label() const { return label_; }

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CalloutBubbleInfo info_;
  QLabel* label_ = nullptr;
};
