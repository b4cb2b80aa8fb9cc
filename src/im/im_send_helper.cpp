/*
 * Builds and sends the teacher's outgoing chat messages, and prepares what the chat input and the
 * class card need around them. A Send function fills a local message record, hands the same id,
 * time and content to the SDK, and returns a bubble made from that record, so the window can show
 * the message without waiting for the server. Rich input takes two steps: ParseRichTextImages
 * lists the pictures of the HTML, then SplitRichText pairs them by position with the placeholders
 * in the plain text. The remaining functions call the service's API asynchronously.
 */
#include "im/im_send_helper.h"

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <chrono>

#include "api/api_caller.h"
#include "api/api_result.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "im/chat_bubble_external_parse.h"
#include "im/emoji_catalogue.h"
#include "im/im_global_config.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/manager/session_manager.h"
#include "nim/manager/session_util.h"

namespace {

constexpr int kMsgTypeText = 0;
constexpr int kMsgTypeImage = 1;
constexpr int kMsgTypeAudio = 2;
constexpr int kMsgTypeFile = 6;
constexpr int kMsgTypeCustom = 100;
constexpr int kLogStatusSending = 4;
constexpr int kLogSubStatusUnplayed = 20;
// The character Qt's rich text documents hold in place of an inline picture.
constexpr QChar kObjectReplacement(0xFFFC);

// Milliseconds cut down to the full second: 1700000000987 becomes 1700000000000.
int64_t WholeSecondsTimetag() {
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  return seconds * 1000;
}

// Anything but 0 counts as 1, so a session type of 5 is sent as 1.
nim::NIMSessionType ToNimType(int sessionType) {
  return nim::NIMSessionType(sessionType == 0 ? 0 : 1);
}

// The id and time are generated here once and reused by the callers for both the SDK message and
// the bubble. Generating them again for either side would leave the bubble with an id that later
// send results do not carry.
nim::IMMessage PrepareOutgoingMessage(const std::string& sender, const std::string& receiver,
                                      int sessionType, int msgType) {
  nim::IMMessage msg;
  msg.session_type_ = ToNimType(sessionType);
  msg.receiver_accid_ = receiver;
  msg.sender_accid_ = sender;
  msg.local_talk_id_ = receiver;
  msg.client_msg_id_ = nim_comp::GetUuid();
  msg.timetag_ = WholeSecondsTimetag();
  msg.status_ = kLogStatusSending;
  msg.msg_setting_.resend_flag_ = 0;
  msg.type_ = msgType;
  return msg;
}

// The record the own message shows under, marked as one of this run.
BubblePtr ToLiveBubble(const nim::IMMessage& msg, int sessionType) {
  BubblePtr bubble(ChatBubbleExternalParse::ConvertMsgToBubbleInfo(msg, sessionType));
  if (bubble) bubble->isLive = true;
  return bubble;
}

// True for empty text too. Other white space, such as a no-break space, counts as content.
bool IsBlank(const QStringRef& text) {
  for (const QChar c : text) {
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
        c != QLatin1Char('\r'))
      return false;
  }
  return true;
}

// Takes the range from `from` up to but not including `to`. Blank pieces are dropped, but a piece
// with content keeps its outer spaces: " hi " stays " hi ".
void AppendTextPart(const QString& text, int from, int to, std::vector<RichTextPart>& parts) {
  if (to <= from) return;
  const QStringRef piece = text.midRef(from, to - from);
  if (IsBlank(piece)) return;
  parts.push_back(RichTextPart{true, piece.toString().toStdWString()});
}

// Describes the file as it lies on disk, so the copy must be finished before this runs. A file Qt
// cannot decode leaves width and height at their defaults.
nim::ImageAttach BuildImageAttach(const std::wstring& uploadCopyPath) {
  nim::ImageAttach attach;
  attach.md5_ = nim_comp::GetFileMd5(uploadCopyPath);
  attach.size_ = GetFileSize64(uploadCopyPath);  // -1, so left out, when missing
  const QImage image(QString::fromStdWString(uploadCopyPath));
  if (!image.isNull()) {
    attach.width_ = image.width();
    attach.height_ = image.height();
  }
  return attach;
}

