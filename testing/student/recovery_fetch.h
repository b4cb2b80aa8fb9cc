#pragma once

// The student's download of a recovery file its teacher uploaded: the file at an https
// address (a CA file to trust, at most maxBytes) saved under a fresh name in the system's
// temporary folder. The local path, or "" when the download failed.

#include <cstddef>
#include <string>

namespace student {

std::string FetchRecoveryFile(const std::string& url, const std::string& caFile,
                              size_t maxBytes = 64u * 1024 * 1024);

}  // namespace student
