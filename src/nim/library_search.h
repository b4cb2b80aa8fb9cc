#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nim {

// The folder of the running program, ending in "/"; empty when unknown.
inline std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

// The folders the dynamic loader searches for the program's own libraries
// (LD_LIBRARY_PATH, the program's run path, the system's folders). Asked for
// explicitly, because a dlopen by bare name searches the run path of whichever
// object makes the call, which need not be the program: under a sanitizer the call
// comes from the sanitizer's runtime.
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

// The paths to try, in order, for one of the program's libraries: beside the program,
// in each search folder that holds it, and last the bare name.
inline std::vector<std::string> LibraryCandidates(const std::string& file_name) {
  std::vector<std::string> candidates;
  const std::string program_folder = ProgramFolder();
  if (!program_folder.empty()) candidates.push_back(program_folder + file_name);
  for (const std::string& folder : LibrarySearchFolders()) {
    const std::string path = folder + "/" + file_name;
    if (access(path.c_str(), F_OK) == 0) candidates.push_back(path);
  }
  candidates.push_back(file_name);
  return candidates;
}

}  // namespace nim
