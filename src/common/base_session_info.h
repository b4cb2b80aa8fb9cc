#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

// One entry of the recent-session list, made from an IM session record.
struct BaseSessionInfo {
  int32_t isTeam = 0;  // 1 for a team session
  std::string sessionText1;
  std::wstring name;
  std::wstring lastMessage;
  int64_t msgTime = 0;
  std::string accId;  // the peer's account, or the team id of a team session
  int32_t sessionNumber1 = 0;
  int32_t sessionNumber2 = 0;
  int32_t unreadCount = 0;
  int32_t teamNumber = 0;
  bool top = false;
  uint8_t sessionFlag1 = 0;
  uint8_t sessionFlag2 = 0;
  std::wstring sessionWideText;
  int64_t sessionNumber3 = 0;
};

Q_DECLARE_METATYPE(BaseSessionInfo)
