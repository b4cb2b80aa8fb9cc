/*
 * Forwards closures to the base task posting with kThreadUiHelper fixed as target.
 */
#include "api/helper_thread_post.h"

#include "base/base_thread_manager.h"

bool PostToUiHelperThread(std::function<void()> task) {
  return PostTask(kThreadUiHelper, task);
}

bool PostToUiHelperThreadDelayed(std::function<void()> task, int64_t delayMicroseconds) {
  // The raw TimeDelta constructor takes microseconds: 1500000 means 1.5 seconds.
  return PostDelayedTask(kThreadUiHelper, task, nbase::TimeDelta(delayMicroseconds));
}
