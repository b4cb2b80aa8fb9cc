#pragma once

#include <atomic>

// What the orderly exit must clean up besides stopping the services. The exit question
// sets both flags when the teacher chose "清除缓存" in the tray during the run; the
// orderly exit then empties the cache folder once the task threads have stopped, so
// no download is still writing into it.
class ExitCleanupFlags {
 public:
  static ExitCleanupFlags& GetInstance();

  // n is 0 or 1; any other n is ignored (reads false).
  void Set(int n, bool value);
  bool Get(int n) const;

  // Empties the cache folder (fetched pictures, courseware) when flag 0 is set; the
  // folder itself stays. True when there was nothing to do or everything went.
  bool RunAtExit();

 private:
  ExitCleanupFlags() = default;
  std::atomic<bool> flags_[2] = {{false}, {false}};
};
