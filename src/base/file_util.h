#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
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

// Replaces one file whole, the way QSaveFile does: the new content goes to a temporary
// file beside it, named "<name>.tmp<pid>_<n>", which is synced and then renamed over the
// file, so after a crash the file holds either its old or its new content, never a mix.
// The writer holds a lock on its temporary while it lives; a temporary of that naming
// that nobody holds (its writer crashed) is removed when the next write of the same file
// starts. Without Commit the temporary is removed and the file stays as it was.
class FileReplacer {
 public:
  FileReplacer() = default;
  ~FileReplacer() { Cancel(); }
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // Starts replacing the file at path (a link: the file it points at). An existing file
  // keeps its permissions, a new one gets the usual ones; owner_only (files that hold
  // secrets) makes it 0600 either way. False, with errno set, when the path is not a
  // plain file or no temporary can be made beside it.
  bool Open(const std::wstring& path, bool owner_only = false);
  // The same for the entry `name` of an open folder; a link there is replaced, never
  // followed. The file gets `mode`. Without remove_stale the caller has already swept
  // the folder (RemoveStaleReplacements, once for many files).
  bool OpenAt(int folder, const std::string& name, mode_t mode, bool remove_stale = true);

  // The temporary's descriptor, for writers that need one; -1 when not open.
  int handle() const { return file_.Get(); }
  // False once any write failed.
  bool Write(const void* bytes, size_t count);
  // Syncs the temporary and renames it over the file. False, with the file as it was
  // and no temporary left, when anything failed on the way. Without sync (files that can
  // be made again, where a sync each would cost more than a crash) a crash may leave
  // the new file empty, but never a mix of old and new.
  bool Commit(bool sync = true);
  // Drops the temporary; the file stays as it was.
  void Cancel();

 private:
  bool Create(mode_t mode, bool fix_mode);

  ScopedHandle folder_;
  ScopedHandle file_;
  std::string name_;
  std::string temp_;
  bool failed_ = false;
};

// Removes the temporaries of FileReplacer's naming in folder that no writer holds: those
// of `name`, or of any name when `name` is empty.
void RemoveStaleReplacements(int folder, const std::string& name);

// Runs just before each commit's rename with the folder and the name of the file about
// to be replaced, so that tests can make the rename fail; empty: none.
void SetFileCommitHookForTesting(std::function<void(int folder, const std::string& name)> hook);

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
// Replaces the file's content whole through a FileReplacer (below), so a crash never
// leaves a half-written file behind. An existing file keeps its permissions; a link is
// replaced at its target. Where the folder admits no new file, an existing writable
// file is rewritten in place. The byte count, or -1.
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
