#pragma once

#include <cstdint>
#include <string>

// The profile of one IM user (a student or a member of a student group). It always
// travels by value; the profile cache keeps one per IM account id.
struct MemberInfo {
  std::string accId;  // the IM account id, the cache key
  int64_t id = 0;     // the user's id on the service
  std::wstring nickName;
  std::wstring remarkName;  // the teacher's own name for the user
  std::string portraitUrl;
  // No reply that fills a profile carries a status; 0 means "nothing known".
  int32_t currentStatus = 0;

  std::string GetAccId() const { return accId; }
  std::wstring GetNickName() const { return nickName; }
  std::wstring GetRemarkName() const { return remarkName; }
  std::string GetPortraitUrl() const { return portraitUrl; }
};
