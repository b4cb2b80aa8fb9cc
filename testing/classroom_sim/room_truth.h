#pragma once

// The ground truth of a simulated classroom lesson: every message the room relayed, in the
// room's order, with the member who really sent it; and the teacher who was never cut,
// who takes the same messages live with their senders through the window's own reading
// and gate. What the teacher's window shows after a rebuild is compared with him.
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
  int seat = -1;  // the member model's seat: -1 none, 1 the bottom seat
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

// The teacher who was never cut: takes each relayed message live, with its sender,
// through the window's gate, onto boards kept as the board log keeps them.
class NeverCutTeacher {
 public:
  NeverCutTeacher(std::string teacherId, std::map<std::string, SimMember> members,
                  std::map<std::string, Stones> manuals)
      : teacherId_(std::move(teacherId)), members_(std::move(members)),
        manuals_(std::move(manuals)) {}

  // gated false: a student's program, which takes what the room relays as it comes.
  void Take(const RelayedMessage& message, bool gated = true) {
    std::string named;
    LessonCommandList commands;
    if (!ReadLive(message.text, &named, &commands)) return;
    for (const LessonCommand& command : commands) {
      if (gated && named != teacherId_ && !MayMemberSend(named, command)) {
        ++refused_;
        continue;
      }
      Apply(command);
    }
  }
  const BoardView& View() const { return view_; }
  size_t Refused() const { return refused_; }

 private:
  bool MayMemberSend(const std::string& named, const LessonCommand& command) const {
    classroom_rules::StudentSender student;
    auto it = members_.find(named);
    if (it != members_.end()) {
      student.seat = it->second.seat;
      student.account = it->second.account;
    }
    classroom_rules::BoardTurn board;  // a teaching board: no duel
    return classroom_rules::JudgeStudentCommand(student, board, command) ==
           classroom_rules::CommandVerdict::kAccepted;
  }
  static int IntArg(const LessonCommand& c, size_t i) {
    return i < c.args.size() && c.args[i].type == 0 ? c.args[i].intValue : -1;
  }
  // A board that took no command stays out of the history when the next one comes.
  void NewBoard(int kind, Stones stones) {
    if (view_.kind >= 0 && touched_) view_.history.push_back(view_.shown);
    view_.kind = kind;
    touched_ = !stones.empty();
    view_.shown = std::move(stones);
  }
  void Apply(const LessonCommand& c) {
    switch (c.code) {
      case 40:
        if (view_.kind < 0) view_.kind = IntArg(c, 0);
        break;
      case 46:
      case 51:
        if (c.args.size() == 5) view_.shown.insert({IntArg(c, 3), IntArg(c, 4), IntArg(c, 0)});
        touched_ = true;
        break;
      case 59:
        view_.shown.clear();
        touched_ = true;
        break;
      case 67:
        NewBoard(IntArg(c, 0), {});
        break;
      case 71:
        if (c.args.size() == 1 && c.args[0].type == 3) {
          auto it = manuals_.find(c.args[0].text);
          if (it != manuals_.end()) NewBoard(2, it->second);
        }
        break;
      default:
        break;
    }
  }

  std::string teacherId_;
  std::map<std::string, SimMember> members_;
  std::map<std::string, Stones> manuals_;  // url -> stones, for the manuals that come
  BoardView view_;
  bool touched_ = false;
  size_t refused_ = 0;
};

}  // namespace room_sim
