/*
 * Brings a page's picture from its URL or file to the screen and composes it with a text and a
 * caption. ShowPage either starts a download, whose end leads through SlotImageDownloaded to
 * LoadPicture, or calls LoadPicture directly. LoadPicture composes at once when there is no file
 * or the fitted picture is still at hand; otherwise it posts a decode to the pool, and
 * SlotPictureDecoded composes the result. generation_ ties request and result together: it rises
 * with each load, and a result with an older number is dropped. paintEvent then just copies the
 * composed image.
 */
#include "courseware/whiteboard/paint_image.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "api/file_fetcher.h"
#include "base/file_util.h"
#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "base/utf_util.h"

namespace {

void FetchWithFileFetcher(const std::string& url, const std::string& folder,
                          const std::string& file_name, std::function<void(std::string)> done) {
  // The fetcher object only hands the request over; the download outlives it.
  FileFetcher fetcher;
  fetcher.FetchImage(url, folder, done, true, nullptr, file_name);
}

// One function shared by all pages of the process, returned by reference so that
// SetFetchForTesting can replace it in place.
PaintImageProxy::Fetch& FetchService() {
  static PaintImageProxy::Fetch fetch = FetchWithFileFetcher;
  return fetch;
}

bool IsWebUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A folder does not count as a file, and neither does the empty path that stands for a failed
// download.
bool FileExists(const std::wstring& path) {
  return !path.empty() && QFileInfo(QString::fromStdWString(path)).isFile();
}


}  // namespace

// ---- proxy ----

void PaintImageProxy::SetFetchForTesting(Fetch fetch) {
  FetchService() = fetch ? std::move(fetch) : Fetch(FetchWithFileFetcher);
}

void PaintImageProxy::DownloadImage(const std::string& url, const std::string& folder) {
  const std::string name =
      "pic_" + std::to_string(static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
  // The callback keeps its own copy of url, since the download may end long after this call has
  // returned.
  auto done = ToWeakCallback([this, url](std::string path) {
    emit SignalImageDownloaded(url, path);
  });
  if (FetchService()) FetchService()(url, folder, name, done);
}

PictureDecodeTicket PaintImageProxy::DecodePicture(int generation, const std::wstring& path,
                                                   const std::wstring& folder,
                                                   const QSize& page, PictureUrgency urgency) {
  // The generation passes through the job unchanged, so that the page can tell which request the
  // result answers.
  auto done = ToWeakCallback([this, generation](std::wstring path, QImage picture) {
    emit SignalPictureDecoded(generation, QString::fromStdWString(path), picture);
  });
  PictureDecode job;
  job.path = path;
  job.urgency = urgency;
  job.wanted = [done] { return !done.Expired(); };
  job.run = [done, path, folder, page] {
    std::wstring used = path;
    QImage picture;
    // A picture that needs no reduction is read straight at the page's fit. A large one arrives
    // reduced and is scaled once more: 4000 x 3000 becomes 1440 x 1080, then 800 x 600 on a page
    // of that size. A missing file leaves the picture null.
    if (!PaintImage::ShrinkLargeImage(folder, used, picture) && FileExists(used))
      picture = ReadPictureFitted(used, page.width(), page.height(), Qt::KeepAspectRatio);
    else if (!picture.isNull())
      picture = picture.scaled(page, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // An empty path is how SlotPictureDecoded learns that the picture was refused.
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) used.clear();
    done(used, picture);
  };
  return PostPictureDecode(std::move(job));
}

// ---- page ----

PaintImage::PaintImage(int width, int height, int context, bool draw_enabled, int margin_h,
                       int margin_v, int page_index, bool student_side, QWidget* parent)
    : QWidget(parent), size_(width, height), proxy_(std::make_shared<PaintImageProxy>()) {
  (void)context;
  (void)draw_enabled;
  (void)margin_h;
  (void)margin_v;
  (void)page_index;
  (void)student_side;
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground, true);
  // The download ends on another thread; its strings must be able to queue.
  static const int registered = qRegisterMetaType<std::string>("std::string");
  (void)registered;
  // The default connection type looks at the emitting thread: a signal from a worker thread is
  // queued to the page's own thread, where the page image is composed.
  connect(proxy_.get(), &PaintImageProxy::SignalImageDownloaded, this,
          &PaintImage::SlotImageDownloaded);
  connect(proxy_.get(), &PaintImageProxy::SignalPictureDecoded, this,
          &PaintImage::SlotPictureDecoded);
}

