/*
 * Shows a call record's notice text in a small bubble and swaps it for a call offer while the
 * mouse is over it. The constructor picks the size from the text, enterEvent and leaveEvent switch
 * the label's style name and text together, and a left press hands the session id to the
 * startCallWithPeer hook.
 */
#include "im/ui/callout_bubble_form.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "im/ui/im_ui_hooks.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

CalloutBubbleForm::CalloutBubbleForm(CalloutBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(12, 12, 12, 7);
  label_ = new QLabel(this);
  layout->addWidget(label_);

  // The two long outcomes need a wider line.
  const bool wide =
      info_.noticeText == L"对方未接听在线辅导" || info_.noticeText == L"对方已拒绝在线辅导";
  label_->setFixedSize(wide ? 140 : 115, 25);
  // The label plus side margins of 12 makes 164 or 139; 25 plus margins 12 and 7 makes 44.
  setFixedSize(label_->width() + 24, 44);
  SetPlainText(label_, QString::fromStdWString(info_.noticeText));
  setCursor(Qt::PointingHandCursor);
  SetStyledName(this, SideStyleName(info_.side, "wid_bubble_self", "wid_bubble_peer"));
  SetStyledName(label_, "lb_109");
}

void CalloutBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

void CalloutBubbleForm::enterEvent(QEvent*) {
  SetStyledName(label_, "lb_110");
  label_->setText(tr("BUBBLE_FORM_LB_RTS_"));
}

void CalloutBubbleForm::leaveEvent(QEvent*) {
  SetStyledName(label_, "lb_109");
  // Taken from the record again, since enterEvent overwrote the label's text.
  SetPlainText(label_, QString::fromStdWString(info_.noticeText));
}

void CalloutBubbleForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.startCallWithPeer) hooks.startCallWithPeer(info_.sessionId);
}

void CalloutBubbleForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
