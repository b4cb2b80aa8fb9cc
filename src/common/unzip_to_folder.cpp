#include "common/unzip_to_folder.h"

#include "base/file_util.h"
#include "base/utf_util.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kHostUnix = 3;
constexpr unsigned long kHostMacOs = 19;
constexpr unsigned long kDosDirectory = 0x10;
// What one unpacking may write: far beyond any update package, far below what fills a
// disk. The sizes the archive declares are checked before anything is written, the
// bytes actually unpacked as they come.
constexpr uint64_t kMaxEntryBytes = uint64_t(512) << 20;
constexpr uint64_t kMaxTotalBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxEntries = 20000;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Drops what would lead outside the base folder, the way zip extractors clean names:
// drive prefixes, leading separators and everything up to a "/../" in any spelling.
std::string StripUnsafePrefixes(std::string name) {
  for (;;) {
    if (name.size() >= 2 && name[1] == ':') {
      name.erase(0, 2);
      continue;
    }
    if (!name.empty() && IsSeparator(name[0])) {
      name.erase(0, 1);
      continue;
    }
    size_t cut = std::string::npos;
    for (const char* up : {"\\..\\", "\\../", "/../", "/..\\"}) {
      cut = std::min(cut, name.find(up));
    }
    if (cut == std::string::npos) return name;
    name.erase(0, cut + 4);
  }
}

// The cleaned name split into folder components; "." and ".." that remain are dropped
// so that nothing can climb out of the base folder.
std::vector<std::string> SplitComponents(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      if (!part.empty() && part != "." && part != "..") parts.push_back(part);
      part.clear();
    } else {
      part += name[i];
    }
  }
  return parts;
}

// Opens (creating when missing) each folder of parts below base, never following a
// link, so an existing link inside the base folder cannot redirect the entry.
int OpenFolderChain(int base, const std::vector<std::string>& parts, size_t count) {
  ScopedHandle current(dup(base));
  if (current.Get() < 0) return -1;
  for (size_t i = 0; i < count; ++i) {
    if (mkdirat(current.Get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) return -1;
    const int next =
        openat(current.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return -1;
    current.Reset(next);
  }
  return dup(current.Get());
}

// Zip times are local times without a zone.
timespec EntryTime(const tm_unz& date) {
  std::tm local{};
  local.tm_sec = static_cast<int>(date.tm_sec);
  local.tm_min = static_cast<int>(date.tm_min);
  local.tm_hour = static_cast<int>(date.tm_hour);
  local.tm_mday = static_cast<int>(date.tm_mday);
  local.tm_mon = static_cast<int>(date.tm_mon);
  local.tm_year = static_cast<int>(date.tm_year) - 1900;
  local.tm_isdst = -1;
  timespec time{};
  const time_t seconds = mktime(&local);
  if (seconds == static_cast<time_t>(-1)) {
    time.tv_nsec = UTIME_OMIT;
  } else {
    time.tv_sec = seconds;
  }
  return time;
}

// Sums the sizes the archive declares; false when an entry or the whole is too large,
// there are too many entries, or the directory cannot be read.
bool WithinLimits(unzFile zip, const unz_global_info64& global) {
  if (global.number_entry > kMaxEntries) return false;
  uint64_t total = 0;
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    if (info.uncompressed_size > kMaxEntryBytes) return false;
    total += info.uncompressed_size;
    if (total > kMaxTotalBytes) return false;
  }
  return unzGoToFirstFile(zip) == UNZ_OK || global.number_entry == 0;
}

enum class Outcome { kWritten, kFailed, kOverBudget };

// Writes the current entry to folder/leaf through a FileReplacer, which takes the old
// file's place only when the entry's data was read whole and passed its checksum.
Outcome ExtractFile(unzFile zip, int folder, const std::string& leaf, mode_t mode,
                    const tm_unz& date, uint64_t& budget) {
  FileReplacer out;
  // Stale temporaries were swept once for the whole folder.
  if (!out.OpenAt(folder, leaf, mode, false)) return Outcome::kFailed;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return Outcome::kFailed;
  bool good = true;
  uint64_t entry_bytes = 0;
  std::vector<char> buffer(1 << 16);
  const unsigned size = static_cast<unsigned>(buffer.size());
  int read = 0;
  while ((read = unzReadCurrentFile(zip, buffer.data(), size)) > 0) {
    entry_bytes += static_cast<uint64_t>(read);
    if (entry_bytes > kMaxEntryBytes || static_cast<uint64_t>(read) > budget) {
      unzCloseCurrentFile(zip);
      return Outcome::kOverBudget;
    }
    budget -= static_cast<uint64_t>(read);
    if (!out.Write(buffer.data(), static_cast<size_t>(read))) {
      good = false;
      break;
    }
  }
  if (read < 0) good = false;
  // The close reports a checksum mismatch once the whole entry was read.
  if (unzCloseCurrentFile(zip) != UNZ_OK) good = false;
  if (!good) return Outcome::kFailed;
  const timespec times[2] = {EntryTime(date), EntryTime(date)};
  futimens(out.handle(), times);
  // An unpacking can be done again; a sync per file would make a large one crawl.
  return out.Commit(false) ? Outcome::kWritten : Outcome::kFailed;
}

}  // namespace

