#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"

// Downloads one file from a URL into a folder through the IM SDK's HTTP tools and
// reports the local path (or "" on failure) on task thread 3. Image fetches also
// check that the file is a whole PNG, BMP or JPEG picture, off the caller's thread.
//
// A file is fetched once at a time: callers asking for the same address into the same
// file while it is under way wait for that one download (or that one look at the file
// already there), and each gets its end. A caller of the other kind, or one that wants a
// fresh download while the file there is looked at, waits for it to end and then goes
// its own way, so no two downloads write one file. Another folder or file name is
// another file. A file asked for anew (FetchFile without useExisting) is the caller's own
// download: one under way may be held by a slow host, and he asks for what the host has
// now; it is written beside the file and takes the file's place once whole. A caller
// leaving (CancelFetch) leaves the download to the others; the last one leaving stops it.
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

  // -1 for an empty URL; 1 when an existing file is used (no request); a negative value
  // when the download could not start (the completion then reports ""); otherwise the
  // caller's fetch id, for CancelFetch. folder ends with "/". An empty fileName is
  // made from the URL; a given one (often a peer's) gets extension appended and is made
  // safe (SafeFileName), so the file always lands directly in folder. Only a regular
  // file there counts as existing, never a link that points elsewhere.
  int FetchFile(const std::string& url, std::string folder, const FetchCompletion& completion,
                bool useExisting, const FetchProgress& progress, std::string fileName,
                std::string extension);
  // As FetchFile, for pictures: an existing or downloaded file counts only when it is a
  // whole PNG, BMP or JPEG image of at most kMaxImageBytes; a download refused as a
  // picture is deleted. The file already there is checked on task thread 3, never on the
  // caller's, so the result is the caller's fetch id (or -1 for an empty URL) and a
  // usable file is reported there with no request.
  // *request (when given) receives the fetch id too, 0 for an empty URL.
  int FetchImage(const std::string& url, std::string folder, const FetchCompletion& completion,
                 bool useExisting, const FetchProgress& progress, std::string fileName,
                 int* request = nullptr);

  // Ends the part of the caller whose fetch id FetchFile or FetchImage gave: its
  // completion and progress never run. The download goes on for the others waiting for
  // the same file and stops when the last one goes. False for an id of no fetch under way.
  static bool CancelFetch(int id);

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
  // A complete file (IsCompletedImage, which knows only PNG, BMP and JPEG) whose header Qt
  // then reads as a picture of a size that may be decoded (DecodablePictureSize, which
  // walks the container first). Reads the end and the header, decodes nothing.
  static bool IsValidImage(std::wstring path);
  // How many IsValidImage checks the calling thread has run: what shows, in a test,
  // which thread pays for a check.
  static int64_t ImageChecksOnThisThread();
  // A PNG with its IEND end, a BMP as long as its header says, or a JPEG with its
  // end marker, each in the file's second half and within its last kEndSearchBytes: reads
  // at most those, however a peer pads the file.
  static bool IsCompletedImage(std::wstring path);
};
