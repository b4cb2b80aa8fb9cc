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
// accept replies and from the extra JSON of an incoming invitation. The member
// names follow the keys the invitations carry ("luanchFrom" as the peers spell it).
struct One2OneCallInfo {
  uint8_t callFlag = 1;
  int32_t inviteMethod = 1;
  int32_t callNumber1 = 0;
  std::string agoraId;
  std::string agoraExtId;
  int32_t callNumber2 = 0;
  int32_t callNumber3 = 0;
  std::string callText1;
  std::string callText2;
  std::string sNimId;
  std::string callText3;
  std::string sessionId;
  int32_t lessonKind = 0;
  std::string luanchFrom;
  int64_t servImId = 0;
  std::string callText4;
  int32_t audioService = 1;
  int32_t dataService = 1;
  std::string callText5;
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
