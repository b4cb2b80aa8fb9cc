#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>

// Runs `write` while files cannot grow beyond `bytes`, as if the disk filled up: writes
// past the limit fail with EFBIG (SIGXFSZ is ignored meanwhile).
inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& write) {
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  write();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
}
