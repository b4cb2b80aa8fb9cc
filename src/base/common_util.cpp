/*
 * Gathers free helpers that keep no state between calls. The folder functions turn the wide path
 * into a native one ending in a slash, then recurse through ForEachEntry, which DeleteTree and
 * TreeSize share, so both decide in the same way what counts as a folder. The remaining functions
 * convert digits, colours, bytes and numerals, split texts and hash them.
 */
#include "base/common_util.h"

#include "base/file_util.h"
#include "base/string_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

// An empty path stays empty instead of becoming "/", so that the callers can turn it away;
// otherwise DeleteDirectoryTree would start at the root.
std::string FolderWithSeparator(const std::wstring& folder) {
  std::string native = PathToNative(folder);
  if (!native.empty() && native.back() != '/') native.push_back('/');
  return native;
}

// Calls visit(path, is_directory) for every entry of a folder but "." and "..".
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    bool is_directory = entry->d_type == DT_DIR;
    // Some file systems do not report the type, so it is asked for here. lstat looks at the link
    // itself, which keeps DeleteTree from walking into the target of a linked folder. If lstat
    // fails, the entry counts as a file.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      is_directory = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    visit(path, is_directory);
  }
  closedir(dir);
  return true;
}

void DeleteTree(const std::string& folder) {
  // The contents go first, since rmdir only takes an empty folder. A folder that cannot be opened
  // is left alone, and one that still holds an entry makes rmdir fail and stays.
  if (!ForEachEntry(folder, [](const std::string& path, bool is_directory) {
        if (is_directory) {
          DeleteTree(path + "/");
        } else {
          unlink(path.c_str());
        }
      }))
    return;
  rmdir(folder.c_str());
}

// Regular files only: seeking to the end of an opened folder gives a bogus size, and a
// FIFO would block a plain open for good.
int64_t NativeFileSize(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  int64_t size = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(st.st_size);
  close(fd);
  return size;
}

int64_t TreeSize(const std::string& folder) {
  int64_t total = 0;
  ForEachEntry(folder, [&total](const std::string& path, bool is_directory) {
    // A link to a regular file adds the size of its target, because open follows it; a link to a
    // folder arrives as a non-directory and adds 0. A file with two hard links below the folder
    // counts twice.
    total += is_directory ? TreeSize(path + "/") : NativeFileSize(path);
  });
  return total;
}

// Reads at most two digits and stops at the first character that is not hexadecimal: "7g" gives 7,
// "g7" gives 0. A lone digit at the end counts by itself, so "F" is 15.
int ReadHexPair(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  std::istringstream stream(text.substr(pos, 2));
  int value = 0;
  stream >> std::hex >> value;
  return stream.fail() ? 0 : (value & 0xFF);
}

const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kDigitUnits[] = {"", "十", "百", "千"};
const char* const kGroupUnits[] = {"", "万", "亿", "万亿"};

// Builds the text from the lowest digit up. A zero is written only directly above a nonzero digit,
// so a run of zeros gives one 零 and trailing zeros give none: 1001 becomes 一, 零一, then 一千零一.
std::string FourDigitsToChineseNumerals(unsigned group) {
  std::string text;
  bool below_nonzero = false;
  for (int j = 0; group > 0 && j < 4; ++j, group /= 10) {
    const unsigned d = group % 10;
    if (d != 0) {
      text = std::string(kDigits[d]) + kDigitUnits[j] + text;
    } else if (below_nonzero) {
      text = kDigits[0] + text;
    }
    below_nonzero = d != 0;
  }
  return text;
}

template <typename S>
void SplitDroppingEmpty(const S& text, const S& delimiter, std::vector<S>& out) {
  out.clear();
  // An empty delimiter has to stop here: find would match it at pos again and again and the loop
  // below would not end.
  if (text.empty() || delimiter.empty()) return;
  size_t pos = 0;
  for (size_t hit = text.find(delimiter); hit != S::npos; hit = text.find(delimiter, pos)) {
    // Adjacent delimiters give hit == pos and add nothing: "a,,b" split at "," yields "a" and "b".
    if (hit > pos) out.push_back(text.substr(pos, hit - pos));
    pos = hit + delimiter.size();
  }
  if (pos < text.size()) out.push_back(text.substr(pos));
}

}  // namespace

