#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/call_records.h"

// The REST requests of a one-to-one call: prepare a call to a student, fetch the login
// tokens and the media channel key a call needs, report what the teacher did with an
// invitation, accept or reject an incoming call. Stateless: each operation sends one
// signed request and returns at once. Results reach the callbacks on the HTTP completion
// thread, once per reply, also when the request fails: then with the failure's code and
// message and a default record or an empty account. Nothing is retried here.
namespace CallApi {

// Words of the "action" parameter of ActionIm.
extern const char kActionScholarAccept[];       // "scholar_accept", sent with flag true
extern const char kActionScholarDecline[];      // "scholar_decline"
extern const char kActionScholarCancel[];       // "scholar_cancel"
extern const char kActionScholarWaitTimeout[];  // "scholar_wait_timeout"
extern const char kActionBusy[];                // "busy"

// code: the reply's "code" (0 on success, -1 when no usable reply came); msg: its "msg".
// flag is always true.
using PrepareImCallback = std::function<void(int32_t code, const std::wstring& msg,
                                             const One2OneCallInfo& info, bool flag)>;
using AccountCallback =
    std::function<void(int32_t code, const std::wstring& msg, const AgoraNimAccount& account)>;

// Prepares a call to the student peer_id (decimal text). On success the record holds the
// reply's call data and peer_uid parsed from peer_id; an empty callback is skipped.
void PrepareIm(const std::string& launch_from, const std::string& peer_id, bool trial_lesson,
               PrepareImCallback callback);
// The teacher's NIM login (accid, token) and Agora signalling login (agora_user, key).
void GetExtLoginToken(AccountCallback callback);
// The media channel's key and recording key (key, recording_key) for the teacher's
// Agora uid ext_uid in channel_name.
void GetExtImChannelToken(uint32_t ext_uid, const std::string& channel_name,
                          AccountCallback callback);
// Reports the teacher's action on the call im_id; the reply is not read.
void ActionIm(uint64_t im_id, bool flag, const std::string& action);
// Accepts or rejects the call im_id from peer_id; a failure is only logged.
void AcceptIm(uint64_t im_id, uint64_t peer_id);
void RejectIm(uint64_t im_id, uint64_t peer_id, int32_t type);

// Reads the service digits of the prepare reply's "channel" (invite method, data service,
// audio service) into info. False, with info unchanged, when the text is shorter than
// three characters or one of its first three is not a decimal digit.
bool ReadChannelDigits(const std::string& channel, One2OneCallInfo& info);

}  // namespace CallApi
