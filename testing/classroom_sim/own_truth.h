#pragma once

// The simulation's own truth of a classroom lesson, made without the program: its own
// reader of the room's messages (the members' it built itself; the teacher's window's
// read with a small decoder of its own), its own statement of what a member's seat lets
// him send, and a model of the teacher's boards that takes the relayed messages in the
// room's order, judged by their real senders. The boards are compared as the window logs
// them: for each board, its moves and clears in order.
//
// The lesson the simulation plays keeps every stone alive (stones only on points whose
// neighbours never hold one), so a board's stones follow from its log alone.

#include <QByteArray>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

namespace room_sim {

// One command as the simulation knows it: its code, its whole-number arguments and its
// texts, in order.
struct OwnCommand {
  int code = 0;
  std::vector<int64_t> ints;
  std::vector<std::string> texts;
  std::vector<double> floats;
  int Int(size_t i) const { return i < ints.size() ? int(ints[i]) : -1; }
  double Float(size_t i) const { return i < floats.size() ? floats[i] : -1; }
};
using OwnCommands = std::vector<OwnCommand>;

// Decodes the frames of a message: [u32 BE length with itself][i8 code][i8 count] and per
// argument [i8 type][value]: 0 i32 BE, 1 i64 BE, 2 a 4-byte float, 3 u32 BE length + bytes.
// False (and nothing) on anything else.
inline bool OwnFrames(const std::string& bytes, OwnCommands* out) {
  auto u32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  OwnCommands commands;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 6) return false;
    const uint32_t length = u32(at);
    if (length < 6 || length > bytes.size() - at) return false;
    const size_t end = at + length;
    OwnCommand c;
    c.code = int8_t(bytes[at + 4]);
    const int count = int8_t(bytes[at + 5]);
    size_t p = at + 6;
    for (int i = 0; i < count; ++i) {
      if (p >= end) return false;
      const int type = int8_t(bytes[p++]);
      if (type == 0 || type == 2) {
        if (end - p < 4) return false;
        if (type == 0) {
          c.ints.push_back(int32_t(u32(p)));
        } else {
          const uint32_t bits = u32(p);
          float f = 0;
          std::memcpy(&f, &bits, sizeof f);
          c.floats.push_back(f);
        }
        p += 4;
      } else if (type == 1) {
        if (end - p < 8) return false;
        c.ints.push_back(int64_t((uint64_t(u32(p)) << 32) | u32(p + 4)));
        p += 8;
      } else if (type == 3) {
        if (end - p < 4) return false;
        const uint32_t n = u32(p);
        p += 4;
        if (n > end - p) return false;
        c.texts.push_back(bytes.substr(p, n));
        p += n;
      } else {
        return false;
      }
    }
    commands.push_back(c);
    at = end;
  }
  *out = std::move(commands);
  return true;
}

// The teacher's window's message as the simulation reads it: a JSON object whose "type"
// is the number 0 and whose "msg" is Base64 of frames; its "userId" in *named.
inline bool OwnRead(const std::string& text, std::string* named, OwnCommands* commands) {
  Json::Value message;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &message, &errors) || !message.isObject())
    return false;
  if (!message["type"].isInt() || message["type"].asInt() != 0 || !message["msg"].isString()) return false;
  *named = message["userId"].isString() ? message["userId"].asString() : std::string();
  const QByteArray::FromBase64Result frames = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(message["msg"].asString()), QByteArray::AbortOnBase64DecodingErrors);
  if (!frames) return false;
  return OwnFrames(frames.decoded.toStdString(), commands);
}

// ---- what a member's seat lets him send ----

// A member of the room as the simulation seated him.
struct OwnMember {
  std::string account;
  int seat = -1;  // -1 none, 0 the top seat (white), 1 the bottom seat (black)
  bool speaking = false;  // the teacher gave him the word (or a seat, which gives it)
};

// The board a member's move lands on, as the room's messages made it so far.
struct OwnBoardState {
  bool duel = false;     // a duel's board: the seats take turns
  bool running = false;  // its game was started and not ended
  bool paused = false;   // and paused
  int sideToMove = 0;    // 0 black (the bottom seat), 1 white (the top seat)
  // The side to move had no move been taken under the named exception: the side whose
  // seated student plays next as the players know it.
  int playersSide = 0;
};

