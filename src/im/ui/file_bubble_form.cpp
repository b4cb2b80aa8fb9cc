/*
 * Shows one file of a chat as a card that a click downloads or opens, depending on its state.
 * SetFileState changes the state together with the texts, button, bar and cursor, so they stay in
 * step. Transfer callbacks do not touch widgets: they thin out their reports and emit signals, and
 * the connected slots do the drawing work. A finished download stores its path in the record, and
 * a click on a ready card opens that path or, if the file is gone, offers the download again.
 */
#include "im/ui/file_bubble_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "api/file_fetcher.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "im/im_global_config.h"
#include "im/ui/im_ui_hooks.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

FileBubbleForm::FileBubbleForm(FileBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  column->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(column);

  wid_main_ = new QWidget(this);
  auto* main_layout = new QHBoxLayout(wid_main_);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(12, 0, 0, 0);
  lb_icon_ = new QLabel(wid_main_);
  main_layout->addWidget(lb_icon_);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(10, 12, 12, 12);
  texts->addStretch(1);
  lb_title_ = new QLabel(wid_main_);
  texts->addWidget(lb_title_);
  auto* size_row = new QHBoxLayout;
  size_row->setSpacing(0);
  lb_size_ = new QLabel(wid_main_);
  size_row->addWidget(lb_size_);
  size_row->addStretch(1);
  auto* state_row = new QHBoxLayout;
  state_row->setSpacing(5);
  btn_download_ = new QPushButton(wid_main_);
  lb_download_ = new QLabel(wid_main_);
  state_row->addWidget(btn_download_);
  state_row->addWidget(lb_download_);
  size_row->addLayout(state_row);
  texts->addLayout(size_row);
  texts->addStretch(1);
  main_layout->addLayout(texts);
  main_layout->addStretch(1);
  column->addWidget(wid_main_);

  fr_progress_ = new QFrame(this);
  auto* bar_layout = new QHBoxLayout(fr_progress_);
  bar_layout->setSpacing(0);
  bar_layout->setContentsMargins(0, 0, 0, 0);
  progress_ = new QProgressBar(fr_progress_);
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  bar_layout->addWidget(progress_, 0, Qt::AlignTop);
  column->addWidget(fr_progress_);

  SetStyledName(wid_main_, SideStyleName(info_.side, "wid_bubble_self", "wid_bubble_peer"));
  SetStyledName(progress_, "pro_update");
  lb_download_->setText(tr("COMMON_DOWNLOAD"));
  lb_icon_->setFixedSize(48, 48);
  SetStyledName(lb_size_, "lb_text_13");
  SetStyledName(lb_title_, "lb_text_22");
  lb_title_->setFixedWidth(152);
  SetStyledName(btn_download_, "btn_156");
  btn_download_->setFixedSize(13, 13);
  btn_download_->setContentsMargins(0, 5, 0, 0);
  SetStyledName(lb_download_, "lb_112");
  wid_main_->setFixedSize(240, 72);
  fr_progress_->setFixedSize(240, 20);
  // Shown by SlotUpdateUploadProgress with the first usable report. The bar sits inside this
  // frame, so SetFileState showing the bar has no visible effect before that.
  fr_progress_->hide();
  progress_->setFixedSize(240, 10);
  progress_->setInvertedAppearance(false);
  // 72 for the card, 10 of spacing and 20 for the progress frame make 102. The size is fixed, so
  // the form does not jump when the frame appears.
  setFixedSize(240, 102);

  // With automatic connections a signal emitted on another thread is queued to the form's own
  // thread, which keeps widget work there. Queued arguments need types known to Qt's meta-type
  // system.
  connect(this, &FileBubbleForm::SignalAfterDownLoadSuccess, this,
          &FileBubbleForm::SlotAfterDownLoadSuccess);
  connect(this, &FileBubbleForm::SignalUpdateUploadProgress, this,
          &FileBubbleForm::SlotUpdateUploadProgress);

  // The name the file is saved under: a peer's name may hide its real extension behind
  // a right-to-left override, which the saved name no longer has.
  SetPlainText(lb_title_, QString::fromStdString(FileFetcher::SafeFileName(info_.fileName)));
  // The tool tip takes the full name, so it has to be set before the label's text is shortened.
  SetPlainToolTip(lb_title_, lb_title_->text());
  SetElidedText(lb_title_, 135);
  SetStyledName(lb_icon_, IconName(info_.fileExt));
  lb_size_->setText(SizeText(info_.fileSize));

  // A file this client sends has its source as path: it starts ready to open and
  // shows the upload with the first report.
  if (!info_.localPath.empty()) {
    SetFileState(kReadyToOpen);
  } else if (info_.transferFlag) {
    SetFileState(kUploading);
  } else {
    SetFileState(kNotDownloaded);
  }

  ImUiHooks& hooks = GetImUiHooks();
  if (info_.uploadProgress && hooks.installUploadProgress) {
    hooks.installUploadProgress(
        info_.uploadProgress,
        ToWeakCallback([this](int64_t done, int64_t total) { OnUploadProgress(done, total); }));
  }
}

// The limits belong to the smaller unit: 1024 gives "1024B" and 1025 gives "1kb"; 1048576 is still
// "1024kb", and 1049600, which is 1025 kb, becomes "1MB".
QString FileBubbleForm::SizeText(int64_t bytes) {
  if (bytes <= 1024) return QString::number(bytes) + "B";
  const int64_t kb = bytes / 1024;
  if (kb <= 1024) return QString::number(kb) + "kb";
  return QString::number(bytes / 1024 / 1024) + "MB";
}

