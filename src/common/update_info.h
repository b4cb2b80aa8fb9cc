#pragma once

#include <cstdint>
#include <list>
#include <string>

// The result of the version check.
struct UpdateInfo {
  std::string version;
  std::list<std::string> updateLog;
  std::string patchUrl;
  std::string comment;
  bool popUp = false;
  int64_t extraValue = 0;
  bool forceUpgrade = false;
};
