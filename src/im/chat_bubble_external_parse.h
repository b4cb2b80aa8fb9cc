#pragma once

// Turns one IM message into the bubble record the chat windows draw. Stateless; the
// message model derives from it, other callers make a temporary. Runs on the UI thread
// (the own account is read from the IM configuration).

#include "im/bubble_info.h"
#include "nim/im_message.h"

#include <map>
#include <string>

class ChatBubbleExternalParse {
 public:
  virtual ~ChatBubbleExternalParse() = default;

  // A new record owned by the caller, or null for a type that has no bubble (video,
  // location, tips, ...).
  static BaseBubbleInfo* ConvertMsgToBubbleInfo(const nim::IMMessage& msg, int32_t sessionType);
  // The notice of a custom message: call records only; "" for anything else.
  static std::wstring GetCustomMsgText(const std::string& senderId, const std::string& attach);
  // The same from the attachment as read with the message.
  static std::wstring GetCustomMsgText(const std::string& senderId,
                                       const nim::AttachFields& attach);
  static void GetTeamNotifyText(const nim::IMMessage& msg, SystemBubbleInfo& bubble);
  // "CHAT_FORM_SHOW_TEXT_5" + "mm:ss", or "hh:mm:ss" from an hour on.
  static std::wstring FormatCallDuration(const QString& prefix, int64_t seconds);

  // Team notifications list members; a peer's list beyond this many ids is cut here.
  static constexpr size_t kMaxNoticeAccounts = 500;
};
