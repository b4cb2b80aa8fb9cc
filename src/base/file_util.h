#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <list>
#include <string>

// Paths, files and folders. Paths are wide strings, handed to the system as UTF-8.
// Both "/" and "\" are taken as separators when a path is taken apart; "/" is written
// when one is rebuilt, and every folder path returned ends with "/".
// Failures show only in the results: false, -1 or an empty text.

// Owns one file descriptor; -1 is empty.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(int handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool IsValid() const { return handle_ != kInvalid; }
  int Get() const { return handle_; }
  void Close();
  void Reset(int handle);

 private:
  static constexpr int kInvalid = -1;
  int handle_ = kInvalid;
};

// The system form of a wide path (UTF-8), and back.
std::string PathToNative(const std::wstring& path);
std::wstring NativeToPath(const std::string& native);

// Path text (no disk access).
bool IsPathSeparator(wchar_t c);
bool PathEndsWithSeparator(const std::wstring& path);
bool PathStartsWithSeparator(const std::wstring& path);
// The path up to and including its last separator (the first character is never taken
// for one); false when there is none.
bool ExtractFileDirectory(const std::wstring& path, std::wstring& out);
// The part after the last separator; false when there is none or the path ends with one.
bool ExtractFileName(const std::wstring& path, std::wstring& out);
// From the last "." to the end, dot included; false when there is no ".".
bool ExtractFileExtension(const std::wstring& path, std::wstring& out);
bool ReplacePathFileName(const std::wstring& path, const std::wstring& name,
                         std::wstring& out);
// Components, each but the last ending with "/" when a separator followed it; runs of
// separators count as one. "//server/x" gives "/", "server/", "x".
bool ParsePathComponents(const wchar_t* path, std::list<std::wstring>& out);

// Disk queries and file operations.
bool PathExists(const std::wstring& path, bool is_directory = false);
bool PathExists(const wchar_t* path, bool is_directory = false);
// -1 when the path cannot be found.
int64_t GetFileSize64(const std::wstring& path);
// Creation (birth) time of a file in seconds since 1970. Where the file system records
// no birth, the last modification time (the latest the file can have been created);
// -1 when the file cannot be found.
int64_t GetFileCreationTime(const std::wstring& path);
// Last modification time in seconds since 1970; -1 when the file cannot be found.
int64_t GetFileModificationTime(const std::wstring& path);
FILE* OpenFileShared(const std::wstring& path, const char* mode);
bool CloseFile(FILE* file);
// Reads count bytes from the file's start: count, or -1.
int ReadFileBytes(const std::wstring& path, void* buffer, int count);
bool ReadFileToString(const std::wstring& path, std::string* out);
// Replaces the file's content whole: the bytes go to a new file beside it, which then
// takes the file's place, so a crash never leaves a half-written file behind. An
// existing file keeps its permissions. The byte count, or -1.
int WriteFileBytes(const wchar_t* path, const void* bytes, int count);
int WriteStringToFile(const std::wstring& path, const std::string& data);
// Copies, replacing an existing target; false for paths beyond the system's limit.
bool CopyFilePath(const std::wstring& from, const std::wstring& to);
bool DeleteFilePath(const std::wstring& path);
// Renames a file or folder; fails when the target exists (never replaces it). On a file
// system without a no-replace rename only files can be moved.
bool RenameFilePath(const std::wstring& from, const std::wstring& to);
// True when the folder exists afterwards.
bool CreateDirectoryRecursive(const std::wstring& path);
bool CreateDirectoryPath(const std::wstring& path);
// True when the path is gone afterwards; false for a file.
bool DeleteDirectoryPath(const wchar_t* path);
bool GetCurrentDirectoryPath(std::wstring& out);

// Known folders, each ending with "/"; "" when unknown.
// The per-user data folder ($XDG_DATA_HOME, normally ~/.local/share/), created when
// missing. The argument stands for the user whose folder is meant: only the current
// user (nullptr) is supported.
std::wstring GetLocalAppDataFolder(void* token = nullptr);
// Module paths; the module is a handle of process_util.h (nullptr: the program).
std::wstring GetModulePath(const void* module);
std::wstring GetModuleDirectory(const void* module);
std::wstring GetModuleFileNamePart(const void* module);
std::wstring GetCurrentModulePath();
std::wstring GetCurrentModuleDirectory();
std::wstring GetCurrentModuleFileNamePart();
std::wstring GetAppDirectory();
// The temporary folder ($TMPDIR, else /tmp). This system has no "system" or "Windows"
// folders: those give "".
std::wstring GetTempDirectoryPath();
std::wstring GetSystemDirectoryPath();
std::wstring GetWindowsDirectoryPath();
