#include "classroom/model/classroom_sync.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "command/lesson_command_frame.h"
#include "common/log.h"

void ClassroomSync::ConnectionUp() {
  ++generation_;
  unreadPending_ = 0;
  syncMark_.clear();
  heardMark_.clear();
  fetchedFrom_ = std::numeric_limits<int64_t>::max();
  // The first connection's period began with the window: what it heard before the join
  // came on that connection too.
  if (state_ != State::kEntering && periods_.back().firstHeard != nextHeard_) {
    Period period;
    period.firstHeard = nextHeard_;
    periods_.push_back(std::move(period));
  } else if (state_ != State::kEntering) {
    periods_.back().anchors.clear();
    periods_.back().start = -1;
  }
  if (state_ == State::kLive) syncFirstHeard_ = nextHeard_;
  state_ = State::kWaitingForMark;
}

bool ClassroomSync::MarkSent(std::string payload) {
  if (state_ != State::kWaitingForMark) return false;
  syncMark_ = std::move(payload);
  std::vector<std::string>& sent = periods_.back().marksSent;
  if (!syncMark_.empty() && sent.size() < kMaxMarksSent) sent.push_back(syncMark_);
  if (!syncMark_.empty()) return false;
  state_ = State::kFetching;
  fetchedFrom_ = nextHeard_;
  return true;
}

bool ClassroomSync::MarkWaitOver(uint64_t generation) {
  if (generation != generation_ || state_ != State::kWaitingForMark) return false;
  LOG_WAR(L"ClassroomSync: the sync's mark did not come back in time; fetching without it");
  state_ = State::kFetching;
  fetchedFrom_ = nextHeard_;
  return true;
}

void ClassroomSync::ConnectionLost() {
  ++generation_;
  unreadPending_ = 0;
  syncMark_.clear();
  heardMark_.clear();
  if (state_ == State::kLive) syncFirstHeard_ = nextHeard_;
  // The first sync that never got a connection keeps waiting for its first record.
  if (state_ != State::kEntering) state_ = State::kLost;
}

ClassroomSync::Heard ClassroomSync::Hear(HeardLessonMessage* message, bool holdsPlace, bool mark,
                                         const Claim* claim, HeardLessonMessage* superseded) {
  if (superseded) superseded->position = -1;
  message->position = holdsPlace ? nextHeard_++ : -1;
  // Who each index came from, as its envelope named him: a message handed twice comes under
  // its first's id.
  if (holdsPlace) senders_.push_back(SenderDigest(*message));
  if (holdsPlace && unreadPending_ > 0) {
    unreadBefore_[message->position] = unreadPending_;
    unreadPending_ = 0;
  }
  if (holdsPlace && mark) periods_.back().anchors.push_back({message->position, message->payload});
  if (state_ == State::kLive) return Heard::kLive;
  // What is not the window's own is bounded like every input of a peer, in all and per
  // share, whatever id it names; the own are kept, each once (a copy of its bytes is
  // someone else's). One left out keeps its index: the record's place stays his, taken in
  // nothing.
  Claim named;
  if (!claim) {
    named.own = mark;
    named.hold.share = message->sender;
    claim = &named;
  }
  bool own = false;
  if (claim->own) {
    int& copies = ownHeld_[HeardPlaces::Digest(message->payload)];
    own = copies < std::max(claim->ownCopies, 1);
    if (own)
      ++copies;
    else
      message->fromPeer = 1;  // taken, after the rebuild, as a member's the room does not know
  }
  if (!own && !heldMembers_.Admit(claim->hold, message->payload.size())) {
    // His last hand stands in the place of the one he set before it: one a student at the
    // most, whatever else came under his id.
    auto kept = claim->hand.empty() ? keptHands_.end() : keptHands_.find(claim->hand);
    if (claim->hand.empty() || message->payload.size() > HeldShares::kMaxMoveBytes ||
        (kept == keptHands_.end() && keptHands_.size() >= kMaxKeptHands))
      return holdsPlace ? Heard::kLeftOut : Heard::kHeld;
    if (kept != keptHands_.end()) {
      Held& before = held_[kept->second];
      // The same hand again (handed twice, or sent again) leaves his hand as it is: the one kept
      // stands, so that a copy the rebuild sets aside never takes its place.
      if (before.message.payload == message->payload) return holdsPlace ? Heard::kLeftOut : Heard::kHeld;
      if (superseded) *superseded = std::move(before.message);
      before.message = HeardLessonMessage();
      dropped_.insert(kept->second);
      kept->second = held_.size();
    } else {
      keptHands_.emplace(claim->hand, held_.size());
    }
    held_.push_back({*message, holdsPlace});
    // The replaced ones cost an entry each until they go: bounded by those still held.
    if (dropped_.size() > 64 && dropped_.size() * 2 > held_.size()) DropReplacedHands();
    return Heard::kHeld;
  }
  // Any mark of this connection heard back ends the wait: the first may be lost on its way
  // while one sent after it comes back, and the room holds everything before it as well.
  // (A mark of an earlier connection is no mark here: the window forgets those at the
  // connection's start, and a heartbeat it did not send is none.)
  const bool syncMark = mark && holdsPlace && state_ == State::kWaitingForMark && !syncMark_.empty();
  held_.push_back({*message, holdsPlace});
  if (!syncMark) return Heard::kHeld;
  state_ = State::kFetching;
  fetchedFrom_ = nextHeard_;
  heardMark_ = message->payload;
  return Heard::kMarkHeard;
}

uint64_t ClassroomSync::SenderDigest(const HeardLessonMessage& message) {
  return HeardPlaces::Digest("id " + message.sender);
}

bool ClassroomSync::TakesRecord(uint64_t generation) const {
  if (state_ == State::kEntering) return true;
  return state_ == State::kFetching && generation == generation_;
}

bool ClassroomSync::RecordLagsTheMark(const std::vector<std::string>& recorded) const {
  if (state_ != State::kFetching || heardMark_.empty()) return false;
  return std::find(recorded.begin(), recorded.end(), heardMark_) == recorded.end();
}

namespace {

using classroom_record::PlaceSource;
using classroom_record::RecordPlace;

// Greedily, in order, the places of `candidates` (record places with their payloads'
// digests) that hold the messages of `wanted`, each once: the first copy of a message in
// the record is the one sent first.
template <typename Mark>
void MatchInOrder(const std::vector<uint64_t>& wanted, const std::vector<int64_t>& candidates,
                  const std::vector<uint64_t>& digests, Mark mark) {
  size_t next = 0;
  for (int64_t place : candidates) {
    if (next == wanted.size()) break;
    if (digests[static_cast<size_t>(place)] != wanted[next]) continue;
    mark(place);
    ++next;
  }
}

// The record places of [from, to) by their payloads' digests, each digest's in order: the
// first place at or after a given one that holds some bytes is found without a scan, so a
// flood of messages found nowhere costs no more than its length.
class PlacesByDigest {
 public:
  PlacesByDigest(const std::vector<uint64_t>& digests, int64_t from, int64_t to) {
    for (int64_t q = from; q < to; ++q) places_[digests[static_cast<size_t>(q)]].push_back(q);
  }
  // The first place >= from holding `digest` for which usable(place), or -1.
  template <typename Usable>
  int64_t FirstFrom(uint64_t digest, int64_t from, Usable usable) const {
    auto it = places_.find(digest);
    if (it == places_.end()) return -1;
    for (auto q = std::lower_bound(it->second.begin(), it->second.end(), from);
         q != it->second.end(); ++q)
      if (usable(*q)) return *q;
    return -1;
  }
  // The last place <= to holding `digest`, or -1.
  int64_t LastUpTo(uint64_t digest, int64_t to) const {
    auto it = places_.find(digest);
    if (it == places_.end()) return -1;
    auto q = std::upper_bound(it->second.begin(), it->second.end(), to);
    return q == it->second.begin() ? -1 : *std::prev(q);
  }
  // Every place holding `digest`, in order.
  const std::vector<int64_t>& All(uint64_t digest) const {
    static const std::vector<int64_t> none;
    auto it = places_.find(digest);
    return it == places_.end() ? none : it->second;
  }

