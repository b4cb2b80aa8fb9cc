#pragma once

// Test controls of a stand-in library that the program's layer has loaded: resolved by
// name in the loaded library, without loading it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nimtest {

// The export `name` of the loaded `library` ("libnim_audio.so"). Throws (the test fails
// with both names) when the library is not loaded or lacks it, rather than hand back a
// null function.
template <typename Fn>
Fn LoadedLibraryFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!handle)
    throw std::runtime_error(std::string(library) + " is not loaded (wanted \"" + name + "\")");
  void* address = dlsym(handle, name);
  dlclose(handle);  // the layer's own load keeps it
  if (!address)
    throw std::runtime_error(std::string("\"") + name + "\" not found in " + library);
  return reinterpret_cast<Fn>(address);
}

}  // namespace nimtest
