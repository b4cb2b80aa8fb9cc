/*
 * Builds the single record on first use and copies country under its lock.
 */
#include "login/login_user_info.h"

LoginUserInfo* LoginUserInfo::GetInstance() {
  static LoginUserInfo instance;
  return &instance;
}

std::wstring LoginUserInfo::GetCountry() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return country;
}
