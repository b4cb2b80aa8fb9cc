/*
 * Hands file transfers to the SDK's C functions and brings their reports back to std::function
 * callbacks. A starting method copies its callbacks into one Transfer holder; the holder's address
 * is the user data of the result, and the addresses of its inner copies are the user data of the
 * progress, speed and transfer reports. Start gives up ownership only if the export was found, and
 * Finish takes it back, posts the result and frees it. Reports must therefore come before the
 * result. The callback for the SDK's own downloads lives apart, in a slot that survives each
 * delivery.
 */
#include "nim/nim_nos.h"

#include <memory>

namespace {

// Tag of the registration slot.
struct DownloadSlot;

// The copies of one transfer's callbacks. The holder is the result's user data and owns
// the report copies, which the SDK gets as their own callbacks' user data; it goes with
// the result, so a transfer whose result callback is empty leaves nothing behind either.
template <typename Result, typename Progress>
struct Transfer {
  // May be empty while the holder exists, for example when only a progress callback was given.
  Result result;
  // Null when the caller gave no such callback. The SDK gets the address of this inner function,
  // not of the holder, because the report wrappers read their user data as a bare callback.
  std::unique_ptr<Progress> progress;
  std::unique_ptr<NimNOS::SpeedCallback> speed;
  std::unique_ptr<NimNOS::TransferInfoCallback> transfer;

  const void* progress_data() const { return progress.get(); }
  const void* speed_data() const { return speed.get(); }
  const void* transfer_data() const { return transfer.get(); }
};

using PlainUpload = Transfer<NimNOS::UploadMediaCallback, NimNOS::ProgressCallback>;
using UploadExTransfer = Transfer<NimNOS::UploadMediaExCallback, NimNOS::ProgressExCallback>;
using PlainDownload = Transfer<NimNOS::DownloadMediaCallback, NimNOS::ProgressCallback>;
using DownloadExTransfer =
    Transfer<NimNOS::DownloadMediaExCallback, NimNOS::ProgressExCallback>;

// Turns an empty function into a null pointer, so the SDK gets null user data for a report nobody
// wants.
template <typename F>
std::unique_ptr<F> CopyOf(const F& f) {
  return f ? std::make_unique<F>(f) : nullptr;
}

// Null when every callback is empty.
template <typename T, typename R, typename P>
std::unique_ptr<T> NewTransfer(const R& result, const P& progress,
                               const NimNOS::SpeedCallback& speed = nullptr,
                               const NimNOS::TransferInfoCallback& transfer = nullptr) {
  // Without a holder the SDK gets null user data, and Finish returns at once. One callback is
  // enough to need a holder: with progress alone, the result must still arrive to free it.
  if (!result && !progress && !speed && !transfer) return nullptr;
  // Braces fill the aggregate in field order, so the arguments must follow the order result,
  // progress, speed, transfer. make_unique initialises with parentheses, which aggregates accept
  // only from C++20 on.
  return std::unique_ptr<T>(new T{result, CopyOf(progress), CopyOf(speed), CopyOf(transfer)});
}

// Hands the holder to `call`, which reports whether the export was found; a holder
// that no result will come for goes again.
template <typename T, typename Call>
bool Start(std::unique_ptr<T> transfer, const Call& call) {
  // Null when no callback was given; the call is made all the same.
  const T* t = transfer.get();
  // On this path the unique_ptr still owns the holder and frees it on return.
  if (!call(t)) return false;
  // release only forgets the pointer and does not touch the object, so this holds even if the
  // result came during the call and Finish has already freed the holder.
  transfer.release();  // the result callback frees it
  return true;
}

// Lets the callers name an inner pointer without checking the holder first: a null holder gives
// null instead of being dereferenced.
template <typename T>
const void* Data(const T* t, const void* (T::*member)() const) {
  return t ? (t->*member)() : nullptr;
}

// The end of a transfer: its result posted, then its holder released.
template <typename T, typename... V>
void Finish(const void* user_data, V... values) {
  // The transfer was started without any callbacks, so there is nothing to call or free.
  if (!user_data) return;
  // Takes ownership back before anything else, so every way out of here frees the holder. T must
  // be the very type the starting method created, since the cast from void cannot check it.
  std::unique_ptr<T> transfer(static_cast<T*>(const_cast<void*>(user_data)));
  // Calling an empty std::function would throw, so a transfer that only wanted reports ends here.
  if (!transfer->result) return;
  // Copied because the holder is destroyed when this function returns, possibly before the posted
  // task runs.
  auto result = transfer->result;
  // The values are captured by copy as well; the wrappers have already turned the SDK's C strings
  // into std::string, so the task does not depend on their lifetime.
  nim::PostToUiHelper([result, values...] { result(values...); });
}

}  // namespace

