#pragma once

// The simulated student as the other member of the teacher's IM real-time session (the
// IM stand-in, sdk/nim): it sends data into the session as that member, and hands the
// student every piece of data the teacher's client sent into the session. The session
// does not echo, so the teacher's client gives itself its own echo (and the student's
// echo option stays off).
//
// The stand-in keeps what the teacher sent until it is taken; Pump takes it and hands the
// student the session's data, and StartPumping does that on a task thread every period
// (on the replaceable clock). Any thread may call Send and Pump; one Pump runs at a time.
// Pump is this process's only reader of the stand-in's sent data.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "testing/student/simulated_student.h"

namespace student {

class NimPeerLink : public StudentLink {
 public:
  NimPeerLink(std::string account, std::string sessionId);
  ~NimPeerLink() override;

  bool Send(const std::string& message) override;

  // Hands `student` the session's data the teacher sent since the last call; how many.
  size_t Pump(SimulatedStudent* student);
  void StartPumping(SimulatedStudent* student, int threadId, int64_t periodUs);
  void StopPumping();

  uint64_t Sent() const { return sent_; }

 private:
  const std::string account_;
  const std::string sessionId_;
  std::mutex pumpMutex_;
  std::atomic<uint64_t> sent_{0};
  nbase::WeakCallbackFlag pumpFlag_;
};

}  // namespace student