 private:
  std::unordered_map<uint64_t, std::vector<int64_t>> places_;
};

// The first record place of a connection none of whose marks the record holds where the
// window heard it: `heard` is what the window heard on it (payload digests in heard order,
// 0 where none is known), and one connection hands over what the service recorded in its
// order and without a gap, so the connection's places read, place for place, as `heard`
// from their first on. Searched from `from`. markPlace (-1 none) is the place of a mark the
// window sent on the connection and never heard back: the connection holds it, among what
// was heard there (its echo lost, or late behind them). Without one, what was heard lies at
// the record's end, all of it or, where the record was served before the last of it came,
// its first part. Where repeats leave it open, the first such place is taken; where nothing
// reads so, the connection begins after the mark, or after the record.
// The record places from `from` to `size` save the mark and his places never heard back
// (`his`, in order), in order: none of those was heard. *markAt: the index among them the
// mark's place would have (-1 none).
std::vector<int64_t> PlacesWhatWasHeardMayHold(int64_t size, int64_t from, int64_t markPlace,
                                               const std::vector<int64_t>& his, int64_t* markAt) {
  std::vector<int64_t> places;
  *markAt = -1;
  auto next = std::lower_bound(his.begin(), his.end(), from);
  for (int64_t q = from; q < size; ++q) {
    if (q == markPlace) *markAt = static_cast<int64_t>(places.size());
    while (next != his.end() && *next < q) ++next;
    if (q == markPlace || (next != his.end() && *next == q)) continue;
    places.push_back(q);
  }
  return places;
}

int64_t ConnectionStart(const std::vector<uint64_t>& digests, int64_t from,
                        const std::vector<uint64_t>& heard, int64_t markPlace,
                        const std::vector<int64_t>& his, bool* whole) {
  *whole = false;
  const int64_t size = static_cast<int64_t>(digests.size());
  from = std::min(std::max<int64_t>(from, 0), size);
  if (markPlace < from || markPlace >= size) markPlace = -1;
  // The record from `from` on without the mark and his other places never heard back (his
  // marks sent after it, his messages whose echo was lost): none of them was heard. Each
  // place of the text keeps its record place.
  int64_t markAt = -1;
  const std::vector<int64_t> placeOf = PlacesWhatWasHeardMayHold(size, from, markPlace, his, &markAt);
  std::vector<uint64_t> text;
  text.reserve(placeOf.size());
  for (int64_t q : placeOf) text.push_back(digests[static_cast<size_t>(q)]);
  const int64_t m = static_cast<int64_t>(text.size());
  const int64_t n = static_cast<int64_t>(heard.size());
  const int64_t fallback = markPlace >= 0 ? markPlace : size;
  if (n == 0) {
    *whole = true;
    return fallback;
  }
  // z[i]: how far heard from i reads as heard from 0; along[t]: how far the text from t
  // reads as heard from 0 (both in linear time, whatever the repeats).
  std::vector<int64_t> z(static_cast<size_t>(n), 0);
  z[0] = n;
  for (int64_t i = 1, l = 0, r = 0; i < n; ++i) {
    int64_t len = i < r ? std::min(r - i, z[static_cast<size_t>(i - l)]) : 0;
    while (i + len < n && heard[static_cast<size_t>(i + len)] != 0 &&
           heard[static_cast<size_t>(i + len)] == heard[static_cast<size_t>(len)])
      ++len;
    z[static_cast<size_t>(i)] = len;
    if (i + len > r) {
      l = i;
      r = i + len;
    }
  }
  auto reads = [&](int64_t t, int64_t len) {
    return len < n && t + len < m && heard[static_cast<size_t>(len)] != 0 &&
           text[static_cast<size_t>(t + len)] == heard[static_cast<size_t>(len)];
  };
  // The starts that may be the connection's: around the mark, or at the record's end. Of
  // those where all that was heard reads, the last: a copy of the bytes the connection
  // heard first (a member's, sent right after the reconnection) may stand at an earlier
  // place too, and that place is the genuine one's, not the connection's. Where none reads
  // whole, the first that reads up to the record's end (served before the rest came).
  const int64_t lo = markAt >= 0 ? std::max<int64_t>(markAt - n, 0) : std::max<int64_t>(m - n, 0);
  const int64_t hi = markAt >= 0 ? markAt : m - 1;
  int64_t lastWhole = -1;
  int64_t firstToTheEnd = -1;
  for (int64_t t = 0, l = 0, r = 0; t < m; ++t) {
    int64_t len = t < r ? std::min(r - t, z[static_cast<size_t>(t - l)]) : 0;
    while (reads(t, len)) ++len;
    if (t + len > r) {
      l = t;
      r = t + len;
    }
    if (t < lo || t > hi) continue;
    if (len >= n)
      lastWhole = t;
    else if (len >= m - t && firstToTheEnd < 0)
      firstToTheEnd = t;
  }
  // At or before the mark: the places before it are unchanged.
  // (A start right after the mark is the mark's: the connection sent it.)
  auto placeAt = [&](int64_t t) {
    return t == markAt ? markPlace : t < m ? placeOf[static_cast<size_t>(t)] : fallback;
  };
  *whole = lastWhole >= 0;
  if (lastWhole >= 0) return placeAt(lastWhole);
  if (firstToTheEnd >= 0) return placeAt(firstToTheEnd);
  return fallback;
}

// Where what a connection none of whose marks the record holds heard does not read place for
// place from any start (ConnectionStart): some of it is a copy handed again (`again`) or was
// in flight when the link before it died, handed late (its bytes before the start, at places
// `free` says are no other's, in the order heard). From the latest start around the mark, or
// at the record's end, from which the rest reads in order (his places never heard back
// passed over), to the end of what was heard or, past `fetched` (the first heard once the
// record was asked for), to the record's end. start -1: none reads so. An earlier
// connection (`before`: the places of the connections after it begin there) may begin at
// any place from `from`: the gap after it lies between. earliest: of the starts that read
// alike, the first, not the last.
constexpr int64_t kMaxReadingWork = int64_t(1) << 26;
struct ConnectionReading {
  int64_t start = -1;
  std::vector<size_t> copies;
  std::vector<std::pair<size_t, int64_t>> late;
};
ConnectionReading ReadConnection(const std::vector<uint64_t>& digests, int64_t from,
                                 const std::vector<classroom_alignment::HeardAt>& heard, size_t fetched,
                                 int64_t markPlace, const std::vector<int64_t>& his,
                                 const std::function<bool(int64_t)>& free, int64_t before = -1,
                                 bool earliest = false) {
  const int64_t size = before >= 0 ? std::min(before, static_cast<int64_t>(digests.size()))
                                   : static_cast<int64_t>(digests.size());
  from = std::min(std::max<int64_t>(from, 0), size);
  if (markPlace < from || markPlace >= size) markPlace = -1;
  int64_t markAt = -1;
  const std::vector<int64_t> placeOf = PlacesWhatWasHeardMayHold(size, from, markPlace, his, &markAt);
  const int64_t m = static_cast<int64_t>(placeOf.size());
  const int64_t n = static_cast<int64_t>(heard.size());
  const int64_t hi = markAt >= 0 ? markAt : m;
  const int64_t lo = before >= 0 ? 0 : std::max<int64_t>(hi - n, 0);
  // Bytes heard by place, for what was in flight.
  const PlacesByDigest region(digests, from, size);
  ConnectionReading whole, toTheEnd;
  int64_t wholeRead = -1, toTheEndRead = -1;
  // Every start around the mark, or at the record's end, within a bound of work: a start
  // reads at most what was heard (a flood held among it too). Those where the first bytes it
  // heard in order stand are read first: where a flood it heard makes each start cost as
  // much as it heard, the bound then cuts the starts that read it least, not the earliest.
  const classroom_alignment::HeardAt* first = nullptr;
  for (const classroom_alignment::HeardAt& h : heard)
    if (h.known && !h.own && !h.again && !h.unechoed) {
      first = &h;
      break;
    }
  auto holdsFirst = [&](int64_t t) {
    return first && t < m && digests[static_cast<size_t>(placeOf[static_cast<size_t>(t)])] == first->digest;
  };
  std::vector<int64_t> starts;
  for (int pass = 0; pass < 2; ++pass)
    for (int64_t t = hi; t >= lo; --t)
      if (holdsFirst(t) == (pass == 0)) starts.push_back(t);
  int64_t keptWholeAt = -1, keptToTheEndAt = -1;
  int64_t work = 0;
  for (size_t s = 0; s < starts.size() && work < kMaxReadingWork; ++s, ++work) {
    const int64_t t = starts[s];
    ConnectionReading reading;
    reading.start = t == markAt ? markPlace : t < m ? placeOf[static_cast<size_t>(t)] : (markPlace >= 0 ? markPlace : size);
    int64_t c = t;
    int64_t lateFrom = from;
    bool failed = false, ended = false;
    for (int64_t i = 0; i < n && !failed && !ended; ++i, ++work) {
      const classroom_alignment::HeardAt& h = heard[static_cast<size_t>(i)];
      // His echo of a message not heard back is known by his own tracking: its place is that
      // message's first copy, which none of this connection's is (passed over above), so a
      // member's copy of its bytes is never read as it.
      if (c < m && (!h.known || (!h.unechoed && digests[static_cast<size_t>(placeOf[static_cast<size_t>(c)])] == h.digest))) {
        ++c;
        continue;
      }
      if (c >= m && static_cast<size_t>(i) >= fetched) {
        ended = true;  // served before the rest came
        break;
      }
      if (h.known && (h.own || h.again)) {
        reading.copies.push_back(static_cast<size_t>(i));
        continue;
      }
      const int64_t p = h.known ? region.FirstFrom(h.digest, lateFrom, [&](int64_t g) {
        return g < reading.start && free(g) && !std::binary_search(his.begin(), his.end(), g);
      })
                                : -1;
      if (p >= 0) {
        reading.late.push_back({static_cast<size_t>(i), p});
        lateFrom = p + 1;
        continue;
      }
      failed = true;
    }
    if (failed) continue;
    // Of the starts from which it all reads, the one that reads the most of it in order (the
    // rest copies and what came late), the latest of those; else the like of those that read
    // to the record's end.
    const int64_t read = c - t;
    ConnectionReading& kept = ended ? toTheEnd : whole;
    int64_t& keptRead = ended ? toTheEndRead : wholeRead;
    int64_t& keptAt = ended ? keptToTheEndAt : keptWholeAt;
    if (kept.start < 0 || read > keptRead || (read == keptRead && (earliest ? t < keptAt : t > keptAt))) {
      kept = reading;
      keptRead = read;
      keptAt = t;
    }
  }
  return whole.start >= 0 ? whole : toTheEnd;
}

}  // namespace

namespace classroom_alignment {

std::vector<int64_t> FirstPlaces(const std::vector<std::string>& recorded,
                                 const std::vector<std::string>& marks) {
  // Marks are looked up by their bytes, once each; the record is walked once.
  std::unordered_map<std::string, int64_t> first;
  std::unordered_set<size_t> sizes;
  for (const std::string& mark : marks) {
    first.emplace(mark, -1);
    sizes.insert(mark.size());
  }
  for (size_t q = 0; q < recorded.size() && !first.empty(); ++q) {
    if (!sizes.count(recorded[q].size())) continue;
    auto it = first.find(recorded[q]);
    if (it != first.end() && it->second < 0) it->second = static_cast<int64_t>(q);
  }
  std::vector<int64_t> places;
  places.reserve(marks.size());
  for (const std::string& mark : marks) places.push_back(first[mark]);
  return places;
}

size_t HeardAheadOfTheAnchor(const std::vector<uint64_t>& record, int64_t anchorPlace,
                             const std::vector<HeardAt>& heard, const HeardAt& next,
                             const std::vector<int64_t>& his) {
  const int64_t size = static_cast<int64_t>(record.size());
  const size_t n = heard.size();
  auto at = [&](int64_t q, const HeardAt& h) {
    return q >= 0 && q < size && record[static_cast<size_t>(q)] == h.digest;
  };
  // The record's place before the anchor, his places never heard back passed over.
  int64_t beforeAnchor = anchorPlace - 1;
  while (beforeAnchor >= 0 && std::binary_search(his.begin(), his.end(), beforeAnchor)) --beforeAnchor;
  auto someonesElse = [](const HeardAt& h) { return h.known && !h.own && !h.again; };
  // Only where the last message heard is not the one the record holds before the anchor.
  if (n == 0 || anchorPlace < 0 || anchorPlace >= size || !someonesElse(heard[n - 1]) ||
      at(beforeAnchor, heard[n - 1]))
    return 0;
  // The record after the anchor, as far as what was heard could reach, a separator, then
  // what was heard: z[m + 1 + i] is how far what was heard from i reads as the record right
  // after the anchor (Z-values, in linear time whatever the repeats). What is not someone
  // else's known message reads as nothing.
  const size_t m = static_cast<size_t>(std::min<int64_t>(size - anchorPlace - 1, static_cast<int64_t>(n)));
  const size_t total = m + 1 + n;
  auto valid = [&](size_t p) { return p < m || (p > m && someonesElse(heard[p - m - 1])); };
  auto value = [&](size_t p) {
    return p < m ? record[static_cast<size_t>(anchorPlace) + 1 + p] : heard[p - m - 1].digest;
  };
  auto same = [&](size_t a, size_t b) { return valid(a) && valid(b) && value(a) == value(b); };
  std::vector<size_t> z(total, 0);
  for (size_t i = 1, l = 0, r = 0; i < total; ++i) {
    size_t len = i < r ? std::min(r - i, z[i - l]) : 0;
    while (i + len < total && same(len, i + len)) ++len;
    z[i] = len;
    if (i + len > r) {
      l = i;
      r = i + len;
    }
  }
  // The fewest that read so, what was heard before them standing before the anchor.
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = n - k;
    if (z[m + 1 + i] < k) continue;
    if (k < n && heard[i - 1].known && !at(beforeAnchor, heard[i - 1])) continue;
    // What was heard next after the anchor: after them, not where they would stand.
    const int64_t nextPlace = anchorPlace + 1 + static_cast<int64_t>(k);
    if (next.known && at(anchorPlace + 1, next) && !at(nextPlace, next)) return 0;
    return k;
  }
  return 0;
}

