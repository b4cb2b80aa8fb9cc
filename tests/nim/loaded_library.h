#pragma once

// Test controls of a stand-in library that the program's layer has loaded: resolved by
// name in the loaded library, without loading it.

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace nimtest {

// The export `name` of the loaded `library` ("libnim_audio.so"); null, with a test
// failure, when the library is not loaded or lacks it.
template <typename Fn>
Fn LoadedLibraryFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << library << " not loaded";
  if (!handle) return nullptr;
  void* address = dlsym(handle, name);
  dlclose(handle);  // the layer's own load keeps it
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<Fn>(address);
}

}  // namespace nimtest
