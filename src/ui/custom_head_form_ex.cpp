#include "ui/custom_head_form_ex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtMath>

#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "base/file_util.h"
#include "common/app_data_folder.h"
#include "base/utf_util.h"

namespace {

// Query of the storage service: the picture scaled to at most 300 px wide.
const char kHeadImageQuery[] = "?imageView2/2/w/300";
const char kBadgeCircle[] = ":/res/images/image_message/circle.svg";
const char kBadgeEllipse[] = ":/res/images/image_message/ellipse.svg";

// The program's download service: the API client's file fetcher, which completes
// on task thread 3.
int FetchWithFileFetcher(const std::string& url, const std::string& folder,
                         std::function<void(std::string)> completion, bool image) {
  if (folder.empty()) {
    // No data folder: fail, later as a download would, rather than download into
    // the working folder.
    QTimer::singleShot(0, qApp, [completion] { completion(std::string()); });
    return -1;
  }
  // The download lands in the folder; make it on first use.
  CreateDirectoryRecursive(UTF8ToUTF16(folder));
  // The fetcher is only needed to hand the request over. Heads asking for one picture at
  // once share its one download there.
  FileFetcher fetcher;
  if (image) return fetcher.FetchImage(url, folder, completion, true, nullptr, std::string());
  return fetcher.FetchFile(url, folder, completion, true, nullptr, std::string(), std::string());
}

// The heads shown by URL, on the UI thread: the local file each picture came to, and
// the heads waiting for a download under way. A batch of one account's messages asks
// the download service once for its head picture, and a head asking once the file is
// there shows it without asking.
struct SharedHeadFetches {
  std::map<std::string, std::wstring> fetched;
  std::map<std::string, std::vector<std::function<void(std::string)>>> waiting;
};

SharedHeadFetches& SharedHeads() {
  static auto* heads = new SharedHeadFetches;
  return *heads;
}

CustomHeadFormEx::FetchFunction& FetchService() {
  static CustomHeadFormEx::FetchFunction fetch = FetchWithFileFetcher;
  return fetch;
}

bool Exists(const std::wstring& path) {
  return !path.empty() && QFileInfo::exists(QString::fromStdWString(path));
}

// The picture at path decoded straight to the size that `mode` makes of its own size
// within width x height (never whole: a head is a few dozen pixels, the file may hold
// millions), or null when the file is no picture we decode. The program's own pictures
// (default heads, masks, rings, badges: vector drawings in its resources) are drawn at
// that size; every other file is a peer's or the service's and goes through the intake.
QImage LoadPicture(const std::wstring& path, int width, int height, Qt::AspectRatioMode mode) {
  const QString name = QString::fromStdWString(path);
  if (!name.startsWith(QLatin1String(":/"))) return ReadPictureFitted(path, width, height, mode);
  QImageReader reader(name);
  const QSize target = reader.size().scaled(width, height, mode);
  if (target.isEmpty()) return QImage();
  reader.setScaledSize(target);
  return reader.read();
}

// A file in the head-image cache that is no picture (an error page, a cut-off
// download) would be found again by every later fetch of its URL: drop it, so the
// next fetch downloads the picture anew. Files elsewhere are the caller's.
void DropFromCache(const std::wstring& path) {
  const std::string folder = CustomHeadFormEx::HeadImageFolder();
  if (folder.empty()) return;
  const QString cache = QDir(QString::fromStdString(folder)).absolutePath() + "/";
  const QFileInfo file(QString::fromStdWString(path));
  if (file.isFile() && file.absoluteFilePath().startsWith(cache))
    QFile::remove(file.absoluteFilePath());
}

// Pictures decoded and scaled for heads, by file (and its time and size, so a picture
// written anew under the same name is read again) and by the size asked for. A list of
// heads shares a few pictures, and a page refreshed composes every head again.
class ScaledPictureCache {
 public:
  QImage Get(const std::wstring& path, int width, int height, Qt::AspectRatioMode mode) {
    const QString name = QString::fromStdWString(path);
    const QFileInfo file(name);
    const QString key = name + '|' + QString::number(file.lastModified().toMSecsSinceEpoch()) +
                        '|' + QString::number(file.size()) + '|' + QString::number(width) +
                        'x' + QString::number(height) + '|' + QString::number(mode);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first != key) continue;
        // Most recently used first.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
      }
    }
    // Decoded without the lock: the UI thread's heads never wait for a task thread's.
    const QImage image = LoadPicture(path, width, height, mode);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_front(key, image);
    if (entries_.size() > kMaxEntries) entries_.pop_back();
    return image;
  }

 private:
  static constexpr size_t kMaxEntries = 64;
  std::mutex mutex_;
  std::list<std::pair<QString, QImage>> entries_;
};

