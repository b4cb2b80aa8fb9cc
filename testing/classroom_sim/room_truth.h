#pragma once

// The ground truth of a simulated classroom lesson: every message the room relayed, in the
// room's order, with the member who really sent it; and models of the room that take the
// same messages: the teacher who was never cut, who takes them live with their senders
// through the window's own reading and gate; the teacher as the rebuild can make him; the
// students. What the teacher's window shows after a rebuild is compared with them.
//
// The boards are compared by what a teacher sees of them: the board kind, the stones of
// the board shown and the stones of each board of the history, oldest first. The lesson
// the simulation plays keeps every stone alive (stones only on points whose neighbours
// never hold one), so a board's stones follow from the moves alone.

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <json/value.h>

#include "base/encoding_util.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/classroom_rules.h"
#include "command/lesson_command_frame.h"
#include "common/json_util.h"

namespace room_sim {

// (column, row, colour 0 black / 1 white).
using Stone = std::tuple<int, int, int>;
using Stones = std::set<Stone>;

// What the teacher sees of the lesson's boards.
struct BoardView {
  int kind = -1;
  Stones shown;
  std::vector<Stones> history;
  bool operator==(const BoardView& o) const {
    return kind == o.kind && shown == o.shown && history == o.history;
  }
  bool operator!=(const BoardView& o) const { return !(*this == o); }
};

inline std::string Describe(const Stones& stones) {
  std::ostringstream out;
  out << "{";
  for (const Stone& s : stones)
    out << " " << std::get<0>(s) << "," << std::get<1>(s) << (std::get<2>(s) ? "w" : "b");
  out << " }";
  return out.str();
}
inline std::string Describe(const BoardView& view) {
  std::ostringstream out;
  out << "kind " << view.kind << " shown " << Describe(view.shown) << " history [";
  for (const Stones& s : view.history) out << " " << Describe(s);
  out << " ]";
  return out.str();
}

// What `seen` has that `want` has not ("+") and the other way ("-"), stone by stone, each
// named by `whose` (who sent a stone to that point, and when).
template <class Whose>
std::string Differences(const BoardView& seen, const BoardView& want, Whose whose) {
  std::ostringstream out;
  auto diff = [&](const char* where, const Stones& a, const Stones& b) {
    for (const Stone& s : a)
      if (!b.count(s))
        out << " +" << where << " " << std::get<0>(s) << "," << std::get<1>(s) << " (" << whose(s) << ")";
    for (const Stone& s : b)
      if (!a.count(s))
        out << " -" << where << " " << std::get<0>(s) << "," << std::get<1>(s) << " (" << whose(s) << ")";
  };
  if (seen.kind != want.kind) out << " kind " << seen.kind << " not " << want.kind;
  diff("shown", seen.shown, want.shown);
  if (seen.history.size() != want.history.size())
    out << " history of " << seen.history.size() << " boards, not " << want.history.size();
  for (size_t i = 0; i < seen.history.size() && i < want.history.size(); ++i)
    diff(("history#" + std::to_string(i)).c_str(), seen.history[i], want.history[i]);
  return out.str();
}

// A member of the room as the simulation knows him.
struct SimMember {
  std::string userId;
  std::string account;
  int seat = -1;  // the member model's seat: -1 none, 0 the top seat, 1 the bottom seat
  bool hostile = false;
};

// One message the room relayed (and recorded, when it is a lesson message), in order.
struct RelayedMessage {
  std::string text;      // as the socket carried it
  std::string senderId;  // the member whose socket sent it ("" unknown: the teacher's window)
  bool inGap = false;    // sent while the teacher's window was off the room
  bool anothers = false; // sent in another member's name (its envelope names someone else)
};

// The lesson commands of a message as the teacher's window reads it live: the envelope,
// the place it holds, its Base64 frames. False when it carries no lesson commands.
inline bool ReadLive(const std::string& text, std::string* named, LessonCommandList* commands) {
  Json::Value message;
  if (!json_util::ParseJson(text, message) || !message.isObject()) return false;
  std::string msg;
  if (!classroom_record::LessonMessageOf(message, &msg)) return false;
  std::string payload;
  if (classroom_record::ReadRecordPayload(msg, &payload) != classroom_record::RecordPayload::kPlace)
    return false;
  *named = json_util::GetString(message, "userId");
  std::string frames;
  if (payload.empty() || !Base64Decode(payload, &frames)) return false;
  return ParseFrameBytes(frames, commands);
}

// How a model of the room takes what it relays.
enum class Taker {
  // The teacher who was never cut: each message live, with its sender, through the
  // window's gate, onto boards whose rules take turns on a duel's board.
  kNeverCut,
  // The teacher as the rebuild can make him: as the never-cut one, save the messages his
  // window never heard live (the gap of a cut), which only the record gives it, with no
  // sender: each command there is judged as from no one (a student's own traffic; a move
  // where some seated student may send it).
  kRebuilt,
  // A student's program: what the room relays, save the teacher's commands from a student
  // and a move from a student the seats do not name; its board's rules take turns.
  kStudent,
};

// A model of the room's boards, taking the relayed messages one after the other.
class RoomModel {
 public:
  RoomModel(Taker taker, std::string teacherId, std::map<std::string, SimMember> members,
            std::map<std::string, Stones> manuals)
      : taker_(taker), teacherId_(std::move(teacherId)), members_(std::move(members)),
        manuals_(std::move(manuals)) {}