void NimNOS::RegDownloadCb(const DownloadMediaCallback& cb) {
  // Replace comes first because the holder it returns is the user data to register. The type pair
  // must be the one UnregisterCallbacks uses, or the two would work on different slots.
  const void* holder = nim::Slot<DownloadMediaCallback, DownloadSlot>().Replace(cb, false);
  // DownloadCallbackWrapper has the same signature but would treat this holder as a Transfer and
  // free it; the notify wrapper must be used here.
  NIM_CLIENT_EXPORT(nim_nos_reg_download_cb).fn(&NimNOS::DownloadNotifyCallbackWrapper, holder);
}

// The SDK has the holder's address as user data, so releasing it while downloads can still be
// announced would leave that address dangling.
void NimNOS::UnregisterCallbacks() { nim::Slot<DownloadMediaCallback, DownloadSlot>().Release(); }

bool NimNOS::Upload(const std::string& local_file, const UploadMediaCallback& callback_result,
                    const ProgressCallback& callback_progress) {
  if (local_file.empty()) return false;
  return Start(NewTransfer<PlainUpload>(callback_result, callback_progress),
               [&](const PlainUpload* t) {
                 // The looked-up export is kept in a variable because both its fn and its found
                 // are needed.
                 auto upload = NIM_CLIENT_EXPORT(nim_nos_upload);
                 // Each wrapper is followed by its own user data: the holder for the result, the
                 // inner copy for the progress.
                 upload.fn(local_file.c_str(), &NimNOS::UploadCallbackWrapper, t,
                           &NimNOS::ProgressCallbackWrapper, Data(t, &PlainUpload::progress_data));
                 return upload.found;
               });
}

bool NimNOS::UploadEx(const std::string& local_file, const std::string& json_extension,
                      const UploadMediaExCallback& callback_result,
                      const ProgressExCallback& callback_progress,
                      const SpeedCallback& callback_speed,
                      const TransferInfoCallback& callback_transfer) {
  if (local_file.empty()) return false;
  // The holder type fixes the wrappers below: UploadExTransfer needs the Ex versions for result
  // and progress, while speed and transfer reports have one wrapper for all transfers.
  return Start(NewTransfer<UploadExTransfer>(callback_result, callback_progress, callback_speed,
                                             callback_transfer),
               [&](const UploadExTransfer* t) {
                 auto upload = NIM_CLIENT_EXPORT(nim_nos_upload_ex);
                 upload.fn(local_file.c_str(), json_extension.c_str(),
                           &NimNOS::UploadExCallbackWrapper, t,
                           &NimNOS::ProgressExCallbackWrapper,
                           Data(t, &UploadExTransfer::progress_data),
                           &NimNOS::SpeedCallbackWrapper, Data(t, &UploadExTransfer::speed_data),
                           &NimNOS::TransferInfoCallbackWrapper,
                           Data(t, &UploadExTransfer::transfer_data));
                 // Decides in Start whether the holder is kept for the result or freed now.
                 return upload.found;
               });
}

bool NimNOS::Download(const std::string& nos_url, const DownloadMediaCallback& callback_result,
                      const ProgressCallback& callback_progress) {
  if (nos_url.empty()) return false;
  return Start(NewTransfer<PlainDownload>(callback_result, callback_progress),
               [&](const PlainDownload* t) {
                 auto download = NIM_CLIENT_EXPORT(nim_nos_download);
                 download.fn(nos_url.c_str(), &NimNOS::DownloadCallbackWrapper, t,
                             &NimNOS::ProgressCallbackWrapper,
                             Data(t, &PlainDownload::progress_data));
                 return download.found;
               });
}

