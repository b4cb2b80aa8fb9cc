#pragma once

// What the teacher's window heard of the lesson messages of its data channel, by their heard
// index (counted from 0 in the order heard; the classroom's sync finds the record place of
// each): for every index the digest of its payload and whether it was the teacher's own,
// and for every index where the live path took less than the message carried what it took.
// A rebuild takes each heard place as the live path took it, provided the record holds
// there what was heard (the record keeps no sender).
//
// A place costs 8 bytes and is kept for the whole lesson, so no refusal is ever forgotten;
// what a partly refused message kept is bounded in bytes, and past the bound such a
// message is noted as taken in nothing (a student's part lost at a rebuild, never a
// refusal).
//
// A member's message a hold left out past its share (it kept no payload) is noted with its
// sender's user id until something takes it: the record holds its bytes at its place, and
// a rebuild takes that copy as the gate takes it from him. A note costs 16 bytes, one at the
// most for each place, and goes once the place is noted heard again.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HeardPlaces {
 public:
  // The payload's 64-bit digest (a prefix of its SHA-256); never 0.
  static uint64_t Digest(const std::string& payload);

  // The message heard at `position`; a later note of the same place replaces it.
  void NoteHeard(int64_t position, const std::string& payload, bool own);
  // The live path took only `taken` (Base64 frames, "" nothing) of the message at position.
  void NoteTaken(int64_t position, std::string taken);

  // Whether a message was heard at position; its digest and whether it was the own.
  bool Heard(int64_t position, uint64_t* digest, bool* own) const;
  // What the live path took of the message at position, or null when it took all of it.
  const std::string* Taken(int64_t position) const;
  size_t TakenCount() const { return taken_.size(); }

  // The message at position (noted heard and taken in nothing) was left out by a hold, not
  // judged: `sender` is the user id it came under (0 where it names none the gate reads).
  void NoteLeftOutSender(int64_t position, int64_t sender);
  // Whether the message at position waits so for its sender's verdict; his id.
  bool LeftOutSender(int64_t position, int64_t* sender) const;
  size_t LeftOutCount() const { return leftOutSenders_.size() - forgottenNotes_; }
  // Whether some message heard at `from` or later waits so.
  bool LeftOutFrom(int64_t from) const;
  // One past the last place noted.
  int64_t End() const { return static_cast<int64_t>(places_.size()); }

  void Clear();

  // What partly taken messages keep at the most, together.
  static constexpr size_t kMaxTakenBytes = 8u << 20;

 private:
  // Per place: 0 not heard, else the digest with bit 0 set (heard) and bit 1 the own flag.
  std::vector<uint64_t> places_;
  std::map<int64_t, std::string> taken_;
  size_t takenBytes_ = 0;
  // (position, sender) by position; a note taken since holds kNoNote until the list is
  // made anew without it.
  static constexpr int64_t kNoNote = INT64_MIN;
  std::vector<std::pair<int64_t, int64_t>> leftOutSenders_;
  size_t forgottenNotes_ = 0;
  void ForgetLeftOutSender(int64_t position);
};
