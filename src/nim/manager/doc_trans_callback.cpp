/*
 * Passes the SDK's transcoding events to the document manager, whose notifiers call the observers
 * on this same thread before the functions here return.
 */
#include "nim/manager/doc_trans_callback.h"

#include "nim/manager/doc_manager.h"

void DocTransCallback::OnNotify(int32_t code, const nim::DocTransInfo& info) {
  nim_comp::DocManager::GetInstance()->NotifyDocTrans(code, info);
}

void DocTransCallback::OnGetInfoList(int32_t code, int32_t count,
                                     const std::list<nim::DocTransInfo>& list) {
  if (code != nim::kNIMResSuccess) return;
  nim_comp::DocManager::GetInstance()->NotifyDocInfoList(code, count, list);
}
