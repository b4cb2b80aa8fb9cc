#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstring>

// Reads a random-access device a block at a time from any offset, for the walks over a
// picture's container: small heads byte by byte from the block, bodies skipped by moving
// the offset (a seek, not a read, once past the block), coded data searched for a byte a
// block at a time. A walk so costs the number of heads it reads plus the bytes it
// searches, never the bytes it skips.
class BlockReader {
 public:
  explicit BlockReader(QIODevice& device) : device_(device) {}

  // The next byte, or -1 at the end of the file (or on a read error).
  int Get() {
    if (at_ == block_.size() && !Next()) return -1;
    return static_cast<unsigned char>(block_[at_++]);
  }

  // The next n bytes into out; false when the file ends first.
  bool Read(unsigned char* out, int n) {
    for (int i = 0; i < n; ++i) {
      const int c = Get();
      if (c < 0) return false;
      out[i] = static_cast<unsigned char>(c);
    }
    return true;
  }

  // Moves past n bytes; false when that is beyond the end of the file.
  bool Skip(qint64 n) { return n >= 0 && SeekTo(base_ + at_ + n); }

  // Moves to the absolute offset; false beyond the end of the file.
  bool SeekTo(qint64 offset) {
    if (offset < 0) return false;
    if (offset >= base_ && offset <= base_ + block_.size()) {
      at_ = static_cast<int>(offset - base_);
      return true;
    }
    base_ = offset;
    block_.clear();
    at_ = 0;
    return offset <= device_.size();
  }

  // Where the next byte comes from.
  qint64 Offset() const { return base_ + at_; }

  // The bytes from the next one to the end of the block, a block read in when none are
  // left; false at the end of the file. For a search that runs over the bytes in place.
  bool Window(const unsigned char** data, int* n) {
    if (at_ == block_.size() && !Next()) return false;
    *data = reinterpret_cast<const unsigned char*>(block_.constData()) + at_;
    *n = block_.size() - at_;
    return true;
  }
  // Moves past n bytes of the window.
  void Advance(int n) { at_ += n; }

 private:
  static constexpr qint64 kBlock = 64 * 1024;

  bool Next() {
    base_ += block_.size();
    at_ = 0;
    block_.clear();
    if (!device_.seek(base_)) return false;
    block_ = device_.read(kBlock);
    return !block_.isEmpty();
  }

  QIODevice& device_;
  QByteArray block_;
  qint64 base_ = 0;  // the device offset of block_[0]
  int at_ = 0;
};
