/*
 * Merges lists, sent picks and their answers into one record per demand, from which ViewOf derives
 * the button and the number of takers. There is no lock here, so calls from several threads need
 * one outside.
 */
#include "homepage/demand_takes.h"

void DemandTakes::Listed(const StudentCaseInfo& info) {
  Take& take = takes_[info.id];
  take.listedTakers = info.pickCount;
  take.listCountsTake = info.isPicked;
  if (info.isPicked) take.taken = true;
}

void DemandTakes::Sent(int64_t demandId) {
  Take& take = takes_[demandId];
  ++take.inFlight;
  take.refused = false;
}

DemandTakes::Answer DemandTakes::Answered(int64_t demandId, int code) {
  Take& take = takes_[demandId];
  if (take.inFlight > 0) --take.inFlight;
  if (code == 0) {
    // Kept apart from `taken`, which a list can set too: the first successful answer is still
    // reported as kTaken after such a list.
    const bool answered = take.answeredTaken;
    take.taken = take.answeredTaken = true;
    take.refused = false;
    return answered ? Answer::kConfirmed : Answer::kTaken;
  }
  if (take.taken) return Answer::kConfirmed;
  if (take.inFlight > 0) return Answer::kStillTaking;
  take.refused = true;
  return Answer::kRefused;
}

DemandTakes::View DemandTakes::ViewOf(int64_t demandId) const {
  View view;
  const auto found = takes_.find(demandId);
  if (found == takes_.end()) return view;
  const Take& take = found->second;
  // With 4 listed takers and a take the list did not count, the view shows 5.
  view.takers = take.listedTakers + (take.taken && !take.listCountsTake ? 1 : 0);
  if (take.taken)
    view.button = Button::kTaken;
  else if (take.inFlight > 0)
    view.button = Button::kTaking;
  else if (take.refused)
    view.button = Button::kRetry;
  return view;
}

bool DemandTakes::Taken(int64_t demandId) const {
  const auto found = takes_.find(demandId);
  return found != takes_.end() && found->second.taken;
}
