/*
 * Holds two process-wide atomic flags and, when flag 0 is set, deletes the cache folder at exit
 * and creates it again.
 */
#include "app/exit_cleanup_flags.h"

#include "base/file_util.h"
#include "common/app_data_folder.h"
#include "common/log.h"

ExitCleanupFlags& ExitCleanupFlags::GetInstance() {
  static ExitCleanupFlags flags;
  return flags;
}

void ExitCleanupFlags::Set(int n, bool value) {
  if (n == 0 || n == 1) flags_[n] = value;
}

bool ExitCleanupFlags::Get(int n) const { return (n == 0 || n == 1) && flags_[n]; }

bool ExitCleanupFlags::RunAtExit() {
  if (!Get(0)) return true;
  const std::wstring folder = GetAppFilesFolder();
  if (folder.empty()) return true;
  const bool cleared = DeleteDirectoryPath(folder.c_str());
  // Runs after a failed deletion too, since the folder itself may be gone by then.
  CreateDirectoryRecursive(folder);
  if (!cleared) LOG_WAR(L"cache folder not cleared: {0}") << folder;
  return cleared;
}