int64_t AlignBeforeAnchor(const std::vector<uint64_t>& record, int64_t lastGiven,
                          int64_t anchorPlace, const std::vector<HeardAt>& heard,
                          std::vector<std::pair<size_t, int64_t>>* placed,
                          std::vector<size_t>* aside, const HeardAt& next,
                          const std::vector<int64_t>& his,
                          std::vector<std::pair<size_t, int64_t>>* late,
                          const std::vector<int64_t>& hisFirst) {
  const int64_t size = static_cast<int64_t>(record.size());
  const size_t n = heard.size();
  int64_t q = anchorPlace - 1;
  const size_t before = placed->size();
  const size_t asideBefore = aside->size();
  const size_t lateBefore = late ? late->size() : 0;
  const size_t ahead = HeardAheadOfTheAnchor(record, anchorPlace, heard, next, his);
  const int64_t low = std::max<int64_t>(lastGiven + 1, 0);
  const int64_t top = std::max(low, std::min(anchorPlace, size));
  const std::unordered_set<int64_t> hisPlaces(his.begin(), his.end());
  auto isHis = [&](int64_t p) { return !hisPlaces.empty() && hisPlaces.count(p) > 0; };
  // Equal bytes in a row, heard up to i and recorded up to q: where more were heard than the
  // record holds there, the later ones are copies handed again (a second copy comes after
  // its first), set aside, and the first copies keep the places.
  std::vector<size_t> runHeard(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (heard[i].known)
      runHeard[i] = i > 0 && heard[i - 1].known && heard[i - 1].digest == heard[i].digest ? runHeard[i - 1] + 1 : 1;
  // (The record's runs pass over his places, as the walk does.)
  std::vector<size_t> runRecorded(static_cast<size_t>(top - low), 0);
  for (int64_t p = low, before = -1; p < top; ++p) {
    if (isHis(p)) continue;
    const size_t at = static_cast<size_t>(p - low);
    runRecorded[at] = before >= 0 && record[static_cast<size_t>(before)] == record[static_cast<size_t>(p)]
                          ? runRecorded[static_cast<size_t>(before - low)] + 1
                          : 1;
    before = p;
  }
  // The places of [low, top) by their bytes, made at the first message that is not where
  // the record has it: what lies at an earlier place is found without a scan.
  std::unique_ptr<PlacesByDigest> region;
  // A message the connection was handed late (in flight at the cut) lies at its own place,
  // before those of the messages handed after it: each found below the one before.
  int64_t lateBelow = top;
  // The connection's first place: that of the earliest message placed in order (his places
  // before it, and the gap's, are not the connection's).
  int64_t firstPlaced = anchorPlace;
  bool aheadOfALate = false;
  for (size_t i = n - ahead; i-- > 0;) {
    const HeardAt& h = heard[i];
    // His own messages and marks the window never heard back hold none of what it heard,
    // save the echo of one of them, at its own place.
    while (q >= low && q < size && isHis(q) &&
           !(h.known && h.own && h.unechoed && record[static_cast<size_t>(q)] == h.digest))
      --q;
    const bool inRange = q > lastGiven && q >= 0 && q < size;
    if (!h.known || (inRange && record[static_cast<size_t>(q)] == h.digest)) {
      if (h.known && h.again && q < top && runHeard[i] > runRecorded[static_cast<size_t>(q - low)]) {
        aside->push_back(i);
        continue;
      }
      // His echo at a later copy of his bytes: a member's copy stands there, and his
      // message at its first copy (his late echo, in flight when the link died).
      if (h.known && h.own && h.unechoed && !std::binary_search(hisFirst.begin(), hisFirst.end(), q)) {
        aside->push_back(i);
        continue;
      }
      placed->push_back({i, q});
      firstPlaced = q;
      --q;
      continue;
    }
    // Not what the record holds there: his (a late echo, a copy of his bytes) and a second
    // delivery hold no place; bytes the record holds before it were in flight when the link
    // died and are that place, whoever sent them. Neither moves any other place.
    if (h.own || h.again) {
      aside->push_back(i);
      continue;
    }
    if (late && low < top) {
      if (!region) region.reset(new PlacesByDigest(record, low, top));
      int64_t p = region->LastUpTo(h.digest, std::min(q, lateBelow) - 1);
      while (p >= low && isHis(p)) p = region->LastUpTo(h.digest, p - 1);
      if (p >= low) {
        late->push_back({i, p});
        lateBelow = p;
        continue;
      }
    }
    // Relayed right after the anchor, whose echo came late behind it and behind one handed
    // late, or behind ones that hold no place (a second delivery, a copy of his bytes), heard
    // after it (so not among the last heard that HeardAheadOfTheAnchor weighs): the place
    // after the anchor, not the gap's last message's.
    const int64_t afterAnchor = anchorPlace + 1;
    const bool behindNonePlaced = placed->size() == before && aside->size() > asideBefore;
    if (ahead == 0 && !aheadOfALate && (lateBelow < top || behindNonePlaced) && afterAnchor < size &&
        record[static_cast<size_t>(afterAnchor)] == h.digest && !isHis(afterAnchor)) {
      placed->push_back({i, afterAnchor});
      aheadOfALate = true;
      continue;
    }
    // Any other difference holds its place (an envelope read otherwise).
    placed->push_back({i, q});
    firstPlaced = q;
    --q;
  }
  std::reverse(placed->begin() + static_cast<std::ptrdiff_t>(before), placed->end());
  std::reverse(aside->begin() + static_cast<std::ptrdiff_t>(asideBefore), aside->end());
  if (late) std::reverse(late->begin() + static_cast<std::ptrdiff_t>(lateBefore), late->end());
  for (size_t k = 0; k < ahead; ++k)
    placed->push_back({n - ahead + k, anchorPlace + 1 + static_cast<int64_t>(k)});
  return firstPlaced;
}

}  // namespace classroom_alignment

// A rebuild's working state: the record, what the window heard, and the places given so
// far, shared by the steps of PlanRebuild.
struct ClassroomSync::Rebuild {
  Rebuild(const std::vector<std::string>& recordedPayloads, const HeardPlaces& heardPlaces,
          Plan* out)
      : recorded(recordedPayloads),
        heard(heardPlaces),
        size(static_cast<int64_t>(recordedPayloads.size())),
        plan(out),
        places(out->view.places) {
    plan->view.heard = &heard;
    places.assign(recorded.size(), RecordPlace());
    digests.reserve(recorded.size());
    for (const std::string& payload : recorded) digests.push_back(HeardPlaces::Digest(payload));
  }

  // The digest of what the window heard at an index: noted by the live path, or held by
  // this sync (a held message is noted only once it is taken).
  bool HeardDigest(int64_t h, uint64_t* digest, bool* isOwn) const {
    *isOwn = false;
    if (heard.Heard(h, digest, isOwn)) return true;
    auto it = heldDigest.find(h);
    if (it == heldDigest.end()) return false;
    *digest = it->second.first;
    *isOwn = it->second.second;
    return true;
  }
  // Whether the bytes heard at h were heard at an earlier index that may be the same message
  // (noted, or held under the same sender): a second delivery comes after its first, so what
  // is heard later never changes how an earlier index is placed.
  bool CopiedBefore(int64_t h, uint64_t digest) {
    if (!indexedEverywhere) {
      indexedEverywhere = true;
      for (int64_t k = 0; k < heard.End(); ++k) {
        uint64_t d = 0;
        bool isOwn = false;
        if (!heldDigest.count(k) && heard.Heard(k, &d, &isOwn)) heardEverywhere[d].push_back(k);
      }
      for (const auto& held : heldDigest) heardEverywhere[held.second.first].push_back(held.first);
    }
    auto it = heardEverywhere.find(digest);
    if (it == heardEverywhere.end()) return false;
    const uint64_t mine = SenderOf(h);
    for (int64_t k : it->second) {
      if (k >= h) continue;
      const uint64_t who = SenderOf(k);
      if (who == 0 || mine == 0 || who == mine) return true;
    }
    return false;
  }
  // The record place q is the heard index h's (places given only in order).
  void Assign(int64_t h, int64_t q) {
    if (q <= lastAssigned || q >= size) return;
    lastAssigned = q;
    if (h >= heldFirst) heldPlace[h] = q;
    places[static_cast<size_t>(q)] = {h < heldFirst ? PlaceSource::kHeard : PlaceSource::kUnknown,
                                      h};
    if (h < heldFirst) lastTakenLive = q;
  }
  // Places the heard indexes [hFrom, hTo) among the record places [qFrom, qTo): one for
  // one from oneForOne (the place of hFrom; -1 none) where the record holds there, place
  // for place, what the window heard. Otherwise the window and the record count these
  // places apart (an envelope read one way by the service and another by the window):
  // what the window heard is found by its bytes, in order, and taken as it was taken then
  // (the teacher's own whole); a place whose bytes the window never heard here is judged
  // by its commands alone. closed: the places up to qTo are this section's alone. The heard
  // indexes in *placeless (none when null) hold no place of the section and move none.
  void PlaceSection(int64_t hFrom, int64_t hTo, int64_t qFrom, int64_t qTo, int64_t oneForOne,
                    bool closed, const std::set<int64_t>* placeless = nullptr, bool ownRange = false) {
    if (hFrom >= hTo) return;
    auto holdsNone = [&](int64_t h) { return placeless && placeless->count(h) > 0; };
    bool alike = oneForOne >= 0;
    for (int64_t h = hFrom, q = oneForOne; alike && h < hTo; ++h) {
      if (holdsNone(h)) continue;
      uint64_t digest = 0;
      bool isOwn = false;
      if (q < qFrom || q >= qTo) {
        alike = false;
      } else if (HeardDigest(h, &digest, &isOwn) &&
                 (digests[static_cast<size_t>(q)] != digest ||
                  (!isOwn && hisUnheard.count(q)))) {  // a member's copy of his, not his
        alike = false;
      }
      ++q;
    }
    if (alike) {
      for (int64_t h = hFrom, q = oneForOne; h < hTo; ++h)
        if (!holdsNone(h)) Assign(h, q++);
      return;
    }
    LOG_WAR(L"ClassroomSync: {0} places heard where the record holds {1} or more")
        << hTo - hFrom << qTo - qFrom;
    const int64_t first = std::max(qFrom, lastAssigned + 1);  // the first record place not yet given
    const PlacesByDigest section(digests, first, qTo);
    // A message whose bytes came before under its sender may be that one handed again.
    // Where the places are the section's alone (`ownRange`), what was heard of some bytes
    // past what the record holds of them there are such copies, the latest ones; the rest
    // take their places in order. Elsewhere (a connection's last places, which the record
    // follows with the gap and the next connection's) the others take their places first,
    // and such a message only a place left between them, or right after the one before it.
    // How many more of some bytes were heard than the record holds here.
    std::unordered_map<uint64_t, int64_t> surplus;
    if (ownRange) {
      for (int64_t q = first; q < qTo; ++q)
        if (!hisUnheard.count(q)) --surplus[digests[static_cast<size_t>(q)]];
      for (int64_t h = hFrom; h < hTo; ++h) {
        uint64_t digest = 0;
        bool isOwn = false;
        if (!holdsNone(h) && HeardDigest(h, &digest, &isOwn)) ++surplus[digest];
      }
    }
    auto placeOf = [&](int64_t h, int64_t from) {
      uint64_t digest = 0;
      bool isOwn = false;
      if (holdsNone(h) || !HeardDigest(h, &digest, &isOwn)) return int64_t(-1);
      // A member's copy of bytes of his lies after his message, never at its place.
      return section.FirstFrom(digest, from, [&](int64_t g) { return isOwn || !hisUnheard.count(g); });
    };
    std::map<int64_t, int64_t> found;  // heard index -> record place
    std::vector<int64_t> later;
    int64_t next = first;
    for (int64_t h = hFrom; h < hTo && next < qTo; ++h) {
      uint64_t digest = 0;
      bool isOwn = false;
      if (holdsNone(h) || !HeardDigest(h, &digest, &isOwn)) continue;
      const bool copied = CopiedBefore(h, digest);
      if (!ownRange && copied) {
        later.push_back(h);
        continue;
      }
      const int64_t q = placeOf(h, next);
      if (copied && surplus[digest] > 0) {
        // One of the copies past what the record holds: this one, where its place would
        // pass over the one the message heard after it needs. A message of its bytes heard
        // right after it that may be a copy too (its sender sent them before: the members'
        // heartbeats) would take the same place: the first of them takes it, as the socket
        // hands the record's order, so that the copies past what the record holds are the
        // latest ones, and what was heard among them that the record lacks lies after the
        // record's end, not before a place given.
        auto mayBeACopyToo = [&](int64_t k) {
          uint64_t d = 0;
          bool o = false;
          return HeardDigest(k, &d, &o) && d == digest && CopiedBefore(k, d);
        };
        int64_t after = h + 1;
        while (after < hTo && (holdsNone(after) || mayBeACopyToo(after))) ++after;
        const int64_t needed = after < hTo ? placeOf(after, next) : -1;
        if (q < 0 || (needed >= 0 && needed <= q)) {
          --surplus[digest];
          continue;
        }
      }
      if (q < 0) continue;  // not in the record here: the window read it otherwise
      found[h] = q;
      next = q + 1;
    }
    // What the window read as none since the last one placed (the later ones come in heard
    // order, each after every one placed before it).
    int64_t unreadFrom = -1;
    int64_t unreadTo = -1;
    int64_t unread = 0;
    for (int64_t h : later) {
      uint64_t digest = 0;
      bool isOwn = false;
      HeardDigest(h, &digest, &isOwn);
      auto after = found.upper_bound(h);
      const int64_t below = after == found.begin() ? first : std::prev(after)->second + 1;
      int64_t above = after == found.end() ? qTo : after->second;
      if (after == found.end() && !closed) {
        // Nothing placed after it: only right after the one before it, past as many places
        // as the window read messages as none since that one (the service recorded them
        // where it read them otherwise; they came between, in the record's order).
        const int64_t since = after == found.begin() ? hFrom : std::prev(after)->first + 1;
        if (since != unreadFrom) {
          unreadFrom = since;
          unreadTo = since;
          unread = 0;
        }
        for (; unreadTo <= h; ++unreadTo) unread += UnreadBefore(unreadTo);
        int64_t adjacent = below;
        while (adjacent < qTo && hisUnheard.count(adjacent)) ++adjacent;
        above = std::min(qTo, adjacent + 1 + unread);
      }
      const int64_t q = section.FirstFrom(digest, below, [&](int64_t g) {
        return g < above && (isOwn || !hisUnheard.count(g));
      });
      if (q >= 0 && q < above) found[h] = q;
    }
    for (const auto& at : found) {
      const int64_t h = at.first;
      const int64_t q = at.second;
      uint64_t digest = 0;
      bool isOwn = false;
      HeardDigest(h, &digest, &isOwn);
      if (h < heldFirst) {
        places[static_cast<size_t>(q)] = {isOwn ? PlaceSource::kOwn : PlaceSource::kHeard, h};
        lastTakenLive = std::max(lastTakenLive, q);
      } else {
        heldPlace[h] = q;
        places[static_cast<size_t>(q)] = {PlaceSource::kUnknown, h};
      }
      lastAssigned = std::max(lastAssigned, q);
    }
    if (closed) lastAssigned = std::max(lastAssigned, qTo - 1);
  }

