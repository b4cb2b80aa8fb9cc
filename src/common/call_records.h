#pragma once

#include <cstdint>
#include <string>

// Which side of a one-to-one call a user is on. Registered for queued signals;
// no signal of the client carries it yet.
enum One2OneUserType : int32_t {
  kOne2OneUserUnknown = 0,
  kOne2OneUserTeacher = 1,
  kOne2OneUserStudent = 2,
};

// The service on which an incoming invitation arrived; numbered as
// One2OneCallInfo::invite_method.
enum NetworkServiceType : int32_t {
  kNetworkServiceNim = 0,
  kNetworkServiceAgora = 1,
};

// The current one-to-one call. It travels by value: from whoever starts a call, from the
// prepare-im reply and from incoming invitations into the call manager, then into the call
// session, its invitation and the lesson window. Where a member is written into or read
// from the invitation description, the key is named ("luanchFrom" as the peers spell it).
struct One2OneCallInfo {
  bool is_caller = true;          // this client placed the call
  int32_t invite_method = 1;      // "inviteMethod": 1 Agora signalling, 0 NIM session
  int32_t aux_value = 0;          // carried along, never interpreted
  std::string peer_agora_user;    // "agoraId": the peer's first (mobile) Agora account
  std::string peer_agora_user2;   // "agoraExtId": the peer's second (PC) Agora account
  uint32_t peer_signal_uid = 0;   // the peer's numeric signalling uid
  uint32_t agora_uid = 0;         // this teacher's Agora uid
  std::string channel_key;        // key of the Agora media channel
  std::string recording_key;      // recording key of the Agora media channel
  std::string peer_accid;         // "sNimId": the peer's NIM account
  std::string rts_session_id;     // the NIM real-time session of the call
  std::string channel_name;       // "sessionId": the call's media/signalling channel
  int32_t course_type = 0;        // 2 marks an audition (trial) lesson
  std::string launch_from;        // "luanchFrom": where the call was started
  int64_t im_id = 0;              // "servImId": the server's id of this call
  std::string invite_extra;       // the invitation description text
  int32_t audio_service = 1;      // "audioService": audio/video channel kind
  int32_t data_service = 1;       // "dataService": data channel kind
  std::string rts_notify_extra;   // last text of the NIM start notification (incoming)
  int64_t peer_uid = 0;           // "sId"/"calleeId": the student's user id
  std::string parent_name;        // "sName"/"calleeName": the name shown for the student
  std::string peer_head_url;      // "sLogoUrl": the student's portrait URL
  std::string scholar_name;       // "tName": the teacher's name for this call
  std::string grade_name;         // "sGradeName": the student's grade
  int32_t subject_id = 0;         // "tSubjectName": the teacher's subject
  int32_t chess_board_type = 0;   // "chessBoardType": board kind of the lesson
  std::string rank;               // "tRank": the teacher's rank
  double price = 0;               // "tOnlinePrice": the teacher's online price
  double rel_balance = 0;         // "balance": the student's balance
  int32_t trial_balance = 0;      // "trialBalance": minutes left of a trial lesson
};

// The short description of a caller that the missed-call notice shows: the record's
// peer_accid, peer_uid, parent_name and peer_head_url.
struct PeerCallBasicInfo {
  std::string peer_accid;
  int64_t peer_uid = 0;
  std::string peer_name;
  std::string peer_head_url;
};

// Login and channel credentials of a call: the NIM login (accid, token), the Agora
// signalling login (agora_user, key) or the media channel's keys (key, recording_key).
struct AgoraNimAccount {
  std::string accid;
  std::string token;
  std::string agora_user;
  std::string key;
  std::string recording_key;
};
