/*
 * Appends an id to a path; an empty path and 7 give "/7".
 */
#include "api/endpoint_table.h"

std::string PathWithId(const std::string& path, long long id) {
  std::string joined = path;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += std::to_string(id);
  return joined;
}
