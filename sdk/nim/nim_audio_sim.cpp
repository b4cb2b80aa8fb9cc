// Stand-in of the IM SDK's voice library: for now its start and stop, which keep the
// folder it was started with.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "sdk/nim/nim_audio_sdk.h"
#include "sdk/nim/nim_audio_sim.h"

#define NIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
  std::mutex mutex;
  bool started = false;
  std::string folder;
  std::string calls;
};

State& S() {
  static State state;
  return state;
}

void Rec(const std::string& line) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().calls += line + "\n";
}

}  // namespace

NIM_EXPORT bool nim_audio_init_module(const char* user_data_parent_path) {
  const std::string folder = user_data_parent_path ? user_data_parent_path : "";
  Rec("nim_audio_init_module(" + folder + ")");
  std::lock_guard<std::mutex> lock(S().mutex);
  if (folder.empty()) return false;
  S().started = true;
  S().folder = folder;
  return true;
}

NIM_EXPORT bool nim_audio_uninit_module(void) {
  Rec("nim_audio_uninit_module()");
  std::lock_guard<std::mutex> lock(S().mutex);
  const bool was = S().started;
  S().started = false;
  return was;
}

NIM_EXPORT char* nim_audio_sim_take_calls(void) {
  std::lock_guard<std::mutex> lock(S().mutex);
  char* out = static_cast<char*>(malloc(S().calls.size() + 1));
  if (out) memcpy(out, S().calls.c_str(), S().calls.size() + 1);
  S().calls.clear();
  return out;
}
