/*
 * Checks a custom message, fills an IM message record from it and hands that record as JSON to the
 * session manager. Every check runs before the record is built, so a refused message leaves only a
 * log line behind.
 */
#include "app/im_custom_message.h"

#include <chrono>

#include <json/value.h>

#include "common/json_util.h"
#include "common/log.h"
#include "nim/im_message.h"
#include "nim/manager/login_manager.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/manager/session_manager.h"

namespace {

constexpr int kP2PSession = 0;
constexpr int kCustomMessageType = 100;
constexpr int kLogStatusSending = 4;

// Why a message may not be sent; empty when it may.
std::wstring RefusalReason(const std::string& session_id, const std::string& content,
                           const std::string& attachment) {
  // The cheap checks come first and parsing last, so the parser never gets more than
  // kMaxImCustomAttachmentBytes.
  if (session_id.empty()) return L"no session id";
  if (attachment.empty()) return L"empty attachment";
  // The limits are inclusive and count bytes, not characters: 4096 bytes pass, 4097 are refused.
  if (attachment.size() > kMaxImCustomAttachmentBytes) return L"attachment too large";
  if (content.size() > kMaxImCustomContentBytes) return L"text too large";
  Json::Value parsed;
  // Valid JSON is not enough: an array such as [1] parses but is refused, because the top level
  // must be an object.
  if (!json_util::ParseJson(attachment, parsed) || !parsed.isObject())
    return L"attachment is no JSON object";
  return std::wstring();
}

}  // namespace

bool SendImCustomMessage(const std::string& session_id, const std::string& content,
                         const std::string& attachment) {
  const std::wstring refusal = RefusalReason(session_id, content, attachment);
  if (!refusal.empty()) {
    // The log gets the attachment's size, not its text.
    LOG_ERR(L"custom IM message to {0} refused: {1} ({2} bytes of attachment)")
        << session_id << refusal << attachment.size();
    return false;
  }

  nim::IMMessage message;
  message.session_type_ = kP2PSession;
  message.receiver_accid_ = session_id;
  message.sender_accid_ = nim_comp::LoginManager::GetInstance()->GetAccount();
  // In a one-to-one session the conversation is named by the other account, so this equals the
  // receiver.
  message.local_talk_id_ = session_id;
  // Each call gets a new id, so sending the same content twice makes two separate messages.
  message.client_msg_id_ = nim_comp::GetUuid();
  // Whole seconds, as the message list orders them.
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  // The field is in milliseconds but keeps no fraction of a second: 1700000000.9 s is stored as
  // 1700000000000.
  message.timetag_ = seconds * 1000;
  message.status_ = kLogStatusSending;
  message.type_ = kCustomMessageType;
  message.content_ = content;
  message.attach_ = attachment;
  // A notice for the student's client, not for the student's phone.
  message.msg_setting_ = nim::MsgSettings();
  message.msg_setting_.need_push_ = 0;

  nim_comp::SessionManager::GetInstance()->SendMsg(message.ToJsonString(true));
  return true;
}
