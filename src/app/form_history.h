#pragma once
#include <QVariant>
#include <deque>
#include <functional>

struct FormHistoryEntry {
  int mainId = 0;
  int subId = 0;
  QVariant data;
  bool operator==(const FormHistoryEntry& o) const {
    return mainId == o.mainId && subId == o.subId && data == o.data;
  }
};

// Back and forward between the main window's pages. Push records a switch just made;
// GoBack / GoForward switch the main window without recording. A recording equal to the
// newest back or forward entry is dropped. UI thread only.
class FormHistory {
 public:
  // (button 0 back / 1 forward, enabled)
  using StateCallback = std::function<void(int, bool)>;
  // How the history switches pages; the main window installs itself.
  using Switcher = std::function<void(const FormHistoryEntry&)>;

  static FormHistory& GetInstance();
  void Push(int mainId, int subId, const QVariant& data);
  void GoBack();
  void GoForward();
  void SetStateCallback(StateCallback callback);
  void SetSwitcher(Switcher switcher);

  const std::deque<FormHistoryEntry>& back() const { return back_; }
  const std::deque<FormHistoryEntry>& forward() const { return forward_; }
  const FormHistoryEntry& current() const { return current_; }
  void ResetForTesting();

 private:
  void Walk(std::deque<FormHistoryEntry>& from, std::deque<FormHistoryEntry>& to);
  void NotifyState();

  std::deque<FormHistoryEntry> back_;
  std::deque<FormHistoryEntry> forward_;
  StateCallback state_;
  Switcher switcher_;
  FormHistoryEntry current_;
};