void DeleteDirectoryTree(std::wstring folder) {
  const std::string native = FolderWithSeparator(folder);
  if (native.empty()) return;
  DeleteTree(native);
}

int64_t GetFolderSize(std::wstring folder) {
  const std::string native = FolderWithSeparator(folder);
  return native.empty() ? 0 : TreeSize(native);
}

int64_t GetFileSizeByStream(std::wstring path) {
  const std::string native = PathToNative(path);
  return native.empty() ? 0 : NativeFileSize(native);
}

std::string FormatOneDecimal(double value) { return StringPrintf("%.1f", value); }

std::string FormatTwoDecimals(double value) { return StringPrintf("%.2f", value); }

void ParseThreeDigits(std::vector<int>& out, std::string text) {
  if (text.size() < 3) return;
  for (size_t i = 0; i < 3; ++i) {
    int digit = 0;
    if (!StringToInt(text.substr(i, 1), &digit)) digit = 0;
    out.push_back(digit);
  }
}

int ParseHexColor(std::string text) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  const int red = ReadHexPair(text, 0);
  const int green = ReadHexPair(text, 2);
  const int blue = ReadHexPair(text, 4);
  // Red ends up in the lowest byte: "#FF8000" gives 0 * 65536 + 128 * 256 + 255 = 33023, which is
  // 0x0080FF.
  return blue * 65536 + green * 256 + red;
}

bool IntToLittleEndianBytes(int value, char* buffer, int len) {
  int64_t rest = value;
  int64_t unit = 1;  // 256^i
  for (int i = 0; i < len; ++i) {
    if (i >= 4) {  // an int has nothing left beyond four bytes
      buffer[i] = 0;
      continue;
    }
    // Each remainder is subtracted before the next byte, so a negative value reaches 0 early: -257
    // leaves -1, then -256, and writes FF FF 00 00. The 64-bit types are needed because unit * 256
    // reaches 2^32 at the fourth byte.
    const int64_t r = rest % (unit * 256);  // takes the sign of the value
    buffer[i] = static_cast<char>(r / unit);
    rest -= r;
    unit *= 256;
  }
  return true;
}

void NumberToChineseNumerals(unsigned value, std::string& out) {
  out.clear();
  if (value == 0) {
    out = kDigits[0];
    return;
  }
  unsigned below = 0;
  for (int k = 0; value > 0 && k < 4; ++k, value /= 10000) {
    const unsigned group = value % 10000;
    // A lower group with fewer than four digits needs a 零 before it: 10001 splits into 1 and 1 and
    // gives 一万零一. Since below holds just the previous group, an empty group between adds no second
    // one: 100000001 gives 一亿零一.
    if (k > 0 && below >= 1 && below <= 999) out = kDigits[0] + out;
    if (group > 0) out = FourDigitsToChineseNumerals(group) + kGroupUnits[k] + out;
    below = group;
  }
}

void SplitString(const std::string& text, const std::string& delimiter,
                 std::vector<std::string>& out) {
  SplitDroppingEmpty(text, delimiter, out);
}

void SplitWString(const std::wstring& text, const std::wstring& delimiter,
                  std::vector<std::wstring>& out) {
  SplitDroppingEmpty(text, delimiter, out);
}

int BkdrHash(std::string text) {
  uint32_t h = 0;
  // Going through signed char gives the same hash on platforms where char is unsigned. The sum
  // wraps modulo 2^32; "ab" gives 97 * 131 + 98 = 12805.
  for (char c : text) h = h * 131 + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(c)));
  return static_cast<int>(h & 0x7FFFFFFF);
}
