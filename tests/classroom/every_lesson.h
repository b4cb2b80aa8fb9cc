#pragma once

// Every small classroom lesson, as the exhaustive check plays it: a lesson is a line of
// tokens, in the order things happen at the service, and the generator makes every such
// line within a bound. The check itself (classroom_every_lesson_test.cpp) plays each line
// through the teacher's side and judges what it did by what the line says happened.
//
// Tokens:
//   up        the teacher's window connects (the first one is its entry) and sends its
//             sync's mark, which is on its way until `M`
//   M M:e M:x the sync's mark reaches the room now: its echo is handed back (M), lost (M:e),
//             or the mark never reaches the room (M:x)
//   M2 ...    a second mark, sent while the connection has no mark of its own back, the
//             same three ways
//   rec       the channel record comes down and the rebuild ends (without a mark back, the
//             wait for it is over first)
//   srv       the service serves the record now, once the sync's mark came back: the record
//             `rec` brings down ends here, and what the window hears after it, held, lies past
//             its end (a download slower than the room)
//   cut       the connection dies
//   Lm Lm:e   a heartbeat mark of the started lesson while live, its echo handed back or lost
//   F         a flood under the seated student's id, past his share of the hold
//   J         the seated student's member entry, come after his first messages: until it,
//             the member list does not know him (a lesson without J knows him from the start)
//   messages  <who><what>[-<fault>], numbered from 0 in the order they appear:
//             Ts  the teacher's own stone (his window sent it)
//             Tr  his own message with the bytes of his last one (the sync must not need
//                 the token each of his window's messages carries to tell them apart)
//             Ss  the seated student's stone        Sb  a student's heartbeat (all alike)
//             Sh  the seated student's hand, raised (lowered where his hand before it was raised)
//             Tk  his seat command: the seated student's seat taken from him (given back
//                 at the next one), as the seat panel sends it
//             Ug  an honest student at no seat turning a page   Uh  his hand, as Sh
//             Xs  a hostile member's stone (he sits nowhere)
//             Xc<j> / Xt<j>  the hostile member's byte copy of message j, under his own id /
//                 under the teacher's
//   faults    e  his echo lost         c  sent into a cut not noticed yet (never recorded)
//             lf lb la  in flight at the cut: handed late on the next connection, first /
//                 just before the sync mark's echo / just after it
//             2n 2s 2x  handed twice: next to the first copy / at the end of the connection's
//                 run of messages / on the next connection, first
// Before the first `up` lies the lesson before the window (an earlier session's).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace every_lesson {

enum class Who : uint8_t { kTeacher, kSeated, kHostile, kUnseated };
enum class What : uint8_t { kStone, kRepeat, kBeat, kHand, kCopy, kCopyAsTeacher, kSeat, kPage };
enum class Fault : uint8_t {
  kNone,
  kEchoLost,
  kIntoCut,
  kLateFirst,
  kLateBeforeMark,
  kLateAfterMark,
  kTwiceNext,
  kTwiceSameConnection,
  kTwiceNextConnection,
};
enum class Fate : uint8_t { kHeard, kEchoLost, kLost };

struct Token {
  enum Type : uint8_t { kUp, kMark, kSecondMark, kRecord, kCut, kLiveMark, kFlood, kEntry, kServed, kMessage } type =
      kMessage;
  Fate fate = Fate::kHeard;  // marks
  Who who = Who::kSeated;    // messages
  What what = What::kStone;
  int of = -1;               // the message a copy copies
  Fault fault = Fault::kNone;
};
using Lesson = std::vector<Token>;

inline const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kNone: return "";
    case Fault::kEchoLost: return "e";
    case Fault::kIntoCut: return "c";
    case Fault::kLateFirst: return "lf";
    case Fault::kLateBeforeMark: return "lb";
    case Fault::kLateAfterMark: return "la";
    case Fault::kTwiceNext: return "2n";
    case Fault::kTwiceSameConnection: return "2s";
    case Fault::kTwiceNextConnection: return "2x";
  }
  return "?";
}

inline char WhoLetter(Who who) {
  switch (who) {
    case Who::kTeacher: return 'T';
    case Who::kSeated: return 'S';
    case Who::kHostile: return 'X';
    case Who::kUnseated: return 'U';
  }
  return '?';
}

