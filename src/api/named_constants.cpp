/*
 * Scans overlapping neighbour pairs for the key and returns its successor.
 */
#include "api/named_constants.h"

std::wstring CommandLineValue(const std::wstring& key, const std::vector<std::wstring>& args) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == key) return args[i + 1];
  return std::wstring();
}