QImage ScaledPicture(const std::wstring& path, int width, int height, Qt::AspectRatioMode mode) {
  static ScaledPictureCache* cache = new ScaledPictureCache;
  if (path.empty() || width <= 0 || height <= 0) return QImage();
  return cache->Get(path, width, height, mode);
}

QImage LoadScaled(const std::wstring& path, int width, int height) {
  return ScaledPicture(path, width, height, Qt::KeepAspectRatio);
}

}  // namespace

// Pictures decoded for a head on a task thread, by file, until the head takes them on the
// UI thread. Shared with the decodes, so one that ends after the head is gone writes here
// harmlessly. Holds one per fetch of the head in flight.
class CustomHeadFormEx::DecodedHeads {
 public:
  void Put(const std::string& path, const QImage& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_[path] = image;
  }
  bool Take(const std::string& path, QImage* image) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ready_.find(path);
    if (it == ready_.end()) return false;
    *image = it->second;
    ready_.erase(it);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, QImage> ready_;
};

const wchar_t CustomHeadFormEx::kDefaultTeacherHead[] =
    L":/res/images/image_head/default_tea_head_avatar.svg";
const wchar_t CustomHeadFormEx::kDefaultStudentHead[] =
    L":/res/images/image_head/default_stu_head_avatar.svg";

void RegisterUiMetaTypes() { qRegisterMetaType<LocalPortraitCb>("LocalPortraitCb"); }

CustomHeadFormEx::CustomHeadFormEx(int width, int height, bool is_teacher, QWidget* parent)
    : QWidget(parent),
      head_width_(width),
      head_height_(height),
      is_teacher_(is_teacher),
      decoded_(std::make_shared<DecodedHeads>()) {
  badge_label_ = new QLabel(this);
  badge_label_->setGeometry(0, 0, width, height);
  badge_label_->setFixedSize(width, height);
  head_label_ = new QLabel(this);
  head_label_->setGeometry(0, 0, width, height);
  head_label_->setFixedSize(width, height);
  click_button_ = new QPushButton(this);
  click_button_->setGeometry(0, 0, width, height);
  click_button_->setFixedSize(width, height);
  click_button_->setStyleSheet("QPushButton{border:none;outline:none;}");
  click_button_->setCursor(Qt::PointingHandCursor);
  connect(click_button_, &QPushButton::clicked, this, &CustomHeadFormEx::SignalHeadIsClicked);

  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(width, height);
  head_path_ = is_teacher_ ? kDefaultTeacherHead : kDefaultStudentHead;
  dirty_ = true;
  connect(this, &CustomHeadFormEx::SignalSetHeadImage, this, &CustomHeadFormEx::SlotSetHeadImage);
}

void CustomHeadFormEx::SetHeadImagePath(const std::wstring& path) {
  head_path_ = path;
  dirty_ = true;
  update();
}

void CustomHeadFormEx::SetMaskImage(const std::wstring& path) {
  mask_path_ = path;
  dirty_ = true;
}

void CustomHeadFormEx::SetOverlayImage(const std::wstring& path) {
  overlay_path_ = path;
  dirty_ = true;
}

void CustomHeadFormEx::SetBorder(int width, const QColor& color) {
  border_width_ = width;
  border_color_ = color;
  dirty_ = true;
}

void CustomHeadFormEx::SetUnreadCount(int count) {
  unread_count_ = count;
  dirty_ = true;
}

void CustomHeadFormEx::SetBadgeImage(const std::wstring& path, int left, int top, int right,
                                     int bottom) {
  badge_left_ = left;
  badge_top_ = top;
  const QSize size(head_width_ + left + right, head_height_ + top + bottom);
  setFixedSize(size);
  badge_label_->setFixedSize(size);
  badge_path_ = path;
  badge_label_->setStyleSheet(
      QString("QLabel{border-image:url(%1)}").arg(QString::fromStdWString(path)));
  dirty_ = true;
}