bool NimNOS::DownloadEx(const std::string& nos_url, const std::string& json_extension,
                        const DownloadMediaExCallback& callback_result,
                        const ProgressExCallback& callback_progress,
                        const SpeedCallback& callback_speed,
                        const TransferInfoCallback& callback_transfer) {
  if (nos_url.empty()) return false;
  // Pairs with DownloadExCallbackWrapper, which finishes this same type.
  return Start(NewTransfer<DownloadExTransfer>(callback_result, callback_progress,
                                               callback_speed, callback_transfer),
               [&](const DownloadExTransfer* t) {
                 auto download = NIM_CLIENT_EXPORT(nim_nos_download_ex);
                 download.fn(nos_url.c_str(), json_extension.c_str(),
                             &NimNOS::DownloadExCallbackWrapper, t,
                             &NimNOS::ProgressExCallbackWrapper,
                             Data(t, &DownloadExTransfer::progress_data),
                             &NimNOS::SpeedCallbackWrapper,
                             Data(t, &DownloadExTransfer::speed_data),
                             &NimNOS::TransferInfoCallbackWrapper,
                             Data(t, &DownloadExTransfer::transfer_data));
                 return download.found;
               });
}

bool NimNOS::DownloadMedia(const nim::IMMessage& msg, const DownloadMediaCallback& callback_result,
                           const ProgressCallback& callback_progress) {
  // Kept in a local so that the pointer from c_str stays valid throughout the call inside the
  // lambda.
  const std::string json = msg.ToJsonString(false);
  return Start(NewTransfer<PlainDownload>(callback_result, callback_progress),
               [&](const PlainDownload* t) {
                 auto download = NIM_CLIENT_EXPORT(nim_nos_download_media);
                 download.fn(json.c_str(), &NimNOS::DownloadCallbackWrapper, t,
                             &NimNOS::ProgressCallbackWrapper,
                             Data(t, &PlainDownload::progress_data));
                 return download.found;
               });
}

// Despite its name it takes the plain result and progress callbacks and adds only the extension,
// speed and transfer reports. It therefore builds a PlainDownload and must pass the plain
// wrappers, not the Ex ones.
bool NimNOS::DownloadMediaEx(const nim::IMMessage& msg, const std::string& json_extension,
                             const DownloadMediaCallback& callback_result,
                             const ProgressCallback& callback_progress,
                             const SpeedCallback& callback_speed,
                             const TransferInfoCallback& callback_transfer) {
  const std::string json = msg.ToJsonString(false);
  return Start(NewTransfer<PlainDownload>(callback_result, callback_progress, callback_speed,
                                          callback_transfer),
               [&](const PlainDownload* t) {
                 auto download = NIM_CLIENT_EXPORT(nim_nos_download_media_ex);
                 download.fn(json.c_str(), json_extension.c_str(),
                             &NimNOS::DownloadCallbackWrapper, t,
                             &NimNOS::ProgressCallbackWrapper,
                             Data(t, &PlainDownload::progress_data),
                             &NimNOS::SpeedCallbackWrapper, Data(t, &PlainDownload::speed_data),
                             &NimNOS::TransferInfoCallbackWrapper,
                             Data(t, &PlainDownload::transfer_data));
                 return download.found;
               });
}

// Frees no holder: the transfer's callbacks stay until its result arrives. True means that the
// export was found, not that a task was stopped.
bool NimNOS::StopUploadEx(const std::string& task_id, const std::string& json_extension) {
  auto stop = NIM_CLIENT_EXPORT(nim_nos_stop_upload_ex);
  stop.fn(task_id.c_str(), json_extension.c_str());
  return stop.found;
}

