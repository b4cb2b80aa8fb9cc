/*
 * Keeps page navigation as two stacks around a current entry, the newest at the back of each. Push
 * moves the current entry to the back stack, while Walk, shared by both directions, moves it to
 * the opposite stack before calling the switcher.
 */
#include "app/form_history.h"

FormHistory& FormHistory::GetInstance() {
  static FormHistory history;
  return history;
}

void FormHistory::Push(int mainId, int subId, const QVariant& data) {
  const FormHistoryEntry entry{mainId, subId, data};
  if (!back_.empty() && back_.back() == entry) return;
  if (!forward_.empty() && forward_.back() == entry) return;
  // The first Push stores the default entry (0, 0, no data), so going back is enabled after one
  // switch.
  back_.push_back(current_);
  forward_.clear();
  current_ = entry;
  NotifyState();
}

void FormHistory::Walk(std::deque<FormHistoryEntry>& from, std::deque<FormHistoryEntry>& to) {
  if (!from.empty()) {
    const FormHistoryEntry target = from.back();
    from.pop_back();
    to.push_back(current_);
    current_ = target;
    if (switcher_) switcher_(target);
  }
  NotifyState();
}

void FormHistory::GoBack() { Walk(back_, forward_); }

void FormHistory::GoForward() { Walk(forward_, back_); }

void FormHistory::SetStateCallback(StateCallback callback) { state_ = std::move(callback); }

void FormHistory::SetSwitcher(Switcher switcher) { switcher_ = std::move(switcher); }

void FormHistory::NotifyState() {
  if (!state_) return;
  state_(0, !back_.empty());
  state_(1, !forward_.empty());
}

void FormHistory::ResetForTesting() {
  back_.clear();
  forward_.clear();
  current_ = FormHistoryEntry();
}
