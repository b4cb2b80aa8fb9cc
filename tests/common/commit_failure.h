#pragma once

#include "base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs `write` while every commit of a FileReplacer finds a folder that is not empty in
// the place of the file it replaces, so that its rename fails for real.
inline void WithFailingCommit(const std::function<void()>& write) {
  SetFileCommitHookForTesting([](int folder, const std::string& name) {
    unlinkat(folder, name.c_str(), 0);
    mkdirat(folder, name.c_str(), 0755);
    const std::string inside = name + "/keep";
    close(openat(folder, inside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  });
  write();
  SetFileCommitHookForTesting(nullptr);
}
