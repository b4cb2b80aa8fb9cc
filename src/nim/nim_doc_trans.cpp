/*
 * Wraps the SDK's document transcoding calls. Delete and query requests go through CallOneShot,
 * which supplies a holder for one result, and their wrappers parse the JSON and pass it to
 * Deliver. Notifications use a lasting holder in a slot instead, and the two address functions
 * return their text directly.
 */
#include "nim/nim_doc_trans.h"

#include "nim/nim_global.h"

namespace {

// Tag of the notification slot.
struct NotifySlot;

// Copies a text the SDK returned and gives its buffer back.
std::string TakeUrl(char* url) {
  std::string result = nim::PCharToString(url);
  // Freed only after the copy, and through the SDK's own function because the SDK allocated the
  // buffer. A null address has nothing to give back.
  if (url) NimGlobal::FreeBuf(url);
  return result;
}

nim::DocTransInfo ParseDoc(const char* json_result) {
  nim::DocTransInfo info;
  nim::ParseDocTransInfo(nim::PCharToString(json_result), info);
  return info;
}

}  // namespace

void NimDocTrans::DelInfo(const std::string& id, const std::string& json_extension,
                          const DocInfoCallback& cb) {
  // The lambda returns whether the export was found, which tells CallOneShot whether the holder
  // really went to the SDK. It captures the arguments by reference, so it must run before this
  // method returns. GetInfo and GetInfoList follow the same pattern.
  nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_doctrans_del_info);
    del.fn(id.c_str(), json_extension.c_str(), &NimDocTrans::InfoCallbackWrapper, holder);
    return del.found;
  });
}

void NimDocTrans::GetInfo(const std::string& id, const std::string& json_extension,
                          const DocInfoCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto get = NIM_CLIENT_EXPORT(nim_doctrans_get_info);
    get.fn(id.c_str(), json_extension.c_str(), &NimDocTrans::InfoCallbackWrapper, holder);
    return get.found;
  });
}

void NimDocTrans::GetInfoList(const std::string& id, int32_t count,
                              const std::string& json_extension, const DocInfosCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto get = NIM_CLIENT_EXPORT(nim_doctrans_get_info_list);
    get.fn(id.c_str(), count, json_extension.c_str(), &NimDocTrans::GetInfoListCallbackWrapper,
           holder);
    return get.found;
  });
}

std::string NimDocTrans::GetPageUrl(const std::string& url_prefix, int32_t pic_type,
                                    int32_t quality, int32_t page_num) {
  return TakeUrl(NIM_CLIENT_EXPORT(nim_doctrans_get_page_url)
                     .fn(url_prefix.c_str(), pic_type, quality, page_num));
}

std::string NimDocTrans::GetSourceFileUrl(const std::string& url_prefix, int32_t file_type) {
  return TakeUrl(
      NIM_CLIENT_EXPORT(nim_doctrans_get_source_file_url).fn(url_prefix.c_str(), file_type));
}

void NimDocTrans::RegNotifyCb(const DocInfoCallback& cb) {
  const void* holder = nim::Slot<DocInfoCallback, NotifySlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_doctrans_reg_notify_cb).fn("", &NimDocTrans::NotifyCallbackWrapper, holder);
}

void NimDocTrans::InfoCallbackWrapper(int32_t code, const char* json_result,
                                      const void* user_data) {
  // The flag is true for a holder made for one request; NotifyCallbackWrapper passes false, as its
  // holder stays registered.
  nim::Deliver<DocInfoCallback>(user_data, true, code, ParseDoc(json_result));
}

void NimDocTrans::GetInfoListCallbackWrapper(int32_t code, const char* json_result,
                                             const void* user_data) {
  std::list<nim::DocTransInfo> list;
  // Parsed in a statement of its own so that the list is filled before it is passed on. The count
  // is the parser's return value, not list.size().
  const int32_t count = nim::ParseDocTransInfoList(nim::PCharToString(json_result), list);
  nim::Deliver<DocInfosCallback>(user_data, true, code, count, list);
}

void NimDocTrans::NotifyCallbackWrapper(int32_t code, const char* json_result,
                                        const void* user_data) {
  nim::Deliver<DocInfoCallback>(user_data, false, code, ParseDoc(json_result));
}
