#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

// Reduced copies of pictures for upload: load, turn upright by the EXIF orientation,
// scale to an exact size, by a factor or into a maximum (a box or an area), save with
// the encoder of a MIME type. GIF images are never scaled. Failures give false or "".

// The image's rotate/flip step for an EXIF orientation (tag 274): 0 none,
// 1 rotate 90, 2 rotate 180, 3 rotate 270, 4 flip X, 5 rotate 90 + flip X,
// 6 flip Y, 7 rotate 270 + flip X.
int OrientationToRotateFlip(int orientation);

class ZoomImage {
 public:
  enum Mode { kTargetSize = 0, kScale = 1, kMaxSize = 2, kNotSet = 3 };

  ZoomImage() = default;

  // Fit within a maximum: a box, or with area set, an area of width x height pixels.
  void SetSize(bool area, int max_width, int max_height);
  void SetScale(float scale);
  void SetTargetSize(int width, int height);
  void SetOutputPath(const std::wstring& path);

  bool NeedZoom(int width, int height) const;
  // Computes the target size for a width x height image (always true).
  bool CalcTargetSize(int width, int height);
  // Saves a scaled copy to the output path; false when no scaling is needed or on
  // any failure.
  bool Zoom(const std::wstring& source, std::wstring mime_type);
  // Saves the image unscaled, turned upright, to the output path.
  bool SaveUnscaled(const std::wstring& source, std::wstring mime_type);

  int mode() const { return mode_; }
  int target_width() const { return target_width_; }
  int target_height() const { return target_height_; }

 private:
  int mode_ = kNotSet;
  bool area_ = false;
  int max_width_ = 1280;
  int max_height_ = 1280;
  int target_width_ = 0;
  int target_height_ = 0;
  float scale_ = 0;
  std::wstring output_path_;
};

// "image/gif", "image/jpeg", "image/png" or "image/bmp" by the file's content; ""
// for an unreadable file or another format.
std::wstring GetImageMimeType(const std::wstring& path);
// The MIME type of an image reader's format name ("" for other formats).
std::wstring ImageFormatToMimeType(const QByteArray& format);
// Sets mime to the file's MIME type and appends its extension (".jpg" for JPEG) to text.
void MimeTypeToExtension(const std::wstring& path, std::wstring& mime, std::wstring& text);
// The image writer's format for a MIME type (case-sensitive); false when none.
bool GetEncoderFormat(const std::wstring& mime_type, QByteArray* format);
bool SaveImage(const QImage& image, const std::wstring& path, std::wstring mime_type,
               int quality);
// The rotate/flip step of the file's EXIF orientation (0 when it has none).
int GetImageOrientationRotation(const std::wstring& path);
// size = the image's upright size, reduced to fit the box; true when it differs from
// the image's own. A zero-sized image gets (box width, box width * 0.618).
bool CalcFitSize(const std::wstring& path, int size[2], int box_width, int box_height);
bool CalcFitSizeOf(int width, int height, int size[2], int box_width, int box_height);
// Crops the centre to the target's aspect ratio, scales to width x height and saves.
bool ZoomImageToFill(const std::wstring& source, const std::wstring& output, int width,
                     int height, std::wstring mime_type);
void SaveJpegOfSize(const std::wstring& source, const std::wstring& output, int width,
                    int height);
