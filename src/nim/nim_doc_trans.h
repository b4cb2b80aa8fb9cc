#pragma once

// The SDK's document transcoding: documents turned into page pictures, listed, queried
// and deleted, the addresses of their pages, and the notification of every change of a
// document's state. Results and notifications reach the callbacks on task thread 3.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "nim/doc_trans_info.h"
#include "nim/nim_sdk_instance.h"

class NimDocTrans {
 public:
  // (code, document); a result text that is no document object gives a new record.
  using DocInfoCallback = std::function<void(int32_t, const nim::DocTransInfo&)>;
  // (code, the list's "count", the documents).
  using DocInfosCallback =
      std::function<void(int32_t, int32_t, const std::list<nim::DocTransInfo>&)>;

  // None of them checks its arguments; with the export missing nothing is called.
  static void DelInfo(const std::string& id, const std::string& json_extension,
                      const DocInfoCallback& cb);
  static void GetInfo(const std::string& id, const std::string& json_extension,
                      const DocInfoCallback& cb);
  static void GetInfoList(const std::string& id, int32_t count, const std::string& json_extension,
                          const DocInfosCallback& cb);
  // The address the SDK gives; "" when it gives none or the export is missing.
  static std::string GetPageUrl(const std::string& url_prefix, int32_t pic_type, int32_t quality,
                                int32_t page_num);
  static std::string GetSourceFileUrl(const std::string& url_prefix, int32_t file_type);
  // Replaces the one notification callback (an empty one silences the notifications).
  static void RegNotifyCb(const DocInfoCallback& cb);

  static void InfoCallbackWrapper(int32_t code, const char* json_result, const void* user_data);
  static void GetInfoListCallbackWrapper(int32_t code, const char* json_result,
                                         const void* user_data);
  static void NotifyCallbackWrapper(int32_t code, const char* json_result, const void* user_data);
};