// The comparison heeds case, so ".PDF" gets the common icon.
const char* FileBubbleForm::IconName(const std::string& ext) {
  if (ext == ".zip") return "icon_zip";
  if (ext == ".pdf") return "icon_pdf";
  return "icon_common";
}

// Status 1 makes the card ready to open, 3 shows the toast and keeps the state, and other values
// change nothing.
void FileBubbleForm::OnSendResult(int status) {
  if (status == 1) {
    SetFileState(kReadyToOpen);
  } else if (status == 3) {
    ShowSendResultToast(status);
  }
}

void FileBubbleForm::SetFileState(int state) {
  state_ = state;
  switch (state) {
    case kUploading:
    case kDownloading:
      lb_download_->setText(state == kUploading ? QStringLiteral("正在上传")
                                                : tr("FILE_BUBBLE_LB_DOWNLOAD_1"));
      btn_download_->setEnabled(false);
      btn_download_->hide();
      progress_->show();
      setCursor(Qt::ArrowCursor);
      break;
    case kNotDownloaded:
      lb_download_->setText(QStringLiteral("下载"));
      btn_download_->setEnabled(true);
      btn_download_->show();
      setCursor(Qt::PointingHandCursor);
      break;
    case kReadyToOpen:
      lb_download_->setText(QStringLiteral("点击打开文件"));
      btn_download_->setEnabled(false);
      btn_download_->hide();
      progress_->hide();
      setCursor(Qt::PointingHandCursor);
      break;
    default:
      break;
  }
}

// While a transfer runs, the state matches neither branch and a click does nothing.
void FileBubbleForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (state_ == kReadyToOpen) {
    OpenFile(info_.localPath);
  } else if (state_ == kNotDownloaded) {
    StartDownload();
  }
}

void FileBubbleForm::StartDownload() {
  // Keeps a second fetch from starting while one is under way; SlotAfterDownLoadSuccess clears the
  // flag on success and failure alike.
  if (downloading_) return;
  SetFileState(kDownloading);
  downloading_ = true;
  ImUiHooks& hooks = GetImUiHooks();
  if (!hooks.fetchFile) return;
  const std::string folder = UTF16ToUTF8(GetUserFileDir(info_.GetSessionId()));
  auto progress = ToWeakCallback([this](double, double, double total, double received) {
    // Reports 10, 20, 30 and so on pass. The last one may be dropped, as the completion callback
    // ends the download with a signal of its own. The counter is atomic because the callback may
    // run on another thread, and it runs on from one download to the next.
    if (++progress_ticks_ % kDownloadReportEvery != 0) return;
    // The callback gives the total before the received bytes, while the signal takes the done
    // bytes first. The final 1 marks a download, 0 an upload.
    emit SignalUpdateUploadProgress(static_cast<int64_t>(received),
                                    static_cast<int64_t>(total), 1);
  });
  auto completion =
      ToWeakCallback([this](std::string path) { emit SignalAfterDownLoadSuccess(path); });
  hooks.fetchFile(info_.url, folder, completion, progress, info_.fileName);
}

void FileBubbleForm::OnUploadProgress(int64_t done, int64_t total) {
  if (total <= 0) return;
  ImUiHooks& hooks = GetImUiHooks();
  const int64_t now = hooks.nowMs ? hooks.nowMs() : 0;
  // With reports at 5000, 5400 and 6000 ms, the first and third pass and the second is dropped. If
  // the final report is lost this way, OnSendResult with status 1 still makes the card ready.
  if (now - last_upload_report_ < kUploadReportMs) return;
  last_upload_report_ = now;
  emit SignalUpdateUploadProgress(done, total, 0);
}

void FileBubbleForm::SlotAfterDownLoadSuccess(std::string path) {
  // Cleared before the outcome is looked at, so that a failed download can be tried again.
  downloading_ = false;
  if (path.empty()) {
    // A failed download offers the download again; it never claims a file to open.
    SetFileState(kNotDownloaded);
    return;
  }
  // Stored before the card turns ready, because a click in that state opens this path.
  info_.SetLocalPath(UTF8ToUTF16(path));
  SetFileState(kReadyToOpen);
}

void FileBubbleForm::SlotUpdateUploadProgress(int64_t done, int64_t total, int download) {
  // The size may not be known yet: nothing to show for such a report.
  if (total <= 0) return;
  if (!fr_progress_->isVisible()) fr_progress_->show();
  SetStyledName(lb_download_, "lb_112");
  lb_download_->setEnabled(false);
  // Whole percent, truncated: 512 of 2048 gives 25, and 1999 of 2000 gives 99, so 100 is not
  // reached before done equals the total. The check above also keeps this from dividing by zero.
  const int64_t percent = done * 100 / total;
  // The bar's value is held to 0 to 100, as a report may be negative or exceed the total.
  progress_->setValue(static_cast<int>(std::min<int64_t>(std::max<int64_t>(percent, 0), 100)));
  if (percent >= 100) {
    SetFileState(kReadyToOpen);
  } else {
    SetFileState(download ? kDownloading : kUploading);
  }
}

// The file may have been moved or deleted since the card became ready. Then, or with an empty
// path, the card goes back to offering the download and the next click fetches the file.
void FileBubbleForm::OpenFile(const std::wstring& path) {
  ImUiHooks& hooks = GetImUiHooks();
  if (!path.empty() && PathExists(path, false)) {
    if (hooks.openFile) hooks.openFile(QString::fromStdWString(path));
    return;
  }
  SetFileState(kNotDownloaded);
}

void FileBubbleForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