PaintImage::~PaintImage() = default;

void PaintImage::SetFolder(const std::wstring& folder) {
  if (PathExists(folder)) folder_ = folder;
}

void PaintImage::SetUrl(const std::string& url) { url_ = IsWebUrl(url) ? url : std::string(); }

// LoadPicture composes the page anew with the text: a shown page whose fitted picture is still
// valid needs no decode, and one without a file gets the text on white at once.
void PaintImage::SetText(const std::wstring& text) {
  text_ = text;
  LoadPicture(local_path_);
}

void PaintImage::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  LoadPicture(local_path_);
}

void PaintImage::ShowPage(bool shown) {
  shown_ = shown;
  setVisible(shown);
  const bool download_due =
      !FileExists(local_path_) && PathExists(folder_, true) && !url_.empty();
  if (shown) {
    if (download_due) {
      // insert() succeeds for a new URL alone, so hiding and showing the page again does not start
      // a second download of the same one. ShowPage composes nothing here; that waits for
      // SlotImageDownloaded.
      if (requested_urls_.insert(url_).second) proxy_->DownloadImage(url_, UTF16ToUTF8(folder_));
    } else {
      LoadPicture(local_path_);
    }
    return;
  }
  // ready_ falls together with the image, so TakePageImage and paintEvent treat the page as empty.
  // local_path_ stays, and showing the page again decodes from it.
  ready_ = false;
  page_image_ = QImage();
  fitted_ = QImage();
  fitted_path_.clear();
  // Its picture still comes, after those of the pages shown.
  decode_.SetUrgency(PictureUrgency::kSoon);
}