nim::AudioAttach BuildAudioAttach(const std::wstring& filePath, int durationMs) {
  nim::AudioAttach attach;
  attach.md5_ = nim_comp::GetFileMd5(filePath);
  attach.duration_ = durationMs;
  return attach;
}

nim::FileAttach BuildFileAttach(const std::wstring& path) {
  nim::FileAttach attach;
  attach.md5_ = nim_comp::GetFileMd5(path);
  attach.size_ = GetFileSize64(path);
  std::wstring name;
  if (ExtractFileName(path, name)) {
    attach.display_name_ = UTF16ToUTF8(name);
    std::wstring ext;
    // Searching the bare name keeps a dot in a folder name from being taken for the start of an
    // extension.
    if (ExtractFileExtension(name, ext)) attach.file_extension_ = UTF16ToUTF8(ext);
  }
  return attach;
}

void Send(const std::string& json, NimTalk::FileUpPrgCallback* progress = nullptr) {
  nim_comp::SessionManager::GetInstance()->SendMsg(json, "", progress);
}

}  // namespace

// Gives the same JSON that SendImageMsg stores in its bubble for this copy.
std::string MakeImageAttachJson(const std::wstring& uploadCopyPath) {
  return BuildImageAttach(uploadCopyPath).ToJsonString();
}

std::string MakeAudioAttachJson(const std::wstring& filePath, int durationMs) {
  return BuildAudioAttach(filePath, durationMs).ToJsonString();
}

std::string MakeFileAttachJson(const QString& filePath) {
  return BuildFileAttach(filePath.toStdWString()).ToJsonString();
}

BubblePtr SendTextMsg(const std::string& senderAccId, const std::string& receiver,
                      const QString& text, int sessionType) {
  nim::IMMessage msg = PrepareOutgoingMessage(senderAccId, receiver, sessionType, kMsgTypeText);
  msg.content_ = text.toStdString();
  Send(nim_comp::SessionManager::GetInstance()->CreateTextMessage(
      receiver, ToNimType(sessionType), msg.client_msg_id_, msg.content_, nim::MsgSettings(),
      msg.timetag_));
  return ToLiveBubble(msg, sessionType);
}

BubblePtr SendImageMsg(const std::string& senderAccId, const std::string& receiver,
                       const std::wstring& sourcePath, int sessionType) {
  nim::IMMessage msg = PrepareOutgoingMessage(senderAccId, receiver, sessionType, kMsgTypeImage);
  const std::wstring folder = GetUserImageDir(receiver);
  // GetUserImageDir has already tried to create the folder; this second attempt is made only if it
  // is still missing.
  if (!folder.empty() && !PathExists(folder, true)) CreateDirectoryRecursive(folder);
  // Named after the message id, so sending one picture twice makes two copies and the earlier
  // message keeps its own file.
  const std::wstring copyPath = folder + UTF8ToUTF16(msg.client_msg_id_);
  // Has to precede BuildImageAttach: checksum, size and dimensions must belong to the copy that is
  // uploaded, not to the source picture.
  nim_comp::GenerateUploadImage(sourcePath, copyPath);
  msg.local_res_path_ = UTF16ToUTF8(copyPath);
  const nim::ImageAttach attach = BuildImageAttach(copyPath);
  msg.attach_ = attach.ToJsonString();
  Send(nim_comp::SessionManager::GetInstance()->CreateImageMessage(
      receiver, ToNimType(sessionType), msg.client_msg_id_, attach, msg.local_res_path_,
      nim::MsgSettings(), msg.timetag_));
  return ToLiveBubble(msg, sessionType);
}

