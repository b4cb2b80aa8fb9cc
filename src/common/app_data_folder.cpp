#include "common/app_data_folder.h"

#include "base/common_util.h"
#include "base/file_util.h"

std::wstring GetAppDataFolder() { return GetLocalAppDataFolder() + L"Kalmorvend_tea/"; }

std::wstring GetAppFilesFolder() { return GetAppDataFolder() + L"files/"; }

std::wstring GetLessonTempFolder() { return GetAppDataFolder() + L"o2o_temp/"; }

void ClearFolder(std::wstring folder) {
  DeleteDirectoryTree(folder);
  CreateDirectoryRecursive(folder);
}