QImage PaintImage::NewPageImage() const {
  QImage image(size_, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

void PaintImage::LoadPicture(std::wstring path) {
  if (!FileExists(path)) {
    // Raised even though no decode is asked: a result already queued when Cancel comes would
    // otherwise be composed over the blank page.
    ++generation_;
    decoding_ = 0;
    decode_.Cancel();
    if (!shown_) return;
    page_image_ = NewPageImage();
    ComposePage(QImage());
    ready_ = true;
    modified_ = true;
    update();
    return;
  }
  // The fitted picture serves again only for the same file at the same page size; after a Resize
  // the sizes differ and the file is decoded anew.
  if (shown_ && path == fitted_path_ && size_ == fitted_size_ && !fitted_.isNull()) {
    ++generation_;
    decoding_ = 0;
    decode_.Cancel();
    page_image_ = NewPageImage();
    ComposePage(fitted_);
    ready_ = true;
    modified_ = true;
    update();
    return;
  }
  // Taken at once, as the page's file for everything that asks; given back if the
  // decode refuses it, and replaced by the reduced copy when one is made.
  if (!decoding_) path_before_ = local_path_;
  // A request that overtakes a pending one leaves path_before_ alone: with A on the page, then B
  // and C asked before B is decoded, a refusal of C gives back A, not the untested B.
  local_path_ = path;
  decoding_ = ++generation_;
  // The decode asked before is of no use any more.
  decode_.Cancel();
  decode_ = proxy_->DecodePicture(generation_, path, folder_, size_,
                                  shown_ ? PictureUrgency::kShown : PictureUrgency::kSoon);
}

void PaintImage::SlotPictureDecoded(int generation, QString path, QImage picture) {
  // Cancel can come too late for a job that has already run; the number tells its result from the
  // one asked last.
  if (generation != generation_) return;
  decoding_ = 0;
  // A picture the intake refused is not taken; the page shows its notice on white.
  local_path_ = path.isEmpty() ? path_before_ : path.toStdWString();
  // A hidden page takes over the path, which may be that of a reduced copy, but keeps no image.
  if (!shown_) return;
  fitted_ = picture;
  fitted_path_ = path.isEmpty() ? std::wstring() : local_path_;
  fitted_size_ = size_;
  page_image_ = NewPageImage();
  ComposePage(picture);
  ready_ = true;
  modified_ = true;
  update();
}

bool PaintImage::ShrinkLargeImage(std::wstring& path, QImage& picture) const {
  return ShrinkLargeImage(folder_, path, picture);
}

// Static, so that a decode job can run it without touching the page. path and picture change only
// after the copy is saved; on any failure the caller still has the original path.
bool PaintImage::ShrinkLargeImage(const std::wstring& page_folder, std::wstring& path,
                                  QImage& picture) {
  if (!FileExists(path)) return false;
  const QSize size = DecodablePictureSize(QString::fromStdWString(path));
  // Both sides must exceed the limit: 3000 x 1000 stays as it is, and so does exactly 1920 x 1080.
  if (size.width() <= kLargeWidth || size.height() <= kLargeHeight) return false;
  // Decoded straight to the reduced size: a large picture is never whole in memory.
  const QImage reduced = ReadPictureFitted(path, kLargeWidth, kLargeHeight, Qt::KeepAspectRatio);
  if (reduced.isNull()) return false;
  const size_t slash = path.find_last_of(L"/\\");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  std::wstring folder = page_folder;
  // The folder is joined to the name as it is, so it must end with a separator; one taken from the
  // path keeps its own. "pics/a.b.png" without a page folder gives "pics/a.b_new.jpeg".
  if (folder.empty()) folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  const std::wstring target = folder + name + L"_new.jpeg";
  if (!reduced.save(QString::fromStdWString(target), "JPEG", 80)) return false;
  path = target;
  picture = reduced;
  return true;
}

void PaintImage::ComposePage(const QImage& picture) {
  if (page_image_.isNull()) return;
  QPainter painter(&page_image_);
  if (!picture.isNull()) {
    // Fitted off the UI thread already, unless the page was resized since.
  const QImage fitted = picture.size() == picture.size().scaled(page_image_.size(),
                                                                   Qt::KeepAspectRatio)
                            ? picture
                            : picture.scaled(page_image_.size(), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
    QPoint at(0, 0);
    // Without centring the picture sits at the top left. Centred, an 800 x 450 picture on an 800 x
    // 600 page starts at (0, 75).
    if (centred_) {
      at = QPoint((page_image_.width() - fitted.width()) / 2,
                  (page_image_.height() - fitted.height()) / 2);
    }
    painter.drawImage(at, fitted);
  }
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPointSize(12);
  painter.setFont(font);
  if (!text_.empty()) {
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(page_image_.rect(), Qt::AlignCenter, QString::fromStdWString(text_));
  }
  if (!caption_.empty()) {
    painter.setPen(QColor(5, 181, 235));
    // Both corners belong to the rectangle: on a page 800 wide it spans x 0 to 794 and y 5 to 54,
    // which leaves 5 px free at the right and at the top.
    painter.drawText(QRect(QPoint(0, 5), QPoint(page_image_.width() - 6, 54)), Qt::AlignRight,
                     QString::fromStdWString(caption_));
  }
}

// Changes the size of the composed page, not of the widget. While a new decode runs, the old image
// stays.
void PaintImage::Resize(int width, int height) {
  size_ = QSize(width, height);
  LoadPicture(local_path_);
}

QImage PaintImage::TakePageImage() {
  if (!ready_) return QImage();
  modified_ = false;
  return page_image_.copy();
}

void PaintImage::SlotImageDownloaded(std::string url, std::string path) {
  (void)url;
  const std::wstring local = UTF8ToUTF16(path);
  if (!FileExists(local)) return;
  // Set before LoadPicture, which then, unless a decode is already pending, notes the downloaded
  // file as the one to go back to. After a refusal the page still has its file, and ShowPage sees
  // no download as due.
  local_path_ = local;
  LoadPicture(local_path_);
}

void PaintImage::paintEvent(QPaintEvent* event) {
  if (page_image_.isNull() || !ready_ || !paint_enabled_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect area = event->rect();
  // Source and target are the same rectangle, so the exposed part is copied one to one, without
  // scaling.
  painter.drawImage(area, page_image_, area);
}
