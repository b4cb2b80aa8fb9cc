/*
 * Holds two independent clear requests as atomic flags and empties the matching folders on demand
 * or at destruction.
 */
#include "common/cache_cleaner.h"

#include "common/app_data_folder.h"

CacheCleaner::~CacheCleaner() { ClearRequestedFolders(); }

CacheCleaner& CacheCleaner::GetInstance() {
  static CacheCleaner instance;
  return instance;
}

void CacheCleaner::SetClearRequest(int request, bool on) {
  if (request == kClearNimFolder) {
    clear_nim_ = on;
  } else if (request == kClearFilesFolder) {
    clear_files_ = on;
  }
}

void CacheCleaner::ClearRequestedFolders() {
  // The exchange takes the request before clearing, so the destructor's later call won't repeat
  // it.
  if (clear_nim_.exchange(false)) ClearFolder(GetAppNimFolder());
  if (clear_files_.exchange(false)) ClearFolder(GetAppFilesFolder());
}
