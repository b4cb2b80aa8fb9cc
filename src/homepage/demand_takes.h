#pragma once

#include <cstdint>
#include <map>

#include "common/case_records.h"

// What the page knows of the teacher's takes: one state per demand, fed by every word of
// the service about it (the lists that show it, the answers to the pick requests) in
// whatever order they arrive, and read by every tile that shows the demand.
//
// A take the service confirmed (a successful answer, or a list that says the teacher
// picked it) stays taken: a later refusal can only be the answer to a repeated request
// and means nothing to the teacher who holds the demand, and a list answered before the
// service recorded the take does not give the demand back. The number of takers is the
// latest list's, plus this teacher's take when that list did not count it yet, so a take
// is counted once whichever came first.
class DemandTakes {
 public:
  enum class Button {
    kAsListed,  // nothing asked: the list's own state ("我要抢单", "已满单", "已抢单")
    kTaking,    // a pick is out: "正在抢单", disabled
    kRetry,     // the last pick was refused: "正在抢单", enabled, the teacher may try again
    kTaken,     // the teacher holds the demand: "已抢单", disabled
  };
  struct View {
    Button button = Button::kAsListed;
    int64_t takers = 0;
  };
  enum class Answer {
    kTaken,        // the first successful answer: tell the teacher
    kConfirmed,    // an answer after a successful one, or a refusal of a demand the
                   // teacher holds: nothing to tell
    kRefused,      // refused while the teacher holds nothing: show the service's reason
    kStillTaking,  // refused, but another pick of the demand is still out
  };

  // A list (the first page, a further page) shows the demand as the service saw it.
  void Listed(const StudentCaseInfo& info);
  // The teacher pressed the grab button: a pick request went out.
  void Sent(int64_t demandId);
  // The service answered one pick request.
  Answer Answered(int64_t demandId, int code);

  View ViewOf(int64_t demandId) const;
  bool Taken(int64_t demandId) const;

 private:
  struct Take {
    int inFlight = 0;
    bool taken = false;
    bool answeredTaken = false;
    bool refused = false;
    int64_t listedTakers = 0;
    bool listCountsTake = false;
  };
  std::map<int64_t, Take> takes_;
};
