#pragma once

// The stateless helpers behind the chat service: the five senders, which build one IM
// message, hand it to the IM session manager and return at once with the bubble record
// under which the own message shows (delivery is reported later through the send
// acknowledgements); the splitter that cuts the composer's content into text and
// picture parts; the class-course detail of a team chat; and the notice that the
// teacher opened a chat with a student.
//
// Senders and the splitter run on the UI thread. Text positions are UTF-16 code units
// of QString.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "im/bubble_info.h"
#include "nim/nim_talk.h"

using BubblePtr = std::shared_ptr<BaseBubbleInfo>;

// One picture of the composer's HTML, in document order.
struct RichTextImage {
  bool isEmoji = true;
  QString emojiTag;   // the emoji's "[tag]" when isEmoji
  QString imagePath;  // a picture's source, every "_thumb" removed
};

// One part of a message to send: a text (emoji as their tags) or a picture's path.
struct RichTextPart {
  bool isText = true;
  std::wstring content;
};

// Every outgoing message: session type 0 for 0, else 1; a new UUID as client message
// id; the time in whole seconds times 1000; log status 4; resend flag 0.
BubblePtr SendTextMsg(const std::string& senderAccId, const std::string& receiver,
                      const QString& text, int sessionType);
// The picture is uploaded from a copy in the session's image folder named by the client
// message id (a GIF unchanged, a large picture reduced); the attachment carries the
// copy's MD5, size and pixel size.
BubblePtr SendImageMsg(const std::string& senderAccId, const std::string& receiver,
                       const std::wstring& sourcePath, int sessionType);
BubblePtr SendAudioMsg(const std::string& senderAccId, const std::string& receiver,
                       const std::wstring& filePath, int durationMs, int sessionType);
// `progress` (may be null) is handed to the SDK's send call for the upload's progress.
BubblePtr SendFileMsg(const std::string& senderAccId, const std::string& receiver,
                      const QString& filePath, NimTalk::FileUpPrgCallback* progress,
                      int sessionType);
// Always a one-to-one message, without a push notice.
BubblePtr SendCustomMsg(const std::string& senderAccId, const std::string& receiver,
                        const std::string& body, const std::string& attach);

// The attachment of each kind, built from the local file as it is sent. A file that is
// missing gives no "md5" and no "size"; a picture that does not load gives w and h 0.
std::string MakeImageAttachJson(const std::wstring& uploadCopyPath);
std::string MakeAudioAttachJson(const std::wstring& filePath, int durationMs);
std::string MakeFileAttachJson(const QString& filePath);

// The composer's pictures in document order; empty when the HTML is no well-formed XML.
std::vector<RichTextImage> ParseRichTextImages(const QString& html);
// Cuts `plainText` (one U+FFFC per picture) into parts: an emoji becomes its tag inline,
// a picture ends the text part before it. A text part of blanks only (space, tab, line
// feed, carriage return) is dropped; U+FFFC beyond the image records stays in the text.
std::vector<RichTextPart> SplitRichText(const QString& plainText,
                                        const std::vector<RichTextImage>& images);

// (code, message, date range "M月D日-M月D日", class-course id); called on the HTTP
// completion thread. A failed request gives its code and message, "" and 0.
using ClassCourseDetailCallback =
    std::function<void(int code, std::wstring message, std::wstring dateRange, int64_t courseId)>;
void RequestClassCourseDetail(const std::string& teamId, const ClassCourseDetailCallback& callback);
// The range text of a class course from its start and end (Unix seconds, local dates).
std::wstring FormatClassCourseRange(int64_t startSeconds, int64_t endSeconds);
// Tells the service the teacher opened a chat with a student; the reply is dropped.
void StartChatWithPeer(int64_t peerUserId, int peerType);