  // The heard index h, left out past a hold's share with its sender kept, at the record
  // place q, where the record holds the bytes heard: its copy there is judged as the gate
  // judges a message of his (takenOf), and a later rebuild takes it alike.
  bool JudgeLeftOutAt(int64_t q, int64_t h, const TakenOf& takenOf) {
    int64_t sender = 0;
    uint64_t digest = 0;
    bool isOwn = false;
    if (!takenOf || q < 0 || q >= size || !heard.LeftOutSender(h, &sender) ||
        !heard.Heard(h, &digest, &isOwn) || isOwn || digests[static_cast<size_t>(q)] != digest)
      return false;
    HeardLessonMessage message;
    message.fromPeer = 1;
    message.sender = CommandManager::SenderOfId(sender);
    message.payload = recorded[static_cast<size_t>(q)];
    message.position = h;
    places[static_cast<size_t>(q)] = {PlaceSource::kJudged,
                                      static_cast<int64_t>(plan->view.judged.size())};
    plan->view.judged.push_back({message.payload, takenOf(message, true)});
    plan->judgedHeard.push_back(h);
    return true;
  }

  const std::vector<std::string>& recorded;
  const HeardPlaces& heard;
  const int64_t size;
  Plan* plan;
  std::vector<RecordPlace>& places;
  std::vector<uint64_t> digests;
  int64_t heldFirst = 0;       // the first heard index of the sync under way
  int64_t lastAssigned = -1;   // the last record place given a heard index
  int64_t lastTakenLive = -1;  // the last record place of an index taken before the sync
  int64_t trustedBefore = -1;  // the record place of index 0
  int64_t heldFrom = -1;       // the record place of the current period's first index
  // The place of the sync's own mark where the record holds it and no mark of the current
  // period placed it (-1 none): the window never heard it there.
  int64_t unheardMark = -1;
  int64_t sinceCut = 0;        // the first record place after what was taken live
  bool windowStartUnknown = false;  // no rebuild found where the window's first connection began
  std::unordered_map<int64_t, int64_t> heldPlace;  // held heard index -> record place
  std::unordered_map<int64_t, std::pair<uint64_t, bool>> heldDigest;  // digest, his own
  // The sender of each heard index (a digest of the id it named; 0 where not known).
  const std::vector<uint64_t>* senders = nullptr;
  uint64_t SenderOf(int64_t h) const {
    return senders && h >= 0 && static_cast<size_t>(h) < senders->size() ? (*senders)[static_cast<size_t>(h)] : 0;
  }
  // How many messages the window read as none right before the heard index h.
  const std::unordered_map<int64_t, int64_t>* unreadBefore = nullptr;
  int64_t UnreadBefore(int64_t h) const {
    if (!unreadBefore) return 0;
    auto it = unreadBefore->find(h);
    return it == unreadBefore->end() ? 0 : it->second;
  }
  // Per period, the anchors the record holds where they were heard: (heard, record), in
  // the order of both.
  std::vector<std::vector<std::pair<int64_t, int64_t>>> anchors;
  // The own messages the record holds before what was held, by digest; how many of his
  // messages not heard back each has; his echoes of them JudgeHeld took so far.
  std::unordered_map<uint64_t, int> ownInRecord;
  std::unordered_map<uint64_t, int> ownKeptCount;
  std::unordered_map<uint64_t, int> ownHeldSoFar;
  // The places of his own messages the window never heard back: the first copy of each
  // still waiting for its echo (no one else has its bytes before the room relayed it), and
  // those an earlier rebuild found so. What the window heard from a member is never there.
  std::unordered_set<int64_t> hisUnheard;
  // The same places, with his marks no connection heard back, in order.
  std::vector<int64_t> hisPlaces;
  // His messages' first copies alone (those in hisUnheard of his messages), in order, and
  // their bytes.
  std::vector<int64_t> hisFirst;
  std::unordered_set<uint64_t> hisBytes;
  // What the gate takes of a held message from its sender (null: none given).
  const TakenOf* takenOf = nullptr;
  // The indexes that heard each payload (CopiedBefore), made once.
  bool indexedEverywhere = false;
  std::unordered_map<uint64_t, std::vector<int64_t>> heardEverywhere;
};

ClassroomSync::Plan ClassroomSync::PlanRebuild(const std::vector<std::string>& recorded,
                                               const HeardPlaces& heard,
                                               const std::vector<std::string>& ownKept,
                                               bool fetched, const TakenOf& takenOf) {
  state_ = State::kRebuilding;
  DropReplacedHands();
  Plan plan;
  Rebuild rebuild(recorded, heard, &plan);
  rebuild.heldFirst = syncFirstHeard_;
  rebuild.senders = &senders_;
  if (takenOf) rebuild.takenOf = &takenOf;
  rebuild.unreadBefore = &unreadBefore_;
  for (const Held& held : held_)
    if (held.holdsPlace && held.message.position >= 0) {
      rebuild.heldDigest.emplace(held.message.position,
                                 std::make_pair(HeardPlaces::Digest(held.message.payload),
                                                held.message.fromPeer == 0));

    }
  FindHisUnheard(&rebuild, ownKept);
  FindAnchors(&rebuild);
  Align(&rebuild);
  ClassPlaces(&rebuild, fetched);
  PlaceLate(&rebuild);
  GatherResend(&rebuild, ownKept);
  JudgeHeld(&rebuild, takenOf);
  return plan;
}

// Each message of his not heard back is the first copy of its bytes in the record, one
// place per message sent (two clicks alike are two messages); a place an earlier rebuild
// found his stays his.
void ClassroomSync::FindHisUnheard(Rebuild* rebuild, const std::vector<std::string>& ownKept) const {
  Rebuild& r = *rebuild;
  for (const auto& own : ownPlaces_)
    if (own.first < r.size && r.digests[static_cast<size_t>(own.first)] == own.second)
      r.hisUnheard.insert(own.first);
  std::unordered_map<uint64_t, int> copies;
  for (const std::string& payload : ownKept) ++copies[HeardPlaces::Digest(payload)];
  for (int64_t q = 0; q < r.size && !copies.empty(); ++q) {
    auto it = copies.find(r.digests[static_cast<size_t>(q)]);
    if (it == copies.end()) continue;
    r.hisUnheard.insert(q);
    if (--it->second == 0) copies.erase(it);
  }
  r.hisFirst.assign(r.hisUnheard.begin(), r.hisUnheard.end());
  std::sort(r.hisFirst.begin(), r.hisFirst.end());
  for (const std::string& payload : ownKept) r.hisBytes.insert(HeardPlaces::Digest(payload));
  // What the alignment passes over: those first copies (save for the echo of one of them),
  // and each mark he sent that no connection heard back, where the record holds it.
  r.hisPlaces = r.hisFirst;
  std::vector<std::string> unheard = marksNotHeardBack_;
  for (const Period& period : periods_)
    for (const std::string& mark : period.marksSent)
      if (std::none_of(period.anchors.begin(), period.anchors.end(),
                       [&](const Anchor& anchor) { return anchor.payload == mark; }))
        unheard.push_back(mark);
  for (int64_t q : classroom_alignment::FirstPlaces(r.recorded, unheard)) {
    if (q < 0) continue;
    r.hisUnheard.insert(q);
    r.hisPlaces.push_back(q);
  }
  std::sort(r.hisPlaces.begin(), r.hisPlaces.end());
}

// Each anchor's first copy in the record is the genuine one (a copy is made only after it
// was relayed); a period's anchors count where the record holds them in heard order.
void ClassroomSync::FindAnchors(Rebuild* rebuild) const {
  std::vector<std::string> marks;
  for (const Period& period : periods_)
    for (const Anchor& anchor : period.anchors) marks.push_back(anchor.payload);
  const std::vector<int64_t> first = classroom_alignment::FirstPlaces(rebuild->recorded, marks);
  size_t next = 0;
  for (const Period& period : periods_) {
    std::vector<std::pair<int64_t, int64_t>> found;
    for (const Anchor& anchor : period.anchors) {
      const int64_t q = first[next++];
      if (q >= 0 && (found.empty() || q > found.back().second)) found.push_back({anchor.heard, q});
    }
    rebuild->anchors.push_back(std::move(found));
  }
}

