#pragma once

#include <cstdint>
#include <string>

// One folder or manual of the teacher's manual library, as the service keeps it.
// version and chess_edu_type/chess_filename_extension come from the manual's "ext".
struct BaseFileInfo {
  int32_t version = 0;
  int64_t parentId = 0;
  int64_t id = 0;
  int64_t gmtUpdate = 0;
  std::wstring title;
  std::wstring GetTitle() const { return title; }
  int32_t resType = 0;  // 0 folder, 1 chess manual, 2 Go manual
  std::string resource;  // the manual's content address, handed on unchanged
  int32_t chess_edu_type = 0;
  std::string chess_filename_extension;
};
