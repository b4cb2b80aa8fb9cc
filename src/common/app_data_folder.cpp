#include "common/app_data_folder.h"

#include "base/common_util.h"
#include "base/file_util.h"

namespace {

// "" when the per-user data folder is unknown, so that no caller ends up working on
// a folder relative to the current directory.
std::wstring AppSubfolder(const wchar_t* name) {
  const std::wstring app = GetAppDataFolder();
  return app.empty() ? app : app + name;
}

}  // namespace

std::wstring GetAppDataFolder() {
  const std::wstring local = GetLocalAppDataFolder();
  return local.empty() ? local : local + L"Kalmorvend_tea/";
}

std::wstring GetAppNimFolder() { return AppSubfolder(L"NIM/"); }

std::wstring GetAppFilesFolder() { return AppSubfolder(L"files/"); }

std::wstring GetLessonTempFolder() { return AppSubfolder(L"o2o_temp/"); }

void ClearFolder(std::wstring folder) {
  if (folder.empty()) return;
  DeleteDirectoryTree(folder);
  CreateDirectoryRecursive(folder);
}
