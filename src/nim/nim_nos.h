#pragma once

// The SDK's NOS storage: uploading a local file, downloading a resource by URL or the
// attachment of a message, stopping a transfer, and the callback of the downloads the
// SDK makes by itself.
//
// An operation returns false and calls nothing when its path, URL or message is
// incomplete, or when its export is missing. Otherwise the transfer's progress, speed
// and transfer reports and then its one result reach the callbacks on task thread 3;
// any of them may be empty. The copies of a transfer's callbacks live until its result.

#include <cstdint>
#include <functional>
#include <string>

#include "nim/doc_trans_info.h"
#include "nim/im_message.h"
#include "nim/nim_sdk_instance.h"

class NimNOS {
 public:
  // (code, file path, call id, res id).
  using DownloadMediaCallback = std::function<void(nim::NIMResCode, const std::string&,
                                                   const std::string&, const std::string&)>;
  using DownloadMediaExCallback =
      std::function<void(nim::NIMResCode, const nim::DownloadMediaResult&)>;
  // (code, url).
  using UploadMediaCallback = std::function<void(nim::NIMResCode, const std::string&)>;
  using UploadMediaExCallback = std::function<void(nim::NIMResCode, const nim::UploadMediaResult&)>;
  // (bytes done, bytes in all).
  using ProgressCallback = std::function<void(int64_t, int64_t)>;
  using ProgressExCallback = std::function<void(int64_t, int64_t, const nim::ProgressData&)>;
  // (current speed).
  using SpeedCallback = std::function<void(int64_t)>;
  // (bytes transferred, average speed).
  using TransferInfoCallback = std::function<void(int64_t, int64_t)>;

  // The downloads the SDK makes by itself; a later call replaces the callback (an empty
  // one leaves nobody to hear).
  static void RegDownloadCb(const DownloadMediaCallback& cb);

  static bool Upload(const std::string& local_file, const UploadMediaCallback& callback_result,
                     const ProgressCallback& callback_progress = nullptr);
  // The extension may name the task ({"task_id"}) for StopUploadEx.
  static bool UploadEx(const std::string& local_file, const std::string& json_extension,
                       const UploadMediaExCallback& callback_result,
                       const ProgressExCallback& callback_progress = nullptr,
                       const SpeedCallback& callback_speed = nullptr,
                       const TransferInfoCallback& callback_transfer = nullptr);
  static bool Download(const std::string& nos_url, const DownloadMediaCallback& callback_result,
                       const ProgressCallback& callback_progress = nullptr);
  static bool DownloadEx(const std::string& nos_url, const std::string& json_extension,
                         const DownloadMediaExCallback& callback_result,
                         const ProgressExCallback& callback_progress = nullptr,
                         const SpeedCallback& callback_speed = nullptr,
                         const TransferInfoCallback& callback_transfer = nullptr);
  static bool DownloadMedia(const nim::IMMessage& msg,
                            const DownloadMediaCallback& callback_result,
                            const ProgressCallback& callback_progress = nullptr);
  static bool DownloadMediaEx(const nim::IMMessage& msg, const std::string& json_extension,
                              const DownloadMediaCallback& callback_result,
                              const ProgressCallback& callback_progress = nullptr,
                              const SpeedCallback& callback_speed = nullptr,
                              const TransferInfoCallback& callback_transfer = nullptr);
  static bool StopUploadEx(const std::string& task_id, const std::string& json_extension = "");
  static bool StopDownloadEx(const std::string& task_id, const std::string& json_extension = "");
  // False unless the message has its client message id and its res id.
  static bool StopDownloadMedia(const nim::IMMessage& msg);
  // Releases the registered callback; after NimClient::Cleanup only.
  static void UnregisterCallbacks();

  // Callbacks of the SDK.
  static void UploadCallbackWrapper(int res_code, const char* url, const char* json_extension,
                                    const void* user_data);
  static void UploadExCallbackWrapper(int res_code, const char* url, const char* json_extension,
                                      const void* user_data);
  static void DownloadCallbackWrapper(int res_code, const char* file_path, const char* call_id,
                                      const char* res_id, const char* json_extension,
                                      const void* user_data);
  static void DownloadExCallbackWrapper(int res_code, const char* file_path, const char* call_id,
                                        const char* res_id, const char* json_extension,
                                        const void* user_data);
  static void DownloadNotifyCallbackWrapper(int res_code, const char* file_path,
                                            const char* call_id, const char* res_id,
                                            const char* json_extension, const void* user_data);
  static void ProgressCallbackWrapper(int64_t completed_size, int64_t file_size,
                                      const char* json_extension, const void* user_data);
  static void ProgressExCallbackWrapper(int64_t completed_size, int64_t file_size,
                                        const char* json_extension, const void* user_data);
  static void SpeedCallbackWrapper(int64_t speed, const char* json_extension,
                                   const void* user_data);
  static void TransferInfoCallbackWrapper(int64_t actual_size, int64_t speed,
                                          const char* json_extension, const void* user_data);
};
