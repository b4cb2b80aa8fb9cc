/*
 * Turns IM messages into the records that the chat windows draw. ConvertMsgToBubbleInfo picks the
 * record type from the message type, fills that type's own fields in the switch and the common
 * ones after it. Call records get their text from GetCustomMsgText and team notifications from
 * GetTeamNotifyText; both leave the text empty for content they do not handle, and the bubble is
 * made all the same. The own account id decides a bubble's side and the wording of most call
 * records.
 */
#include "im/chat_bubble_external_parse.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "im/im_global_config.h"

#include <QObject>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace {

bool IsOwn(const std::string& senderId) {
  return senderId == ImGlobalConfig::GetInstance()->GetAccId();
}

int32_t SendStateOf(int32_t logStatus) {
  // Only 5 and 4 are told apart; any other status counts as done.
  if (logStatus == 5) return kSendStateFailed;
  if (logStatus == 4) return kSendStateSending;
  return kSendStateDone;
}

// A duration in ms as whole seconds, rounded up; negative reads as 0.
int32_t SecondsUp(int32_t ms) {
  if (ms <= 0) return 0;
  // Adding 999 before dividing rounds up: 1 ms and 1000 ms give 1, 1001 ms gives 2. The sum is
  // made in 64 bits because a duration near the int32 maximum would overflow.
  return static_cast<int32_t>((static_cast<int64_t>(ms) + 999) / 1000);
}

}  // namespace

// The caller owns the returned record and deletes it through the base. A message type without a
// case gives nullptr, so the result has to be checked.
BaseBubbleInfo* ChatBubbleExternalParse::ConvertMsgToBubbleInfo(const nim::IMMessage& msg,
                                                                int32_t sessionType) {
  std::unique_ptr<BaseBubbleInfo> bubble;
  switch (msg.type_) {
    case 0: {
      auto text = std::make_unique<RichTextBubbleInfo>();
      text->SetText(msg.content_);
      // Never the whole of what a peer sent.
      text->summary = RichTextBubbleInfo::Preview(msg.content_);
      bubble = std::move(text);
      break;
    }
    case 1: {
      auto image = std::make_unique<ImageBubbleInfo>();
      // The attachment was read with the message; only a message built by hand is read
      // here.
      nim::AttachFields scratch;
      // The reference may point into scratch, so scratch has to live as long as attach is used.
      const nim::AttachFields& attach = nim::AttachFieldsOf(msg, scratch);
      image->url = attach.url;
      image->localPath = UTF8ToUTF16(msg.local_res_path_);
      image->SetDisplaySize(attach.width, attach.height);
      image->summary = L"[图片]";
      bubble = std::move(image);
      break;
    }
    case 2: {
      auto audio = std::make_unique<AudioBubbleInfo>();
      nim::AttachFields scratch;
      const nim::AttachFields& attach = nim::AttachFieldsOf(msg, scratch);
      audio->url = attach.url;
      audio->localPath = UTF8ToUTF16(msg.local_res_path_);
      audio->durationMs = attach.duration;
      audio->durationSeconds = SecondsUp(attach.duration);
      audio->summary = L"[语音]";
      bubble = std::move(audio);
      break;
    }
    case 6: {
      auto file = std::make_unique<FileBubbleInfo>();
      nim::AttachFields scratch;
      const nim::AttachFields& attach = nim::AttachFieldsOf(msg, scratch);
      file->fileName = attach.name;
      file->fileExt = attach.ext;
      file->fileSize = attach.size;
      file->url = attach.url;
      file->localPath = UTF8ToUTF16(msg.local_res_path_);
      file->md5 = attach.md5;
      file->summary = L"[文件]";
      bubble = std::move(file);
      break;
    }
    case 100: {
      auto callout = std::make_unique<CalloutBubbleInfo>();
      nim::AttachFields scratch;
      // The sender is passed because the wording depends on who placed the call. Custom content
      // that is no call record leaves noticeText empty, yet the summary below is set regardless.
      callout->noticeText = GetCustomMsgText(msg.sender_accid_, nim::AttachFieldsOf(msg, scratch));
      callout->summary = L"[呼叫信息]";
      bubble = std::move(callout);
      break;
    }
    case 5: {
      auto notice = std::make_unique<SystemBubbleInfo>();
      // May return without setting a text; the notice bubble is still returned, with its summary.
      GetTeamNotifyText(msg, *notice);
      notice->summary = L"[系统消息]";
      bubble = std::move(notice);
      break;
    }
    default:
      return nullptr;
  }
  bubble->senderId = msg.sender_accid_;
  bubble->msgTime = msg.timetag_;
  bubble->sessionId = msg.local_talk_id_;
  bubble->receiverId = msg.receiver_accid_;
  bubble->senderNick = msg.readonly_sender_nickname_;
  bubble->msgId = msg.client_msg_id_;
  bubble->sessionType = sessionType;
  bubble->sendState = SendStateOf(msg.status_);
  // Notifications are centred whoever sent them; the own account is compared only for the other
  // types.
  if (msg.type_ == 5) {
    bubble->side = kBubbleSideCentre;
  } else {
    bubble->side = IsOwn(bubble->senderId) ? kBubbleSideOwn : kBubbleSidePeer;
  }
  return bubble.release();
}

