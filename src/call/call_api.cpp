/*
 * Each operation here packs its arguments into an ApiParams map, hands it with a path to an
 * ApiCaller and returns at once; the lambda given along reads the JSON reply later. The lambdas
 * capture copies of what they need, because the operation's own arguments are gone by then. Only
 * the prepare reply is large enough for its own reader, ReadPrepareData, which leaves the choice
 * of services to ReadChannelDigits. The two token requests share the AgoraNimAccount record but
 * fill different parts of it.
 */
#include "call/call_api.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"

#include <cctype>

namespace CallApi {

const char kActionScholarAccept[] = "scholar_accept";
const char kActionScholarDecline[] = "scholar_decline";
const char kActionScholarCancel[] = "scholar_cancel";
const char kActionScholarWaitTimeout[] = "scholar_wait_timeout";
const char kActionBusy[] = "busy";

namespace {

const char kActionImPath[] = "/v3/common/action-im/";

std::wstring MessageOf(const ApiResult& result) { return UTF8ToUTF16(result.GetMsg()); }

// "imId" is an unsigned 64-bit number on the wire; the record keeps its bits.
int64_t ReadImId(const Json::Value& value) {
  // An id above the signed 64-bit maximum has to go through the unsigned reading. The cast keeps
  // the bit pattern: 18446744073709551615 is stored as -1, and casting that back to uint64_t gives
  // the original id. Values of other kinds are left to ToInt64.
  if (value.isUInt64()) return static_cast<int64_t>(value.asUInt64());
  return json_util::ToInt64(value);
}

// Fills info in place and does not touch peer_uid, which PrepareIm sets from its own argument.
void ReadPrepareData(const Json::Value& data, One2OneCallInfo& info) {
  using namespace json_util;
  info.scholar_name = GetString(data, "scholarName");
  info.parent_name = GetString(data, "parentName");
  info.price = GetDouble(data, "price");
  info.rel_balance = GetDouble(data, "relBalance");
  info.rank = GetString(data, "rank");
  info.subject_id = GetInt(data, "subjectId");
  info.chess_board_type = GetInt(data, "chessBoardType");
  info.im_id = ReadImId(Member(data, "imId"));
  const Json::Value& peer = Member(data, "peerAccount");
  info.peer_agora_user2 = GetString(peer, "agoraUser2");
  info.peer_agora_user = GetString(peer, "agoraUser");
  info.peer_accid = GetString(peer, "accId");
  info.trial_balance = GetInt(data, "trialBalance");
  info.channel_name = GetString(data, "channelName");
  const std::string channel = GetString(data, "channel");
  if (!ReadChannelDigits(channel, info)) {
    // The call goes ahead on the default services rather than on a misread one.
    LOG_WAR(L"prepare-im channel unreadable: {0}") << channel;
  }
}

}  // namespace

// Example: "102" gives invite_method 1, data_service 0 and audio_service 2. Characters after the
// third are ignored, so longer texts are accepted.
bool ReadChannelDigits(const std::string& channel, One2OneCallInfo& info) {
  if (channel.size() < 3) return false;
  // All three characters are checked before the first assignment; otherwise "1a2" would set
  // invite_method and then report failure with info half changed.
  for (size_t i = 0; i < 3; ++i) {
    // isdigit is undefined for negative values, and a plain char holding a non-ASCII byte can be
    // negative, hence the cast.
    if (!std::isdigit(static_cast<unsigned char>(channel[i]))) return false;
  }
  info.invite_method = channel[0] - '0';
  info.data_service = channel[1] - '0';
  info.audio_service = channel[2] - '0';
  return true;
}

// The "type" parameter is sent for trial lessons only; an ordinary lesson is recognised by its
// absence.
void PrepareIm(const std::string& launch_from, const std::string& peer_id, bool trial_lesson,
               PrepareImCallback callback) {
  ApiParams params{{"peerId", peer_id}, {"launchFrom", launch_from}};
  if (trial_lesson) params["type"] = "trial-lesson";
  ApiCaller().AsyncGet(
      PATH_IM_PREPARE_IM, params,
      [peer_id, callback](const ApiResult& result) {
        const int32_t code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        // Stays a default record when the request failed, and is still passed on so that the
        // caller hears of the failure.
        One2OneCallInfo info;
        if (result.IsSuccess()) {
          ReadPrepareData(result.GetData(), info);
          int64_t uid = 0;
          // A peer_id that is not a number leaves peer_uid at its default; the rest of the record
          // is still delivered.
          if (StringToInt64(peer_id, &uid)) info.peer_uid = uid;
        } else {
          LOG_MSG(L"action PreapareIm  failed {0}") << msg;
        }
        if (callback) callback(code, msg, info, true);
      },
      false);
}

// The signalling name and key come from "agoraUser2" and "agoraUser2SignalKey", not from a plain
// "agoraUser".
void GetExtLoginToken(AccountCallback callback) {
  ApiCaller().AsyncGet(
      PATH_IM_EXT_LOGIN_TOKEN, ApiParams(),
      [callback](const ApiResult& result) {
        AgoraNimAccount account;
        if (result.IsSuccess()) {
          const Json::Value& data = result.GetData();
          account.accid = json_util::GetString(data, "accid");
          account.token = json_util::GetString(data, "token");
          account.agora_user = json_util::GetString(data, "agoraUser2");
          account.key = json_util::GetString(data, "agoraUser2SignalKey");
        }
        if (callback) callback(result.GetCode(), MessageOf(result), account);
      },
      false);
}

// Here account.key is the media channel's key, while GetExtLoginToken puts the signalling key into
// the same field, so the two accounts are not interchangeable.
void GetExtImChannelToken(uint32_t ext_uid, const std::string& channel_name,
                          AccountCallback callback) {
  ApiParams params{{"extUid", Uint64ToString(ext_uid)},
                   {"channelName", channel_name},
                   {"channelType", "agora"}};
  ApiCaller().AsyncGet(
      PATH_IM_EXT_CHANNEL_TOKEN, params,
      [callback](const ApiResult& result) {
        AgoraNimAccount account;
        if (result.IsSuccess()) {
          const Json::Value& data = result.GetData();
          account.key = json_util::GetString(data, "channelKey");
          account.recording_key = json_util::GetString(data, "recordingKey");
        }
        if (callback) callback(result.GetCode(), MessageOf(result), account);
      },
      false);
}

// The id is part of the path, not a parameter: for im_id 42 the request goes to
// /v3/common/action-im/42.
void ActionIm(uint64_t im_id, bool flag, const std::string& action) {
  ApiParams params{{"flag", flag ? "true" : "false"}, {"action", action}};
  ApiCaller().AsyncPost(
      kActionImPath + Uint64ToString(im_id), params, [](const ApiResult&) {}, false);
}

void AcceptIm(uint64_t im_id, uint64_t peer_id) {
  ApiParams params{{"imId", Uint64ToString(im_id)}, {"peerId", Uint64ToString(peer_id)}};
  ApiCaller().AsyncPut(
      PATH_IM_ACCEPT_IM, params,
      [](const ApiResult& result) {
        if (!result.IsSuccess()) LOG_MSG(L"IM Call Accept  failed {0}") << MessageOf(result);
      },
      false);
}

// type is passed on as decimal text without being checked or interpreted here.
void RejectIm(uint64_t im_id, uint64_t peer_id, int32_t type) {
  ApiParams params{{"imId", Uint64ToString(im_id)},
                   {"peerId", Uint64ToString(peer_id)},
                   {"type", IntToString(type)}};
  ApiCaller().AsyncPut(
      PATH_IM_REJECT_IM, params,
      [](const ApiResult& result) {
        if (!result.IsSuccess()) LOG_MSG(L"IM Call Reject  failed {0}") << MessageOf(result);
      },
      false);
}

}  // namespace CallApi