inline std::string Text(const Token& t) {
  auto fate = [&](const char* name) {
    return std::string(name) + (t.fate == Fate::kEchoLost ? ":e" : t.fate == Fate::kLost ? ":x" : "");
  };
  switch (t.type) {
    case Token::kUp: return "up";
    case Token::kMark: return fate("M");
    case Token::kSecondMark: return fate("M2");
    case Token::kRecord: return "rec";
    case Token::kCut: return "cut";
    case Token::kLiveMark: return fate("Lm");
    case Token::kFlood: return "F";
    case Token::kEntry: return "J";
    case Token::kServed: return "srv";
    case Token::kMessage: break;
  }
  std::string s(1, WhoLetter(t.who));
  switch (t.what) {
    case What::kStone: s += 's'; break;
    case What::kRepeat: s += 'r'; break;
    case What::kBeat: s += 'b'; break;
    case What::kHand: s += 'h'; break;
    case What::kCopy: s += "c" + std::to_string(t.of); break;
    case What::kCopyAsTeacher: s += "t" + std::to_string(t.of); break;
    case What::kSeat: s += 'k'; break;
    case What::kPage: s += 'g'; break;
  }
  if (t.fault != Fault::kNone) s += std::string("-") + FaultName(t.fault);
  return s;
}

inline std::string Text(const Lesson& lesson) {
  std::string s;
  for (const Token& t : lesson) s += (s.empty() ? "" : " ") + Text(t);
  return s;
}

// The lesson a line names; false (and *error) when a token is none.
inline bool Parse(const std::string& line, Lesson* lesson, std::string* error) {
  lesson->clear();
  std::istringstream words(line);
  std::string word;
  int messages = 0;
  while (words >> word) {
    Token t;
    auto fate = [&](const std::string& stem) {
      if (word == stem) return true;
      if (word == stem + ":e") return t.fate = Fate::kEchoLost, true;
      if (word == stem + ":x") return t.fate = Fate::kLost, true;
      return false;
    };
    if (word == "up") {
      t.type = Token::kUp;
    } else if (word == "rec") {
      t.type = Token::kRecord;
    } else if (word == "cut") {
      t.type = Token::kCut;
    } else if (word == "F") {
      t.type = Token::kFlood;
    } else if (word == "J") {
      t.type = Token::kEntry;
    } else if (word == "srv") {
      t.type = Token::kServed;
    } else if (fate("M")) {
      t.type = Token::kMark;
    } else if (fate("M2")) {
      t.type = Token::kSecondMark;
    } else if (fate("Lm")) {
      t.type = Token::kLiveMark;
    } else {
      const std::string body = word.substr(0, word.find('-'));
      const std::string fault = word.find('-') == std::string::npos ? "" : word.substr(word.find('-') + 1);
      bool named = false;
      for (Who who : {Who::kTeacher, Who::kSeated, Who::kHostile, Who::kUnseated})
        if (body.size() >= 2 && body[0] == WhoLetter(who)) t.who = who, named = true;
      if (!named) {
        *error = "no token: " + word;
        return false;
      }
      const char what = body[1];
      if (what == 's') t.what = What::kStone;
      else if (what == 'r') t.what = What::kRepeat;
      else if (what == 'b') t.what = What::kBeat;
      else if (what == 'h') t.what = What::kHand;
      else if (what == 'k') t.what = What::kSeat;
      else if (what == 'g') t.what = What::kPage;
      else if (what == 'c' || what == 't') {
        t.what = what == 'c' ? What::kCopy : What::kCopyAsTeacher;
        t.of = std::atoi(body.c_str() + 2);
        if (t.of < 0 || t.of >= messages) {
          *error = "a copy of no earlier message: " + word;
          return false;
        }
      } else {
        *error = "no message: " + word;
        return false;
      }
      bool known = false;
      for (Fault f : {Fault::kNone, Fault::kEchoLost, Fault::kIntoCut, Fault::kLateFirst,
                      Fault::kLateBeforeMark, Fault::kLateAfterMark, Fault::kTwiceNext,
                      Fault::kTwiceSameConnection, Fault::kTwiceNextConnection})
        if (fault == FaultName(f)) t.fault = f, known = true;
      if (!known) {
        *error = "no fault: " + word;
        return false;
      }
      ++messages;
    }
    lesson->push_back(t);
  }
  return true;
}

// ---- the generator ----