std::wstring ChatBubbleExternalParse::FormatCallDuration(const QString& prefix,
                                                         int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600;
  const int64_t rest = seconds % 3600;
  // Formatted into a small buffer: Qt's own formatter costs more than the rest of the
  // call record's bubble.
  char text[64];
  // Hours appear only when there are any: 125 s gives 02:05, 3599 s gives 59:59 and 3725 s gives
  // 01:02:05. A longer hour count simply takes more digits, and 64 bytes hold even the largest.
  if (hours != 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(rest / 60), static_cast<long long>(rest % 60));
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return (prefix + QLatin1String(text)).toStdWString();
}

std::wstring ChatBubbleExternalParse::GetCustomMsgText(const std::string& senderId,
                                                       const std::string& attach) {
  Json::Value root;
  // Entry for a raw attachment string: it is parsed, read as type 100 and handed to the overload
  // below. Text that does not parse gives an empty result.
  if (!json_util::ParseJson(attach, root)) return std::wstring();
  nim::AttachFields fields;
  nim::ReadAttachFields(root, 100, fields);
  return GetCustomMsgText(senderId, fields);
}

std::wstring ChatBubbleExternalParse::GetCustomMsgText(const std::string& senderId,
                                                       const nim::AttachFields& attach) {
  // Only custom type 4 with a data part is worded here; anything else gives an empty text.
  if (!attach.object || !attach.custom_data || attach.custom_type != 4) return std::wstring();
  const bool own = IsOwn(senderId);
  const char* key = nullptr;
  // Flag 2 reads the same on both sides. For 3, 5, 6 and unlisted flags the own side gets its own
  // wording, while the peer side of 5, 6 and the unlisted ones shares one text. The default case
  // also ensures that key is set before it is translated.
  switch (attach.custom_flag) {
    case 1:
      return FormatCallDuration(QObject::tr("CHAT_FORM_SHOW_TEXT_5"), attach.custom_timespan);
    case 2: key = "CHAT_FORM_SHOW_TEXT_6"; break;
    case 3: key = own ? "CHAT_FORM_SHOW_TEXT_7" : "CHAT_FORM_SHOW_TEXT_8"; break;
    case 5: key = own ? "CHAT_FORM_SHOW_TEXT_9" : "CHAT_FORM_SHOW_TEXT_4"; break;
    case 6: key = own ? "CHAT_FORM_SHOW_TEXT_10" : "CHAT_FORM_SHOW_TEXT_4"; break;
    default: key = own ? "CHAT_FORM_SHOW_TEXT_3" : "CHAT_FORM_SHOW_TEXT_4"; break;
  }
  return QObject::tr(key).toStdWString();
}

void ChatBubbleExternalParse::GetTeamNotifyText(const nim::IMMessage& msg,
                                                SystemBubbleInfo& bubble) {
  Json::Value root;
  // An attachment that does not parse leaves the bubble as it came in.
  if (!json_util::ParseJson(msg.attach_, root)) return;
  const int kind = json_util::GetInt(root, "id");
  // These kinds have a fixed text and return at once, so their bubbles carry no account ids. Kinds
  // 0 and 1, and those not listed, go on to read the ids.
  switch (kind) {
    case 2: bubble.noticeText = L"退出群"; return;
    case 3: bubble.noticeText = L"群信息更新"; return;
    case 4: bubble.noticeText = L"班课已取消，该群已自动解散~"; return;
    case 5: bubble.noticeText = L"申请加入成功"; return;
    case 10: bubble.noticeText = L"被禁言"; return;
    default: break;
  }
  const Json::Value& data = json_util::Member(root, "data");
  const Json::Value& ids = json_util::Member(data, "ids");
  // Without an id array even a join notice stays without text.
  if (!ids.isArray()) return;
  std::vector<std::string> accounts;
  // The list's length comes from the message, so the number of ids copied is capped.
  const Json::ArrayIndex count =
      std::min<Json::ArrayIndex>(ids.size(), static_cast<Json::ArrayIndex>(kMaxNoticeAccounts));
  for (Json::ArrayIndex i = 0; i < count; ++i) accounts.push_back(json_util::ToString(ids[i]));
  if (kind == 0) {
    bubble.noticeText = L"加入了群聊";
  } else if (kind == 1) {
    const Json::Value& cards = json_util::Member(data, "name_cards");
    // The removal text is set only if a name card belongs to one of the removed accounts. With ids
    // A and B, a card for B is enough and ends the search; with a card for C alone the text stays
    // empty, though A and B are still stored below.
    const std::set<std::string> removed(accounts.begin(), accounts.end());
    bool listed = false;
    if (cards.isArray()) {
      for (Json::ArrayIndex i = 0; i < cards.size() && !listed; ++i) {
        listed = removed.count(json_util::GetString(cards[i], "accid")) != 0;
      }
    }
    if (listed) bubble.noticeText = L"被踢出了群聊";
  }
  if (!accounts.empty()) bubble.accountIds = accounts;
}
