#pragma once

// The voice module: the SDK's voice library, which the module loads by itself.
// While it is not loaded, or when an export is missing, an operation calls nothing
// (and prints nothing).

#include <string>

class NimAudio {
 public:
  // Loads the voice library (the program's folder first) and starts it with the
  // folder for its files; false when the library does not load or the start fails.
  static bool InitModule(const std::wstring& user_data_parent_path);
  // Stops and unloads the library; nothing when it is not loaded.
  static void UninitModule();
};