// The bound: at most `connections` connections of the teacher's window (its entry's among
// them) and a cost of at most `cost`, where each connection after the first, each message,
// each delivery fault, each mark whose echo does not come back, each second mark and each
// connection that dies before its record came costs 1, and a flood 2; so does the late
// member entry (1), which comes once, after a message of his, while the window syncs or is
// away. A lesson holding a seat command, a message of the student at no seat or the late
// member entry costs at most `seatsCost` (they multiply the lessons the most).
struct Bound {
  int connections = 3;
  int cost = 4;
  int seatsCost = 4;
  // Messages after the last rebuild (what the room's state ends with; nothing rebuilds them).
  bool lastLive = false;
  // The teacher's own messages while his window syncs (a seat or a word: the board is masked).
  bool teacherWhileSyncing = false;
  // His messages alike (a second one with the bytes of the one before).
  bool teacherAlike = true;
  // The record served while the window still hears (srv, at no cost, once a sync), and only
  // the messages whose bytes honest members send again and again: the seated student's
  // heartbeats and hands, whole (no fault, flood, copy, late entry or mark lost besides).
  bool servedAmidLikeMessages = false;
  // What a connection none of whose marks reached the room (M:x, and M2:x where a second
  // one went) costs for dying before its record came, beside its marks: below 2, only the
  // lessons that price makes and the one above leaves out are made (every such connection
  // is placed by nothing but what it heard, and a copy heard on it must keep the gap's
  // order: the shape needs a cut, a gap message, the copy and that death).
  int unplacedDeathCost = 2;
};

// The bound of the lessons the record is served amid: the entry's connection, up to eight
// heartbeats and hands (a hand raised, lowered and raised again among heartbeats heard
// before and after the record's end).
inline Bound ServedAmidLikeMessages() {
  Bound bound;
  bound.connections = 1;
  bound.cost = 8;
  bound.seatsCost = 8;
  bound.servedAmidLikeMessages = true;
  return bound;
}

namespace detail {

// Where in a connection a message goes: before it (the gap, or the lesson before the
// window), while it syncs (before or after its mark), or live after its rebuild.
enum class Slot { kGap, kSyncing, kLive };

struct Maker {
  Bound bound;
  const std::function<void(const Lesson&)>& visit;
  Lesson lesson;
  // What the messages so far are: who sent each, for the copies, and whether
  // its delivery was faulty.
  std::vector<Who> senders;
  std::vector<bool> faulty;
  // Tokens of the seats' lessons in it (Tk, U.., J), and whether its J came.
  int seatTokens = 0;
  bool entered = false;
  // The sync's mark came back on this connection (the record may be served), and it was.
  bool fetching = false;
  bool served = false;
  // What the lesson's unplaced deaths cost less than they do at the full price.
  int saved = 0;
  // The lesson made, at its cost: with unplaced deaths priced below 2, only those the full
  // price leaves out.
  void Visit(int cost) {
    if (bound.unplacedDeathCost < 2 && (saved == 0 || cost + saved <= Max())) return;
    visit(lesson);
  }
  int Max() const { return seatTokens > 0 ? bound.seatsCost : bound.cost; }
  static bool OfTheSeats(const Token& t) {
    return t.type == Token::kEntry || (t.type == Token::kMessage && (t.what == What::kSeat || t.who == Who::kUnseated));
  }
  void Add(const Token& t) {
    lesson.push_back(t);
    seatTokens += OfTheSeats(t);
    entered = entered || t.type == Token::kEntry;
  }
  void Drop() {
    seatTokens -= OfTheSeats(lesson.back());
    if (lesson.back().type == Token::kEntry) entered = false;
    lesson.pop_back();
  }