bool NimNOS::StopDownloadEx(const std::string& task_id, const std::string& json_extension) {
  auto stop = NIM_CLIENT_EXPORT(nim_nos_stop_download_ex);
  stop.fn(task_id.c_str(), json_extension.c_str());
  return stop.found;
}

bool NimNOS::StopDownloadMedia(const nim::IMMessage& msg) {
  if (msg.client_msg_id_.empty() || msg.local_res_id_.empty()) return false;
  auto stop = NIM_CLIENT_EXPORT(nim_nos_stop_download_media);
  // The temporary string lives until the end of this statement, so its pointer outlasts the call.
  stop.fn(msg.ToJsonString(false).c_str());
  return stop.found;
}

// ---- callbacks of the SDK ----

void NimNOS::UploadCallbackWrapper(int res_code, const char* url, const char*,
                                   const void* user_data) {
  Finish<PlainUpload>(user_data, static_cast<nim::NIMResCode>(res_code), nim::PCharToString(url));
}

void NimNOS::UploadExCallbackWrapper(int res_code, const char* url, const char* json_extension,
                                     const void* user_data) {
  nim::UploadMediaResult result;
  // The result id is worked out here, from the URL and the extension, so the posted task carries a
  // finished record.
  nim::GetUploadResId(nim::PCharToString(url), nim::PCharToString(json_extension), result);
  Finish<UploadExTransfer>(user_data, static_cast<nim::NIMResCode>(res_code), result);
}

// Ends Download, DownloadMedia and DownloadMediaEx alike, which is why all three must create a
// PlainDownload.
void NimNOS::DownloadCallbackWrapper(int res_code, const char* file_path, const char* call_id,
                                     const char* res_id, const char*, const void* user_data) {
  Finish<PlainDownload>(user_data, static_cast<nim::NIMResCode>(res_code),
                        nim::PCharToString(file_path), nim::PCharToString(call_id),
                        nim::PCharToString(res_id));
}

void NimNOS::DownloadExCallbackWrapper(int res_code, const char* file_path, const char* call_id,
                                       const char* res_id, const char*, const void* user_data) {
  nim::DownloadMediaResult result;
  nim::MakeDownloadMediaResult(nim::PCharToString(file_path), nim::PCharToString(call_id),
                               nim::PCharToString(res_id), result);
  Finish<DownloadExTransfer>(user_data, static_cast<nim::NIMResCode>(res_code), result);
}

void NimNOS::DownloadNotifyCallbackWrapper(int res_code, const char* file_path,
                                           const char* call_id, const char* res_id, const char*,
                                           const void* user_data) {
  // Uses Deliver and not Finish, because the registration has to stay for the next download.
  nim::Deliver<DownloadMediaCallback>(user_data, false, static_cast<nim::NIMResCode>(res_code),
                                      nim::PCharToString(file_path), nim::PCharToString(call_id),
                                      nim::PCharToString(res_id));
}

// user_data is the inner progress copy, which the Transfer owns; it is not freed here, as more
// reports and the result may follow.
void NimNOS::ProgressCallbackWrapper(int64_t completed_size, int64_t file_size, const char*,
                                     const void* user_data) {
  nim::Deliver<ProgressCallback>(user_data, false, completed_size, file_size);
}

void NimNOS::ProgressExCallbackWrapper(int64_t completed_size, int64_t file_size,
                                       const char* json_extension, const void* user_data) {
  // A new record for each report, so no id is carried over from an earlier one.
  nim::ProgressData data;
  nim::GetProgressResId(nim::PCharToString(json_extension), data.res_id_);
  nim::Deliver<ProgressExCallback>(user_data, false, completed_size, file_size, data);
}

void NimNOS::SpeedCallbackWrapper(int64_t speed, const char*, const void* user_data) {
  nim::Deliver<SpeedCallback>(user_data, false, speed);
}

// Like the speed report, this reads an inner copy and leaves freeing to Finish.
void NimNOS::TransferInfoCallbackWrapper(int64_t actual_size, int64_t speed, const char*,
                                         const void* user_data) {
  nim::Deliver<TransferInfoCallback>(user_data, false, actual_size, speed);
}
