#pragma once
// How many bytes zlib has inflated in this process, counted by a stand-in for zlib's
// inflate() that every caller in the process reaches (libpng and Qt's image readers among
// them) and that hands each call to the real one: what a test measures a decode's work by.
// The stand-in lives in inflate_count.cpp; a program that is no test links that file once.

#include <cstdint>

namespace testenv {

int64_t InflatedBytes();

}  // namespace testenv
