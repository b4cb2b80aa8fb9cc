#pragma once

#include <cstdint>
#include <functional>

// Hands a closure to task thread 3 ("UiHelper Task Thread"), where file fetches and
// uploads report; false (and the closure is dropped) when that thread is gone.
bool PostToUiHelperThread(std::function<void()> task);
bool PostToUiHelperThreadDelayed(std::function<void()> task, int64_t delayMicroseconds);
