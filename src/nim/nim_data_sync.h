#pragma once

// The SDK's notice that it has finished synchronising a kind of data; delivered on task
// thread 3.

#include <functional>
#include <string>

#include "nim/nim_sdk_instance.h"

class NimDataSync {
 public:
  using DataSyncCallback =
      std::function<void(nim::NIMDataSyncType, nim::NIMDataSyncStatus, const std::string&)>;

  static void RegCompleteCb(const DataSyncCallback& cb);
  // Releases the registered callback; after NimClient::Cleanup only.
  static void UnregisterCallbacks();

  static void CompleteCallbackWrapper(int sync_type, int status, const char* json,
                                      const void* user_data);
};
