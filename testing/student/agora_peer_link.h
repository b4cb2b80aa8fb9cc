#pragma once

// The simulated student as a peer account of the signalling stand-in (sdk/agora): it joins
// the lesson's signalling channel, sends into it, and hands the student every channel
// message another member sent there. The channel echoes each message to its sender, so
// the student's echo option stays off over this link.
//
// The stand-in keeps a peer's inbox; Pump hands the student what came since the last
// call, and StartPumping does that on a task thread every period (on the replaceable
// clock). Any thread may call Send and Pump; one Pump runs at a time.

#include <cstdint>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "testing/student/simulated_student.h"

namespace student {

class AgoraPeerLink : public StudentLink {
 public:
  AgoraPeerLink(std::string account, std::string channel);
  ~AgoraPeerLink() override;

  // Puts the peer online (uid 0: the stand-in picks one) and into the channel.
  bool Join(uint32_t uid = 0);
  bool Leave();

  bool Send(const std::string& message) override;

  // Hands `student` the channel messages of others since the last call; how many.
  size_t Pump(SimulatedStudent* student);
  void StartPumping(SimulatedStudent* student, int threadId, int64_t periodUs);
  void StopPumping();

 private:
  const std::string account_;
  const std::string channel_;
  std::mutex pumpMutex_;
  size_t consumed_ = 0;
  nbase::WeakCallbackFlag pumpFlag_;
};

}  // namespace student
