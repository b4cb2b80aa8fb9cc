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
  // How far back from a file's end a picture's end marker is looked for. A picture's own
  // end lies there, after at most a camera's padding or a phone's trailing metadata; what
  // a peer pads a file with beyond it is never read. The check runs where a bubble names
  // a picture, on the UI thread, so its cost is bounded whatever the file holds: a
  // picture whose end lies further back does not count as whole.
  static constexpr int64_t kEndSearchBytes = 256ll << 10;

  ~FileFetcher() override;

  // -1 for an empty URL; 1 when an existing file is used (no request); otherwise the
  // id the HTTP tools give the download. folder ends with "/". An empty fileName is
  // made from the URL; a given one (often a peer's) gets extension appended and is made
  // safe (SafeFileName), so the file always lands directly in folder. Only a regular
  // file there counts as existing, never a link that points elsewhere.
  int FetchFile(const std::string& url, std::string folder, const FetchCompletion& completion,
                bool useExisting, const FetchProgress& progress, std::string fileName,
                std::string extension);
  // As FetchFile, for pictures: an existing or downloaded file counts only when it is a
  // whole PNG, BMP or JPEG image of at most kMaxImageBytes; a download refused as a
  // picture is deleted.
  // *request (when given) receives the id of the posted download, 0 when none was posted.
  int FetchImage(const std::string& url, std::string folder, const FetchCompletion& completion,
                 bool useExisting, const FetchProgress& progress, std::string fileName,
                 int* request = nullptr);

  // Local file name for a URL: its last path segment without the query (or
  // "<time>_<random>" when it has none), plus the extension when it has no ".".
  static std::string MakeFileName(std::string url, std::string extension);
  // Keeps ASCII letters, digits, "-", "." and "_".
  static void SanitizeFileName(std::string& name);
  // The longest name SafeFileName gives, in UTF-8 bytes (file systems take 255).
  static constexpr size_t kMaxSafeNameBytes = 200;
  // A name from outside made into one plain file name: its last path component (after
  // "/" or "\"), as valid UTF-8, without control, bidirectional-format and reserved
  // characters, without leading dots or blanks (so never "." or ".." or a hidden file)
  // nor trailing ones, cut to kMaxSafeNameBytes with its extension kept. "" when nothing
  // is left.
  static std::string SafeFileName(const std::string& name);
  // A file whose header Qt reads as a picture of a size that may be decoded
  // (DecodablePictureSize: a JPEG's segments are walked first, and one of more segments
  // than a camera or editor writes is refused before the decoder reads its header) and that
  // is also complete. Reads the header and the end, decodes nothing, so it may run on the UI
  // thread whatever the picture's size or its segments.
  static bool IsValidImage(std::wstring path);
  // A PNG with its IEND end, a BMP as long as its header says, or a JPEG with its
  // end marker, each in the file's second half and within its last kEndSearchBytes: reads
  // at most those, however a peer pads the file.
  static bool IsCompletedImage(std::wstring path);
};