BubblePtr SendAudioMsg(const std::string& senderAccId, const std::string& receiver,
                       const std::wstring& filePath, int durationMs, int sessionType) {
  nim::IMMessage msg = PrepareOutgoingMessage(senderAccId, receiver, sessionType, kMsgTypeAudio);
  msg.local_res_path_ = UTF16ToUTF8(filePath);
  const nim::AudioAttach attach = BuildAudioAttach(filePath, durationMs);
  msg.attach_ = attach.ToJsonString();
  // Set on the local record alone; CreateAudioMessage is not given it.
  msg.sub_status_ = kLogSubStatusUnplayed;
  Send(nim_comp::SessionManager::GetInstance()->CreateAudioMessage(
      receiver, ToNimType(sessionType), msg.client_msg_id_, attach, msg.local_res_path_,
      nim::MsgSettings(), msg.timetag_));
  return ToLiveBubble(msg, sessionType);
}

BubblePtr SendFileMsg(const std::string& senderAccId, const std::string& receiver,
                      const QString& filePath, NimTalk::FileUpPrgCallback* progress,
                      int sessionType) {
  nim::IMMessage msg = PrepareOutgoingMessage(senderAccId, receiver, sessionType, kMsgTypeFile);
  const std::wstring path = filePath.toStdWString();
  // Points at the chosen file itself; unlike SendImageMsg, no copy is made in the session folder.
  msg.local_res_path_ = UTF16ToUTF8(path);
  const nim::FileAttach attach = BuildFileAttach(path);
  msg.attach_ = attach.ToJsonString();
  Send(nim_comp::SessionManager::GetInstance()->CreateFileMessage(
           receiver, ToNimType(sessionType), msg.client_msg_id_, attach, msg.local_res_path_,
           nim::MsgSettings(), msg.timetag_),
       progress);
  return ToLiveBubble(msg, sessionType);
}

// Serializes the prepared record itself instead of using one of the session manager's Create
// functions, so what is set on `msg` before Send also shapes the outgoing JSON. The session type
// is fixed at 0.
BubblePtr SendCustomMsg(const std::string& senderAccId, const std::string& receiver,
                        const std::string& body, const std::string& attach) {
  nim::IMMessage msg = PrepareOutgoingMessage(senderAccId, receiver, 0, kMsgTypeCustom);
  msg.content_ = body;
  msg.attach_ = attach;
  // Replaces the whole settings record, including the resend flag set during preparation, so it
  // must stay ahead of the push setting below.
  msg.msg_setting_ = nim::MsgSettings();
  msg.msg_setting_.need_push_ = 0;
  Send(msg.ToJsonString(true));
  return ToLiveBubble(msg, 0);
}

// Lists the pictures in document order, which SplitRichText relies on. The HTML must be
// well-formed XML; otherwise the list is empty, and SplitRichText then leaves the placeholders in
// the text.
std::vector<RichTextImage> ParseRichTextImages(const QString& html) {
  std::vector<RichTextImage> images;
  QDomDocument doc;
  if (!doc.setContent(html, false)) return images;
  const QDomNodeList nodes = doc.documentElement().elementsByTagName(QStringLiteral("img"));
  for (int i = 0; i < nodes.count(); ++i) {
    const QString src = nodes.at(i).toElement().attribute(QStringLiteral("src"));
    // A picture is an emoji exactly when its source is a path the catalogue knows; an empty tag
    // means an ordinary picture.
    const std::wstring tag = EmojiCatalogue::GetInstance()->GetEmojiTag(src.toStdWString());
    RichTextImage image;
    if (!tag.empty()) {
      image.isEmoji = true;
      image.emojiTag = QString::fromStdWString(tag);
      image.imagePath = src;
    } else {
      image.isEmoji = false;
      // Turns a thumbnail's path into that of the full picture, "a_thumb.png" into "a.png". It
      // removes the marker wherever it occurs, folder names included.
      image.imagePath = QString(src).remove(QStringLiteral("_thumb"));
    }
    // An entry is added even for an <img> without a source, as skipping one would shift the later
    // pictures to the wrong placeholders.
    images.push_back(image);
  }
  return images;
}

