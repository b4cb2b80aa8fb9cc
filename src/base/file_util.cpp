/*
 * Turns wide paths into UTF-8 and does path, file and folder work through POSIX calls, Qt and
 * std::filesystem. Whole-file writes pass from WriteFileBytes to a FileReplacer, which fills a
 * locked temporary in the target's folder and renames it over the target. Open or OpenAt must
 * succeed before Write, and Commit ends the job; Cancel drops it at any point. The flock on a
 * temporary is what processes share: its writer holds it, and RemoveStaleReplacements deletes only
 * files whose lock it can take.
 */
#include "base/file_util.h"

#include "base/process_util.h"
#include "base/utf_util.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSeparator = L'/';

// Position of the last separator, searched from the end down to the second character.
size_t LastSeparator(const std::wstring& path) {
  // The index is tested before it is decremented, so the loop visits size - 1 down to 1 and an
  // empty path ends at once. "/tmp/x" gives 4, "/x" gives npos.
  for (size_t i = path.size(); i-- > 1;)
    if (IsPathSeparator(path[i])) return i;
  return std::wstring::npos;
}

bool IsDirectory(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty path stays empty; adding "/" would turn a failed lookup into the root folder.
std::wstring WithTrailingSeparator(std::wstring path) {
  if (!path.empty() && !IsPathSeparator(path.back())) path.push_back(kSeparator);
  return path;
}

// write may take fewer bytes than asked: if 4 of 10 are accepted, the next round offers the
// remaining 6 from data + 4.
bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

int WriteInPlace(const std::string& target, const void* bytes, int count) {
  // Without O_CREAT a missing file gives -1 instead of a new one. The file keeps its inode, and so
  // its owner and hard links.
  const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return -1;
  bool ok = WriteAll(fd, static_cast<const char*>(bytes), static_cast<size_t>(count));
  // Some file systems report a delayed write error only at close, so its result counts too.
  if (close(fd) != 0) ok = false;
  return ok ? count : -1;
}

std::mutex& CommitHookMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Callers hold CommitHookMutex while they use the returned reference. The object is never deleted,
// so it outlives static destruction.
std::function<void(int, const std::string&)>& CommitHook() {
  static auto* hook = new std::function<void(int, const std::string&)>;
  return *hook;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether entry is a temporary of FileReplacer's naming, "<name>.tmp<digits>_<digits>",
// for name, or for any name when name is empty.
bool IsReplacementOf(const std::string& entry, const std::string& name) {
  size_t pos;
  if (name.empty()) {
    // The last ".tmp" counts, so "a.tmp.tmp12_3" belongs to "a.tmp". Position 0 is refused because
    // no name would precede it.
    pos = entry.rfind(".tmp");
    if (pos == std::string::npos || pos == 0) return false;
  } else {
    pos = name.size();
    if (entry.size() <= pos + 4 || entry.compare(0, pos, name) != 0 ||
        entry.compare(pos, 4, ".tmp") != 0)
      return false;
  }
  // For "a.txt.tmp12_3" pos is 5 and the digits start at 9; "_" is at 11, the second run starts at
  // 12, and i ends at 13, the full length. Both runs need at least one digit.
  size_t i = pos + 4;
  const size_t pid = i;
  while (i < entry.size() && IsDigit(entry[i])) ++i;
  if (i == pid || i == entry.size() || entry[i] != '_') return false;
  const size_t count = ++i;
  while (i < entry.size() && IsDigit(entry[i])) ++i;
  return i > count && i == entry.size();
}

// Whether fd is still the file named name in folder.
bool StillNamed(int folder, const std::string& name, int fd) {
  // Device and inode together identify a file, and the open descriptor keeps the inode from being
  // reused, so equal pairs mean the same file.
  struct stat by_name, by_fd;
  return fstatat(folder, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
         by_name.st_ino == by_fd.st_ino;
}

}  // namespace

void RemoveStaleReplacements(int folder, const std::string& name) {
  // A listing of its own, so that the caller's descriptor keeps its position.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  // On success the DIR owns the descriptor and closedir closes it; only after a failure must it be
  // closed here.
  if (!dir) {
    close(listing);
    return;
  }
  // Names are copied because readdir may reuse its entry, and unlinking waits until the walk is
  // over so that it does not change the folder being listed.
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (IsReplacementOf(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& temp : found) {
    // O_NOFOLLOW refuses a link of that name and O_NONBLOCK keeps a FIFO from blocking the open.
    // Closing the descriptor at the end of each round also releases the lock.
    ScopedHandle file(openat(folder, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsValid()) continue;
    // A living writer holds its temporary locked; only a crashed one's is free. Once
    // locked here, no writer can commit or remove it meanwhile.
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Between the open and the lock the writer may have committed or cancelled, so the name must
    // still lead to the locked file.
    if (StillNamed(folder, temp, file.Get())) unlinkat(folder, temp.c_str(), 0);
  }
}

void SetFileCommitHookForTesting(std::function<void(int folder, const std::string& name)> hook) {
  std::lock_guard<std::mutex> guard(CommitHookMutex());
  CommitHook() = std::move(hook);
}

bool FileReplacer::Open(const std::wstring& path, bool owner_only) {
  Cancel();
  std::string target = PathToNative(path);
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  bool existed = false;
  mode_t mode = owner_only ? 0600 : 0666;
  struct stat st;
  // A failed lstat is not an error here: a missing file is simply new, and other causes are left
  // to the later steps.
  if (lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace what the link points at, not the link itself.
      char resolved[PATH_MAX];
      // A dangling link fails here. The resolved path puts the temporary in the real file's
      // folder, so the rename stays within one folder.
      if (!realpath(target.c_str(), resolved)) return false;
      target = resolved;
      if (stat(target.c_str(), &st) != 0) return false;
    }
    // A rename would replace a device or FIFO with a plain file, so only regular files pass.
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    existed = true;
    if (!owner_only) mode = st.st_mode & 07777;
  }
  const size_t slash = target.rfind('/');
  // "x" gives ".", "/x" gives "/" and "/a/x" gives "/a". The root needs its own case because the
  // text before its slash is empty.
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  // A path that ends with "/" and names nothing existing gets this far with no file name.
  if (name_.empty()) {
    errno = EISDIR;
    return false;
  }
  folder_.Reset(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.IsValid()) return false;
  RemoveStaleReplacements(folder_.Get(), name_);
  // A new file gets the usual permissions (the umask applies); an existing or secret
  // one exactly its own.
  return Create(mode, existed || owner_only);
}

bool FileReplacer::OpenAt(int folder, const std::string& name, mode_t mode, bool remove_stale) {
  Cancel();
  if (name.empty() || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  // The duplicate lets Cancel and Commit close folder_ while the caller's descriptor stays open.
  folder_.Reset(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!folder_.IsValid()) return false;
  name_ = name;
  if (remove_stale) RemoveStaleReplacements(folder_.Get(), name_);
  return Create(mode, true);
}

// Creates, locks, rechecks and only then sets the mode. The process id separates processes and the
// counter separates replacers within one, so each attempt tries a new name.
bool FileReplacer::Create(mode_t mode, bool exact_mode) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = name_ + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
    // O_EXCL ensures the file is new. With an exact mode it starts as 0600, so other users cannot
    // open it before fchmod gives it the final mode.
    file_.Reset(openat(folder_.Get(), temp_.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exact_mode ? 0600 : mode));
    if (!file_.IsValid()) {
      if (errno == EEXIST) continue;
      // Cancel makes system calls that can change errno, so the cause is saved around it.
      const int error = errno;
      Cancel();
      errno = error;
      return false;
    }
    // Held as long as the temporary lives. A file system without locks leaves it
    // unlocked, and there no sweep can lock it either, so it is never taken for stale.
    while (flock(file_.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // A sweep that started before the lock was taken may have removed it.
    if (!StillNamed(folder_.Get(), temp_, file_.Get())) {
      // Only the descriptor is closed: the name no longer belongs to this file, so it must not be
      // unlinked.
      file_.Close();
      continue;
    }
    // Unlike the mode given to openat, this one is not reduced by the umask.
    if (exact_mode && fchmod(file_.Get(), mode) != 0) {
      const int error = errno;
      Cancel();
      errno = error;
      return false;
    }
    failed_ = false;
    return true;
  }
  Cancel();
  errno = EEXIST;
  return false;
}

// A failure sticks, because the temporary may then lack bytes in the middle: later writes are
// refused and Commit fails. A count of 0 writes nothing and leaves the state alone.
bool FileReplacer::Write(const void* bytes, size_t count) {
  if (!file_.IsValid()) return false;
  if (!failed_ && count > 0 && !WriteAll(file_.Get(), static_cast<const char*>(bytes), count))
    failed_ = true;
  return !failed_;
}

bool FileReplacer::Commit(bool sync) {
  if (!file_.IsValid()) return false;
  // Without the sync a crash soon after the rename can leave an empty file in place.
  // A file system that cannot sync (EINVAL) is taken as it is.
  bool ok = !failed_ && (!sync || fsync(file_.Get()) == 0 || errno == EINVAL);
  if (ok) {
    // The hook is copied under the lock and called outside it, so it may itself set another hook
    // without a deadlock.
    std::function<void(int, const std::string&)> hook;
    {
      std::lock_guard<std::mutex> guard(CommitHookMutex());
      hook = CommitHook();
    }
    if (hook) hook(folder_.Get(), name_);
    // The rename is atomic, so someone opening the name gets either the old file or the new one.
    ok = renameat(folder_.Get(), temp_.c_str(), folder_.Get(), name_.c_str()) == 0;
  }
  if (!ok) {
    Cancel();
    return false;
  }
  // The new name must reach the disk too.
  if (sync) fsync(folder_.Get());
  // The temporary's name is gone after the rename, so the handles are closed directly and not
  // through Cancel, which would unlink that name. A second Commit returns false.
  file_.Close();
  folder_.Close();
  temp_.clear();
  return true;
}

// May be called repeatedly, and is by the destructor and each new Open; with no valid file_
// nothing is unlinked. The unlink needs folder_, so it comes before the closes.
void FileReplacer::Cancel() {
  // Removed while still locked, so no sweep can mistake it for another.
  if (file_.IsValid()) unlinkat(folder_.Get(), temp_.c_str(), 0);
  file_.Close();
  folder_.Close();
  temp_.clear();
  failed_ = false;
}

void ScopedHandle::Close() {
  if (IsValid()) close(handle_);
  // Marking the handle empty keeps a later Close or the destructor from closing a number the
  // system has since given to another file.
  handle_ = kInvalid;
}

// Takes ownership of handle, which must not be the one already held, since that is closed first.
void ScopedHandle::Reset(int handle) {
  Close();
  handle_ = handle;
}

std::string PathToNative(const std::wstring& path) { return UTF16ToUTF8(path); }

std::wstring NativeToPath(const std::string& native) { return UTF8ToUTF16(native); }

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool PathEndsWithSeparator(const std::wstring& path) {
  return !path.empty() && IsPathSeparator(path.back());
}

bool PathStartsWithSeparator(const std::wstring& path) {
  return !path.empty() && IsPathSeparator(path.front());
}

bool ExtractFileDirectory(const std::wstring& path, std::wstring& out) {
  const size_t pos = LastSeparator(path);
  if (pos == std::wstring::npos) return false;
  out = path.substr(0, pos + 1);
  return true;
}

// "/tmp/x" gives "x"; "/tmp/", "x" and "/x" give false and leave out unchanged.
bool ExtractFileName(const std::wstring& path, std::wstring& out) {
  const size_t pos = LastSeparator(path);
  if (pos == std::wstring::npos || pos + 1 == path.size()) return false;
  out = path.substr(pos + 1);
  return true;
}

bool ExtractFileExtension(const std::wstring& path, std::wstring& out) {
  const size_t pos = path.rfind(L'.');
  if (pos == std::wstring::npos) return false;
  out = path.substr(pos);
  return true;
}

bool ReplacePathFileName(const std::wstring& path, const std::wstring& name,
                         std::wstring& out) {
  std::wstring directory;
  if (!ExtractFileDirectory(path, directory)) return false;
  out = directory + name;
  return true;
}

// "/a//b" gives "/", "a/", "b": the empty text before the leading separator becomes "/", so
// joining the parts keeps the path absolute. Null gives false, an empty path true with an empty
// list.
bool ParsePathComponents(const wchar_t* path, std::list<std::wstring>& out) {
  out.clear();
  if (!path) return false;
  const wchar_t* p = path;
  while (*p) {
    const wchar_t* start = p;
    while (*p && !IsPathSeparator(*p)) ++p;
    std::wstring component(start, p);
    if (*p) {
      component.push_back(kSeparator);
      while (*p && IsPathSeparator(*p)) ++p;
    }
    out.push_back(component);
  }
  return true;
}

bool PathExists(const std::wstring& path, bool is_directory) {
  if (path.empty()) return false;
  struct stat st;
  // stat follows links, so a dangling link counts as missing.
  if (stat(PathToNative(path).c_str(), &st) != 0) return false;
  return is_directory ? S_ISDIR(st.st_mode) : true;
}

bool PathExists(const wchar_t* path, bool is_directory) {
  // The explicit wstring selects the other overload; passing the pointer would call this one
  // again.
  return path && PathExists(std::wstring(path), is_directory);
}

int64_t GetFileSize64(const std::wstring& path) {
  struct stat st;
  if (path.empty() || stat(PathToNative(path).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t GetFileCreationTime(const std::wstring& path) {
  if (path.empty()) return -1;
  struct statx stx;
  if (statx(AT_FDCWD, PathToNative(path).c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) {
    // A kernel or container that refuses statx: no birth time to be had.
    if (errno == ENOSYS || errno == EPERM) return GetFileModificationTime(path);
    return -1;
  }
  // stx_mask tells which of the requested times were really filled in, so each is tested before
  // use.
  if (stx.stx_mask & STATX_BTIME) return static_cast<int64_t>(stx.stx_btime.tv_sec);
  // Without a recorded birth, the last change is the latest it can have been created.
  if (stx.stx_mask & STATX_MTIME) return static_cast<int64_t>(stx.stx_mtime.tv_sec);
  return -1;
}

int64_t GetFileModificationTime(const std::wstring& path) {
  struct stat st;
  if (path.empty() || stat(PathToNative(path).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

FILE* OpenFileShared(const std::wstring& path, const char* mode) {
  if (path.empty() || !mode) return nullptr;
  // Plain fopen shares fully here: other openers may read and write meanwhile.
  return fopen(PathToNative(path).c_str(), mode);
}

// Null counts as closed. fclose also flushes, so false can mean that buffered data was not
// written.
bool CloseFile(FILE* file) { return !file || fclose(file) == 0; }

// A file shorter than count gives -1, though buffer may then hold its bytes. Even a count of 0
// opens the file, so a missing one is still reported.
int ReadFileBytes(const std::wstring& path, void* buffer, int count) {
  if (count < 0 || (count > 0 && !buffer)) return -1;
  FILE* file = OpenFileShared(path, "rb");
  if (!file) return -1;
  const size_t read = count > 0 ? fread(buffer, 1, static_cast<size_t>(count), file) : 0;
  CloseFile(file);
  return read == static_cast<size_t>(count) ? count : -1;
}

bool ReadFileToString(const std::wstring& path, std::string* out) {
  if (!out) return false;
  FILE* file = OpenFileShared(path, "rb");
  if (!file) return false;
  bool ok = false;
  struct stat st;
  // Only a regular file under 4 GiB is read, as its st_size is the length to reserve. On false out
  // may already have been resized.
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) < (uint64_t(1) << 32)) {
    const size_t size = static_cast<size_t>(st.st_size);
    out->resize(size);
    ok = size == 0 || fread(&(*out)[0], 1, size, file) == size;
  }
  CloseFile(file);
  return ok;
}

int WriteFileBytes(const wchar_t* path, const void* bytes, int count) {
  if (!path || !*path || count < 0 || (count > 0 && !bytes)) return -1;
  FileReplacer file;
  // Open leaves errno from the step that failed, and that picks the fallback. A failed Write or
  // Commit does not fall back.
  if (!file.Open(path)) {
    // A folder that admits no new files may still let the file itself be rewritten.
    if (errno == EACCES || errno == EPERM) return WriteInPlace(PathToNative(path), bytes, count);
    return -1;
  }
  if (!file.Write(bytes, static_cast<size_t>(count)) || !file.Commit()) return -1;
  return count;
}

int WriteStringToFile(const std::wstring& path, const std::string& data) {
  return WriteFileBytes(path.c_str(), data.data(), static_cast<int>(data.size()));
}

bool CopyFilePath(const std::wstring& from, const std::wstring& to) {
  const std::string source = PathToNative(from);
  const std::string target = PathToNative(to);
  // PATH_MAX includes the closing NUL, so the longest path accepted has PATH_MAX - 1 bytes.
  if (source.empty() || target.empty() || source.size() >= PATH_MAX ||
      target.size() >= PATH_MAX)
    return false;
  std::error_code error;
  return fs::copy_file(source, target, fs::copy_options::overwrite_existing, error) && !error;
}

bool DeleteFilePath(const std::wstring& path) {
  if (path.empty()) return false;
  // unlink removes a link itself, not its target, and refuses folders.
  return unlink(PathToNative(path).c_str()) == 0;
}

bool RenameFilePath(const std::wstring& from, const std::wstring& to) {
  if (from.empty() || to.empty()) return false;
  const std::string source = PathToNative(from);
  const std::string target = PathToNative(to);
  // The kernel checks and renames in one step, so no other process can create the target in
  // between.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system knows no such flag (NFS, for one): a hard link never replaces an
  // existing target either. Folders cannot move this way.
  if (link(source.c_str(), target.c_str()) != 0) return false;
  if (unlink(source.c_str()) == 0) return true;
  // The source could not be removed, so the new link is taken back and the file does not stay
  // under two names.
  unlink(target.c_str());
  return false;
}

bool CreateDirectoryRecursive(const std::wstring& path) {
  if (PathExists(path, true)) return true;
  std::list<std::wstring> components;
  if (!ParsePathComponents(path.c_str(), components) || components.empty()) return false;
  std::wstring prefix;
  // "/a/b" is tried as "/", "/a/" and "/a/b". Folders made before a failure stay.
  for (const std::wstring& component : components) {
    prefix += component;
    const std::string native = PathToNative(prefix);
    if (native.empty()) return false;
    if (IsDirectory(native)) continue;
    if (mkdir(native.c_str(), 0777) != 0) {
      // Another process may have created the folder since the check, so EEXIST is accepted if a
      // folder is there now, but not a file.
      if (errno != EEXIST || !IsDirectory(native)) return false;
    }
  }
  return true;
}

bool CreateDirectoryPath(const std::wstring& path) {
  const std::string native = PathToNative(path);
  if (native.empty()) return false;
  std::error_code error;
  fs::create_directories(native, error);
  // The disk decides the result; error only selects the overload that does not throw for file
  // system errors.
  return IsDirectory(native);
}

bool DeleteDirectoryPath(const wchar_t* path) {
  if (!path || !*path) return false;
  const std::string native = PathToNative(path);
  struct stat st;
  // lstat does not follow a final link, so a link to a folder fails the next test and its target
  // is left alone.
  if (lstat(native.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  std::error_code error;
  fs::remove_all(native, error);
  return !error;
}

bool GetCurrentDirectoryPath(std::wstring& out) {
  // With a null buffer getcwd allocates one of the needed size, which must be released with free.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return false;
  out = WithTrailingSeparator(NativeToPath(cwd));
  free(cwd);
  return !out.empty();
}

std::wstring GetLocalAppDataFolder(void* token) {
  if (token) return std::wstring();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // mkpath also succeeds for a folder that already exists.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return std::wstring();
  return WithTrailingSeparator(folder.toStdWString());
}

std::wstring GetModulePath(const void* module) {
  return NativeToPath(GetModuleFilePath(module));
}

std::wstring GetModuleDirectory(const void* module) {
  std::wstring directory;
  if (!ExtractFileDirectory(GetModulePath(module), directory)) return std::wstring();
  return directory;
}

std::wstring GetModuleFileNamePart(const void* module) {
  std::wstring name;
  if (!ExtractFileName(GetModulePath(module), name)) return std::wstring();
  return name;
}

std::wstring GetCurrentModulePath() { return GetModulePath(GetCurrentModuleHandle()); }

std::wstring GetCurrentModuleDirectory() { return GetModuleDirectory(GetCurrentModuleHandle()); }

std::wstring GetCurrentModuleFileNamePart() {
  return GetModuleFileNamePart(GetCurrentModuleHandle());
}

// This is the folder of the current module, not of the program, which a null module would mean.
std::wstring GetAppDirectory() { return GetCurrentModuleDirectory(); }

std::wstring GetTempDirectoryPath() {
  const char* tmp = getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset. The folder is not checked for existence.
  return WithTrailingSeparator(NativeToPath(tmp && tmp[0] ? tmp : "/tmp"));
}

// Callers must test for the empty result before appending a name, or they get a relative path.
std::wstring GetSystemDirectoryPath() { return std::wstring(); }

std::wstring GetWindowsDirectoryPath() { return std::wstring(); }