// What a student may send: his heartbeats, his own strokes (begin, move, end), his own hand
// (raised or lowered on his own account), and moves: on a board in teaching mode when the
// teacher seated him or gave him the word; on a duel's board (its mode stays through the
// game's start and end: the board takes turns), only when seated, the stone of his seat's
// side, and only when that side is to move. Everything else the simulation's members send
// (stones as the teacher's, clears, new boards, steps, manuals, marks, his strokes) is the
// teacher's alone.
inline bool SeatAllows(const OwnMember& member, const OwnBoardState& board, const OwnCommand& c) {
  if (c.code == 57 || c.code == 25 || c.code == 26 || c.code == 27) return true;
  if (c.code == 62) return !c.texts.empty() && c.texts[0] == member.account && !member.account.empty();
  if (c.code != 51 || c.ints.size() != 5) return false;
  if (!board.duel) return member.seat >= 0 || member.speaking;
  if (member.seat < 0) return false;
  const int side = c.Int(0) == 1 ? 1 : 0;
  const int seatSide = member.seat == 1 ? 0 : 1;
  return side == seatSide && side == board.sideToMove;
}

// Whether some student at the board (seated, or given the word on a board in teaching mode)
// could have sent the move `c`, as it is, where it lies (a student's stone of the board in
// teaching mode, a duel's move of the side to move): a stone in the teacher's code (46) is
// none a student's client sends.
inline bool ASeatedStudentMay(const std::vector<OwnMember>& seated, const OwnBoardState& board,
                              const OwnCommand& c) {
  for (const OwnMember& m : seated)
    if (SeatAllows(m, board, c)) return true;
  return false;
}

// ---- the boards ----

// One entry of a board's log: a stone (code 46 the teacher's or a manual's, 51 a
// student's) or a clear (59).
struct LogEntry {
  int code = 0;
  int x = -1, y = -1, colour = -1;
  bool undone = false;  // stepped back over (a step forward takes it again)
  bool operator==(const LogEntry& o) const {
    return code == o.code && x == o.x && y == o.y && colour == o.colour && undone == o.undone;
  }
  bool operator!=(const LogEntry& o) const { return !(*this == o); }
};
using BoardLog = std::vector<LogEntry>;
using OwnStone = std::tuple<int, int, int>;  // column, row, colour

// The stones of a board's log up to its first entry stepped back over.
inline std::set<OwnStone> StonesOf(const BoardLog& log) {
  std::set<OwnStone> stones;
  for (const LogEntry& e : log) {
    if (e.undone) break;
    if (e.code == 59) stones.clear();
    else stones.insert({e.x, e.y, e.colour});
  }
  return stones;
}

// The lesson's boards as the teacher sees them: the kind and log of the board shown and
// the logs of the boards before it, oldest first.
struct OwnBoards {
  int kind = -1;
  BoardLog current;
  std::vector<BoardLog> history;
  bool operator==(const OwnBoards& o) const {
    return kind == o.kind && current == o.current && history == o.history;
  }
  bool operator!=(const OwnBoards& o) const { return !(*this == o); }
};

inline std::string Describe(const LogEntry& e) {
  const std::string step = e.undone ? "~" : "";
  if (e.code == 59) return step + "clear";
  return step + std::to_string(e.code) + "@" + std::to_string(e.x) + "," + std::to_string(e.y) + (e.colour ? "w" : "b");
}
inline std::string Describe(const BoardLog& log) {
  std::string out = "[";
  for (const LogEntry& e : log) out += " " + Describe(e);
  return out + " ]";
}
inline std::string Describe(const OwnBoards& b) {
  std::string out = "kind " + std::to_string(b.kind) + " current " + Describe(b.current) + " history {";
  for (const BoardLog& h : b.history) out += " " + Describe(h);
  return out + " }";
}

// Where two logs part, for a failure's text: the first entry that differs, with `whose`.
inline std::string LogDifference(const BoardLog& seen, const BoardLog& want,
                                 const std::function<std::string(const LogEntry&)>& whose) {
  size_t i = 0;
  while (i < seen.size() && i < want.size() && seen[i] == want[i]) ++i;
  std::ostringstream out;
  out << " from entry " << i << ": his";
  for (size_t k = i; k < seen.size() && k < i + 4; ++k) out << " " << Describe(seen[k]) << " (" << whose(seen[k]) << ")";
  if (i >= seen.size()) out << " (end)";
  out << ", the truth's";
  for (size_t k = i; k < want.size() && k < i + 4; ++k) out << " " << Describe(want[k]) << " (" << whose(want[k]) << ")";
  if (i >= want.size()) out << " (end)";
  out << " (" << seen.size() << " and " << want.size() << " entries)";
  return out.str();
}

