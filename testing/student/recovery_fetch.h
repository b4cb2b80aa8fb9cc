#pragma once

// The student's download of a file its teacher's client names (a recovery file it
// uploaded, a manual it loads): the file at an https address (a CA file to trust, at most
// maxBytes, never redirected) saved under a fresh name in `folder` (the system's
// temporary folder when empty). The local path, or "" when the download failed.

#include <cstddef>
#include <string>

namespace student {

std::string FetchRecoveryFile(const std::string& url, const std::string& caFile,
                              size_t maxBytes = 64u * 1024 * 1024,
                              const std::string& folder = std::string());

}  // namespace student
