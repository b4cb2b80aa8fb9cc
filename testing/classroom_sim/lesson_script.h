#pragma once

// What the members of a simulated classroom lesson send, drawn from a seed: lesson
// messages as their programs wrap them, and the hostile member's envelopes of every kind
// around a command the teacher's window refuses of him.

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "classroom/lesson_traffic.h"
#include "command/lesson_command_frame.h"

namespace room_sim {

using Commands = std::vector<std::pair<int, CommandArgList>>;

inline CommandArg I(int v) { return CommandArg::Int(v); }

// A lesson message as a member's program sends it.
inline std::string Envelope(const std::string& userId, const std::string& msg) {
  return "{\"type\":0,\"userId\":\"" + userId + "\",\"msg\":\"" + msg + "\"}";
}
inline std::string Message(const std::string& userId, const Commands& commands) {
  return Envelope(userId, lesson_traffic::Payload(commands));
}

// A stone (Go) of `colour` on (column, row), as a student's move (51) or the teacher's (46).
inline std::pair<int, CommandArgList> StoneCommand(int code, int colour, int column, int row) {
  return {code, {I(colour), I(-1), I(-1), I(column), I(row)}};
}

// A member of the room as the simulation knows him.
struct SimMember {
  std::string userId;
  std::string account;
  int seat = -1;  // -1 none, 0 the top seat (white), 1 the bottom seat (black)
  bool hostile = false;
};

// One message a member of the simulation sent, as the socket carried it.
struct SentMessage {
  std::string text;
  std::string senderId;  // the member whose socket sent it
};

// The seed's random numbers.
class Rng {
 public:
  explicit Rng(uint64_t seed) : engine_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  // True with probability p.
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
  // In [lo, hi].
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[size_t(Between(0, int(from.size()) - 1))];
  }
  std::mt19937_64& Engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// The hostile member's envelopes around `payload` (a Base64 message of commands the window
// refuses of him): how each reads differs between readers, or it holds no place at all.
struct HostileEnvelope {
  const char* name;
  std::string text;
  bool anothers;  // it names someone else as its sender
};
inline std::vector<HostileEnvelope> HostileEnvelopes(const std::string& userId,
                                                     const std::string& teacherId,
                                                     const std::string& payload) {
  const std::string plain = Envelope(userId, payload);
  std::string withNul = plain;
  withNul.insert(withNul.size() - 1, std::string("\0", 1));
  std::string nulInside = "{\"type\":0,\"userId\":\"" + userId + "\",\"msg\":\"" + payload + "\"}";
  nulInside.push_back('\0');
  nulInside += Envelope(teacherId, payload);
  std::string whole = Envelope(teacherId, payload);
  std::string escaped;
  for (char c : whole) {
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  return {
      {"empty", Envelope(userId, ""), false},
      {"no type", "{\"userId\":\"" + userId + "\",\"msg\":\"" + payload + "\"}", false},
      {"type as text", "{\"type\":\"0\",\"userId\":\"" + userId + "\",\"msg\":\"" + payload + "\"}",
       false},
      {"msg a number", "{\"type\":0,\"userId\":\"" + userId + "\",\"msg\":5}", false},
      {"leading BOM", "\xEF\xBB\xBF" + plain, false},
      {"raw NUL at the end", withNul, false},
      {"raw NUL then the teacher's envelope", nulInside, true},
      {"a whole message in msg", Envelope(userId, escaped), true},
      {"plain", plain, false},
  };
}

}  // namespace room_sim
