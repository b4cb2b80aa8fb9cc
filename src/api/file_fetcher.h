#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"

// Downloads one file from a URL into a folder through the IM SDK's HTTP tools and
// reports the local path (or "" on failure) on task thread 3. Image fetches also
// check that the file is a whole PNG, BMP or JPEG picture.
using FetchCompletion = std::function<void(std::string)>;
using FetchProgress = std::function<void(double, double, double, double)>;

class FileFetcher : public nbase::SupportWeakCallback {
 public:
  // The largest picture an image fetch takes: a camera's full-size photo is a few
  // megabytes. A body announced or found larger is stopped at once, and its file goes.
  static constexpr int64_t kMaxImageBytes = 32ll << 20;

  ~FileFetcher() override;

  // -1 for an empty URL; 1 when an existing file is used (no request); otherwise the
  // id the HTTP tools give the download. folder ends with "/". An empty fileName is
  // made from the URL; a given one gets extension appended as it is.
  int FetchFile(const std::string& url, std::string folder, const FetchCompletion& completion,
                bool useExisting, const FetchProgress& progress, std::string fileName,
                std::string extension);
  // As FetchFile, for pictures: an existing or downloaded file counts only when it is a
  // whole PNG, BMP or JPEG image of at most kMaxImageBytes.
  // *request (when given) receives the id of the posted download, 0 when none was posted.
  int FetchImage(const std::string& url, std::string folder, const FetchCompletion& completion,
                 bool useExisting, const FetchProgress& progress, std::string fileName,
                 int* request = nullptr);

  // Local file name for a URL: its last path segment without the query (or
  // "<time>_<random>" when it has none), plus the extension when it has no ".".
  static std::string MakeFileName(std::string url, std::string extension);
  // Keeps ASCII letters, digits, "-", "." and "_".
  static void SanitizeFileName(std::string& name);
  // A file Qt can load with a positive size that is also complete.
  static bool IsValidImage(std::wstring path);
  // A PNG with its IEND end, a BMP as long as its header says, or a JPEG with its
  // end marker, each in the file's second half.
  static bool IsCompletedImage(std::wstring path);
};