// Each period's heard indexes among the record's places, from its anchors: before the
// first, aligned back from it; between two, one for one where the counts agree; after the
// last, from it on. A period no anchor placed is placed by ClassPlaces (the current one)
// or not at all.
void ClassroomSync::Align(Rebuild* rebuild) {
  Rebuild& r = *rebuild;
  for (size_t p = 0; p < periods_.size(); ++p) {
    const Period& period = periods_[p];
    const bool current = p + 1 == periods_.size();
    const int64_t end = current ? nextHeard_ : periods_[p + 1].firstHeard;
    const std::vector<std::pair<int64_t, int64_t>>& found = r.anchors[p];
    // What a connection heard the record holds before any later connection's mark (its sync
    // mark went out after the link before it died), or the place a rebuild found it began.
    int64_t nextPeriodFrom = r.size;
    for (size_t later = p + 1; later < periods_.size() && nextPeriodFrom == r.size; ++later) {
      if (!r.anchors[later].empty()) nextPeriodFrom = r.anchors[later].front().second;
      else if (periods_[later].start >= 0) nextPeriodFrom = std::min(periods_[later].start, r.size);
    }
    if (found.empty()) {
      // No mark of it in the record: from the place an earlier rebuild found it to begin
      // at, one for one where the record reads so, else by its bytes in order. (The
      // current connection, and one no rebuild found, are placed by ClassPlaces or their
      // held messages' bytes.)
      if (current) continue;
      int64_t start = period.start;
      if (start < 0) {
        // One whose sync ended with no rebuild on it (the link died again first): where
        // what it heard reads around the first of its marks the record holds.
        int64_t markPlace = -1;
        for (int64_t q : classroom_alignment::FirstPlaces(r.recorded, period.marksSent))
          if (q >= 0 && (markPlace < 0 || q < markPlace)) markPlace = q;
        if (markPlace < 0) {
          // None of them reached the room: where all it heard reads in order before the next
          // connection's places, what was in flight at the cut before it at its own place and
          // copies handed again passed over; else its held messages are found by their bytes
          // alone (JudgeHeld). (By their bytes from the gap's start, a member's copy it heard
          // of a message of that gap was taken for the genuine one there.) The window's first
          // connection is placed by its held messages' bytes, what lies before it with them.
          if (p == 0) continue;
          // Ending before the next connection's first place: what that one heard ahead of its
          // first mark lies back from the mark, one place each at the most, save a second copy
          // of bytes heard before, which holds none.
          int64_t readBefore = nextPeriodFrom;
          if (p + 1 < periods_.size() && !r.anchors[p + 1].empty()) {
            int64_t ahead = 0;
            for (int64_t h = periods_[p + 1].firstHeard; h < r.anchors[p + 1].front().first; ++h) {
              uint64_t digest = 0;
              bool own = false;
              ahead += !aside_.count(h) && !(r.HeardDigest(h, &digest, &own) && r.CopiedBefore(h, digest));
            }
            readBefore = std::max(r.lastAssigned + 1, nextPeriodFrom - ahead);
          }
          start = ReadEarlierConnection(rebuild, period, end, readBefore);
          if (start < 0) continue;
          periods_[p].start = start;
        } else {
          std::vector<uint64_t> heardThere;
          for (int64_t h = period.firstHeard; h < end; ++h) {
            if (aside_.count(h)) continue;
            uint64_t digest = 0;
            bool isOwn = false;
            heardThere.push_back(r.HeardDigest(h, &digest, &isOwn) ? digest : 0);
          }
          bool whole = false;
          start = ConnectionStart(r.digests, r.lastAssigned + 1, heardThere, markPlace, r.hisPlaces, &whole);
        }
        if (start >= nextPeriodFrom) continue;
      }
      if (p == 0) r.trustedBefore = start;
      r.PlaceSection(period.firstHeard, end, std::max(start, r.lastAssigned + 1), nextPeriodFrom, start,
                     false, &aside_);
      continue;
    }
    // Before the first anchor: what was heard there, save what an earlier rebuild found to
    // hold no place. Bytes heard twice count up to the anchor only, so that what is heard
    // later never changes how a rebuild after it places this connection.
    std::vector<int64_t> indexes;
    std::vector<classroom_alignment::HeardAt> heardThere;
    for (int64_t h = period.firstHeard; h < found.front().first; ++h) {
      if (aside_.count(h)) continue;
      classroom_alignment::HeardAt at;
      at.known = r.HeardDigest(h, &at.digest, &at.own);
      at.again = at.known && r.CopiedBefore(h, at.digest);
      at.sender = r.SenderOf(h);
      at.unechoed = at.known && at.own && h >= r.heldFirst && r.hisBytes.count(at.digest) > 0;
      indexes.push_back(h);
      heardThere.push_back(at);
    }
    // What was heard next after the first anchor, before the next one.
    classroom_alignment::HeardAt next;
    const int64_t afterAnchor = found.front().first + 1;
    if (afterAnchor < (found.size() > 1 ? found[1].first : end) && !aside_.count(afterAnchor))
      next.known = r.HeardDigest(afterAnchor, &next.digest, &next.own);
    std::vector<std::pair<size_t, int64_t>> placed;
    std::vector<size_t> aside;
    std::vector<std::pair<size_t, int64_t>> late;
    const int64_t gapFrom = r.lastAssigned + 1;
    const int64_t firstPlace = classroom_alignment::AlignBeforeAnchor(
        r.digests, r.lastAssigned, found.front().second, heardThere, &placed, &aside, next,
        r.hisPlaces, &late, r.hisFirst);
    for (size_t i : aside) aside_.insert(indexes[i]);
    // Handed late: it holds none of the connection's places, and is its own place's at this
    // rebuild and every later one (PlaceLate).
    for (const auto& at : late) SetAsideAsLate(indexes[at.first], at.second);
    // Never past where the window's first record showed it began (a first connection that
    // heard nothing goes on as the next one's period).
    if (p == 0)
      r.trustedBefore = placesBeforeWindow_ >= 0 ? std::min<int64_t>(std::max<int64_t>(firstPlace, 0), placesBeforeWindow_)
                                                 : std::max<int64_t>(firstPlace, 0);
    if (current) r.heldFrom = std::max<int64_t>(firstPlace, r.lastAssigned + 1);
    // What was heard ahead of the first anchor's late echo holds the places right after it
    // (where the connection's places are its own: not found by their bytes).
    const int64_t anchorPlace = found.front().second;
    const bool placedBack = firstPlace > r.lastAssigned;
    int64_t ahead = 0;
    for (const auto& at : placed) ahead += placedBack && at.second > anchorPlace;
    if (placedBack) {
      for (const auto& at : placed)
        if (at.second < anchorPlace) r.Assign(indexes[at.first], at.second);
    } else {
      // The connection's first places overlap those of the one before: by their bytes.
      r.PlaceSection(period.firstHeard, found.front().first, r.lastAssigned + 1, anchorPlace, -1,
                     false);
    }
    for (size_t i = 0; i < found.size(); ++i) {
      r.Assign(found[i].first, found[i].second);
      int64_t skipped = 0;
      if (i == 0 && ahead > 0) {
        for (const auto& at : placed)
          if (at.second > anchorPlace) r.Assign(indexes[at.first], at.second);
        skipped = ahead;
      }
      const bool last = i + 1 == found.size();
      const int64_t toHeard = last ? end : found[i + 1].first;
      const int64_t toPlace = last ? nextPeriodFrom : found[i + 1].second;
      const int64_t fromPlace = found[i].second + 1 + skipped;
      // Between two anchors the counts must agree for places to go one for one; after the
      // last, the record may hold more than the window heard before its connection went.
      const bool counted = last || toPlace - fromPlace == toHeard - found[i].first - 1;
      r.PlaceSection(found[i].first + 1, toHeard, fromPlace, toPlace, counted ? fromPlace : -1, !last,
                     nullptr, !last || current);
    }
    SetAsideWhatTheRecordHoldsElsewhere(rebuild, found.front().first + 1, end, gapFrom,
                                        std::min(firstPlace, found.front().second), !current);
  }
}

// Where an earlier connection none of whose marks the record holds read in order (what it
// heard, save what an earlier rebuild set aside), before `before`: its start, with what it
// holds no place of (copies handed again, and what was handed late, at its own place) set
// aside; -1 where none reads so.
int64_t ClassroomSync::ReadEarlierConnection(Rebuild* rebuild, const Period& period, int64_t end,
                                             int64_t before) {
  Rebuild& r = *rebuild;
  std::vector<int64_t> indexes;
  std::vector<classroom_alignment::HeardAt> heardAt;
  for (int64_t h = period.firstHeard; h < end; ++h) {
    if (aside_.count(h)) continue;
    classroom_alignment::HeardAt at;
    at.known = r.HeardDigest(h, &at.digest, &at.own);
    at.again = at.known && r.CopiedBefore(h, at.digest);
    at.unechoed = at.known && at.own && h >= r.heldFirst && r.hisBytes.count(at.digest) > 0;
    indexes.push_back(h);
    heardAt.push_back(at);
  }
  auto read = [&](bool earliest) {
    return ReadConnection(
        r.digests, r.lastAssigned + 1, heardAt, heardAt.size(), -1, r.hisPlaces,
        [&](int64_t g) {
          return r.places[static_cast<size_t>(g)].source == PlaceSource::kUnknown &&
                 r.places[static_cast<size_t>(g)].heard < 0;
        },
        before, earliest);
  };
  // A copy is made only once the room relayed what it copies, so where what it heard reads
  // from more than one start, the first copy of its bytes is either its own (it heard the
  // genuine one: a copy of it follows) or a message before it (it heard a member's copy).
  // Heard from one whose message the gate takes, it is the genuine one: the first start.
  // Heard from one whose message the gate refuses there, a copy for all the window can tell:
  // the last start, so that the first copy, whoever sent it, keeps its place in the room's
  // order (judged by its commands).
  // Whether a message the reading places in order is one the gate refuses from its sender
  // as held (the start found is kept: a later rebuild reads the connection from it): it
  // keeps fewer of its commands, or takes a move of his as one of no seat.
  auto refuses = [](const std::string& payload, const std::string& taken) {
    LessonCommandList sent, kept;
    if (!ParseRecoveryFrames(payload, &sent)) return false;
    if (!ParseRecoveryFrames(taken, &kept) || kept.size() < sent.size()) return true;
    return std::any_of(kept.begin(), kept.end(),
                       [](const LessonCommand& c) { return SeatOfJudgedMove(c.code) == -1; });
  };
  std::unordered_map<int64_t, const Held*> heldAt;
  for (const Held& held : held_)
    if (held.holdsPlace && held.message.position >= period.firstHeard && held.message.position < end)
      heldAt.emplace(held.message.position, &held);
  auto refusedWhereRead = [&](const ConnectionReading& reading) {
    std::unordered_set<size_t> notInOrder(reading.copies.begin(), reading.copies.end());
    for (const auto& at : reading.late) notInOrder.insert(at.first);
    for (size_t i = 0; i < indexes.size(); ++i) {
      if (notInOrder.count(i)) continue;
      auto held = heldAt.find(indexes[i]);
      if (r.takenOf && held != heldAt.end() && held->second->message.fromPeer != 0 &&
          refuses(held->second->message.payload, (*r.takenOf)(held->second->message, false)))
        return true;
    }
    return false;
  };
  ConnectionReading reading = read(true);
  if (reading.start >= 0 && reading.start < before) {
    const ConnectionReading last = read(false);
    if (last.start > reading.start && last.start < before && refusedWhereRead(reading)) reading = last;
  }
  if (reading.start < 0 || reading.start >= before) return -1;
  for (size_t i : reading.copies) aside_.insert(indexes[i]);
  for (const auto& at : reading.late) SetAsideAsLate(indexes[at.first], at.second);
  return reading.start;
}