  // `unheard`: the teacher's window never heard the message live.
  void Take(const RelayedMessage& message, bool unheard) {
    std::string named;
    LessonCommandList commands;
    if (!ReadLive(message.text, &named, &commands)) return;
    const bool fromTeacher = named == teacherId_;
    const bool fromNoOne = taker_ == Taker::kRebuilt && unheard && message.senderId != teacherId_;
    for (const LessonCommand& command : commands) {
      bool taken = true;
      if (fromNoOne)
        taken = NoOneMay(command);
      else if (!fromTeacher)
        taken = taker_ == Taker::kStudent ? StudentTakes(named, command) : MayMemberSend(named, command);
      if (taken) taken = BoardTakes(command);
      if (!taken) {
        ++refused_;
        if (IsMove(command)) refusedPoints_.insert({IntArg(command, 3), IntArg(command, 4)});
        continue;
      }
      if (IsMove(command)) takenPoints_.insert({IntArg(command, 3), IntArg(command, 4)});
      Apply(command);
    }
  }
  const BoardView& View() const { return view_; }
  size_t Refused() const { return refused_; }
  // The points of the stones it refused.
  const std::set<std::pair<int, int>>& RefusedPoints() const { return refusedPoints_; }
  // The points of the stones it took (a member's byte copy of the teacher's stone is
  // refused at the point his own was taken).
  const std::set<std::pair<int, int>>& TakenPoints() const { return takenPoints_; }

 private:
  static int IntArg(const LessonCommand& c, size_t i) {
    return i < c.args.size() && c.args[i].type == 0 ? c.args[i].intValue : -1;
  }
  static bool IsMove(const LessonCommand& c) { return (c.code == 46 || c.code == 51) && c.args.size() == 5; }
  classroom_rules::BoardTurn Turn() const {
    classroom_rules::BoardTurn board;
    board.duel = duel_;
    board.sideToMove = sideToMove_;
    return board;
  }
  bool MayMemberSend(const std::string& named, const LessonCommand& command) const {
    classroom_rules::StudentSender student;
    auto it = members_.find(named);
    if (it != members_.end()) {
      student.seat = it->second.seat;
      student.account = it->second.account;
    }
    return classroom_rules::JudgeStudentCommand(student, Turn(), command) ==
           classroom_rules::CommandVerdict::kAccepted;
  }
  bool NoOneMay(const LessonCommand& command) const {
    // A move is taken where some seated student may send it (the board's rules judge the
    // turn).
    if (command.code == 51) {
      for (const auto& m : members_) {
        if (m.first == teacherId_ || m.second.seat < 0) continue;
        if (MayMemberSend(m.first, command)) return true;
      }
      return false;
    }
    return classroom_rules::JudgeStudentCommand(classroom_rules::StudentSender(),
                                                classroom_rules::BoardTurn(), command) ==
           classroom_rules::CommandVerdict::kAccepted;
  }
  bool StudentTakes(const std::string& named, const LessonCommand& command) const {
    classroom_rules::StudentSender anySeat;
    anySeat.seat = 2;
    if (classroom_rules::JudgeStudentCommand(anySeat, classroom_rules::BoardTurn(), command) ==
        classroom_rules::CommandVerdict::kTeacherOnly)
      return false;
    if (command.code != 51) return true;
    auto it = members_.find(named);
    return it != members_.end() && it->second.seat >= 0;
  }
  // A duel's board takes a move only of the side to move (Go black 0 opens).
  bool BoardTakes(const LessonCommand& command) const {
    if (!IsMove(command) || !duel_) return true;
    return IntArg(command, 0) == sideToMove_;
  }
  // A board that took no command stays out of the history when the next one comes.
  void NewBoard(int kind, Stones stones, bool duel) {
    if (view_.kind >= 0 && touched_) view_.history.push_back(view_.shown);
    view_.kind = kind;
    touched_ = !stones.empty();
    view_.shown = std::move(stones);
    duel_ = duel;
    started_ = false;
    sideToMove_ = 0;
  }
  void Apply(const LessonCommand& c) {
    switch (c.code) {
      case 40:
        if (view_.kind < 0) view_.kind = IntArg(c, 0);
        break;
      case 46:
      case 51:
        if (c.args.size() == 5) view_.shown.insert({IntArg(c, 3), IntArg(c, 4), IntArg(c, 0)});
        if (duel_) sideToMove_ = 1 - sideToMove_;
        touched_ = true;
        break;
      case 59:
        // The log's replay clears the board; a duel's board keeps its turn (its rules
        // count every move it took). Only a clear forged in the teacher's name reaches a
        // duel's board: his own clear button is not there in a duel.
        view_.shown.clear();
        touched_ = true;
        break;
      case 65:
        if (IntArg(c, 0) == 3) started_ = true;
        if (IntArg(c, 0) == 2) started_ = false;
        break;
      case 67:
        NewBoard(IntArg(c, 0), {}, IntArg(c, 2) == 1);
        break;
      case 71:
        if (c.args.size() == 1 && c.args[0].type == 3) {
          auto it = manuals_.find(c.args[0].text);
          if (it != manuals_.end()) NewBoard(2, it->second, false);
        }
        break;
      default:
        break;
    }
  }

  Taker taker_;
  std::string teacherId_;
  std::map<std::string, SimMember> members_;
  std::map<std::string, Stones> manuals_;  // url -> stones, for the manuals that come
  BoardView view_;
  bool touched_ = false;
  bool duel_ = false;     // the board shown is a duel's: its rules take turns
  bool started_ = false;  // its game runs
  int sideToMove_ = 0;
  size_t refused_ = 0;
  std::set<std::pair<int, int>> refusedPoints_;
  std::set<std::pair<int, int>> takenPoints_;
};

}  // namespace room_sim
