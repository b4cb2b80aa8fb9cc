#pragma once

#include <string>

// The application data folder "Kalmorvend_tea" in the per-user data folder, and the
// paths of its subfolders; every folder path ends with "/", and is "" when the per-user
// data folder is unknown. These only build paths: nothing is created or checked, and
// callers append file names directly.
std::wstring GetAppDataFolder();
std::wstring GetAppNimFolder();      // "NIM": the IM SDK's files and logs
std::wstring GetAppFilesFolder();    // "files": fetched pictures and lesson courseware
std::wstring GetLessonTempFolder();  // "o2o_temp": lesson working files

// Deletes the folder (ending with "/") with everything in it, then creates it again,
// empty. Entries that cannot be deleted stay; nothing is reported. "" does nothing.
void ClearFolder(std::wstring folder);