void CustomHeadFormEx::SetFetchFunction(FetchFunction fetch) {
  FetchService() = fetch ? std::move(fetch) : FetchWithFileFetcher;
  // What the service before delivered, or still owes, is not this one's.
  SharedHeads().fetched.clear();
  SharedHeads().waiting.clear();
}

std::string CustomHeadFormEx::HeadImageFolder() { return UTF16ToUTF8(GetAppFilesFolder()); }

void CustomHeadFormEx::SetHeadImageUrl(const std::string& url) {
  if (url.empty()) return;
  const std::string key = url + kHeadImageQuery;
  SharedHeadFetches& heads = SharedHeads();
  // Fetched before and still there: shown as soon as it is decoded at this head's size. A
  // file removed since is fetched anew.
  auto known = heads.fetched.find(key);
  if (known != heads.fetched.end()) {
    if (Exists(known->second)) {
      DecodeThenShow(nullptr)(UTF16ToUTF8(known->second));
      return;
    }
    heads.fetched.erase(known);
  }
  auto& waiting = heads.waiting[key];
  waiting.push_back(DecodeThenShow(nullptr));
  if (waiting.size() > 1) return;
  // Every head waiting for the file hears of it on the UI thread. The file is a peer's
  // picture: it is checked as one, and a file refused leaves the head as it was.
  FetchService()(key, HeadImageFolder(), [key](std::string path) {
    QMetaObject::invokeMethod(qApp, [key, path] {
      SharedHeadFetches& heads = SharedHeads();
      auto it = heads.waiting.find(key);
      if (it == heads.waiting.end()) return;
      std::vector<std::function<void(std::string)>> waiting;
      waiting.swap(it->second);
      heads.waiting.erase(it);
      if (!path.empty()) heads.fetched[key] = UTF8ToUTF16(path);
      for (const auto& deliver : waiting) deliver(path);
    }, Qt::QueuedConnection);
  }, true);
}

void CustomHeadFormEx::LoadHeadImage(const std::string& url, LocalPortraitCb callback) {
  if (url.empty()) return;
  FetchService()(url + kHeadImageQuery, HeadImageFolder(), DecodeThenShow(std::move(callback)),
                 true);
}

std::function<void(std::string)> CustomHeadFormEx::DecodeThenShow(LocalPortraitCb callback) {
  // Does nothing once the widget is gone; called on another thread, the signal reaches
  // SlotSetHeadImage on the UI thread.
  auto show = ToWeakCallback([this, callback](std::string path) {
    emit SignalSetHeadImage(std::move(path), callback);
  });
  const int side = PictureSide();
  std::shared_ptr<DecodedHeads> decoded = decoded_;
  return [show, side, decoded](std::string path) {
    if (path.empty()) {
      show(path);
      return;
    }
    // Decoded at the head's size on a task thread and handed to the head with the file,
    // so the UI thread never decodes a fetched picture: a large one takes seconds.
    auto decode = [show, side, decoded, path] {
      decoded->Put(path, ScaledPicture(UTF8ToUTF16(path), side, side,
                                       Qt::KeepAspectRatioByExpanding));
      show(path);
    };
    // On the picture threads, so that one slow head never holds back the others; a head
    // gone before its turn is not decoded.
    PictureDecode job;
    job.path = UTF8ToUTF16(path);
    job.wanted = [show] { return !show.Expired(); };
    job.run = decode;
    PostPictureDecode(std::move(job));
  };
}

void CustomHeadFormEx::SlotSetHeadImage(std::string path, LocalPortraitCb callback) {
  std::wstring wide = UTF8ToUTF16(path);
  // The picture decoded for it on its way here, or (a file handed over by other means)
  // decoded now.
  QImage picture;
  const bool decoded = decoded_->Take(path, &picture);
  if (Exists(wide)) {
    if (!decoded) picture = HeadPicture(wide);
    if (picture.isNull()) {
      // Downloaded, but no picture: a failure, and the head stays as it was.
      DropFromCache(wide);
      wide.clear();
    }
  }
  if (Exists(wide)) {
    head_path_ = wide;
    shown_path_ = wide;
    shown_picture_ = picture;
    dirty_ = true;
    hide();
    show();
  }
  if (callback) callback(wide);
}

