#include "command/heard_places.h"

#include <QByteArray>
#include <QCryptographicHash>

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

void HeardPlaces::Clear() {
  places_.clear();
  places_.shrink_to_fit();
  taken_.clear();
  takenBytes_ = 0;
}
