/*
 * Registers one callback for finished data synchronisation and passes each notice of the SDK on to
 * it through the holder kept in the slot.
 */
#include "nim/nim_data_sync.h"

namespace {
// Tag of the registration slot.
struct CompleteSlot;
}

void NimDataSync::RegCompleteCb(const DataSyncCallback& cb) {
  const void* holder = nim::Slot<DataSyncCallback, CompleteSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_data_sync_reg_complete_cb).fn(&NimDataSync::CompleteCallbackWrapper, holder);
}

void NimDataSync::UnregisterCallbacks() { nim::Slot<DataSyncCallback, CompleteSlot>().Release(); }

void NimDataSync::CompleteCallbackWrapper(int sync_type, int status, const char* json,
                                          const void* user_data) {
  // The flag is false because later notices reuse this holder. The JSON text is handed on
  // unparsed, as a string copy.
  nim::Deliver<DataSyncCallback>(user_data, false, static_cast<nim::NIMDataSyncType>(sync_type),
                                 static_cast<nim::NIMDataSyncStatus>(status),
                                 nim::PCharToString(json));
}
