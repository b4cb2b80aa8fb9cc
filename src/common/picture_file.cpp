#include "common/picture_file.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "common/log.h"
#include "common/png_reader.h"

namespace {

thread_local int64_t large_decodes_on_thread = 0;

bool SwapsSides(QImageIOHandler::Transformations turn) {
  return turn & QImageIOHandler::TransformationRotate90;
}

// The picture turned as `turn` says: mirrored and flipped first, then turned a quarter
// clockwise (the order of the image reader's transformations).
QImage TurnUpright(QImage image, QImageIOHandler::Transformations turn) {
  if (turn == QImageIOHandler::TransformationNone) return image;
  const bool mirror = turn & QImageIOHandler::TransformationMirror;
  const bool flip = turn & QImageIOHandler::TransformationFlip;
  if (mirror || flip) image = std::move(image).mirrored(mirror, flip);
  if (SwapsSides(turn)) {
    QImage turned = image.transformed(QTransform().rotate(90));
    turned.setColorSpace(image.colorSpace());
    image = std::move(turned);
  }
  return image;
}

void CountDecode(const QSize& size) {
  if (qint64(size.width()) * size.height() >= kLargePicturePixels) ++large_decodes_on_thread;
}

// A refusal is logged once per file: a batch of bubbles naming one file says it once.
void LogRefusal(const QString& path, const char* reason, const QSize& size) {
  static std::mutex lock;
  static std::unordered_set<std::string> logged;
  const std::string key = path.toStdString() + '\n' + reason;
  {
    std::lock_guard<std::mutex> hold(lock);
    // Forgetting only logs again: the file is refused by its walk each time.
    if (logged.size() >= 4096) logged.clear();
    if (!logged.insert(key).second) return;
  }
  LOG_WAR(L"picture refused: {0} ({1} x {2}) {3}")
      << reason << size.width() << size.height() << path.toStdWString();
}

// The bytes of a file without the byte ranges a walk passed over, read through the open
// file: what the image reader is given of a PNG with compressed chunks.
class RangesDevice : public QIODevice {
 public:
  RangesDevice(QFile& file, const std::vector<std::pair<qint64, qint64>>& dropped)
      : file_(file) {
    qint64 from = 0;
    for (const auto& range : dropped) {
      if (range.first > from) kept_.push_back({from, range.first - from, size_});
      size_ += std::max<qint64>(0, range.first - from);
      from = std::max(from, range.first + range.second);
    }
    const qint64 end = file_.size();
    if (end > from) {
      kept_.push_back({from, end - from, size_});
      size_ += end - from;
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    qint64 done = 0;
    qint64 at = pos();
    // The kept ranges in order of their place in the output.
    auto range = std::upper_bound(kept_.begin(), kept_.end(), at,
                                  [](qint64 v, const Range& r) { return v < r.out; });
    if (range == kept_.begin()) return 0;
    --range;
    while (done < max && range != kept_.end()) {
      const qint64 into = at - range->out;
      if (into >= range->length) {
        ++range;
        continue;
      }
      const qint64 n = std::min(max - done, range->length - into);
      if (!file_.seek(range->from + into)) break;
      const qint64 got = file_.read(data + done, n);
      if (got <= 0) break;
      done += got;
      at += got;
      if (got < n) break;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  struct Range {
    qint64 from;    // in the file
    qint64 length;
    qint64 out;     // in what is read
  };
  QFile& file_;
  std::vector<Range> kept_;
  qint64 size_ = 0;
};

// How much the decodes running at once may take together, beyond which a decode off the
// UI thread waits for others to end (one always runs). The UI thread never waits.
constexpr qint64 kDecodeBytesAtOnce = kMaxPictureDecodeBytes * 3 / 2;
constexpr qint64 kSmallDecodeBytes = 16LL << 20;

class DecodeBudget {
 public:
  static DecodeBudget& Get() {
    static DecodeBudget* budget = new DecodeBudget;
    return *budget;
  }
  void Take(qint64 bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    const QCoreApplication* app = QCoreApplication::instance();
    const bool ui = app && QThread::currentThread() == app->thread();
    // A small decode never waits: the large ones would hold it back by seconds.
    if (!ui && bytes > kSmallDecodeBytes)
      freed_.wait(hold, [&] { return used_ == 0 || used_ + bytes <= kDecodeBytesAtOnce; });
    used_ += bytes;
  }
  void Give(qint64 bytes) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      used_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  qint64 used_ = 0;
};

bool Fits(const PictureWalk& walk, const QString& path) {
  const QSize& size = walk.size;
  if (!size.isValid() || size.isEmpty() ||
      qint64(size.width()) * size.height() > kMaxPicturePixels) {
    LogRefusal(path, "size", size);
    return false;
  }
  return true;
}

// What a turn adds to a decode: the turned copy of its output (`decoded`, the size the
// decoder makes).
qint64 TurnedCopyBytes(QImageIOHandler::Transformations turn, const QSize& decoded) {
  if (turn == QImageIOHandler::TransformationNone) return 0;
  return qint64(decoded.width()) * decoded.height() * 4;
}

// The memory a decode of the walked picture at `target` (as the file stores it; invalid:
// whole) takes, its turn upright included.
qint64 DecodeBytes(const PictureWalk& walk, const QSize& target,
                   QImageIOHandler::Transformations turn) {
  return PictureDecodeBytes(walk, target, true) +
         TurnedCopyBytes(turn, target.isValid() ? target : walk.size);
}

// The walked picture decoded at `target` (the size shown, upright when `upright`; whole
// when it is not valid), or null when that would take more memory than a decode may.
QImage Decode(WalkedPictureReader& walked, const QString& path, QSize target, bool upright) {
  const PictureWalk& walk = walked.walk();
  const QImageIOHandler::Transformations turn =
      upright ? walked.turn() : QImageIOHandler::TransformationNone;
  // The decoder makes the picture as stored, then turns it.
  if (target.isValid() && SwapsSides(turn)) target.transpose();
  if (target == walk.size) target = QSize();
  const qint64 bytes = DecodeBytes(walk, target, turn);
  if (bytes > kMaxPictureDecodeBytes) {
    LogRefusal(path, "memory to decode", walk.size);
    return QImage();
  }
  DecodeBudget::Get().Take(bytes);
  CountDecode(walk.size);
  QImageReader& reader = walked.reader();
  QImage image;
  if (walk.png_length > 0) {
    // A PNG, or an icon's: never the image reader's own decoder, which inflates all the
    // pixel data a file holds.
    QIODevice& file = walked.file();
    if (file.seek(walk.png_start)) image = ReadPngBounded(file, target, walk.png_length);
  } else {
    if (target.isValid()) reader.setScaledSize(target);
    reader.setAutoTransform(false);
    image = reader.read();
  }
  DecodeBudget::Get().Give(bytes);
  if (image.isNull()) return image;
  // A decoder that ignores the scaled size still gives the size asked for, and one that
  // made another size than its container said (an icon's decoder may take its directory's)
  // gives the size the walk found.
  const QSize expected = target.isValid() ? target : walk.size;
  if (image.size() != expected)
    image = image.scaled(expected, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return TurnUpright(std::move(image), turn);
}

// Whether the walked picture may be decoded.
bool OpenForDecode(WalkedPictureReader& walked, const QString& path) {
  return walked.ok() && Fits(walked.walk(), path) && walked.reader().canRead();
}

}  // namespace

WalkedPictureReader::WalkedPictureReader(const QString& path, PictureRead extent)
    : file_(path), reader_(&file_) {
  reader_.setDecideFormatFromContent(false);
  if (path.isEmpty() || !file_.open(QIODevice::ReadOnly)) return;
  walk_ = WalkPicture(file_, extent == PictureRead::kHeader ? JpegWalkExtent::kHeader
                                                            : JpegWalkExtent::kWhole);
  if (walk_.refused) {
    LogRefusal(path, walk_.reason, walk_.size);
    file_.close();
    return;
  }
  if (walk_.size.isValid() && !Fits(walk_, path)) {
    file_.close();
    return;
  }
  if (!walk_.dropped.empty()) {
    filtered_ = std::make_unique<RangesDevice>(file_, walk_.dropped);
    reader_.setDevice(filtered_.get());
  }
  // Only the walked format's decoder sees the file: no other is asked whether it can read it.
  reader_.setFormat(PictureFormatName(walk_.format));
  ok_ = true;
}

QImageIOHandler::Transformations WalkedPictureReader::turn() {
  if (!turn_known_) {
    turn_known_ = true;
    // Only a JPEG's decoder reads an orientation (its Exif), within what the walk bounded.
    if (ok_ && walk_.format == PictureFormat::kJpeg) turn_ = reader_.transformation();
  }
  return turn_;
}

QSize WalkedPictureReader::upright_size() {
  QSize size = walk_.size;
  if (SwapsSides(turn())) size.transpose();
  return size;
}

QSize DecodablePictureSize(const QString& path) {
  // The whole walk: what a decode would refuse (a JPEG's scans) is refused here.
  WalkedPictureReader walked(path, PictureRead::kWhole);
  if (!walked.ok() || !Fits(walked.walk(), path) || !walked.reader().canRead()) return QSize();
  const QSize size = walked.upright_size();
  const QImageIOHandler::Transformations turn = walked.turn();
  QSize shown = size;
  if (size.width() > kLargestShownWidth || size.height() > kLargestShownHeight)
    shown = size.scaled(kLargestShownWidth, kLargestShownHeight, Qt::KeepAspectRatio);
  if (SwapsSides(turn)) shown.transpose();
  if (DecodeBytes(walked.walk(), shown == walked.walk().size ? QSize() : shown, turn) >
      kMaxPictureDecodeBytes) {
    LogRefusal(path, "memory to decode", walked.walk().size);
    return QSize();
  }
  return size;
}

QSize PictureHeaderSize(const QString& path) {
  WalkedPictureReader walked(path, PictureRead::kHeader);
  if (!walked.ok() || !Fits(walked.walk(), path)) return QSize();
  return walked.upright_size();
}

namespace {

// Reads the picture at path at the size `fit` makes of its own (whole when invalid),
// turned upright unless `upright` is false.
template <typename Fit>
QImage ReadWith(const std::wstring& wide, Fit fit, bool upright = true) {
  const QString path = QString::fromStdWString(wide);
  WalkedPictureReader walked(path, PictureRead::kWhole);
  if (!OpenForDecode(walked, path)) return QImage();
  const QSize target = fit(upright ? walked.upright_size() : walked.walk().size);
  if (target.isValid() && target.isEmpty()) return QImage();
  return Decode(walked, path, target, upright);
}

}  // namespace

QImage ReadPictureFile(const std::wstring& path) {
  return ReadWith(path, [](const QSize&) { return QSize(); });
}

QImage ReadPictureAsStored(const std::wstring& path) {
  return ReadWith(path, [](const QSize&) { return QSize(); }, false);
}

QImage ReadPictureThumbnail(const std::wstring& path, const QSize& size) {
  if (size.isEmpty()) return QImage();
  return ReadWith(path, [&size](const QSize&) { return size; });
}

QImage ReadPictureFitted(const std::wstring& path, int width, int height,
                         Qt::AspectRatioMode mode) {
  return ReadWith(path, [&](const QSize& own) {
    const QSize target = own.scaled(width, height, mode);
    return target.isEmpty() ? QSize(0, 0) : target;
  });
}

int64_t LargePictureDecodesOnThisThread() { return large_decodes_on_thread; }