inline std::string Differences(const OwnBoards& seen, const OwnBoards& want,
                               const std::function<std::string(const LogEntry&)>& whose) {
  std::ostringstream out;
  if (seen.kind != want.kind) out << " kind " << seen.kind << " not " << want.kind << ";";
  if (seen.current != want.current) out << " the board shown" << LogDifference(seen.current, want.current, whose) << ";";
  if (seen.history.size() != want.history.size())
    out << " history of " << seen.history.size() << " boards, not " << want.history.size() << ";";
  for (size_t i = 0; i < seen.history.size() && i < want.history.size(); ++i)
    if (seen.history[i] != want.history[i])
      out << " history board " << i << LogDifference(seen.history[i], want.history[i], whose) << ";";
  return out.str();
}

// What the named exception costs a seated student, by kind.
constexpr const char* kCostDuelTurn = "a seated student's own duel move refused after a gap move turned the turn";
constexpr const char* kCostOwnGapMove =
    "a seated student's own duel move sent into a gap, judged out by his later move out of turn";

// One message the room relayed, as the simulation knows it.
struct OwnRelayed {
  std::string senderId;   // who really sent it (the teacher's window: the teacher's id)
  std::string named;      // the sender its envelope names
  OwnCommands commands;   // what it carries, as the sender meant it
  bool inGap = false;     // handed to no connection of the teacher's window (the service's own account)
  bool beforeRebuild = false;  // sent from a cut's start until the rebuild after it ended
  bool fromWindow = false;     // his window's own (none of the simulation's members sent it)
};

// What the model met that the one named exception allows: a move no seated student sent,
// into a gap, that a seated student could have sent there, which the window took.
struct OwnException {
  std::string kind;  // "a stone sent into a gap" or "a duel move sent into a gap"
  int x = -1, y = -1;
  std::string sender;
};

// The marks on the board shown, by point: each mark's code as his window sent it (a shape's
// kind, 200 + a number, a letter's character code).
using OwnMarks = std::map<std::pair<int, int>, int>;

// One stroke on the board shown: a pen's or an eraser's, the teacher's (his window's) or a
// student's, and the point it ends at (fractions of the board's layer).
struct OwnStroke {
  bool eraser = false;
  bool student = false;
  double endX = -1, endY = -1;
  std::string sender;
  bool operator==(const OwnStroke& o) const {
    return eraser == o.eraser && student == o.student && endX == o.endX && endY == o.endY;
  }
};

// The teacher's boards and the room's seats, words and hands as the room's messages make
// them, each judged by its real sender's seat as the room's messages gave it so far (the
// teacher's lesson start frees every seat, word and hand; his seat command (64) seats or
// unseats a student, freeing his hand, and a seat gives the word; his word command (63)
// gives or takes it, freeing the hand; his swap (66) exchanges the two players' seats; a
// student's own hand (62) raises or lowers it), with the duel's state (65), the steps over
// the board's moves (70), his marks (72) and the strokes drawn on the board shown (a new
// board, a manual that came and the lesson's start take marks and strokes away).
// `windowTook(x, y, board, before)`: whether the window's board of that place in the
// lesson (0 its first, the number of boards before the one shown for it) holds more moves
// at that point than the `before` the model's board has so far (a point cleared and played
// again holds the earlier move too), asked only of a move the named exception covers: the
// model takes such a move by the trade's own verdict, and asks the window only to count
// where it refused one (where FollowWindowOnRefusal(true), the model then leaves it out too).
class OwnModel {
 public:
  OwnModel(std::string teacherId, std::map<std::string, OwnMember> members,
           std::map<std::string, BoardLog> manuals, bool byNamedSender = false)
      : teacherId_(std::move(teacherId)), members_(std::move(members)), manuals_(std::move(manuals)),
        byNamed_(byNamedSender) {}

  // A student's hand as the room's messages left it, and whether the last message that set
  // it was his own hand sent from a cut's start until the rebuild after it ended.
  struct Hand {
    bool raised = false;
    bool setInGap = false;
  };

