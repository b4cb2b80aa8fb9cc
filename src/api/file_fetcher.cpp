#include "api/file_fetcher.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "api/api_log.h"
#include "api/helper_thread_post.h"
#include "base/utf_util.h"
#include "common/picture_file.h"
#include "nim/nim_http.h"

namespace {

const char kSource[] = "file_fetch";
// What SafeFileName reads of a longer component: its head and the tail that holds the
// extension (the tail is more than any kept extension in UTF-8).
constexpr size_t kMaxReadNameBytes = 4096;
constexpr size_t kKeptTailBytes = 128;

QString ToQString(const std::wstring& path) { return QString::fromStdWString(path); }

}  // namespace

FileFetcher::~FileFetcher() = default;

std::string FileFetcher::MakeFileName(std::string url, std::string extension) {
  const size_t query = url.rfind('?');
  if (query != std::string::npos) url.resize(query);
  std::string name;
  const size_t slash = url.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    name = std::to_string(static_cast<long long>(std::time(nullptr))) + "_" +
           std::to_string(std::rand());
  } else {
    name = url.substr(slash + 1);
  }
  if (name.find('.') == std::string::npos) name += extension;
  return name;
}

void FileFetcher::SanitizeFileName(std::string& name) {
  std::string kept;
  kept.reserve(name.size());
  for (const char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_')
      kept += c;
  }
  name.swap(kept);
}

std::string FileFetcher::SafeFileName(const std::string& name) {
  // Only the last path component counts.
  const size_t slash = name.find_last_of("/\\");
  std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
  // Longer input cannot make a longer name: bound the work first, keeping the head of
  // the stem and the tail that holds the extension. A cut inside a UTF-8 sequence
  // leaves U+FFFD, dropped below.
  if (component.size() > kMaxReadNameBytes) {
    component = component.substr(0, kMaxReadNameBytes - kKeptTailBytes) +
                component.substr(component.size() - kKeptTailBytes);
  }
  const QString whole = QString::fromUtf8(component.data(), static_cast<int>(component.size()));
  QString kept;
  for (const QChar c : whole) {
    const ushort u = c.unicode();
    // U+FFFD stands for bytes that were no UTF-8; format characters (such as a
    // right-to-left override) would disguise the extension.
    if (u < 0x20 || u == 0x7F || u == 0xFFFD || c.category() == QChar::Other_Format ||
        QStringLiteral("<>:\"|?*").contains(c))
      continue;
    kept += c;
  }
  int begin = 0;
  int end = kept.size();
  while (begin < end && (kept[begin] == '.' || kept[begin].isSpace())) ++begin;
  while (end > begin && (kept[end - 1] == '.' || kept[end - 1].isSpace())) --end;
  kept = kept.mid(begin, end - begin);
  if (static_cast<size_t>(kept.toUtf8().size()) <= kMaxSafeNameBytes) return kept.toStdString();
  // Too long: shorten the stem, keeping a short extension.
  const int dot = kept.lastIndexOf('.');
  const QString extension = dot > 0 && kept.size() - dot <= 16 ? kept.mid(dot) : QString();
  QString stem = kept.left(kept.size() - extension.size());
  const int room = static_cast<int>(kMaxSafeNameBytes) - extension.toUtf8().size();
  while (!stem.isEmpty() && stem.toUtf8().size() > room) {
    stem.chop(stem.size() >= 2 && QChar(stem.at(stem.size() - 1)).isLowSurrogate() ? 2 : 1);
  }
  return (stem + extension).toStdString();
}

bool FileFetcher::IsValidImage(std::wstring path) {
  const QString file = ToQString(path);
  // The header and the end, never a decode: this runs where a picture is looked up, on
  // the UI thread too, and a whole decode of a large picture holds that thread for most
  // of a second. The header gives the format and a size that may be decoded; data broken
  // between the two ends fails where the picture is decoded to be shown.
  if (!QFileInfo(file).isFile() || !DecodablePictureSize(file).isValid()) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"IsValidImage false");
    return false;
  }
  const bool complete = IsCompletedImage(path);
  api_log::Write(api_log::kWar, kSource, __LINE__, L"IsCompletedImage {0}",
                 {complete ? L"1" : L"0"});
  return complete;
}

