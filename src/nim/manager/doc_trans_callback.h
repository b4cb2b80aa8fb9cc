#pragma once

#include <cstdint>
#include <list>

#include "nim/doc_trans_info.h"

// Where the SDK's document transcoding enters the program: relays, on task thread 3,
// to the document manager (created on first need). They keep nothing themselves.
class DocTransCallback {
 public:
  // Every transcoding notification goes to the manager's observers.
  static void OnNotify(int32_t code, const nim::DocTransInfo& info);
  // A list answer; a failed one is dropped without touching the manager.
  static void OnGetInfoList(int32_t code, int32_t count, const std::list<nim::DocTransInfo>& list);
};
