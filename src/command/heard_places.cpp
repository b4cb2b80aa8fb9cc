#include "command/heard_places.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr uint64_t kHeardBit = 1;
constexpr uint64_t kOwnBit = 2;
constexpr uint64_t kFlagBits = kHeardBit | kOwnBit;

}  // namespace

uint64_t HeardPlaces::Digest(const std::string& payload) {
  // A strong digest: a student who knows what the teacher heard cannot make other bytes
  // that pass for it.
  const QByteArray hash = QCryptographicHash::hash(
      QByteArray::fromRawData(payload.data(), static_cast<int>(payload.size())),
      QCryptographicHash::Sha256);
  uint64_t digest = 0;
  for (int i = 0; i < 8; ++i) digest = digest << 8 | static_cast<uint8_t>(hash[i]);
  // The two low bits carry the flags of a place.
  return (digest & ~kFlagBits) | kHeardBit;
}

void HeardPlaces::NoteHeard(int64_t position, const std::string& payload, bool own) {
  if (position < 0) return;
  const size_t at = static_cast<size_t>(position);
  if (at >= places_.size()) places_.resize(at + 1, 0);
  places_[at] = Digest(payload) | (own ? kOwnBit : 0);
  ForgetLeftOutSender(position);
  auto it = taken_.find(position);
  if (it != taken_.end()) {
    takenBytes_ -= it->second.size();
    taken_.erase(it);
  }
}

void HeardPlaces::NoteTaken(int64_t position, std::string taken) {
  if (position < 0) return;
  std::string& slot = taken_[position];
  takenBytes_ -= slot.size();
  // Past the bound what a student's message kept is left out rather than trusted.
  if (takenBytes_ + taken.size() > kMaxTakenBytes) taken.clear();
  takenBytes_ += taken.size();
  slot = std::move(taken);
}

bool HeardPlaces::Heard(int64_t position, uint64_t* digest, bool* own) const {
  if (position < 0 || static_cast<size_t>(position) >= places_.size()) return false;
  const uint64_t place = places_[static_cast<size_t>(position)];
  if (!(place & kHeardBit)) return false;
  if (digest) *digest = (place & ~kFlagBits) | kHeardBit;
  if (own) *own = (place & kOwnBit) != 0;
  return true;
}

const std::string* HeardPlaces::Taken(int64_t position) const {
  auto it = taken_.find(position);
  return it == taken_.end() ? nullptr : &it->second;
}

void HeardPlaces::NoteLeftOutSender(int64_t position, int64_t sender) {
  if (position < 0 || sender == kNoNote) return;
  auto byPosition = [](const std::pair<int64_t, int64_t>& note, int64_t p) { return note.first < p; };
  // Noted as they are heard: almost always past the last one.
  auto at = std::lower_bound(leftOutSenders_.begin(), leftOutSenders_.end(), position, byPosition);
  if (at != leftOutSenders_.end() && at->first == position) {
    if (at->second == kNoNote) --forgottenNotes_;
    at->second = sender;
    return;
  }
  leftOutSenders_.insert(at, {position, sender});
}

bool HeardPlaces::LeftOutSender(int64_t position, int64_t* sender) const {
  auto byPosition = [](const std::pair<int64_t, int64_t>& note, int64_t p) { return note.first < p; };
  auto at = std::lower_bound(leftOutSenders_.begin(), leftOutSenders_.end(), position, byPosition);
  if (at == leftOutSenders_.end() || at->first != position || at->second == kNoNote) return false;
  if (sender) *sender = at->second;
  return true;
}

bool HeardPlaces::LeftOutFrom(int64_t from) const {
  auto byPosition = [](const std::pair<int64_t, int64_t>& note, int64_t p) { return note.first < p; };
  for (auto at = std::lower_bound(leftOutSenders_.begin(), leftOutSenders_.end(), from, byPosition);
       at != leftOutSenders_.end(); ++at)
    if (at->second != kNoNote) return true;
  return false;
}

void HeardPlaces::ForgetLeftOutSender(int64_t position) {
  if (leftOutSenders_.empty() || position > leftOutSenders_.back().first) return;
  auto byPosition = [](const std::pair<int64_t, int64_t>& note, int64_t p) { return note.first < p; };
  auto at = std::lower_bound(leftOutSenders_.begin(), leftOutSenders_.end(), position, byPosition);
  if (at == leftOutSenders_.end() || at->first != position || at->second == kNoNote) return;
  at->second = kNoNote;
  // Each note taken is forgotten in place; the list is made anew once they are half of it,
  // so that taking a flood's notes one by one costs no more than their count.
  if (++forgottenNotes_ * 2 <= leftOutSenders_.size()) return;
  leftOutSenders_.erase(std::remove_if(leftOutSenders_.begin(), leftOutSenders_.end(),
                                       [](const std::pair<int64_t, int64_t>& note) {
                                         return note.second == kNoNote;
                                       }),
                        leftOutSenders_.end());
  forgottenNotes_ = 0;
}

void HeardPlaces::Clear() {
  places_.clear();
  places_.shrink_to_fit();
  taken_.clear();
  takenBytes_ = 0;
  leftOutSenders_.clear();
  leftOutSenders_.shrink_to_fit();
  forgottenNotes_ = 0;
}
