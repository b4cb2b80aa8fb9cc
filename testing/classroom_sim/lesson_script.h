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

// The numbers of one draw of a lesson's step, made from the seed, the draw's own site (its
// place in the lesson) and the step alone: whatever the window did at a step, and however
// many numbers another draw took, every other draw stays what the seed makes it.
inline Rng StepRng(uint64_t seed, uint64_t site, int64_t step) {
  uint64_t x = seed ^ (site * 0xD1B54A32D192ED03ULL) ^ (uint64_t(step) * 0xA0761D6478BD642FULL);
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return Rng(x ^ (x >> 31));
}

// What a lesson did, in order, one line an action (the step and what), and a digest of it:
// two runs of a seed played the same lesson exactly when their digests are equal.
class LessonTrace {
 public:
  void Add(int64_t step, const std::string& what) {
    std::string line = std::to_string(step) + " " + what;
    for (unsigned char c : line) digest_ = (digest_ ^ c) * 0x100000001B3ULL;
    digest_ = (digest_ ^ 0xFF) * 0x100000001B3ULL;
    lines_.push_back(std::move(line));
  }
  uint64_t Digest() const { return digest_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Where two lessons part, for a failure's text.
  static std::string Parting(const LessonTrace& a, const LessonTrace& b) {
    size_t i = 0;
    while (i < a.lines_.size() && i < b.lines_.size() && a.lines_[i] == b.lines_[i]) ++i;
    auto at = [i](const LessonTrace& t) {
      return i < t.lines_.size() ? "\"" + t.lines_[i] + "\"" : std::string("its end");
    };
    return "action " + std::to_string(i) + ": " + at(a) + " and " + at(b) + " (" +
           std::to_string(a.lines_.size()) + " and " + std::to_string(b.lines_.size()) + " actions)";
  }

 private:
  uint64_t digest_ = 0xCBF29CE484222325ULL;
  std::vector<std::string> lines_;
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
