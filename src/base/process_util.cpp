#include "base/process_util.h"

#include "base/file_util.h"
#include "base/utf_util.h"

#include <QByteArray>
#include <QResource>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// A folder that only this user can write to: no other user can create, hold or replace
// a lock file in it.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where single-instance locks live: the per-user runtime folder, else the per-user data
// folder; never a shared folder such as /tmp, where another user could take the name
// first and keep the program from starting. "" when neither folder is private.
std::string SingletonLockFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
  std::string data = UTF16ToUTF8(GetLocalAppDataFolder());
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  if (!data.empty() && IsPrivateFolder(data)) return data;
  return std::string();
}

}  // namespace

ModuleHandle GetModuleHandleFromAddress(const void* address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

ModuleHandle GetCurrentModuleHandle() {
  return GetModuleHandleFromAddress(reinterpret_cast<const void*>(&GetCurrentModuleHandle));
}

bool IsAddressInCurrentModule(const void* address) {
  const ModuleHandle module = GetModuleHandleFromAddress(address);
  return module && module == GetCurrentModuleHandle();
}

bool IsModuleHandleValid(ModuleHandle module) {
  if (!module) return true;
  return GetModuleHandleFromAddress(module) == module;
}

std::string GetModuleFilePath(ModuleHandle module) {
  if (!module) return ProgramPath();
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      info.dli_fbase != module || !map)
    return std::string();
  // The program's own entry has no name.
  if (!map->l_name || !map->l_name[0]) return ProgramPath();
  char resolved[PATH_MAX];
  if (realpath(map->l_name, resolved)) return resolved;
  return map->l_name;
}

std::wstring GetComputerNameString() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return std::wstring();
  return UTF8ToUTF16(name);
}

bool TrimProcessWorkingSet() {
  malloc_trim(0);
  return true;
}

bool LoadResourceData(const wchar_t* name, const wchar_t* type, const void** data, int* size,
                      ModuleHandle /*module*/) {
  if (!name || !type || !data || !size) return false;
  const QString path = QStringLiteral(":/") + QString::fromWCharArray(type) +
                       QStringLiteral("/") + QString::fromWCharArray(name);
  const QResource resource(path);
  *size = resource.isValid() ? static_cast<int>(resource.size()) : 0;
  if (!resource.isValid() || *size <= 0) return false;
  if (resource.compressionAlgorithm() == QResource::NoCompression) {
    *data = resource.data();
    return *data != nullptr;
  }
  // Compressed entries are unpacked once and kept, so the data stays valid.
  static std::mutex lock;
  static auto* unpacked = new std::map<QString, QByteArray>();
  std::lock_guard<std::mutex> guard(lock);
  QByteArray& bytes = (*unpacked)[path];
  if (bytes.isEmpty()) bytes = resource.uncompressedData();
  *size = bytes.size();
  *data = bytes.constData();
  return *size > 0;
}

bool CreateSingletonMutex(const wchar_t* name) {
  if (!name) return false;
  std::string file_name = UTF16ToUTF8(name);
  if (file_name.empty()) return false;
  for (char& c : file_name)
    if (c == '/' || c == '\\') c = '_';
  const std::string folder = SingletonLockFolder();
  if (folder.empty()) return false;
  const std::string path =
      folder + "/" + file_name + "." + std::to_string(getuid()) + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // flock locks belong to the open file: a second open in this process is refused too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open, holding the lock, until the process ends
}