namespace {

// Whether `pattern` starts at an offset from `lowest` to size - pattern's size and within
// the file's last FileFetcher::kEndSearchBytes, looked for from the file's end backwards a
// block at a time: a whole picture has its end marker in the last block, so only that
// block is read. A match across two blocks is found in the earlier one, which ends with
// what the later one started with.
bool FoundNearEnd(QFile& file, qint64 size, const QByteArray& pattern, qint64 lowest) {
  constexpr qint64 kBlock = 64 * 1024;
  const qint64 length = pattern.size();
  lowest = std::max(lowest, size - FileFetcher::kEndSearchBytes);
  qint64 end = size;
  while (end - length >= lowest) {
    const qint64 begin = std::max(lowest, end - kBlock);
    if (!file.seek(begin)) return false;
    const QByteArray block = file.read(end - begin);
    if (block.size() != end - begin) return false;
    if (block.lastIndexOf(pattern) >= 0) return true;
    end = begin + length - 1;
  }
  return false;
}

}  // namespace

bool FileFetcher::IsCompletedImage(std::wstring path) {
  QFile file(ToQString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 n = file.size();
  if (n < 20) return false;
  const QByteArray head = file.read(8);
  if (head.size() != 8) return false;
  static const QByteArray kPng("\x89PNG\r\n\x1a\n", 8);
  static const QByteArray kPngEnd("\x44\xAE\x42\x60\x82", 5);
  static const QByteArray kJpegEnd("\xFF\xD9", 2);
  const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
  if (head == kPng) {
    // The IEND chunk's last five bytes end at i, for i from n down to n/2 (exclusive).
    return FoundNearEnd(file, n, kPngEnd, n / 2 + 1 - kPngEnd.size());
  }
  if (b[0] == 'B' && b[1] == 'M') {
    const uint32_t declared = uint32_t(b[2]) | uint32_t(b[3]) << 8 | uint32_t(b[4]) << 16 |
                              uint32_t(b[5]) << 24;
    return n >= qint64(declared);
  }
  // FF D9 at i and i+1, for i from n-2 down to n/2 (exclusive).
  if (b[0] == 0xFF && b[1] == 0xD8) return FoundNearEnd(file, n, kJpegEnd, n / 2 + 1);
  return false;
}

namespace {

// A regular file of ours: a link (which may point anywhere) never counts.
bool FileExists(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return info.isFile() && !info.isSymLink();
}

// What the progress reports and the end of a capped download share: the first of them
// to find the body too large, or to end the download, decides.
struct FetchCap {
  int64_t maxBytes = 0;  // 0: no cap
  std::atomic<int> id{0};
  std::atomic<bool> over{false};
  std::atomic<bool> reported{false};
};

// The end of one download: the path (or "") for the caller on thread 3. A reported
// success whose file is not there (or not a whole image) gets one more look 2 s later.
struct FetchContext {
  FetchCompletion completion;
  std::string path;
  std::string url;
  bool image = false;
  std::shared_ptr<FetchCap> cap;

  bool Usable() const {
    if (cap && cap->maxBytes > 0) {
      const QFileInfo info(QString::fromStdString(path));
      if (info.isFile() && info.size() > cap->maxBytes) return false;
    }
    return image ? FileFetcher::IsValidImage(UTF8ToUTF16(path)) : FileExists(path);
  }

  // What a picture fetch refused (an error page, a cut or oversized picture) would be
  // found again by the next fetch of the same name, and only takes room: it goes.
  void DropRefused() const {
    if (!image) return;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || info.isSymLink()) return;
    QFile::remove(info.filePath());
    api_log::Write(api_log::kWar, kSource, __LINE__, L"refused picture removed: {0}",
                   {UTF8ToUTF16(url)});
  }

  // The end of a body found too large: no file, a failure for the caller.
  void OnTooLarge() const {
    QFile::remove(QString::fromStdString(path));
    api_log::Write(api_log::kWar, kSource, __LINE__, L"fetch stopped, body over {0} bytes: {1}",
                   {std::to_wstring(cap->maxBytes), UTF8ToUTF16(url)});
    if (completion) {
      auto completion_copy = completion;
      PostToUiHelperThread([completion_copy] { completion_copy(std::string()); });
    }
  }

  // Called on the tools' thread with the bytes known so far.
  void OnProgress(double total, double received) const {
    if (!cap || cap->maxBytes <= 0) return;
    const double limit = static_cast<double>(cap->maxBytes);
    if (!(total > limit || received > limit) || cap->over.exchange(true)) return;
    // Removed from another thread: the tools do not let a request's own callback free it.
    FetchContext self = *this;
    PostToUiHelperThread([self] {
      // Removed: its end never comes, so it is reported here. Not found: it has ended
      // (or is ending), and its end sees the flag.
      if (NimHttp::RemoveRequest(self.cap->id) == 0 && !self.cap->reported.exchange(true))
        self.OnTooLarge();
    });
  }

  // The path for the caller, on thread 3.
  void DeliverPath() const {
    if (!completion) return;
    auto completion_copy = completion;
    auto path_copy = path;
    PostToUiHelperThread([completion_copy, path_copy] { completion_copy(path_copy); });
  }

  void OnDownloaded(bool success, int code) const {
    if (cap) {
      if (cap->reported.exchange(true)) return;
      if (cap->over) {
        OnTooLarge();
        return;
      }
    }
    if (success && completion) {
      if (Usable()) {
        DeliverPath();
      } else {
        FetchContext later = *this;
        PostToUiHelperThreadDelayed(
            [later] {
              if (later.Usable()) {
                later.completion(later.path);
                return;
              }
              later.DropRefused();
              later.completion(std::string());
            },
            2000000);
      }
      return;
    }
    if (completion) {
      auto completion_copy = completion;
      PostToUiHelperThread([completion_copy] { completion_copy(std::string()); });
    } else {
      api_log::Write(api_log::kWar, kSource, __LINE__, L"File fetch call back failed");
    }
    api_log::Write(api_log::kWar, kSource, __LINE__, L"async fetch file failed {0} reason code {1}",
                   {UTF8ToUTF16(url), std::to_wstring(code)});
  }
};

void ForwardProgress(const FetchProgress& progress, double a, double b, double c, double d) {
  if (!progress || !(a > 0 || b > 0 || c > 0 || d > 0)) return;
  PostToUiHelperThread([progress, a, b, c, d] { progress(a, b, c, d); });
}

// The name the file gets in its folder: the caller's (made safe), else the URL's, else
// a made-up one; never one that leaves the folder.
std::string LocalFileName(const std::string& url, const std::string& given,
                          const std::string& extension) {
  std::string name = given.empty() ? std::string() : FileFetcher::SafeFileName(given + extension);
  if (name.empty()) {
    name = FileFetcher::MakeFileName(url, extension);
    FileFetcher::SanitizeFileName(name);
    name = FileFetcher::SafeFileName(name);
  }
  if (name.empty()) name = FileFetcher::MakeFileName(std::string(), extension);
  return name;
}

int Fetch(const std::string& url, const std::string& folder, const FetchCompletion& completion,
          bool useExisting, const FetchProgress& progress, const std::string& fileName,
          bool image, int64_t maxBytes, int* posted) {
  if (posted) *posted = 0;
  if (url.empty()) {
    if (completion) {
      auto completion_copy = completion;
      PostToUiHelperThread([completion_copy] { completion_copy(std::string()); });
    }
    return -1;
  }
  FetchContext context{completion, folder + fileName, url, image, nullptr};
  if (maxBytes > 0) {
    context.cap = std::make_shared<FetchCap>();
    context.cap->maxBytes = maxBytes;
  }
  if (useExisting && context.Usable()) {
    // Found usable just now: not looked at a second time (a picture's check reads its
    // header, and a batch of bubbles naming one file runs it once per bubble). Without a
    // completion the end is reported (and logged) as any other.
    if (context.completion)
      context.DeliverPath();
    else
      context.OnDownloaded(true, 200);
    return 1;
  }
  NimHttpRequest request;
  NimHttp::CreateDownloadFileRequest(
      request, url, context.path,
      [context](bool success, int code) { context.OnDownloaded(success, code); },
      [progress, context](double a, double b, double c, double d) {
        context.OnProgress(c, d);
        ForwardProgress(progress, a, b, c, d);
      });
  // The request's id is its handle; known before it starts, so a first report that is
  // already too large can remove it.
  if (context.cap) context.cap->id = request.handle;
  NimHttp::AddRequestHeader(request, "Accept", "*/*");
  if (image) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"Image Path:{0}",
                   {UTF8ToUTF16(context.path)});
    api_log::Write(api_log::kWar, kSource, __LINE__, L"Image Fetch PostRequest");
  } else {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"File Fetch PostRequest");
  }
  const int id = NimHttp::PostRequest(request);
  if (posted && id > 0) *posted = id;
  return id;
}

}  // namespace

int FileFetcher::FetchFile(const std::string& url, std::string folder,
                           const FetchCompletion& completion, bool useExisting,
                           const FetchProgress& progress, std::string fileName,
                           std::string extension) {
  return Fetch(url, folder, completion, useExisting, progress,
               LocalFileName(url, fileName, extension), false, 0, nullptr);
}

int FileFetcher::FetchImage(const std::string& url, std::string folder,
                            const FetchCompletion& completion, bool useExisting,
                            const FetchProgress& progress, std::string fileName, int* request) {
  return Fetch(url, folder, completion, useExisting, progress, LocalFileName(url, fileName, ""),
               true, kMaxImageBytes,
               request);
}