// Messages a connection heard after its first mark that no place after it took, heard before
// the last one that one did, or on a connection that ended (the record holds it to its last
// message): the record holds them, so each is a copy handed again (its bytes heard at an
// earlier index too) or was in flight when the link died (its bytes in the gap before the
// connection, [gapFrom, firstPlace)). Neither holds a place of the connection, and the
// latter is its own (PlaceLate). What the current connection heard after the last one placed
// may have come after the record was served, and is taken after the rebuild.
void ClassroomSync::SetAsideWhatTheRecordHoldsElsewhere(Rebuild* rebuild, int64_t hFrom, int64_t hTo,
                                                        int64_t gapFrom, int64_t firstPlace, bool ended) {
  Rebuild& r = *rebuild;
  // Held messages placed, and what was taken live: its place named it.
  std::unordered_set<int64_t> placed;
  for (const auto& held : r.heldPlace) placed.insert(held.first);
  for (int64_t q = std::max<int64_t>(firstPlace, 0); q < r.size; ++q)
    if (r.places[static_cast<size_t>(q)].heard >= 0) placed.insert(r.places[static_cast<size_t>(q)].heard);
  // A connection that ended is in the record up to its last message.
  int64_t lastPlaced = ended ? hTo : -1;
  for (int64_t h = hFrom; h < hTo && !ended; ++h)
    if (placed.count(h)) lastPlaced = h;
  if (lastPlaced < 0) return;
  std::unique_ptr<PlacesByDigest> gap;
  int64_t nextLate = gapFrom;
  for (int64_t h = hFrom; h < lastPlaced; ++h) {
    if (placed.count(h) || aside_.count(h)) continue;
    uint64_t digest = 0;
    bool own = false;
    if (!r.HeardDigest(h, &digest, &own)) continue;
    if (own || r.CopiedBefore(h, digest)) {
      aside_.insert(h);
      continue;
    }
    if (gapFrom >= firstPlace) continue;
    if (!gap) gap.reset(new PlacesByDigest(r.digests, gapFrom, firstPlace));
    const int64_t q = gap->FirstFrom(digest, nextLate, [&](int64_t g) {
      const RecordPlace& place = r.places[static_cast<size_t>(g)];
      return place.source == PlaceSource::kUnknown && place.heard < 0 && !r.hisUnheard.count(g);
    });
    if (q < 0) continue;
    SetAsideAsLate(h, q);
    nextLate = q + 1;
  }
}

// A heard index handed late holds none of its connection's places and is its record place's,
// at this rebuild and every later one: the two notes go together.
void ClassroomSync::SetAsideAsLate(int64_t heard, int64_t place) {
  aside_.insert(heard);
  lateAt_.emplace(heard, place);
}

// Each message handed late (in flight when its connection died, handed on the next one) at
// its own place: as the live path took it, or, held by this sync, judged there from its
// sender (JudgeHeld). Only where the record holds there what was heard and the place is no
// other's.
void ClassroomSync::PlaceLate(Rebuild* rebuild) {
  Rebuild& r = *rebuild;
  for (const auto& late : lateAt_) {
    const int64_t h = late.first;
    const int64_t q = late.second;
    if (q < 0 || q >= r.size) continue;
    RecordPlace& place = r.places[static_cast<size_t>(q)];
    uint64_t digest = 0;
    bool own = false;
    if (place.source != PlaceSource::kUnknown || place.heard >= 0 || !r.HeardDigest(h, &digest, &own) ||
        own || digest != r.digests[static_cast<size_t>(q)])
      continue;
    if (h < r.heldFirst || r.heard.Taken(h) != nullptr) {
      place = {PlaceSource::kHeard, h};
    } else {
      place.heard = h;
      r.heldPlace[h] = q;
    }
  }
}

// What lies before the window (taken as it stands), and where what this sync held begins
// (held, taken once after the rebuild with its senders).
void ClassroomSync::ClassPlaces(Rebuild* rebuild, bool fetched) {
  Rebuild& r = *rebuild;
  // Before the window's first connection: as the first record applied showed it, when no
  // anchor of that connection was ever found.
  if (r.trustedBefore < 0) {
    r.windowStartUnknown = placesBeforeWindow_ < 0 && periods_.size() > 1;
    r.trustedBefore = placesBeforeWindow_ >= 0 ? placesBeforeWindow_ : 0;
  }
  if (r.heldFrom < 0) {
    // No mark of this connection is in the record where the window heard it (its echo
    // lost or late, or the record served before it): its places are found from what the
    // window heard on it, and the sync's own mark where the record holds it.
    std::vector<uint64_t> heardThere;
    std::vector<int64_t> indexes;
    std::vector<classroom_alignment::HeardAt> heardAt;
    size_t heardBeforeTheFetch = 0;
    for (int64_t h = periods_.back().firstHeard; h < nextHeard_; ++h) {
      if (aside_.count(h)) continue;
      classroom_alignment::HeardAt at;
      at.known = r.HeardDigest(h, &at.digest, &at.own);
      at.again = at.known && r.CopiedBefore(h, at.digest);
      heardThere.push_back(at.known ? at.digest : 0);
      indexes.push_back(h);
      heardAt.push_back(at);
      if (h < fetchedFrom_) heardBeforeTheFetch = indexes.size();
    }
    int64_t markPlace = -1;
    if (!syncMark_.empty())
      markPlace = classroom_alignment::FirstPlaces(r.recorded, {syncMark_}).front();
    bool whole = false;
    r.heldFrom = ConnectionStart(r.digests, r.lastAssigned + 1, heardThere, markPlace, r.hisPlaces, &whole);
    r.unheardMark = markPlace;
    // A mark of this connection heard back that the record lacks: the record lags behind
    // what was heard before it was asked for too.
    if (!heardMark_.empty()) heardBeforeTheFetch = 0;
    if (!whole && fetched && r.size > 0) {
      // Not all of it reads in order: a copy handed again, or what was in flight when the
      // link before it died, handed late, among it.
      const ConnectionReading reading = ReadConnection(
          r.digests, r.lastAssigned + 1, heardAt, heardBeforeTheFetch, markPlace, r.hisPlaces, [&](int64_t g) {
            return r.places[static_cast<size_t>(g)].source == PlaceSource::kUnknown &&
                   r.places[static_cast<size_t>(g)].heard < 0;
          });
      if (reading.start >= 0) {
        r.heldFrom = reading.start;
        for (size_t i : reading.copies) aside_.insert(indexes[i]);
        for (const auto& at : reading.late) SetAsideAsLate(indexes[at.first], at.second);
      }
    }
    if (fetched) periods_.back().start = r.heldFrom;
    // The window's first connection: only what lies before it is taken as it stands.
    if (placesBeforeWindow_ < 0 && fetched && periods_.size() == 1) r.trustedBefore = r.heldFrom;
  }
  // His first connection began before the first mark it sent.
  for (int64_t q : classroom_alignment::FirstPlaces(r.recorded, periods_.front().marksSent))
    if (q >= 0) r.trustedBefore = std::min(r.trustedBefore, q);
  if (fetched && placesBeforeWindow_ < 0)
    placesBeforeWindow_ = std::min(r.trustedBefore, r.size);
  r.trustedBefore = std::min(r.trustedBefore, r.heldFrom);
  for (int64_t q = 0; q < r.trustedBefore; ++q)
    if (r.places[static_cast<size_t>(q)].source != PlaceSource::kHeard)
      r.places[static_cast<size_t>(q)].source = PlaceSource::kBeforeWindow;
  for (int64_t q = r.heldFrom; q < r.size; ++q)
    r.places[static_cast<size_t>(q)] = {PlaceSource::kHeld, -1};
}

// What the service recorded since the last place taken live: the cut's gap and the
// places of what was held, in the service's order (what the window weighs sending again).
// The own messages not heard back are found there in order and taken whole as the
// teacher's; one whose echo was lost on the way may lie before the gap too, where the
// window heard the room go on without it, so it is looked for first among the places the
// window never heard there (its first copy is the genuine one: no one else has its bytes
// before the room relayed it).
void ClassroomSync::GatherResend(Rebuild* rebuild, const std::vector<std::string>& ownKept) {
  Rebuild& r = *rebuild;
  std::vector<RecordPlace>& places = r.places;
  r.sinceCut = std::max(r.lastTakenLive + 1, r.trustedBefore);
  for (const auto& own : ownPlaces_) {
    const int64_t q = own.first;
    if (q < r.heldFrom && r.digests[static_cast<size_t>(q)] == own.second &&
        places[static_cast<size_t>(q)].source == PlaceSource::kUnknown &&
        places[static_cast<size_t>(q)].heard < 0)
      places[static_cast<size_t>(q)] = {PlaceSource::kOwn, -1};
  }
  std::vector<int64_t> candidates;
  for (int64_t q = r.trustedBefore; q < std::min(r.sinceCut, r.heldFrom); ++q)
    if (places[static_cast<size_t>(q)].source == PlaceSource::kUnknown &&
        places[static_cast<size_t>(q)].heard < 0)
      candidates.push_back(q);
  // A place a member's message holds (heard from him: handed late, or held on an earlier
  // connection of this sync) is none of his, whatever its bytes.
  auto members = [&](int64_t q) {
    const RecordPlace& place = places[static_cast<size_t>(q)];
    uint64_t digest = 0;
    bool own = false;
    return place.source == PlaceSource::kUnknown && place.heard >= 0 && r.HeardDigest(place.heard, &digest, &own) &&
           !own;
  };
  for (int64_t q = r.sinceCut; q < r.heldFrom; ++q)
    if (!members(q)) candidates.push_back(q);
  std::vector<uint64_t> kept;
  for (const std::string& payload : ownKept) kept.push_back(HeardPlaces::Digest(payload));
  std::vector<int64_t> ownBeforeGap;
  // The own messages the record holds before what was held: a held copy of one (its late
  // echo, or a member's copy of its bytes under the teacher's id) is not his again.
  MatchInOrder(kept, candidates, r.digests, [&](int64_t q) {
    places[static_cast<size_t>(q)] = {PlaceSource::kOwn, -1};
    ownPlaces_[q] = r.digests[static_cast<size_t>(q)];
    ++r.ownInRecord[r.digests[static_cast<size_t>(q)]];
    if (q < r.sinceCut) ownBeforeGap.push_back(q);
  });
  for (int64_t q : ownBeforeGap) r.plan->recordedSinceCut.push_back(r.recorded[static_cast<size_t>(q)]);
  for (int64_t q = r.sinceCut; q < r.heldFrom; ++q)
    if (!members(q)) r.plan->recordedSinceCut.push_back(r.recorded[static_cast<size_t>(q)]);
  for (const std::string& payload : ownKept) ++r.ownKeptCount[HeardPlaces::Digest(payload)];
}

