#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// A file card (240 × 102): type icon, name, size, state and progress. A left click
// downloads a received file into the session's file folder or opens one on disk.
// Progress is thinned out before it reaches the UI thread: every tenth download report,
// at most one upload report per second.
class FileBubbleForm : public BaseBubbleForm, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  enum State { kUploading = 0, kDownloading = 1, kNotDownloaded = 2, kReadyToOpen = 3 };
  static constexpr int kDownloadReportEvery = 10;
  static constexpr int64_t kUploadReportMs = 1000;

  explicit FileBubbleForm(FileBubbleInfo info, QWidget* parent = nullptr);

  void OnSendResult(int status) override;

  // "1024B", "1kb", "4MB": whole units, truncated.
  static QString SizeText(int64_t bytes);
  // "icon_zip", "icon_pdf" or "icon_common" by the exact extension.
  static const char* IconName(const std::string& ext);

  int state() const { return state_; }
  std::wstring file_path() const { return info_.localPath; }
  QLabel* title_label() const { return lb_title_; }
  QLabel* state_label() const { return lb_download_; }
  QLabel* size_label() const { return lb_size_; }
  QLabel* icon_label() const { return lb_icon_; }
  QProgressBar* progress_bar() const { return progress_; }
  QFrame* progress_frame() const { return fr_progress_; }

  // The upload progress of an own file (uploaded, total bytes); any thread.
  void OnUploadProgress(int64_t done, int64_t total);

 signals:
  void SignalAfterDownLoadSuccess(std::string path);
  void SignalUpdateUploadProgress(int64_t done, int64_t total, int download);

 private slots:
  void SlotAfterDownLoadSuccess(std::string path);
  void SlotUpdateUploadProgress(int64_t done, int64_t total, int download);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetFileState(int state);
  void StartDownload();
  void OpenFile(const std::wstring& path);

  FileBubbleInfo info_;
  QWidget* wid_main_ = nullptr;
  QLabel* lb_icon_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_size_ = nullptr;
  QPushButton* btn_download_ = nullptr;
  QLabel* lb_download_ = nullptr;
  QFrame* fr_progress_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool downloading_ = false;
  std::atomic<int> progress_ticks_{0};
  std::atomic<int64_t> last_upload_report_{0};
  int state_ = kNotDownloaded;
};
