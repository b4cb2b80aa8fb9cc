#include "common/gzip_file.h"

#include "base/file_util.h"

#include <QSaveFile>
#include <QString>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>

namespace {
constexpr unsigned kChunk = 1u << 16;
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
  while ((read = gzread(file, buffer, kChunk)) > 0) result.append(buffer, read);
  int error = Z_OK;
  gzerror(file, &error);
  // A stream cut off in the middle shows as Z_BUF_ERROR, from gzerror or from the close.
  const bool whole = read == 0 && error == Z_OK;
  const int closed = gzclose(file);
  if (ok) *ok = whole && closed == Z_OK;
  return result;
}

bool WriteGzipFile(std::wstring path, std::string data) {
  QSaveFile out(QString::fromStdString(PathToNative(path)));
  if (!out.open(QIODevice::WriteOnly)) return false;
  const int fd = dup(out.handle());
  if (fd < 0) {
    out.cancelWriting();
    return false;
  }
  gzFile file = gzdopen(fd, "wb");
  if (!file) {
    close(fd);
    out.cancelWriting();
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
  if (!accepted || !closed) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}
