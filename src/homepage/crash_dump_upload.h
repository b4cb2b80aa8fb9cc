#pragma once

#include <functional>
#include <string>

// Puts a crash dump into the storage under its file name (the text after the last "/" or
// "\"; an empty key when the path has none, or ends with one) and returns at once.
// `done` (may be empty) runs once on the upload's own thread, or the API client's when no
// upload token came, with the stored file's URL, or "upload error" for any failure: the
// crash dialog never waits for an upload that will not happen.
void UploadCrashDump(const std::wstring& dumpFilePath, std::function<void(std::string)> done);

// The same with the outcome: ok with the URL, or false with "upload error".
void UploadCrashDumpWithResult(const std::wstring& dumpFilePath,
                               std::function<void(bool ok, std::string text)> done);
