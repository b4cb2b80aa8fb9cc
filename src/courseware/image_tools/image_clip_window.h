#pragma once

#include <QImage>
#include <QPoint>

#include <functional>
#include <string>

#include "ui/base_window.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

using ImageClipCallback = std::function<void(std::wstring)>;

// Crops a picture before it becomes a courseware page. The picture is shown fitted to
// the screen's work area under a selection box with four corner handles; the teacher
// drags the corners, turns the picture by 90 degrees and uploads: the selection is cut
// from the picture at full resolution, saved as "image_tea_<ms>.png" in the output
// folder and its path handed to the callback ("" when saving failed); the window then
// closes. The selection is held by four translucent veils around the box: their sizes
// are the distances of the box from the crop area's edges. One window at a time.
class ImageClipWindow : public BaseWindow {
  Q_OBJECT

 public:
  enum Handle { kNoHandle = 0, kTopLeft = 1, kTopRight = 2, kBottomRight = 4, kBottomLeft = 8 };
  // Space the window keeps around the picture: crop area margins and the button row.
  static constexpr int kExtraWidth = 50;
  static constexpr int kExtraHeight = 97;
  static constexpr int kMinWidth = 700;
  static constexpr int kMinHeight = 500;
  // A selection side at or under this is pushed back toward it while dragging.
  static constexpr int kMinSelection = 150;

  explicit ImageClipWindow(QWidget* parent = nullptr);
  ~ImageClipWindow() override;

  std::wstring GetWindowClassName() const override { return L"ImageClipWindow"; }
  std::wstring GetWindowId() const override { return L"ImageClipWindow"; }
  void OnInitWindow() override;

  // False when the path is empty or holds no readable picture.
  bool Init(const std::wstring& path, const std::wstring& output_folder,
            ImageClipCallback on_clipped);
  // The picture at the work-area fit scale; returns the window size it wants.
  QSize FitImage();
  void ResizeWindow(int width, int height);

  // Views for tests.
  const QImage& SourceImage() const { return source_image_; }
  const QImage& DisplayImage() const { return display_image_; }
  QLabel* ImageLabel() const { return lab_image_; }
  QLabel* HandleLabel(Handle handle) const;
  QRect SelectionGeometry() const;
  // The fit scale of the current picture on the current work area.
  double FitScale() const;

 public slots:
  void OnCloseWindow();
  void OnRotateImage();
  void OnUploadImage();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void BuildForm();
  void PlaceImage();
  void ResetSelection();
  Handle HitHandle(const QPoint& pos) const;
  void DragHandle(int dx, int dy);

  QImage source_image_;
  QImage display_image_;
  Handle active_handle_ = kNoHandle;
  bool handle_drag_ = false;
  bool window_drag_ = false;
  QPoint last_pos_;
  std::wstring output_folder_;
  ImageClipCallback on_clipped_;

  // The form's widgets, by their object names.
  QLabel* lab_image_ = nullptr;
  QVBoxLayout* vlayout_box_ = nullptr;
  QLabel* lab_top_ = nullptr;
  QLabel* lab_bottom_ = nullptr;
  QLabel* lab_left_ = nullptr;
  QLabel* lab_right_ = nullptr;
  QLabel* lab_top_shadow_ = nullptr;
  QLabel* lab_bottom_shadow_ = nullptr;
  QLabel* lab_left_shadow_ = nullptr;
  QLabel* lab_right_shadow_ = nullptr;
  QVBoxLayout* image_vlayout2_ = nullptr;
  QLabel* lab_top_left_ = nullptr;
  QLabel* lab_top_right_ = nullptr;
  QLabel* lab_bottom_left_ = nullptr;
  QLabel* lab_bottom_right_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_rotate_ = nullptr;
  QPushButton* btn_upload_2_ = nullptr;
};

// Opens the clip window for the picture, or brings the open one to the front (the new
// arguments are then not used). A picture that cannot be read gives a notice instead.
void ShowImageClipWindow(const std::wstring& path, const std::wstring& output_folder,
                         ImageClipCallback on_clipped);