// Emoji melt into the surrounding text as tags, while other pictures split it. With "#" for the
// placeholder, "a#b#" and the images emoji "[x]" and picture "p.png" first becomes "a[x]b#", then
// yields the text part "a[x]b" and the picture part "p.png".
std::vector<RichTextPart> SplitRichText(const QString& plainText,
                                        const std::vector<RichTextImage>& images) {
  std::vector<RichTextPart> parts;
  QString text = plainText;
  int cut = 0;
  size_t next = 0;
  int i = 0;
  while (next < images.size() && i < text.length()) {
    if (text.at(i) != kObjectReplacement) {
      ++i;
      continue;
    }
    const RichTextImage& image = images[next++];
    if (image.isEmoji) {
      text.replace(i, 1, image.emojiTag);
      // Skips the inserted tag, whose length differs from the one character it replaced. `cut`
      // stays put, so the tag joins the text around it.
      i += image.emojiTag.length();
      continue;
    }
    // After the removal `i` already stands on the following character and must not advance, or the
    // second of two adjacent pictures would be missed.
    text.remove(i, 1);
    AppendTextPart(text, cut, i, parts);
    cut = i;
    parts.push_back(RichTextPart{false, image.imagePath.toStdWString()});
  }
  // Adds what follows the last picture, or the whole text if there was none. Placeholders beyond
  // the number of images stay in it; images beyond the number of placeholders are dropped.
  AppendTextPart(text, cut, text.length(), parts);
  return parts;
}

// Dates are taken in the computer's local time zone, without year or leading zeros: 5 March to 20
// June gives "3月5日-6月20日".
std::wstring FormatClassCourseRange(int64_t startSeconds, int64_t endSeconds) {
  const QDate start = QDateTime::fromSecsSinceEpoch(startSeconds).date();
  const QDate end = QDateTime::fromSecsSinceEpoch(endSeconds).date();
  return QStringLiteral("%1月%2日-%3月%4日")
      .arg(start.month())
      .arg(start.day())
      .arg(end.month())
      .arg(end.day())
      .toStdWString();
}

void RequestClassCourseDetail(const std::string& teamId,
                              const ClassCourseDetailCallback& callback) {
  // The id comes from the SDK: it may only ever name one path segment.
  const std::string path =
      ImGlobalConfig::GetInstance()->GetApiPaths().coursePlanItemPath +
      QUrl::toPercentEncoding(QString::fromStdString(teamId)).toStdString();
  // The lambda holds its own copy of the callback, because the reply arrives after this function
  // has returned.
  ApiCaller().AsyncGet(
      path, ApiParams(),
      [callback](ApiResult result) {
        // These defaults are what the callback receives on failure, and also on a successful reply
        // without a course object, so a success code alone does not promise a date range.
        std::wstring range;
        int64_t courseId = 0;
        const Json::Value& view = result.GetDataValue("classCourseView");
        if (result.IsSuccess() && view.isObject()) {
          courseId = json_util::GetInt64(view, "courseId");
          range = FormatClassCourseRange(json_util::GetInt64(view, "startTime"),
                                         json_util::GetInt64(view, "endTime"));
        }
        if (callback) callback(result.GetCode(), UTF8ToUTF16(result.GetMsg()), range, courseId);
      },
      false);
}

// The reply is discarded, so the caller learns nothing of a failure.
void StartChatWithPeer(int64_t peerUserId, int peerType) {
  const ApiParams params{{"peerUid", std::to_string(peerUserId)},
                         {"peerType", std::to_string(peerType)}};
  ApiCaller().AsyncPost(ImGlobalConfig::GetInstance()->GetApiPaths().chatStartPath, params,
                        [](ApiResult) {}, false);
}