  using WindowTook = std::function<bool(int, int, size_t, int)>;
  void Take(const OwnRelayed& m, const WindowTook& windowTook) {
    const std::string& who = byNamed_ ? m.named : m.senderId;
    const bool teacher = who == teacherId_;
    OwnMember member;
    auto it = members_.find(who);
    if (it != members_.end()) member = it->second;
    for (const OwnCommand& c : m.commands) {
      // (the member's seat and word as the messages so far gave them)
      if (it != members_.end()) member = it->second;
      bool taken = teacher || SeatAllows(member, board_, c);
      const bool move = (c.code == 46 || c.code == 51) && c.ints.size() == 5;
      bool excepted = false;
      // The trade's own verdict: a move no seated student sent, into a gap, on an empty
      // point, that a seated student could have sent there, is taken, whatever the window
      // did. Where the window refused it and followWindowOnRefusal_ says so, the model
      // follows the window there and counts the refusal by kind.
      if (!taken && move && m.inGap && windowTook && ASeatedStudentMay(Seated(), board_, c) &&
          Empty(c.Int(3), c.Int(4))) {
        const bool windowTookIt = windowTook(c.Int(3), c.Int(4), boards_.history.size(), MovesAt(c.Int(3), c.Int(4)));
        if (windowTookIt || !followWindowOnRefusal_) {
          exceptions_.push_back({board_.duel ? "a duel move sent into a gap" : "a stone sent into a gap",
                                 c.Int(3), c.Int(4), m.senderId});
          taken = excepted = true;
        } else {
          ++refusedByWindow_[std::string(board_.duel ? "a duel move" : "a stone") +
                             (c.code == 46 ? " in the teacher's code (a copy of his)" : " in a student's code") +
                             " the trade takes, refused by his window"];
        }
      }
      // A seated student's move of his own side, his turn as the players know it, that the
      // board refuses since a move taken under the exception turned the duel's turn.
      if (!taken && move && !teacher && board_.duel && member.seat >= 0 && c.code == 51) {
        const int side = c.Int(0) == 1 ? 1 : 0;
        const bool hisSide = side == (member.seat == 1 ? 0 : 1);
        if (hisSide && side != board_.sideToMove && !m.inGap && JudgeOutTheGapMoveOf(side)) {
          // The trade: a gap move taken under the exception stands only until that side's
          // player is heard; his own move of that side, heard with his id while it stands
          // as the board's last entry, proves it was not his: it goes, and his is taken
          // (one out of turn as the players know it too, which their boards refuse).
          taken = SeatAllows(member, board_, c);
        } else if (hisSide && side == board_.playersSide && side != board_.sideToMove) {
          // (on the students' boards it is taken: their turn passes on)
          // (by where his own move lay: in a gap too, or heard with the gap move not the
          // board's last)
          ++costs_[std::string(kCostDuelTurn) + (m.inGap ? ", his move sent into a gap too" : ", his move heard")];
          board_.playersSide = 1 - board_.playersSide;
        }
      }
      if (taken && move && !BoardTakes(c)) taken = false;
      if (!taken) {
        if (move) refused_.insert({c.Int(3), c.Int(4)});
        continue;
      }
      Apply(c, excepted, m.beforeRebuild, who, m.inGap && !teacher);
    }
  }
  const OwnBoards& Boards() const { return boards_; }
  const OwnMarks& Marks() const { return marks_; }
  const std::vector<OwnStroke>& Strokes() const { return strokes_; }
  const OwnBoardState& Board() const { return board_; }
  const std::map<std::string, OwnMember>& Members() const { return members_; }
  // By account: the students' hands the room's messages set.
  const std::map<std::string, Hand>& Hands() const { return hands_; }
  const std::map<std::string, int>& Costs() const { return costs_; }
  // The gap moves taken under the exception that a seated player's own move judged out.
  int JudgedOut() const { return judgedOut_; }
  const std::vector<OwnException>& Exceptions() const { return exceptions_; }
  // Moves the trade takes that the window refused (followed only where the model was told
  // to follow the window on them), by kind.
  const std::map<std::string, int>& RefusedByWindow() const { return refusedByWindow_; }
  void FollowWindowOnRefusal(bool follow) { followWindowOnRefusal_ = follow; }
  const std::set<std::pair<int, int>>& Refused() const { return refused_; }