// The held messages: one heard on an earlier connection of this sync (a second loss before
// it ended) lies in the record before the gap's end, where its record copy is judged from
// its sender and it is not taken again; one that holds no place (a second delivery, his
// late echo) is taken in nothing; the rest are taken after the rebuild, a copy of his own
// message the record already holds as a member's.
void ClassroomSync::JudgeHeld(Rebuild* rebuild, const TakenOf& takenOf) {
  Rebuild& r = *rebuild;
  std::vector<RecordPlace>& places = r.places;
  Plan& plan = *r.plan;
  std::vector<Held> current;
  int64_t nextInGap = r.sinceCut;
  const PlacesByDigest gapPlaces(r.digests, r.sinceCut, r.heldFrom);
  // The hands kept past their shares that are still to be taken, at their new indexes.
  std::unordered_map<size_t, std::string> handAt;
  for (const auto& hand : keptHands_) handAt.emplace(hand.second, hand.first);
  keptHands_.clear();
  // What the hold left out on this connection comes after the rebuild among the held
  // messages, in the order heard: the record's copy, with its sender.
  std::vector<Held> copies = CopiesOfTheLeftOut(rebuild);
  size_t nextCopy = 0;
  auto copiesHeardBefore = [&](int64_t position) {
    for (; nextCopy < copies.size() && (position < 0 || copies[nextCopy].message.position < position);
         ++nextCopy) {
      // A member's, as every copy of the left out is: none of his, whatever its bytes.
      current.push_back(std::move(copies[nextCopy]));
    }
  };
  // An earlier connection no mark placed and none read: how far what the hold left out of it
  // was walked (it holds its places in the same order as what was held).
  size_t startedPeriod = periods_.size();
  int64_t leftOutWalked = 0;
  for (size_t i = 0; i < held_.size(); ++i) {
    Held& held = held_[i];
    const bool late = held.holdsPlace && lateAt_.count(held.message.position) > 0;
    if (held.holdsPlace && aside_.count(held.message.position) && !late) {
      plan.asideHeard.push_back({held.message.position, std::move(held.message.payload)});
      continue;
    }
    if (late || (held.holdsPlace && held.message.position >= 0 &&
                 held.message.position < periods_.back().firstHeard)) {
      // Its sender is known: its place is taken as the gate takes it from him. Where no
      // mark of its connection placed it, its bytes are looked for in the gap, in order.
      auto at = r.heldPlace.find(held.message.position);
      int64_t q = at != r.heldPlace.end() ? at->second : -1;
      const bool byBytes = q < 0;
      const int64_t h = held.message.position;
      size_t p = 0;
      while (p + 1 < periods_.size() && periods_[p + 1].firstHeard <= h) ++p;
      if (byBytes && !late && p + 1 < periods_.size() && r.anchors[p].empty() && periods_[p].start < 0) {
        if (p != startedPeriod) {
          startedPeriod = p;
          leftOutWalked = std::max(periods_[p].firstHeard, r.heldFirst);
        }
        for (; leftOutWalked < h; ++leftOutWalked) {
          uint64_t digest = 0;
          bool own = false;
          if (!LeftOutOfTheHold(r, leftOutWalked) || !r.heard.Heard(leftOutWalked, &digest, &own)) continue;
          const int64_t q = gapPlaces.FirstFrom(digest, nextInGap, [&](int64_t g) {
            return places[static_cast<size_t>(g)].source == PlaceSource::kUnknown &&
                   places[static_cast<size_t>(g)].heard < 0;
          });
          if (q >= 0) nextInGap = q + 1;
        }
        leftOutWalked = h + 1;
      }
      if (byBytes) {
        // His own message's late echo may find its place already taken as his (he sent it
        // and its echo had not come): that place is its own, heard now, unless another
        // copy heard was matched to it already (one message of his, one place).
        const bool ownHeldThere = held.message.fromPeer == 0;
        q = gapPlaces.FirstFrom(HeardPlaces::Digest(held.message.payload), nextInGap, [&](int64_t g) {
          const RecordPlace& place = places[static_cast<size_t>(g)];
          return place.source == PlaceSource::kUnknown ||
                 (ownHeldThere && place.source == PlaceSource::kOwn && place.heard < 0);
        });
      }
      if (byBytes && q >= 0 && q < r.heldFrom && places[static_cast<size_t>(q)].source == PlaceSource::kOwn) {
        // His late echo, handed to him on a connection after the one that sent it: its
        // message is that place, his own already (and kept so by ownPlaces_), not one of
        // the places that connection was handed in order. It holds none of them and moves
        // none, at this rebuild and every later one; else a later rebuild, placing that
        // connection from its start, finds its bytes again further on (a member's copy of
        // them) and takes his stone a second time there.
        places[static_cast<size_t>(q)].heard = held.message.position;
        aside_.insert(held.message.position);
        plan.asideHeard.push_back({held.message.position, std::move(held.message.payload)});
        nextInGap = std::max(nextInGap, q + 1);
        continue;
      }
      if (takenOf && q >= 0 && q < r.heldFrom &&
          places[static_cast<size_t>(q)].source == PlaceSource::kUnknown) {
        // Under his id at a place of its own while the record holds his message there
        // before: a copy of its bytes (his echo was lost), not his again.
        HeardLessonMessage judged = held.message;
        if (judged.fromPeer == 0) {
          auto found = r.ownInRecord.find(HeardPlaces::Digest(judged.payload));
          if (found != r.ownInRecord.end() && found->second > 0) {
            --found->second;
            judged.fromPeer = 1;
          }
        }
        places[static_cast<size_t>(q)] = {PlaceSource::kJudged,
                                          static_cast<int64_t>(plan.view.judged.size())};
        plan.view.judged.push_back({held.message.payload, takenOf(judged, false)});
        plan.judgedHeard.push_back(held.message.position);
        nextInGap = std::max(nextInGap, q + 1);
      } else if (q >= 0 && q < r.heldFrom && places[static_cast<size_t>(q)].source == PlaceSource::kOwn) {
        // His own message where he heard it back: not taken again now, and a later rebuild,
        // which finds the place among those heard, takes it as his.
        plan.ownHeard.push_back({held.message.position, held.message.payload});
        nextInGap = std::max(nextInGap, q + 1);
      }
      continue;
    }
    if (held.holdsPlace && held.message.position >= 0) copiesHeardBefore(held.message.position);
    // (What a member sent is none of his, whatever its bytes.)
    if (held.holdsPlace && held.message.fromPeer == 0) plan.recordedSinceCut.push_back(held.message.payload);
    if (held.holdsPlace && held.message.fromPeer == 0) {
      // His, while he sent more of these bytes than the record holds of them before what
      // was held and his echoes held so far; a copy past them is a member's the room does
      // not know.
      const uint64_t digest = HeardPlaces::Digest(held.message.payload);
      if (r.ownInRecord[digest] + r.ownHeldSoFar[digest] >= r.ownKeptCount[digest])
        held.message.fromPeer = 1;
      else
        ++r.ownHeldSoFar[digest];
    }
    auto hand = handAt.find(i);
    if (hand != handAt.end()) keptHands_.emplace(hand->second, current.size());
    current.push_back(std::move(held));
  }
  copiesHeardBefore(-1);
  held_.swap(current);
  // The window's first connection placed by nothing but the bytes of what it held (no mark
  // of it reached a record, and it ended before a rebuild): what lies before the first place
  // of it lies before the window, the lesson as it stood.
  if (r.windowStartUnknown) {
    int64_t first = -1;
    for (int64_t q = 0; q < r.heldFrom && first < 0; ++q) {
      const RecordPlace& place = places[static_cast<size_t>(q)];
      const int64_t h = place.source == PlaceSource::kJudged && place.heard >= 0 &&
                                static_cast<size_t>(place.heard) < plan.judgedHeard.size()
                            ? plan.judgedHeard[static_cast<size_t>(place.heard)]
                            : place.heard;
      if (h >= 0 && h < periods_[1].firstHeard) first = q;
    }
    for (int64_t q = 0; q < first; ++q)
      if (places[static_cast<size_t>(q)].source == PlaceSource::kUnknown && places[static_cast<size_t>(q)].heard < 0)
        places[static_cast<size_t>(q)].source = PlaceSource::kBeforeWindow;
    if (first >= 0) placesBeforeWindow_ = first;
  }
  JudgeLeftOut(rebuild, takenOf);
}

// The current connection's messages the hold left out past their shares, each where the
// record holds at its place the bytes heard: the record's copy, with the sender noted. Its
// places are those a mark of it gave, or, no mark of it in the record, those read one for
// one from its start (its late echoes set aside and the sync's mark it never heard not
// counted).
std::vector<ClassroomSync::Held> ClassroomSync::CopiesOfTheLeftOut(Rebuild* rebuild) const {
  Rebuild& r = *rebuild;
  std::vector<Held> copies;
  if (r.heard.LeftOutCount() == 0 || r.heldFrom < 0) return copies;
  const Period& period = periods_.back();
  const bool anchored = !r.anchors.back().empty();
  int64_t q = r.heldFrom;
  for (int64_t h = period.firstHeard; h < nextHeard_; ++h) {
    if (aside_.count(h)) continue;
    int64_t place = -1;
    if (anchored) {
      auto at = r.heldPlace.find(h);
      if (at != r.heldPlace.end()) place = at->second;
    } else {
      if (q == r.unheardMark) ++q;
      place = q++;
    }
    int64_t sender = 0;
    uint64_t digest = 0;
    bool isOwn = false;
    if (h < r.heldFirst || place < r.heldFrom || place >= r.size || !r.heard.LeftOutSender(h, &sender) ||
        !r.heard.Heard(h, &digest, &isOwn) || isOwn || r.digests[static_cast<size_t>(place)] != digest)
      continue;
    Held copy;
    copy.message.fromPeer = 1;
    copy.message.sender = CommandManager::SenderOfId(sender);
    copy.message.payload = r.recorded[static_cast<size_t>(place)];
    copy.message.position = h;
    copy.holdsPlace = true;
    copies.push_back(std::move(copy));
  }
  return copies;
}

bool ClassroomSync::LeftOutOfTheHold(const Rebuild& r, int64_t h) const {
  uint64_t digest = 0;
  bool own = false;
  const std::string* taken = r.heard.Taken(h);
  // (His late echo set aside is noted so too, and holds no place.)
  return h >= r.heldFirst && !aside_.count(h) && r.heard.Heard(h, &digest, &own) && !own && taken &&
         taken->empty();
}

// What a hold heard from a sender and left out past its share is his: its place is judged
// as the gate judges his message, from the sender kept (taken in nothing where none was),
// never as the gap's, where a move of no known sender may be taken. One of this sync's
// connections a mark placed holds its index there already; one of an earlier connection no
// mark placed is found by its bytes among the gap's places, in order, and the connection's
// start is kept where this rebuild found it, so that a later rebuild places what it heard
// (taken as this one took it) there again. One an earlier rebuild could not find in its
// record (served before it came) is judged so where this one finds it heard.
void ClassroomSync::JudgeLeftOut(Rebuild* rebuild, const TakenOf& takenOf) {
  Rebuild& r = *rebuild;
  std::vector<RecordPlace>& places = r.places;
  auto leftOut = [&](int64_t h) { return LeftOutOfTheHold(r, h); };
  const Plan& plan = *r.plan;
  // The place each heard index was given already, its own or judged from its sender.
  std::unordered_map<int64_t, int64_t> placed;
  for (size_t q = 0; q < places.size(); ++q) {
    RecordPlace& place = places[q];
    if (place.heard < 0) continue;
    if (place.source == PlaceSource::kJudged &&
        static_cast<size_t>(place.heard) < plan.judgedHeard.size())
      placed.emplace(plan.judgedHeard[static_cast<size_t>(place.heard)], static_cast<int64_t>(q));
    if (place.source == PlaceSource::kHeard && place.heard < r.heldFirst) {
      r.JudgeLeftOutAt(static_cast<int64_t>(q), place.heard, takenOf);
      continue;
    }
    if (place.source != PlaceSource::kUnknown) continue;
    placed.emplace(place.heard, static_cast<int64_t>(q));
    if (leftOut(place.heard) && !r.JudgeLeftOutAt(static_cast<int64_t>(q), place.heard, takenOf))
      place.source = PlaceSource::kHeard;
  }
  // The connection was handed the record in its order: a refused message lies after the
  // places of what it heard before it, never among the places before them (a copy of its
  // bytes there is someone else's, and the connection's start counted back from it would
  // fall before its first place).
  const PlacesByDigest gapPlaces(r.digests, r.sinceCut, r.heldFrom);
  int64_t next = r.sinceCut;
  for (size_t p = 0; p + 1 < periods_.size(); ++p) {
    if (!r.anchors[p].empty() || periods_[p].start >= 0) continue;
    for (int64_t h = std::max(periods_[p].firstHeard, r.heldFirst); h < periods_[p + 1].firstHeard; ++h) {
      auto given = placed.find(h);
      if (given != placed.end()) {
        next = std::max(next, given->second + 1);
        continue;
      }
      if (!leftOut(h)) continue;
      uint64_t digest = 0;
      bool own = false;
      r.heard.Heard(h, &digest, &own);
      const int64_t q = gapPlaces.FirstFrom(digest, next, [&](int64_t g) {
        return places[static_cast<size_t>(g)].source == PlaceSource::kUnknown &&
               places[static_cast<size_t>(g)].heard < 0;
      });
      if (q < 0) continue;
      if (!r.JudgeLeftOutAt(q, h, takenOf)) places[static_cast<size_t>(q)] = {PlaceSource::kHeard, h};
      next = q + 1;
    }
  }
  for (size_t p = 0; p + 1 < periods_.size(); ++p) {
    if (!r.anchors[p].empty() || periods_[p].start >= 0) continue;
    const int64_t from = periods_[p].firstHeard, to = periods_[p + 1].firstHeard;
    // What of the connection this rebuild found, in record order.
    std::vector<std::pair<int64_t, int64_t>> found;  // (place, heard)
    for (int64_t q = r.sinceCut; q < r.heldFrom; ++q) {
      const RecordPlace& place = places[static_cast<size_t>(q)];
      int64_t h = -1;
      if (place.source == PlaceSource::kHeard) h = place.heard;
      if (place.source == PlaceSource::kJudged && place.heard >= 0 &&
          static_cast<size_t>(place.heard) < plan.judgedHeard.size())
        h = plan.judgedHeard[static_cast<size_t>(place.heard)];
      if (h >= from && h < to) found.emplace_back(q, h);
    }
    // A message heard after one the record holds later was handed late (in flight as the
    // link before died): its place lies in the gap, out of the connection's order, and the
    // start counted back from it would take the place of the last one the connection
    // before heard.
    std::set<int64_t> outOfOrder;
    int64_t lowestAfter = std::numeric_limits<int64_t>::max();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (it->second > lowestAfter) outOfOrder.insert(it->second);
      lowestAfter = std::min(lowestAfter, it->second);
    }
    // His own echo is no sure sign of the connection's order either: one the service had in
    // flight as the link before died (his mark's, or one it held) is handed late on this
    // connection ahead of it. Counted back from a member's message where one was found.
    const auto member = std::find_if(found.begin(), found.end(), [&](const std::pair<int64_t, int64_t>& at) {
      uint64_t digest = 0;
      bool own = false;
      return !outOfOrder.count(at.second) && r.HeardDigest(at.second, &digest, &own) && !own;
    });
    for (auto it = member != found.end() ? member : found.begin(); it != found.end(); ++it) {
      const int64_t q = it->first, h = it->second;
      if (outOfOrder.count(h)) continue;
      // Counted back over what the connection was handed in order, its late echoes and
      // the messages handed late not.
      int64_t before = 0;
      for (int64_t k = from; k < h; ++k) before += aside_.count(k) == 0 && outOfOrder.count(k) == 0;
      periods_[p].start = std::max<int64_t>(q - before, 0);
      break;
    }
  }
}

