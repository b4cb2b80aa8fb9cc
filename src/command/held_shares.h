#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

// Whose room in a hold a message takes, as the receiver judges it by what it knows (the
// room's member list), never by the id the message names alone: ids the room does not
// know share one share, so that no one gains room by making ids up.
struct HoldClaim {
  // The share it counts in.
  std::string share;
  // A seated player's move, named by his seat, its side and its point (at most
  // HeldShares::kMaxReservedMoves of them): the first message of each such move is kept
  // past every share and the bound (a player's moves are few, bounded by the board), so
  // that no flood, not even one under his own id, pushes his moves out. "" none.
  std::string seatedMove;
  // Where the seats are not known yet (the entry's member list has none before the record's
  // rebuild), any known student may be a seated player: his moves are kept so too, under
  // this name of his, up to one seat's moves for each (kMaxMovesOfOneSeat), so that no one
  // of them takes the room of the others. "" the seat is known.
  std::string unseatedMover;
  // A member's heartbeats alone: held or not they change nothing, so they take no room, and
  // a flood of them pushes nothing out.
  bool heartbeatsOnly = false;
  // Nothing of it is taken whoever sent it (heartbeats, what only the teacher sends): left
  // out, no sender of it is kept for a rebuild to judge it by.
  bool nothingToTake = false;
};

// What a hold (a live manual load, a sync) keeps of the room's messages, counted in all and
// per share (HoldClaim): past a share of the bound, its messages are left out while the
// other shares still have their room, so that one member's flood cannot push the others'
// messages out of the hold. The whole bound stays: several flooders together still meet
// it; a seated player's moves are kept past it.
class HeldShares {
 public:
  // Each sender may keep a quarter of the bound, in messages and in bytes.
  static constexpr size_t kShares = 4;

  HeldShares(size_t maxMessages, size_t maxBytes)
      : maxMessages_(maxMessages), maxBytes_(maxBytes) {}

  // The seated players' moves kept past the shares at the most (three seats as the member
  // model numbers them, two sides, the points of the largest board), and the size of such
  // a message at the most.
  static constexpr size_t kMaxMovesOfOneSeat = 2 * 19 * 19;
  static constexpr size_t kMaxReservedMoves = 3 * kMaxMovesOfOneSeat;
  static constexpr size_t kMaxMoveBytes = 256;

  // Whether a message of `bytes` may be kept under claim; counted when it may.
  bool Admit(const HoldClaim& claim, size_t bytes) {
    if (claim.heartbeatsOnly) return false;
    if (!claim.seatedMove.empty() && bytes <= kMaxMoveBytes &&
        reservedMoves_.size() < kMaxReservedMoves &&
        (claim.unseatedMover.empty() || unseatedMoves_[claim.unseatedMover] < kMaxMovesOfOneSeat) &&
        reservedMoves_.insert(claim.seatedMove).second) {
      if (!claim.unseatedMover.empty()) ++unseatedMoves_[claim.unseatedMover];
      return true;
    }
    return Admit(claim.share, bytes);
  }
  // Whether a message of `bytes` in the share `sender` may be kept; counted when it may.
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
    reservedMoves_.clear();
    unseatedMoves_.clear();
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
  std::set<std::string> reservedMoves_;
  // The moves kept past the shares for each mover whose seat was not known.
  std::map<std::string, size_t> unseatedMoves_;
};
