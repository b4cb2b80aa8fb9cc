#pragma once

#include <cstddef>
#include <map>
#include <string>

// What a hold (a live manual load, a sync) keeps of the room's messages, counted in all and
// per sender: past a share of the bound, a sender's messages are left out while the others
// still have their room, so that one member's flood cannot push a seated student's moves
// out of the hold. The whole bound stays: several flooders together still meet it.
class HeldShares {
 public:
  // Each sender may keep a quarter of the bound, in messages and in bytes.
  static constexpr size_t kShares = 4;

  HeldShares(size_t maxMessages, size_t maxBytes)
      : maxMessages_(maxMessages), maxBytes_(maxBytes) {}

  // Whether a message of `bytes` from `sender` may be kept; counted when it may.
  bool Admit(const std::string& sender, size_t bytes) {
    Share& share = perSender_[sender];
    if (messages_ >= maxMessages_ || bytes_ + bytes > maxBytes_ ||
        share.messages >= maxMessages_ / kShares || share.bytes + bytes > maxBytes_ / kShares) {
      if (share.messages == 0) perSender_.erase(sender);
      return false;
    }
    Count(&share, bytes);
    return true;
  }
  // Counts a message kept again whatever the bound (one held before, held once more).
  void Keep(const std::string& sender, size_t bytes) { Count(&perSender_[sender], bytes); }
  void Clear() {
    perSender_.clear();
    messages_ = 0;
    bytes_ = 0;
  }
  size_t Messages() const { return messages_; }
  size_t Bytes() const { return bytes_; }

 private:
  struct Share {
    size_t messages = 0;
    size_t bytes = 0;
  };
  void Count(Share* share, size_t bytes) {
    ++share->messages;
    share->bytes += bytes;
    ++messages_;
    bytes_ += bytes;
  }
  size_t maxMessages_;
  size_t maxBytes_;
  size_t messages_ = 0;
  size_t bytes_ = 0;
  std::map<std::string, Share> perSender_;
};
