/*
 * Appends records to a file and reads them back, keeping to whole records. An append finds the end
 * of the last whole record, from the remembered size or by walking the heads, cuts off what
 * follows, checks the size cap and writes there. The remembered ends are shared by the process
 * under a mutex, which is not held during the file work, so appends to one path must not overlap.
 */
#include "command/whiteboard_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "command/byte_order.h"
#include "command/whiteboard_record.h"

namespace {

std::atomic<size_t> g_writeChunk{0};
std::atomic<bool> g_sync{true};

// Where each file was last left whole by this process, so that an append to a file that
// nobody else touched skips walking its record heads again.
struct KnownEnds {
  std::mutex lock;
  std::map<std::string, off_t> ends;
};
KnownEnds& Known() {
  static KnownEnds known;
  return known;
}

bool ReadFully(int fd, void* buffer, size_t size, off_t offset) {
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 is the end of the file, so a range that is only partly there counts as a
    // failure.
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// The length of the file's prefix made of whole records, reading only the heads.
off_t WholeRecordsEnd(int fd, off_t size) {
  off_t p = 0;
  // Needs a full 8-byte head although only its 4 length bytes are read. In a 50-byte file with
  // records of 20 and 24 bytes, the walk stops at 44, as 6 bytes are left.
  while (size - p >= static_cast<off_t>(kRecordHeadSize)) {
    unsigned char head[4];
    if (!ReadFully(fd, head, sizeof head, p)) break;
    const uint32_t length = static_cast<uint32_t>(ReadInt32LE(head));
    if (length < kRecordHeadSize || static_cast<off_t>(length) > size - p) break;
    p += length;
  }
  return p;
}

bool WriteAt(int fd, const std::string& data, off_t offset) {
  const size_t chunk = g_writeChunk.load();
  size_t done = 0;
  while (done < data.size()) {
    size_t piece = data.size() - done;
    if (chunk > 0 && piece > chunk) piece = chunk;
    // pwrite may take fewer bytes than asked, so the loop goes on from what was really written.
    const ssize_t n = pwrite(fd, data.data() + done, piece, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool AppendRecordsToFile(const std::string& path, const std::string& records, std::string* error,
                         bool* full) {
  if (full) *full = false;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = std::string("open: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  off_t end = 0;
  if (ok) {
    {
      std::lock_guard<std::mutex> lock(Known().lock);
      auto known = Known().ends.find(path);
      // The remembered end counts only while the file still has that size; -1 asks for the walk.
      end = known != Known().ends.end() && known->second == st.st_size ? st.st_size : -1;
    }
    if (end < 0) end = WholeRecordsEnd(fd, st.st_size);
    // A torn tail left by a crash goes before anything is appended after it.
    if (end < st.st_size) ok = ftruncate(fd, end) == 0;
  }
  // The end is tested first so that the subtraction from the cap cannot wrap.
  if (ok && (static_cast<size_t>(end) > kMaxRecordFileSize ||
             records.size() > kMaxRecordFileSize - static_cast<size_t>(end))) {
    if (full) *full = true;
    if (error) *error = "the file would pass " + std::to_string(kMaxRecordFileSize) + " bytes";
    close(fd);
    return false;
  }
  if (ok && !WriteAt(fd, records, end)) {
    ok = false;
    // The ftruncate below may overwrite errno, and the caller should get the reason of the write.
    const int saved = errno;
    if (ftruncate(fd, end) != 0) {
      // The torn piece stays; the next append cuts it off.
    }
    errno = saved;
  }
  if (ok && g_sync) fdatasync(fd);
  if (!ok && error) *error = std::strerror(errno);
  {
    std::lock_guard<std::mutex> lock(Known().lock);
    if (ok) {
      Known().ends[path] = end + static_cast<off_t>(records.size());
    } else {
      // Forgotten after a failure, so the next append walks the heads instead of relying on an old
      // end.
      Known().ends.erase(path);
    }
  }
  close(fd);
  return ok;
}

std::string ReadWholeRecordsFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string data;
  char buffer[65536];
  while (data.size() < kMaxRecordFileSize) {
    const size_t want = std::min(sizeof buffer, kMaxRecordFileSize - data.size());
    const ssize_t n = read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // Drops a torn tail, and also a record that the size cap cut in the middle.
  data.resize(WholeRecordsLength(data));
  return data;
}

void SetRecordWriteForTesting(size_t chunkBytes, bool sync) {
  g_writeChunk = chunkBytes;
  g_sync = sync;
}
