#include "im/ui/bubble_factory.h"

#include "im/bubble_info.h"
#include "im/ui/audio_bubble_form.h"
#include "im/ui/callout_bubble_form.h"
#include "im/ui/file_bubble_form.h"
#include "im/ui/image_bubble_form.h"
#include "im/ui/rich_text_bubble_form.h"
#include "im/ui/system_bubble_form.h"

namespace {

template <typename Form, typename Info>
BaseBubbleForm* Make(const BaseBubbleInfo& info) {
  // The type code names the class; a record that does not match it gets no bubble
  // rather than being read as something it is not.
  const auto* record = dynamic_cast<const Info*>(&info);
  return record ? new Form(*record) : nullptr;
}

}  // namespace

BaseBubbleForm* CreateContentBubble(const BaseBubbleInfo& info) {
  switch (info.msgType) {
    case 0:
      return Make<RichTextBubbleForm, RichTextBubbleInfo>(info);
    case 1:
      return Make<ImageBubbleForm, ImageBubbleInfo>(info);
    case 2:
      return Make<AudioBubbleForm, AudioBubbleInfo>(info);
    case 5:
      return Make<SystemBubbleForm, SystemBubbleInfo>(info);
    case 6:
      return Make<FileBubbleForm, FileBubbleInfo>(info);
    case 100:
      return Make<CalloutBubbleForm, CalloutBubbleInfo>(info);
    default:
      return nullptr;
  }
}
