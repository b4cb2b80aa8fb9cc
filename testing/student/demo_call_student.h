#pragma once

// The student that calls the teacher's program and, once the teacher accepts, takes the
// lesson: it runs inside the teacher's program (the signalling stand-in is in-process),
// beside the program's own client. Start it when the teacher is signed in: it calls over
// signalling; when the call is accepted it joins the lesson's channel, answers the
// teacher's start, plays its scripted Go game, one answer per teacher move on the Go
// board, and ends the lesson (8) once its moves are used up and the last one is sent.
// A refused, busy or ended call ends its part.
//
// Everything runs on one task thread, every period of the replaceable clock; the trace
// function hears each step ("calling", "accepted", "lesson joined", "moves done",
// "lesson ended", "call refused" ...). Any thread may call Start, Stop and Stage.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "testing/student/agora_peer_link.h"
#include "testing/student/simulated_student.h"
#include "testing/student/student_call.h"

namespace student {

class DemoCallStudent {
 public:
  enum class Stage { kIdle, kCalling, kInLesson, kDone };

  struct Options {
    std::string channel = "demo-call-room";
    StudentCaller::Accounts accounts;
    CallCard card;
    int threadId = 4;          // the program's "More Task Helper Thread"
    int64_t periodUs = 50000;  // how often it looks at the stand-ins
    // Ends the lesson when the moves are used up; false leaves the end to the teacher.
    bool endLesson = true;
    std::function<void(const std::string&)> trace;
  };

  explicit DemoCallStudent(Options options);
  ~DemoCallStudent();

  // Goes online and calls; false when the teacher's client is not in signalling (try
  // again later).
  bool Start();
  void Stop();
  Stage CurrentStage() const;
  CallState Call() const;
  // The student of the lesson, once the call was accepted (null before).
  SimulatedStudent* Pupil() const;

 private:
  void Tick();
  void Trace(const std::string& line);

  const Options options_;
  StudentCaller caller_;
  const GameScript game_;
  mutable std::mutex mutex_;
  Stage stage_ = Stage::kIdle;
  std::unique_ptr<AgoraPeerLink> link_;
  std::unique_ptr<SimulatedStudent> pupil_;
  uint32_t uid_ = 0;
  nbase::WeakCallbackFlag tickFlag_;
};

}  // namespace student
