#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ImageViewForm;

// One image of the viewer's list, by the local path of its file.
struct ImageViewItem {
  std::wstring path;
};

// The process-wide holder of the images being viewed and the shown position; the
// entry point for everything that opens pictures. One viewer window exists at a time
// and every request reuses it while it is open. UI thread only.
class ImageViewManager {
 public:
  static ImageViewManager* GetInstance();

  // Views one image; the second argument is accepted and ignored.
  bool ShowImage(const std::wstring& path, int unused = 0);
  // Views the list at index (an index past the end, or negative, selects the last
  // entry). False for an empty list, which opens nothing.
  bool ShowImages(const std::vector<ImageViewItem>& images, int index);
  // Loads the path into the open viewer window, or a new one; returns the window.
  ImageViewForm* OpenImage(const std::wstring& path, bool fit, bool disable_save);
  // Moves to the next or previous entry (staying at the ends) and reloads it.
  bool StepImage(bool next);
  bool HasNeighbour(bool next) const;
  // (current + 1, number of entries).
  std::pair<int, int> GetPosition() const;

 private:
  ImageViewManager() = default;

  std::vector<ImageViewItem> images_;
  int32_t current_ = 0;
};
