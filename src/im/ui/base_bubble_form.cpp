/*
 * Gives content bubbles their common start-up, the toasts for failed sends (status 1 shows none)
 * and the choice between own and peer style names.
 */
#include "im/ui/base_bubble_form.h"

#include "im/bubble_info.h"
#include "im/ui/im_ui_hooks.h"
#include "ui/s_toast.h"

BaseBubbleForm::BaseBubbleForm(QWidget* parent) : QWidget(parent) { InitImUiResources(); }

void BaseBubbleForm::ShowSendResultToast(int status) {
  if (status == 2) {
    ShowToast(L"发送失败", 3);
  } else if (status == 3) {
    ShowToast(L"该群已解散，无法发送消息", 3);
  }
}

const char* BaseBubbleForm::SideStyleName(int side, const char* self, const char* peer) {
  return side == kBubbleSideOwn ? self : peer;
}
