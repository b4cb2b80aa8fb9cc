#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/picture_decode_pool.h"
#include "ui/base_window.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class ImageViewToolBox;

// The picture preview window: one image at a time fitted to the screen's work area,
// with 100 %, maximise and restore, zoom steps (0.1 up to 1.0, 0.2 up to 2.0, 0.5 up
// to 5.0, never beyond twice the available screen), rotation, saving a copy, and
// previous/next for a list held by ImageViewManager. Zooming stretches the shown
// pixmap; only loading and restoring rebuild it. Dragging moves the window, or the
// picture when it is larger than the window. UI thread only, but for the decoding: the
// window takes its size from the file's header at once, and the picture, decoded on a
// task thread no larger than the screen can show it fitted, follows.
class ImageViewForm : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr const wchar_t* kClassName = L"ImageViewForm";
  static constexpr int kMinWidth = 700;
  static constexpr int kMinHeight = 500;

  // The save dialog: given the start folder, returns false when cancelled, else the
  // chosen file and the folder the dialog ended in. Tests install their own; null
  // restores the file dialog.
  using SaveDialog = std::function<bool(const QString& start_folder, QString* file,
                                        QString* folder)>;
  static void SetSaveDialogForTesting(SaveDialog dialog);

  explicit ImageViewForm(QWidget* parent = nullptr);
  ~ImageViewForm() override;

  std::wstring GetWindowClassName() const override { return kClassName; }
  std::wstring GetWindowId() const override { return kClassName; }
  void OnInitWindow() override;

  void LoadImage(const std::wstring& path, bool fit, bool disable_save);
  void SetNavigationVisible(bool visible);
  bool CanScaleTo(float scale) const;
  void SetScale(float scale);
  void StepScale(bool magnify);
  void ShowScaleHint(bool show);
  void MaximizeImage();
  void RestoreImage();
  void RotateImage();
  void SaveImage();

  // Views for tests and the tool bar.
  float ZoomScale() const { return zoom_scale_; }
  int RotationAngle() const { return rotation_angle_; }
  bool IsMaximized() const { return is_maximized_; }
  // The picture as decoded: at most what fits the screen, so smaller than the file's
  // own size (SourceSize) for a large picture; null until it is decoded.
  const QImage& SourceImage() const { return source_image_; }
  QSize SourceSize() const { return source_size_; }
  const QImage& DisplayImage() const { return display_image_; }
  QLabel* ImageLabel() const { return lab_image_; }
  QLabel* NumberLabel() const { return lab_num_; }
  ImageViewToolBox* ToolBar() const { return tool_bar_; }
  QString SaveFolder() const { return save_folder_; }

 public slots:
  void OnCloseWindow();
  void OnPreImage();
  void OnNextImage();
  void OnHideScaleHite();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Fit {
    int width = 0;
    int height = 0;
    QSize image;  // the picture at the fit scale, before the limit to the work area
    int margin = 0;
    float scale = 1.0f;
  };
  Fit FitImage();
  // The picture's size once decoded: it fits the whole work area turned either way.
  QSize DecodeSize(const QSize& size) const;
  // Loading's steps once the size is known; again when the decoded picture comes.
  void ShowLoaded(bool fit);
  void ResizeWindow(int width, int height);
  void CentreImageLabel(const QSize& size);
  void UpdateNavigation();
  void UpdateCounter();
  void UpdateToolBox();
  bool IsOnOversizedImage(const QPoint& pos) const;
  void SetFrameStyle();

  QImage source_image_;
  QSize source_size_;
  std::wstring path_;
  // Counts loads, so that the decode of a picture no longer shown is dropped.
  int load_generation_ = 0;
  PictureDecodeTicket decode_;
  QImage display_image_;
  float zoom_scale_ = 1.0f;
  bool is_maximized_ = false;
  int32_t rotation_angle_ = 0;
  bool image_drag_ = false;
  bool window_drag_ = false;
  QPoint last_pos_;
  bool navigation_allowed_ = false;
  QString save_folder_;
  ImageViewToolBox* tool_bar_ = nullptr;

  QFrame* frame_ = nullptr;
  QLabel* lab_image_ = nullptr;
  QLabel* lab_num_ = nullptr;
  QToolButton* btn_close_ = nullptr;
  QToolButton* btn_close2_ = nullptr;
  QToolButton* btn_pre_ = nullptr;
  QToolButton* btn_next_ = nullptr;
  QHBoxLayout* tool_layout_ = nullptr;
};
