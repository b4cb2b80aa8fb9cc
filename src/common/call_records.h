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

// The current one-to-one call, filled by the call manager from the start-call and
// accept replies and from the extra JSON of an incoming invitation, and handed by value
// to the call session, its invitation and the lesson window. Where a member is written
// into or read from the invitation's JSON, the key is named ("luanchFrom" as the peers
// spell it).
struct One2OneCallInfo {
  bool isCaller = true;           // this client placed the call
  int32_t inviteMethod = 1;       // "inviteMethod": 0 NIM session, 1 Agora signalling
  int32_t callNumber1 = 0;
  std::string agoraId;            // "agoraId": the peer's first Agora signalling account
  std::string agoraExtId;         // "agoraExtId": the peer's second account
  int32_t peerSignalUid = 0;      // the peer's uid for Agora instant messages
  uint32_t mediaUid = 0;          // this client's uid in the media channel
  std::string channelKey;         // key of the media channel
  std::string recordingKey;       // recording key of the media channel
  std::string peerNimId;          // "sNimId": the peer's NIM account
  std::string rtsSessionId;       // the NIM real-time session of the call
  std::string channelName;        // "sessionId": the lesson's channel name
  int32_t lessonKind = 0;
  std::string luanchFrom;
  int64_t servImId = 0;
  std::string inviteExtra;        // the invitation's JSON text
  int32_t audioService = 1;       // "audioService": chat channel kind
  int32_t dataService = 1;        // "dataService": data channel kind
  std::string rtsChannelId;       // the NIM session's channel id of an incoming call
  int64_t sId = 0;
  std::string sName;
  std::string sLogoUrl;
  std::string tName;
  std::string sGradeName;
  int32_t tSubjectName = 0;
  int32_t chessBoardType = 0;
  std::string tRank;
  double tOnlinePrice = 0;
  double balance = 0;
  int32_t trialBalance = 0;
};

// Agora and NIM credentials handed on by the call manager.
struct AgoraNimAccount {
  std::string accid;
  std::string token;
  std::string agoraUser2;
  std::string signalKey;
  std::string recordingKey;
};
