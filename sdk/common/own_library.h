#pragma once

// Where the program finds a shared library of its own that it opens at run time: beside
// the program first, then in the folders the dynamic loader searches for the program
// (LD_LIBRARY_PATH, the program's run path, the system's folders), then by bare name.
// The folders are asked for explicitly because a dlopen by bare name searches the run
// path of whichever object makes the call, which need not be the program (interposing
// tools such as the sanitizers).

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kmv_sdk {

// The running program's folder, ending in '/'; empty when unknown.
inline std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

inline std::vector<std::string> LibrarySearchFolders() {
  std::vector<std::string> folders;
  void* program = dlopen(nullptr, RTLD_NOW);
  if (!program) return folders;
  Dl_serinfo size;
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
    std::vector<char> buffer(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(program, RTLD_DI_SERINFO, info) == 0)
      for (unsigned i = 0; i < info->dls_cnt; ++i)
        if (info->dls_serpath[i].dls_name) folders.push_back(info->dls_serpath[i].dls_name);
  }
  dlclose(program);
  return folders;
}

// The paths to try for `file`, in the order above; only the existing ones of the
// search folders, and the bare name last.
inline std::vector<std::string> OwnLibraryCandidates(const std::string& file) {
  std::vector<std::string> candidates;
  const std::string program = ProgramFolder();
  if (!program.empty()) candidates.push_back(program + file);
  for (const std::string& folder : LibrarySearchFolders()) {
    const std::string path = folder + "/" + file;
    if (access(path.c_str(), F_OK) == 0) candidates.push_back(path);
  }
  candidates.push_back(file);
  return candidates;
}

}  // namespace kmv_sdk