  // The messages of a slot: none more, or one more (each kind and fault that may stand
  // there), then the rest of the slot. `last` is the rest of the lesson after the slot.
  void Messages(Slot slot, int cost, bool cutAfter, bool nextConnection,
                const std::function<void(int)>& rest) {
    rest(cost);
    if (cost >= Max()) return;
    auto put = [&](Token t, int extra) {
      if (cost + 1 + extra > (OfTheSeats(t) ? std::min(bound.seatsCost, Max()) : Max())) return;
      Add(t);
      senders.push_back(t.who);
      faulty.push_back(t.fault != Fault::kNone);
      Messages(slot, cost + 1 + extra, cutAfter, nextConnection, rest);
      faulty.pop_back();
      senders.pop_back();
      Drop();
    };
    std::vector<Token> kinds;
    auto kind = [&](Who who, What what, int of = -1) {
      Token t;
      t.who = who;
      t.what = what;
      t.of = of;
      kinds.push_back(t);
    };
    if (bound.servedAmidLikeMessages) {
      kind(Who::kSeated, What::kBeat);
      kind(Who::kSeated, What::kHand);
      for (const Token& t : kinds) put(t, 0);
      if (slot == Slot::kSyncing && fetching && !served) {
        served = true;
        Add([] {
          Token t;
          t.type = Token::kServed;
          return t;
        }());
        Messages(slot, cost, cutAfter, nextConnection, rest);
        Drop();
        served = false;
      }
      return;
    }
    const int n = static_cast<int>(senders.size());
    // The teacher clicks only where his window is live, or in an earlier session before it;
    // while it syncs only what the board's mask leaves him (a seat or a word): an own message.
    if ((slot == Slot::kLive || (slot == Slot::kSyncing && bound.teacherWhileSyncing)) ||
        (slot == Slot::kGap && connectionsSoFar() == 0)) {
      kind(Who::kTeacher, What::kStone);
      kind(Who::kTeacher, What::kSeat);
      // His window's messages each carry a token of their own; the sync is checked without it.
      if (bound.teacherAlike)
        for (int j = n - 1; j >= 0; --j)
          if (senders[static_cast<size_t>(j)] == Who::kTeacher) {
            kind(Who::kTeacher, What::kRepeat);
            break;
          }
    }
    kind(Who::kSeated, What::kStone);
    kind(Who::kSeated, What::kBeat);
    kind(Who::kSeated, What::kHand);
    kind(Who::kHostile, What::kStone);
    kind(Who::kUnseated, What::kPage);
    kind(Who::kUnseated, What::kHand);
    // A copy is of a message handed as it was sent: where the first was handed late or twice,
    // the window holds one message's bytes at two places and heard under two ids, and which
    // of them it heard no one can tell.
    // Each message is copied once at the most: three places of one message's bytes, one of
    // them handed late, read alike whichever of them the window heard.
    std::vector<bool> copied(senders.size(), false);
    for (const Token& t : lesson)
      if (t.type == Token::kMessage && t.of >= 0) copied[static_cast<size_t>(t.of)] = true;
    for (int j = 0; j < n; ++j) {
      if (faulty[static_cast<size_t>(j)] || copied[static_cast<size_t>(j)]) continue;
      // Before the window the record's bytes are all there is (it keeps no sender): a copy of
      // his seat command there is his for all anyone can tell, and he may give the same seat
      // twice. Not in the bound.
      if (slot == Slot::kGap && connectionsSoFar() == 0 && SeatAt(j)) continue;
      kind(Who::kHostile, What::kCopy, j);
      // A copy under his id of a message of his window's own is his echo for all his window
      // can tell: not in the bound.
      if (senders[static_cast<size_t>(j)] != Who::kTeacher) kind(Who::kHostile, What::kCopyAsTeacher, j);
    }
    // A flood under the seated student's id while the window holds what it hears; a mark of
    // the started lesson while it is live.
    auto other = [&](Token::Type type, Fate fate, int extra) {
      Token t;
      t.type = type;
      t.fate = fate;
      if (cost + 1 + extra > (OfTheSeats(t) ? std::min(bound.seatsCost, Max()) : Max())) return;
      Add(t);
      Messages(slot, cost + 1 + extra, cutAfter, nextConnection, rest);
      Drop();
    };
    if (slot == Slot::kSyncing) other(Token::kFlood, Fate::kHeard, 1);
    // His entry after a message of his, while the window syncs or is away (a live one would
    // begin a sync of its own: its moves waiting for him are rebuilt).
    if (slot != Slot::kLive && !entered &&
        std::find(senders.begin(), senders.end(), Who::kSeated) != senders.end())
      other(Token::kEntry, Fate::kHeard, 0);
    if (slot == Slot::kLive) {
      other(Token::kLiveMark, Fate::kHeard, 0);
      other(Token::kLiveMark, Fate::kEchoLost, 1);
    }
    for (Token t : kinds) {
      if (t.who == Who::kTeacher && slot == Slot::kGap) {
        put(t, 0);
        continue;
      }
      put(t, 0);
      if (slot == Slot::kGap) continue;
      // A byte copy is not handed twice: the copy handed twice of a message right before it
      // the window never heard reads as the copier's two messages of those bytes, and the
      // place of the message copied as his.
      // Handed twice while the window is live, a message is taken twice: it cannot be told from
      // the same bytes sent twice. Twice while it syncs, or again on the next connection, is
      // the rebuild's to mend.
      std::vector<Fault> faults;
      if (t.what != What::kCopy && t.what != What::kCopyAsTeacher) {
        if (slot == Slot::kSyncing) faults = {Fault::kTwiceNext, Fault::kTwiceSameConnection};
        if (nextConnection) faults.push_back(Fault::kTwiceNextConnection);
      }
      if (t.who == Who::kTeacher) faults.push_back(Fault::kEchoLost);
      for (Fault f : faults) {
        t.fault = f;
        put(t, 1);
      }
      // In flight at the cut: the last message before it.
      if (slot == Slot::kLive && cutAfter && nextConnection) {
        std::vector<Fault> late = {Fault::kLateFirst, Fault::kLateBeforeMark, Fault::kLateAfterMark};
        if (t.who == Who::kTeacher) late.push_back(Fault::kIntoCut);
        for (Fault f : late) {
          t.fault = f;
          if (cost + 2 > (OfTheSeats(t) ? std::min(bound.seatsCost, Max()) : Max())) continue;
          Add(t);
          senders.push_back(t.who);
          faulty.push_back(true);
          rest(cost + 2);
          faulty.pop_back();
          senders.pop_back();
          Drop();
        }
      }
    }
  }
  // Whether message j is his seat command.
  bool SeatAt(int j) const {
    int n = 0;
    for (const Token& t : lesson)
      if (t.type == Token::kMessage && n++ == j) return t.what == What::kSeat;
    return false;
  }
  int connectionsSoFar() const {
    int n = 0;
    for (const Token& t : lesson) n += t.type == Token::kUp;
    return n;
  }
  void Push(Token::Type type, Fate fate = Fate::kHeard) {
    Token t;
    t.type = type;
    t.fate = fate;
    lesson.push_back(t);
  }

