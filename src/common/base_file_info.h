#pragma once

#include <cstdint>
#include <string>

// One file or folder of the teacher's manual library.
struct BaseFileInfo {
  int32_t version = 0;
  int64_t parentId = 0;
  int64_t id = 0;
  int64_t gmtUpdate = 0;
  std::wstring title;
  int32_t resType = 0;  // 1047 Go record, 1048 chess record
  std::string resource;
  int32_t chess_edu_type = 0;
  std::string chess_filename_extension;
};