 private:
  // The students who may move: seated, or given the word.
  std::vector<OwnMember> Seated() const {
    std::vector<OwnMember> seated;
    for (const auto& m : members_)
      if (m.second.seat >= 0 || m.second.speaking) seated.push_back(m.second);
    return seated;
  }
  // The board's last entry, a member's move of `side` sent into a gap (the window took it
  // from no one), goes, and the side to move is that side again. Taken under the
  // exception, it is one exception less; the seated player's own (his later move out of
  // turn judged it out), a cost of the trade.
  bool JudgeOutTheGapMoveOf(int side) {
    if (gapLast_ < 0 || size_t(gapLast_) + 1 != boards_.current.size()) return false;
    const LogEntry gap = boards_.current.back();
    if (gap.colour != side) return false;
    boards_.current.pop_back();
    if (gapLastExcepted_) {
      for (auto e = exceptions_.rbegin(); e != exceptions_.rend(); ++e)
        if (e->x == gap.x && e->y == gap.y) {
          exceptions_.erase(std::next(e).base());
          break;
        }
      ++judgedOut_;
    } else {
      ++costs_[kCostOwnGapMove];
    }
    board_.sideToMove = side;
    gapLast_ = -1;
    return true;
  }
  int MovesAt(int x, int y) const {
    int n = 0;
    for (const LogEntry& e : boards_.current)
      if (e.code != 59 && e.x == x && e.y == y) ++n;
    return n;
  }
  bool Empty(int x, int y) const {
    for (const OwnStone& s : StonesOf(boards_.current))
      if (std::get<0>(s) == x && std::get<1>(s) == y) return false;
    return true;
  }
  // A board takes a stone only on an empty point; a duel's board only of the side to move.
  bool BoardTakes(const OwnCommand& c) const {
    if (!Empty(c.Int(3), c.Int(4))) return false;
    return !board_.duel || (c.Int(0) == 1 ? 1 : 0) == board_.sideToMove;
  }
  // A board that took nothing stays out of the history when the next one comes.
  void NewBoard(int kind, BoardLog log, bool duel) {
    if (boards_.kind >= 0 && touched_) boards_.history.push_back(boards_.current);
    boards_.kind = kind;
    touched_ = !log.empty();
    boards_.current = std::move(log);
    board_ = OwnBoardState();
    board_.duel = duel;
    gapLast_ = -1;
    ClearDrawings();
  }
  void ClearDrawings() {
    marks_.clear();
    strokes_.clear();
    drawing_[0] = drawing_[1] = OwnStroke();
  }
  // A step back over the board's last `count` moves and clears (-1: all), or forward over
  // its first `count` stepped back over.
  void Step(int direction, int count) {
    BoardLog& log = boards_.current;
    int remaining = count == -1 ? int(log.size()) : count;
    if (direction == 1) {
      for (size_t i = log.size(); i-- > 0 && remaining > 0;)
        if (!log[i].undone) {
          log[i].undone = true;
          --remaining;
        }
    } else if (direction == 0) {
      for (size_t i = 0; i < log.size() && remaining > 0; ++i)
        if (log[i].undone) {
          log[i].undone = false;
          --remaining;
        }
    }
  }
  // A move or a clear takes the place of what was stepped back over.
  void DropUndone() {
    BoardLog& log = boards_.current;
    log.erase(std::remove_if(log.begin(), log.end(), [](const LogEntry& e) { return e.undone; }), log.end());
  }
  void Stroke(const OwnCommand& c, const std::string& sender) {
    const bool student = c.code >= 25 && c.code <= 27;
    const bool eraser = c.code >= 43 && c.code <= 45;
    const int step = student ? c.code - 25 : eraser ? c.code - 43 : c.code - 1;  // 0 begins, 1 moves, 2 ends
    OwnStroke& drawing = drawing_[student ? 1 : 0];
    if (step == 0) {
      drawing = OwnStroke();
      drawing.eraser = eraser;
      drawing.student = student;
      drawing.sender = sender;
    }
    if (drawing.sender.empty()) return;  // no begin of it
    drawing.endX = c.Float(0);
    drawing.endY = c.Float(1);
    if (step == 2) {
      strokes_.push_back(drawing);
      drawing = OwnStroke();
    }
  }
  void LowerHand(const std::string& account) {
    auto h = hands_.find(account);
    if (h != hands_.end()) h->second = Hand();
  }
  void Apply(const OwnCommand& c, bool excepted, bool beforeRebuild, const std::string& who, bool memberInGap) {
    switch (c.code) {
      case 7:
        for (auto& m : members_) m.second.seat = -1, m.second.speaking = false;
        hands_.clear();
        board_.running = board_.paused = false;
        ClearDrawings();
        break;
      case 62:
        if (!c.texts.empty()) hands_[c.texts[0]] = {c.Int(0) != 0, beforeRebuild};
        break;
      case 63:
        if (!c.texts.empty()) {
          for (auto& m : members_)
            if (m.second.account == c.texts[0]) m.second.speaking = c.Int(0) != 0;
          LowerHand(c.texts[0]);
        }
        break;
      case 64:
        if (!c.texts.empty() && c.ints.size() >= 2) {
          const int seat = c.Int(1);
          for (auto& m : members_) {
            if (m.second.account == c.texts[0]) {
              if (c.Int(0) != 0) {
                // (a seat gives the word to one who was at no seat)
                if (m.second.seat < 0) m.second.speaking = true;
                m.second.seat = seat;
              } else if (m.second.seat == seat) {
                m.second.seat = -1;
                m.second.speaking = false;
              }
            } else if (c.Int(0) != 0 && m.second.seat == seat) {
              m.second.seat = -1;  // the seat's holder makes room
            }
          }
          LowerHand(c.texts[0]);
        }
        break;
      case 66: {
        // The players exchange their seats.
        OwnMember* players[2] = {nullptr, nullptr};
        for (auto& m : members_)
          if (m.second.seat == 0 || m.second.seat == 1) players[m.second.seat] = &m.second;
        if (players[0] && players[1]) std::swap(players[0]->seat, players[1]->seat);
        break;
      }
      case 70:
        Step(c.Int(0), c.Int(1));
        break;
      case 72:
        if (c.ints.size() >= 3) {
          const int code = c.Int(0), x = c.Int(1), y = c.Int(2);
          if (code == -1 && x == -1 && y == -1) marks_.clear();
          else if (code == -1) marks_.erase({x, y});
          else marks_[{x, y}] = code;
        }
        break;
      case 1: case 2: case 3: case 43: case 44: case 45: case 25: case 26: case 27:
        if (c.floats.size() >= 2) Stroke(c, who);
        break;
      case 40:
        if (boards_.kind < 0) boards_.kind = c.Int(0);
        break;
      case 46:
      case 51:
        DropUndone();
        if (c.ints.size() == 5) boards_.current.push_back({c.code, c.Int(3), c.Int(4), c.Int(0) == 1 ? 1 : 0});
        gapLast_ = memberInGap && c.code == 51 && c.ints.size() == 5 ? int(boards_.current.size()) - 1 : -1;
        gapLastExcepted_ = excepted;
        if (board_.duel) board_.sideToMove = 1 - board_.sideToMove;
        // The players' boards pass their turn on only for a move of the side they expect: a
        // seated student's move out of turn as they know it, which the board took since a
        // move under the exception turned its turn, their boards refuse.
        if (board_.duel && !excepted && (c.Int(0) == 1 ? 1 : 0) == board_.playersSide)
          board_.playersSide = 1 - board_.playersSide;
        touched_ = true;
        break;
      case 59:
        DropUndone();
        boards_.current.push_back({59, -1, -1, -1});
        gapLast_ = -1;
        touched_ = true;
        break;
      case 65:
        // 3 started, 1 continued, 0 paused, 2 over
        if (c.Int(0) == 3 || c.Int(0) == 1) board_.running = true, board_.paused = false;
        if (c.Int(0) == 0) board_.running = board_.paused = true;
        if (c.Int(0) == 2) board_.running = board_.paused = false;
        break;
      case 67:
        NewBoard(c.Int(0), {}, c.Int(1) == 1);
        break;
      case 71:
        if (!c.texts.empty()) {
          auto it = manuals_.find(c.texts[0]);
          if (it != manuals_.end()) NewBoard(2, it->second, false);
        }
        break;
      default:
        break;
    }
  }

  std::string teacherId_;
  std::map<std::string, OwnMember> members_;
  std::map<std::string, BoardLog> manuals_;  // url -> the manual's log, for the manuals that come
  bool byNamed_;
  OwnBoards boards_;
  OwnBoardState board_;
  bool touched_ = false;
  std::vector<OwnException> exceptions_;
  std::set<std::pair<int, int>> refused_;
  std::map<std::string, Hand> hands_;
  std::map<std::string, int> costs_;
  // The entry of boards_.current of the last move taken, when a member sent it into a gap
  // (-1), and whether the exception took it.
  int gapLast_ = -1;
  bool gapLastExcepted_ = false;
  int judgedOut_ = 0;
  std::map<std::string, int> refusedByWindow_;
  bool followWindowOnRefusal_ = true;
  OwnMarks marks_;
  std::vector<OwnStroke> strokes_;
  OwnStroke drawing_[2];  // the teacher's stroke on its way, and a student's
};

}  // namespace room_sim