std::wstring UnzipToFolder(std::string archive, std::string folder, std::wstring name_part) {
  std::wstring result;
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  if (!PathExists(UTF8ToUTF16(folder), true)) CreateDirectoryRecursive(UTF8ToUTF16(folder));

  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return result;
  ScopedHandle base(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  unz_global_info64 global{};
  // Anything short of a whole unpacking gives "", so that a caller never takes a
  // partly unpacked archive for a complete one.
  bool complete = base.Get() >= 0 && unzGetGlobalInfo64(zip, &global) == UNZ_OK &&
                  WithinLimits(zip, global);
  bool spoiled = false;
  uint64_t budget = kMaxTotalBytes;
  std::set<std::vector<std::string>> swept;
  for (ZPOS64_T i = 0; complete && i < global.number_entry; ++i) {
    unz_file_info64 info{};
    if ((i > 0 && unzGoToNextFile(zip) != UNZ_OK) ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      complete = false;
      break;
    }
    std::vector<char> raw(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      complete = false;
      break;
    }
    const std::string stored(raw.data());  // a NUL ends the name, as it would anywhere
    const std::vector<std::string> parts = SplitComponents(StripUnsafePrefixes(stored));

    const unsigned long host = info.version >> 8;
    const bool has_unix_mode = host == kHostUnix || host == kHostMacOs;
    const mode_t unix_mode = has_unix_mode ? static_cast<mode_t>(info.external_fa >> 16) : 0;
    const mode_t type = unix_mode & S_IFMT;
    const bool is_folder = (!stored.empty() && IsSeparator(stored.back())) || type == S_IFDIR ||
                           (!has_unix_mode && (info.external_fa & kDosDirectory));
    // Links, devices, pipes and sockets are never made: only folders and plain files.
    const bool special = type != 0 && type != S_IFREG && type != S_IFDIR;

    std::string name;
    for (size_t p = 0; p < parts.size(); ++p) name += (p ? "/" : "") + parts[p];
    if (is_folder && !name.empty()) name += '/';

    // An entry that cannot be written spoils the result, but the others are still
    // written as far as they go; only a budget overrun stops at once.
    if (!parts.empty() && !special) {
      const size_t folders = is_folder ? parts.size() : parts.size() - 1;
      ScopedHandle parent(OpenFolderChain(base.Get(), parts, folders));
      if (parent.Get() < 0) {
        spoiled = true;
      } else if (!is_folder) {
        if (swept.insert({parts.begin(), parts.begin() + folders}).second)
          RemoveStaleReplacements(parent.Get(), std::string());
        const mode_t mode = (unix_mode & 0111) ? 0755 : 0644;
        const Outcome outcome =
            ExtractFile(zip, parent.Get(), parts.back(), mode, info.tmu_date, budget);
        if (outcome == Outcome::kOverBudget) complete = false;
        if (outcome == Outcome::kFailed) spoiled = true;
      }
    }

    // A skipped link is not part of what was unpacked, so it never names the result.
    if (!special && !name.empty() && !name_part.empty()) {
      const std::wstring wide_name = UTF8ToUTF16(name);
      if (!wide_name.empty() && wide_name.find(name_part) != std::wstring::npos) {
        result = UTF8ToUTF16(folder) + wide_name;
      }
    }
  }
  unzClose(zip);
  return complete && !spoiled ? result : std::wstring();
}