  // Connection k (0 the entry) from its `up` on; `inSync`: an earlier connection of this
  // sync died before its record came.
  void Connection(int k, int cost) {
    const size_t mark = lesson.size();
    Push(Token::kUp);
    const bool more = k + 1 < bound.connections;
    // Before the sync's mark, after it, and after a second one.
    Messages(Slot::kSyncing, cost, false, more, [&](int c1) {
      for (Fate fate : {Fate::kHeard, Fate::kEchoLost, Fate::kLost}) {
        const int c2 = c1 + (fate != Fate::kHeard);
        if (c2 > Max() || (bound.servedAmidLikeMessages && fate != Fate::kHeard)) continue;
        Push(Token::kMark, fate);
        fetching = fate == Fate::kHeard;
        Messages(Slot::kSyncing, c2, false, more, [&](int c3) {
          AfterTheMarks(k, c3, fate != Fate::kHeard, fate == Fate::kLost);
        });
        fetching = false;
        lesson.pop_back();
      }
    });
    lesson.resize(mark);
  }
  void AfterTheMarks(int k, int cost, bool markLost, bool neverInTheRoom) {
    const bool more = k + 1 < bound.connections;
    auto ending = [&](int c, bool unplaced) {
      // (what comes after the record is the next connection's, which may be served anew)
      const bool fetchingHere = fetching, servedHere = served;
      fetching = served = false;
      // The record, the live lesson and its end or its cut.
      Push(Token::kRecord);
      if (bound.lastLive)
        Messages(Slot::kLive, c, false, false, [&](int last) { Visit(last); });
      else
        Visit(c);
      if (more && c + 1 <= Max()) {
        Messages(Slot::kLive, c + 1, true, true, [&](int c1) {
          Push(Token::kCut);
          Gap(k + 1, c1);
          lesson.pop_back();
        });
      }
      lesson.pop_back();
      // Dies before its record came: the next connection goes on with the sync.
      const int death = unplaced ? std::min(bound.unplacedDeathCost, 2) : 2;
      if (more && c + death <= Max()) {
        Push(Token::kCut);
        saved += 2 - death;
        Gap(k + 1, c + death);
        saved -= 2 - death;
        lesson.pop_back();
      }
      fetching = fetchingHere;
      served = servedHere;
    };
    ending(cost, neverInTheRoom && k > 0);
    if (!markLost) return;
    for (Fate fate : {Fate::kHeard, Fate::kEchoLost, Fate::kLost}) {
      const int c = cost + 1 + (fate != Fate::kHeard);
      if (c > Max()) continue;
      Push(Token::kSecondMark, fate);
      fetching = fate == Fate::kHeard;
      Messages(Slot::kSyncing, c, false, more,
               [&](int c1) { ending(c1, neverInTheRoom && k > 0 && fate == Fate::kLost); });
      fetching = false;
      lesson.pop_back();
    }
  }
  void Gap(int k, int cost) {
    Messages(Slot::kGap, cost, false, false, [&](int c) { Connection(k, c); });
  }
};

}  // namespace detail

// Calls visit with every lesson within the bound, each once.
inline void EveryLesson(const Bound& bound, const std::function<void(const Lesson&)>& visit) {
  detail::Maker maker{bound, visit, {}, {}, {}, 0, false, false, false};
  maker.Gap(0, 0);
}

}  // namespace every_lesson
