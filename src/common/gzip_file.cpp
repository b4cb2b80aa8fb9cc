#include "common/gzip_file.h"

#include "base/file_util.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>

namespace {
constexpr unsigned kChunk = 1u << 16;
// Far beyond any lesson record or recovery file; a file that unpacks to more is not one
// of ours, however small it is on disk.
constexpr size_t kMaxContent = size_t(64) << 20;
// gzwrite takes an unsigned length but reports it as an int.
constexpr size_t kMaxWrite = 1u << 30;
}  // namespace

std::string ReadGzipFile(std::wstring path, bool* ok) {
  if (ok) *ok = false;
  const std::string native = PathToNative(path);
  gzFile file = gzopen(native.c_str(), "rbe");
  if (!file) return std::string();
  gzbuffer(file, kChunk);

  std::string result;
  char buffer[kChunk];
  int read = 0;
  while ((read = gzread(file, buffer, kChunk)) > 0) {
    if (static_cast<size_t>(read) > kMaxContent - result.size()) {
      gzclose(file);
      return std::string();
    }
    result.append(buffer, read);
  }
  int error = Z_OK;
  gzerror(file, &error);
  // A stream cut off in the middle shows as Z_BUF_ERROR, from gzerror or from the close.
  const bool whole = read == 0 && error == Z_OK;
  const int closed = gzclose(file);
  if (ok) *ok = whole && closed == Z_OK;
  return result;
}

bool WriteGzipFile(std::wstring path, std::string data) {
  FileReplacer out;
  if (!out.Open(path)) return false;
  // zlib closes its own descriptor; the replacer keeps the temporary.
  const int fd = dup(out.handle());
  if (fd < 0) return false;
  gzFile file = gzdopen(fd, "wb");
  if (!file) {
    close(fd);
    return false;
  }
  bool accepted = true;
  for (size_t offset = 0; offset < data.size();) {
    const unsigned length = static_cast<unsigned>(std::min(kMaxWrite, data.size() - offset));
    if (gzwrite(file, data.data() + offset, length) != static_cast<int>(length)) {
      accepted = false;
      break;
    }
    offset += length;
  }
  // The close writes the last compressed block; a failure there (a full disk) is a
  // failed write too.
  const bool closed = gzclose(file) == Z_OK;
  return accepted && closed && out.Commit();
}
