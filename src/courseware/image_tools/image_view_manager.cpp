/*
 * Holds the list of pictures and the current index, and sends each request to a single viewer
 * window. Showing and stepping both set the index first and then go through OpenImage; while
 * loading, the window reads the position back from here for its arrows and counter.
 */
#include "courseware/image_tools/image_view_manager.h"

#include "courseware/image_tools/image_view_form.h"
#include "ui/window_registry.h"

ImageViewManager* ImageViewManager::GetInstance() {
  static ImageViewManager manager;
  return &manager;
}

bool ImageViewManager::ShowImage(const std::wstring& path, int unused) {
  (void)unused;
  return ShowImages({ImageViewItem{path}}, 0);
}

bool ImageViewManager::ShowImages(const std::vector<ImageViewItem>& images, int index) {
  if (images.empty()) return false;
  // A negative index becomes a huge unsigned number, so one test catches both ends: in a list of
  // 3, -1 and 7 both select 2.
  if (static_cast<size_t>(static_cast<unsigned>(index)) >= images.size())
    index = static_cast<int>(images.size()) - 1;
  images_ = images;
  current_ = index;
  ImageViewForm* window = OpenImage(images_[current_].path, true, false);
  if (!window) return false;
  window->SetNavigationVisible(images_.size() > 1);
  return true;
}

ImageViewForm* ImageViewManager::OpenImage(const std::wstring& path, bool fit,
                                           bool disable_save) {
  // The names match what the form reports as its class name and id.
  auto* window = dynamic_cast<ImageViewForm*>(
      WindowRegistry::GetInstance()->GetWindow(ImageViewForm::kClassName, ImageViewForm::kClassName));
  if (!window) {
    window = new ImageViewForm;
    window->InitWindow();
  }
  window->LoadImage(path, fit, disable_save);
  window->show();
  return window;
}

bool ImageViewManager::StepImage(bool next) {
  if (images_.empty()) return false;
  const int last = static_cast<int>(images_.size()) - 1;
  // At either end the index stays put, and the same picture is loaded again.
  current_ = next ? std::min(current_ + 1, last) : std::max(current_ - 1, 0);
  return OpenImage(images_[current_].path, true, false) != nullptr;
}

bool ImageViewManager::HasNeighbour(bool next) const {
  const int index = next ? current_ + 1 : current_ - 1;
  return index >= 0 && index < static_cast<int>(images_.size());
}

std::pair<int, int> ImageViewManager::GetPosition() const {
  return {current_ + 1, static_cast<int>(images_.size())};
}
