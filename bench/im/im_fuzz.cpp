// Feeds peer-controlled bytes to the chat paths that read them: the first byte picks the
// path, the rest is the input.
//   0: a message's JSON text, parsed and converted into a bubble record (both session
//      types), as history and received messages are;
//   1: a text message body, replaced into HTML and plain text (emoji tags);
//   2: a text bubble built from the body (HTML, plain text and width);
//   3: a custom message's attachment read as a call record, and as a team notification;
//   4: the composer's HTML (before the first NUL) read for its pictures, and the plain text
//      (after it) cut into the parts to send (pasted content ends up here).

#include "im/bubble_info.h"
#include "im/chat_bubble_external_parse.h"
#include "im/emoji_catalogue.h"
#include "im/im_global_config.h"
#include "im/im_send_helper.h"
#include "nim/im_message.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);  // fonts for the text width
  ImGlobalConfig::GetInstance()->Init("teacher1s", "Kalmorvend_tea");
  EmojiCatalogue::GetInstance()->ResetForTest();
  EmojiCatalogue::GetInstance()->LoadFile(QStringLiteral(KMV_IM_FUZZ_EMOJI));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      nim::IMMessage message;
      nim::ParseMessageJsonString(input, message);
      for (int32_t type : {0, 1}) {
        std::unique_ptr<BaseBubbleInfo> bubble(
            ChatBubbleExternalParse::ConvertMsgToBubbleInfo(message, type));
        if (bubble && bubble->msgType != message.type_) abort();
      }
      break;
    }
    case 1: {
      QString html;
      QString plain;
      const QString text = QString::fromUtf8(input.data(), static_cast<int>(input.size()));
      const int count = EmojiCatalogue::GetInstance()->ReplaceEmojiTags(text, html, plain);
      if (count < 0 || plain.size() > text.size()) abort();
      break;
    }
    case 2: {
      RichTextBubbleInfo bubble;
      bubble.SetText(input);
      if (bubble.GetWidth() < 0 || bubble.GetWidth() > RichTextBubbleInfo::kMaxWidth) abort();
      break;
    }
    case 4: {
      const size_t nul = input.find('\0');
      const std::string html = input.substr(0, nul);
      const std::string plain = nul == std::string::npos ? html : input.substr(nul + 1);
      const std::vector<RichTextImage> images =
          ParseRichTextImages(QString::fromUtf8(html.data(), static_cast<int>(html.size())));
      size_t pictures = 0;
      for (const RichTextImage& image : images) pictures += image.isEmoji ? 0 : 1;
      size_t pictureParts = 0;
      for (const RichTextPart& part :
           SplitRichText(QString::fromUtf8(plain.data(), static_cast<int>(plain.size())), images)) {
        if (!part.isText) ++pictureParts;
        else if (part.content.empty()) abort();
      }
      if (pictureParts > pictures) abort();
      break;
    }
    default: {
      ChatBubbleExternalParse::GetCustomMsgText("stu1", input);
      nim::IMMessage message;
      message.type_ = 5;
      message.attach_ = input;
      SystemBubbleInfo notice;
      ChatBubbleExternalParse::GetTeamNotifyText(message, notice);
      if (notice.accountIds.size() > ChatBubbleExternalParse::kMaxNoticeAccounts) abort();
      break;
    }
  }
  return 0;
}
