#pragma once

// One record per chat message, as the chat windows draw it. The IM service and the
// windows share these records; the windows' names for the fields map as follows:
//   senderNick = sender_nick, summary = msg_summary, side = bubble_direction,
//   sendState = send_status, isLive = is_new_msg, noticeText = system_text (team
//   notices) or callout_text (call records), transferFlag = is_uploading,
//   uploadProgress = upload_progress_cb.
// Records are made with new and deleted through the base; copies are plain values.

#include "base/weak_callback.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum BubbleSide : int32_t {
  kBubbleSidePeer = 0,
  kBubbleSideOwn = 1,
  kBubbleSideCentre = 2,
};

enum BubbleSendState : int32_t {
  kSendStateSending = 0,
  kSendStateDone = 1,
  kSendStateFailed = 2,
};

struct BaseBubbleInfo : public nbase::SupportWeakCallback {
  explicit BaseBubbleInfo(int32_t type) : msgType(type) {}
  virtual ~BaseBubbleInfo() = default;

  const std::string& GetSenderId() const { return senderId; }
  const std::string& GetSessionId() const { return sessionId; }
  const std::string& GetMsgId() const { return msgId; }

  std::string senderNick;
  std::string senderId;
  std::string receiverId;
  std::string sessionId;  // the peer's account id or the team id
  int32_t msgType = 0;    // 0 text, 1 image, 2 voice, 5 notification, 6 file, 100 custom
  int64_t msgTime = 0;    // ms
  std::wstring summary;   // one-line preview
  std::string msgId;      // client message id: the bubble's identity
  int32_t sessionType = 0;
  int32_t side = kBubbleSidePeer;
  int32_t sendState = kSendStateFailed;
  bool isLive = false;  // sent or received while the program runs, not history
};

struct RichTextBubbleInfo : public BaseBubbleInfo {
  RichTextBubbleInfo() : BaseBubbleInfo(0) {}
  // Stores the text and makes its HTML and plain text. A peer's text is bounded
  // first, so that what a message costs never grows with what was sent: at most
  // kMaxTextBytes are read, a bubble shows at most kMaxTextUnits UTF-16 units (what the
  // composer can send, an emoji one) of which at most kMaxEmojiPictures are pictures
  // (later tags stay text), and a cut text ends in "…" (`cut`).
  void SetText(const std::string& utf8);
  // The width of the widest line, emoji pictures counted, at most kMaxWidth. Measured when
  // first asked, by the bubble that shows the text: measuring is most of what a received
  // text costs, and most messages are never shown.
  int32_t GetWidth() const;
  // A one-line preview of a peer's text, bounded the same way (tags kept as text); ends
  // in "…" when cut.
  static std::wstring Preview(const std::string& utf8);

  std::string html;
  std::string text;   // what was read of the message: at most kMaxTextBytes
  QString plainText;  // U+FFFC per picture, line feeds kept
  // What GetWidth measured, -1 before; a record made by hand may set it.
  mutable int32_t textWidth = -1;
  int32_t emojiCount = 0;
  bool cut = false;

  static constexpr int kMaxWidth = 260;
  static constexpr int kEmojiWidth = 27;
  static constexpr int kMaxTextUnits = 1500;
  // 1,500 of the longest emoji tags, and some.
  static constexpr size_t kMaxTextBytes = 64 * 1024;
  static constexpr int kMaxEmojiPictures = 200;

 private:
  void BuildHtml();
};

struct ImageBubbleInfo : public BaseBubbleInfo {
  ImageBubbleInfo() : BaseBubbleInfo(1) {}
  std::wstring GetImagePath() const { return localPath; }
  void SetImagePath(const std::wstring& path) { localPath = path; }
  // Never enlarged; wider than 260 px is scaled down to 260 keeping the ratio. The sender
  // declares the size, so both sides are bounded: taller than kMaxDisplayHeight is scaled
  // down to it keeping the ratio, and neither side is shown shorter than 1/kMaxAspect of
  // the other. A size with a side of 0 or less is unknown: 0 x 0.
  void SetDisplaySize(int32_t w, int32_t h);

  static constexpr int kMaxDisplayWidth = 260;
  static constexpr int kMaxDisplayHeight = 1000;
  static constexpr int kMaxAspect = 20;

  std::string url;
  std::wstring localPath;
  int32_t displayHeight = 0;
  int32_t displayWidth = 0;
};

struct AudioBubbleInfo : public BaseBubbleInfo {
  AudioBubbleInfo() : BaseBubbleInfo(2) {}
  std::string url;
  int32_t durationSeconds = 0;  // rounded up
  int32_t durationMs = 0;
  std::wstring localPath;
};

struct SystemBubbleInfo : public BaseBubbleInfo {
  SystemBubbleInfo() : BaseBubbleInfo(5) {}
  std::wstring noticeText;
  std::vector<std::string> accountIds;
};

struct FileBubbleInfo : public BaseBubbleInfo {
  FileBubbleInfo() : BaseBubbleInfo(6) {}
  void SetLocalPath(const std::wstring& path) { localPath = path; }

  std::string url;
  std::wstring localPath;
  std::string md5;
  int64_t fileSize = 0;
  std::string fileName;
  std::string fileExt;
  bool transferFlag = false;  // an own upload
  // The progress holder of an own upload; shared so that the IM layer's late reports
  // never reach a released holder.
  std::shared_ptr<void> uploadProgress;
};

struct CalloutBubbleInfo : public BaseBubbleInfo {
  CalloutBubbleInfo() : BaseBubbleInfo(100) {}
  std::wstring noticeText;
};