std::vector<std::string> ClassroomSync::PlanFaults(const Plan& plan,
                                                   const std::vector<std::string>& recorded,
                                                   const HeardPlaces& heard) const {
  std::vector<std::string> faults;
  auto fault = [&faults](std::string text) {
    if (faults.size() < 64) faults.push_back(std::move(text));
  };
  const std::vector<RecordPlace>& places = plan.view.places;
  const int64_t size = static_cast<int64_t>(recorded.size());
  if (!places.empty() && static_cast<int64_t>(places.size()) != size) {
    fault("the plan has " + std::to_string(places.size()) + " places, the record " + std::to_string(size));
    return faults;
  }
  if (plan.view.judged.size() != plan.judgedHeard.size())
    fault("judged " + std::to_string(plan.view.judged.size()) + " held messages, noted " +
          std::to_string(plan.judgedHeard.size()));
  auto validIndex = [&](int64_t h) { return h >= 0 && h < nextHeard_; };
  // The places each heard index names, and the index each place names (-1 none).
  std::unordered_map<int64_t, std::vector<int64_t>> placesOf;
  std::vector<int64_t> named(places.size(), -1);
  std::vector<int> judgedUses(plan.judgedHeard.size(), 0);
  for (size_t q = 0; q < places.size(); ++q) {
    const RecordPlace& place = places[q];
    int64_t h = place.heard;
    switch (place.source) {
      case PlaceSource::kJudged:
        if (h < 0 || static_cast<size_t>(h) >= plan.judgedHeard.size()) {
          fault("place " + std::to_string(q) + " judged by no held message");
          continue;
        }
        ++judgedUses[static_cast<size_t>(h)];
        h = plan.judgedHeard[static_cast<size_t>(h)];
        break;
      case PlaceSource::kHeld:
      case PlaceSource::kBeforeWindow:
        if (h >= 0) fault("place " + std::to_string(q) + " holds heard index " + std::to_string(h) + " and no heard source");
        continue;
      default:
        break;
    }
    if (h < 0) continue;
    if (!validIndex(h)) {
      fault("place " + std::to_string(q) + " names heard index " + std::to_string(h) + ", never heard");
      continue;
    }
    named[q] = h;
    placesOf[h].push_back(static_cast<int64_t>(q));
  }
  for (size_t i = 0; i < judgedUses.size(); ++i)
    if (judgedUses[i] != 1)
      fault("judged held message " + std::to_string(i) + " at " + std::to_string(judgedUses[i]) + " places");
  for (const auto& at : placesOf)
    if (at.second.size() > 1)
      fault("heard index " + std::to_string(at.first) + " at places " + std::to_string(at.second[0]) +
            " and " + std::to_string(at.second[1]));

  // Taken once: after the rebuild, at a place, in nothing, or as his own where he heard it.
  std::unordered_map<int64_t, std::string> takenBy;
  auto once = [&](int64_t h, const char* how) {
    if (!validIndex(h)) {
      fault(std::string(how) + " heard index " + std::to_string(h) + ", never heard");
      return;
    }
    auto it = takenBy.emplace(h, how);
    if (!it.second) fault("heard index " + std::to_string(h) + " " + it.first->second + " and " + how);
  };
  int64_t lastHeld = -1;
  for (const Held& held : held_) {
    if (!held.holdsPlace || held.message.position < 0) continue;
    if (held.message.position <= lastHeld)
      fault("held index " + std::to_string(held.message.position) + " after " + std::to_string(lastHeld));
    lastHeld = held.message.position;
    once(held.message.position, "taken after the rebuild");
    if (placesOf.count(held.message.position))
      fault("held index " + std::to_string(held.message.position) + " taken after the rebuild and at place " +
            std::to_string(placesOf[held.message.position].front()));
  }
  for (const auto& aside : plan.asideHeard) once(aside.first, "taken in nothing");
  for (const auto& own : plan.ownHeard) once(own.first, "noted as his own");
  for (int64_t h : plan.judgedHeard) once(h, "judged at its place");
  for (const auto& aside : plan.asideHeard) {
    auto at = placesOf.find(aside.first);
    if (at == placesOf.end()) continue;
    for (int64_t q : at->second)
      if (places[static_cast<size_t>(q)].source != PlaceSource::kOwn)
        fault("heard index " + std::to_string(aside.first) + " taken in nothing and at place " + std::to_string(q));
  }

  // In order: the indexes the places name rise with them (his late echoes, which hold no
  // place of their connection, aside).
  int64_t lastPlace = -1, lastIndex = -1;
  for (size_t q = 0; q < named.size(); ++q) {
    const int64_t h = named[q];
    if (h < 0 || aside_.count(h)) continue;
    if (h <= lastIndex)
      fault("heard index " + std::to_string(h) + " at place " + std::to_string(q) + " after index " +
            std::to_string(lastIndex) + " at place " + std::to_string(lastPlace));
    lastIndex = std::max(lastIndex, h);
    lastPlace = static_cast<int64_t>(q);
  }

  // What lies before the window, then the rest, then what is held.
  int64_t firstNamed = -1;
  for (size_t q = 0; q < named.size() && firstNamed < 0; ++q)
    if (named[q] >= 0) firstNamed = static_cast<int64_t>(q);
  bool held = false;
  for (size_t q = 0; q < places.size(); ++q) {
    const PlaceSource source = places[q].source;
    if (source == PlaceSource::kBeforeWindow && firstNamed >= 0 && static_cast<int64_t>(q) > firstNamed)
      fault("place " + std::to_string(q) + " before the window, after heard place " + std::to_string(firstNamed));
    if (held && source != PlaceSource::kHeld)
      fault("place " + std::to_string(q) + " not held, after a held one");
    held = held || source == PlaceSource::kHeld;
  }

  // Each period's anchors, where the record holds them in heard order, at their first
  // copies: given their own heard index, or held.
  if (!places.empty()) {
    std::vector<std::string> marks;
    for (const Period& period : periods_)
      for (const Anchor& anchor : period.anchors) marks.push_back(anchor.payload);
    const std::vector<int64_t> first = classroom_alignment::FirstPlaces(recorded, marks);
    size_t next = 0;
    for (const Period& period : periods_) {
      int64_t last = -1;
      for (const Anchor& anchor : period.anchors) {
        const int64_t q = first[next++];
        if (q < 0 || q <= last) continue;
        last = q;
        const RecordPlace& place = places[static_cast<size_t>(q)];
        if (place.source == PlaceSource::kHeld || named[static_cast<size_t>(q)] == anchor.heard) continue;
        fault("mark heard at " + std::to_string(anchor.heard) + " not at its place " + std::to_string(q));
      }
    }
  }

  // What holds no place is a copy: its bytes are the record's somewhere, or were heard at
  // another index too.
  if (!plan.asideHeard.empty()) {
    std::unordered_map<uint64_t, int> recordedDigests;
    for (const std::string& payload : recorded) ++recordedDigests[HeardPlaces::Digest(payload)];
    std::unordered_map<uint64_t, int> heardDigests;
    for (int64_t h = 0; h < std::min(heard.End(), nextHeard_); ++h) {
      uint64_t digest = 0;
      bool own = false;
      if (heard.Heard(h, &digest, &own)) ++heardDigests[digest];
    }
    for (const Held& kept : held_)
      if (kept.holdsPlace && kept.message.position >= 0) ++heardDigests[HeardPlaces::Digest(kept.message.payload)];
    for (const auto& aside : plan.asideHeard) {
      const uint64_t digest = HeardPlaces::Digest(aside.second);
      uint64_t noted = 0;
      bool own = false;
      const int seenElsewhere =
          heardDigests[digest] - (heard.Heard(aside.first, &noted, &own) && noted == digest ? 1 : 0);
      if (!recordedDigests.count(digest) && seenElsewhere <= 0)
        fault("heard index " + std::to_string(aside.first) + " holds no place, and its bytes are nowhere else");
    }
  }
  return faults;
}

void ClassroomSync::RebuildWithoutRecord() { state_ = State::kRebuilding; }

bool ClassroomSync::RebuildMayFinish() const {
  return state_ == State::kRebuilding || state_ == State::kEntering;
}

void ClassroomSync::DropReplacedHands() {
  if (dropped_.empty()) return;
  std::vector<Held> kept;
  kept.reserve(held_.size() - dropped_.size());
  std::unordered_map<size_t, size_t> movedTo;
  for (size_t i = 0; i < held_.size(); ++i) {
    if (dropped_.count(i)) continue;
    movedTo[i] = kept.size();
    kept.push_back(std::move(held_[i]));
  }
  for (auto& hand : keptHands_) hand.second = movedTo[hand.second];
  held_.swap(kept);
  dropped_.clear();
}

std::vector<ClassroomSync::Held> ClassroomSync::FinishRebuild() {
  state_ = State::kLive;
  DropReplacedHands();
  keptHands_.clear();
  heldMembers_.Clear();
  ownHeld_.clear();
  syncMark_.clear();
  heardMark_.clear();
  std::vector<Held> held;
  held.swap(held_);
  return held;
}