int CustomHeadFormEx::PictureSide() const {
  return qCeil(std::min(head_width_, head_height_) * devicePixelRatioF());
}

QImage CustomHeadFormEx::HeadPicture(const std::wstring& path) const {
  const int side = PictureSide();
  return ScaledPicture(path, side, side, Qt::KeepAspectRatioByExpanding);
}

void CustomHeadFormEx::paintEvent(QPaintEvent* event) {
  // Composed again on a screen of another density too: a picture made for the other one
  // would be stretched, its edges jagged.
  const QPixmap shown = head_label_->pixmap(Qt::ReturnByValue);
  if (dirty_ || shown.isNull() || shown.devicePixelRatioF() != devicePixelRatioF()) {
    dirty_ = false;
    Compose();
  }
  QWidget::paintEvent(event);
}

namespace {
// The picture as drawn at `ratio` pixels to the point.
QImage AtRatio(QImage image, qreal ratio) {
  image.setDevicePixelRatio(ratio);
  return image;
}
}  // namespace

void CustomHeadFormEx::Compose() {
  // Made at the screen's density and painted in points: every picture is decoded at the
  // pixels it covers there.
  const qreal ratio = devicePixelRatioF();
  const int pixel_width = qCeil(head_width_ * ratio);
  const int pixel_height = qCeil(head_height_ * ratio);
  QImage canvas(pixel_width, pixel_height, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  // The picture decoded off the UI thread serves while it was made for this density.
  QImage head;
  if (Exists(head_path_)) {
    const bool fits = head_path_ == shown_path_ && !shown_picture_.isNull() &&
                      std::min(shown_picture_.width(), shown_picture_.height()) == PictureSide();
    head = fits ? shown_picture_ : HeadPicture(head_path_);
  }
  if (head.isNull()) {
    // A missing file, or one that is no picture: the default avatar of the kind.
    if (Exists(head_path_)) DropFromCache(head_path_);
    head_path_ = is_teacher_ ? kDefaultTeacherHead : kDefaultStudentHead;
    head = HeadPicture(head_path_);
  }
  head = AtRatio(head, ratio);
  const QImage mask = AtRatio(LoadScaled(mask_path_, pixel_width, pixel_height), ratio);
  const QImage overlay =
      Exists(overlay_path_)
          ? AtRatio(LoadScaled(overlay_path_, pixel_width, pixel_height), ratio)
          : QImage();

  // Every pixel, the last row and column of a fractional density's too.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!mask.isNull()) {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, mask);
    // The head keeps only the mask's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  }
  if (!head.isNull()) painter.drawImage(0, 0, head);
  if (!overlay.isNull()) {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, overlay);
  }
  if (border_width_ != 0) {
    // Half of the pen lies outside the canvas: a ring of border_width inside the edge.
    painter.setPen(QPen(border_color_, 2 * border_width_, Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(0, 0, head_width_, head_height_));
  }
  if (unread_count_ > 0) {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const bool small = unread_count_ < 10;
    const bool many = unread_count_ >= 100;
    // "99+" needs a wider ellipse, grown to the left so it keeps the right edge.
    const QRect badge_rect = small ? QRect(38, 35, 14, 14)
                                   : many ? QRect(30, 35, 22, 14) : QRect(34, 35, 18, 14);
    painter.drawImage(badge_rect,
                      ScaledPicture(QString(small ? kBadgeCircle : kBadgeEllipse).toStdWString(),
                                    qCeil(badge_rect.width() * ratio),
                                    qCeil(badge_rect.height() * ratio), Qt::IgnoreAspectRatio));
    QFont font = painter.font();
    font.setWeight(QFont::Normal);
    font.setPixelSize(11);
    painter.setPen(Qt::white);
    if (many) {
      // At a readable size: three dots at 5 px read as a dash.
      font.setPixelSize(10);
      painter.setFont(font);
      painter.drawText(badge_rect, Qt::AlignCenter, QStringLiteral("99+"));
    } else {
      painter.setFont(font);
      const QRect text_rect = small ? QRect(42, 37, 15, 15) : QRect(37, 37, 20, 20);
      painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QString::number(unread_count_));
    }
  }
  painter.end();
  head_label_->setPixmap(QPixmap::fromImage(canvas));
  head_label_->move(badge_left_, badge_top_);
}
