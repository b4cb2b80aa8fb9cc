#include "api/file_fetcher.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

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

int64_t& ImageChecks() {
  thread_local int64_t checks = 0;
  return checks;
}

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
  ++ImageChecks();
  const QString file = ToQString(path);
  if (!QFileInfo(file).isFile()) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"IsValidImage false");
    return false;
  }
  // The end first: it reads a bounded tail and knows the three formats by their first
  // bytes, so that no decoder reads the header of a file of another format (a GIF, an
  // icon or a compressed SVG may declare a small size and make a huge picture).
  if (!IsCompletedImage(path)) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"IsCompletedImage {0}", {L"0"});
    return false;
  }
  // Then the header, never a decode: this runs where a picture is looked up. It gives a
  // size that may be decoded; data broken between the two ends fails where the picture is
  // decoded to be shown.
  if (!DecodablePictureSize(file).isValid()) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"IsValidImage false");
    return false;
  }
  api_log::Write(api_log::kWar, kSource, __LINE__, L"IsCompletedImage {0}", {L"1"});
  return true;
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

// Fetch ids start far above the tools' own request ids, so that an id handed to the
// tools by mistake removes none of their requests.
constexpr int kFirstFetchId = 1 << 30;

// One caller waiting for a file.
struct Waiter {
  int id = 0;
  FetchCompletion completion;
  FetchProgress progress;
};

// A caller that came while the file was under way for another kind of fetch (or while
// the file there was looked at, when it wants it downloaded anew): it goes its own way
// once that one has ended, so that no two downloads ever write one file.
struct Queued {
  Waiter waiter;
  bool image = false;
  bool useExisting = false;
};

// One file under way: the look at the file already in the folder, or the download,
// that every caller fetching the same address into the same file waits for. Its end
// (the path or "") reaches each of them. A fetch is known by what identifies its
// result: another folder or file name is another file, even for the same address.
struct SharedFetch {
  std::string url;
  std::string path;
  // A download of a caller's own (a file asked for anew) lands beside its file and takes
  // the file's name once whole: its file, else "" (path is the file).
  std::string target;
  bool image = false;
  bool downloading = false;  // a request is (being) posted; else the file there is looked at
  std::atomic<int> request{0};  // the tools' handle, once the request is made
  std::vector<Waiter> waiters;
  std::vector<Queued> queued;
  // What the progress reports and the end of a capped download share: the first of
  // them to find the body too large, or to end the download, decides.
  int64_t maxBytes = 0;  // 0: no cap
  std::atomic<bool> over{false};
  std::atomic<bool> reported{false};
};

using FetchKey = std::pair<std::string, std::string>;  // url, path

// Every fetch under way, and which one each caller's id waits in. The lock is never held
// while the tools are called (a removal waits for the tools' thread, whose callbacks
// take it) nor while a file's content is read.
struct FetchTable {
  std::mutex mutex;
  std::map<FetchKey, std::shared_ptr<SharedFetch>> under_way;
  std::map<int, FetchKey> by_id;
  // Queued callers that left while on their way from a fetch that ended to their own.
  std::set<int> left_in_transit;
  int next_id = kFirstFetchId;

  int NewId() {
    std::lock_guard<std::mutex> lock(mutex);
    if (next_id == std::numeric_limits<int>::max()) next_id = kFirstFetchId;
    return next_id++;
  }
  // Under the lock: whether `fetch` is still the one under way for its file.
  bool Holds(const std::shared_ptr<SharedFetch>& fetch) const {
    auto it = under_way.find({fetch->url, fetch->path});
    return it != under_way.end() && it->second == fetch;
  }
};

FetchTable& Table() {
  static auto* table = new FetchTable;
  return *table;
}

// Whether no caller's leaving has ended `fetch`, nor another end.
bool UnderWay(const std::shared_ptr<SharedFetch>& fetch) {
  FetchTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.Holds(fetch);
}


void PostCompletion(const FetchCompletion& completion, const std::string& path) {
  if (!completion) return;
  PostToUiHelperThread([completion, path] { completion(path); });
}

int Enter(const std::string& url, const std::string& path, bool image, bool useExisting,
          Waiter waiter);

// Starts the callers that waited for a fetch of another kind to end.
void StartQueued(const std::string& url, const std::string& path, std::vector<Queued> queued) {
  for (Queued& q : queued) Enter(url, path, q.image, q.useExisting, std::move(q.waiter));
}

// The end of a fetch: `result` (the path or "") for every caller waiting, then the
// callers that queued behind it go their way. Nothing when it was cancelled meanwhile.
void Finish(const std::shared_ptr<SharedFetch>& fetch, std::string result) {
  std::vector<Waiter> waiters;
  std::vector<Queued> queued;
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.Holds(fetch)) return;
    table.under_way.erase({fetch->url, fetch->path});
    waiters.swap(fetch->waiters);
    queued.swap(fetch->queued);
    for (const Waiter& w : waiters) table.by_id.erase(w.id);
  }
  if (!fetch->target.empty()) {
    // The whole download replaces the file in one step; a failed one leaves nothing.
    if (!result.empty() && std::rename(fetch->path.c_str(), fetch->target.c_str()) == 0) {
      result = fetch->target;
    } else {
      QFile::remove(QString::fromStdString(fetch->path));
      result.clear();
    }
  }
  for (const Waiter& w : waiters) PostCompletion(w.completion, result);
  StartQueued(fetch->url, fetch->path, std::move(queued));
}

bool Usable(const SharedFetch& fetch) {
  if (fetch.maxBytes > 0) {
    const QFileInfo info(QString::fromStdString(fetch.path));
    if (info.isFile() && info.size() > fetch.maxBytes) return false;
  }
  return fetch.image ? FileFetcher::IsValidImage(UTF8ToUTF16(fetch.path)) : FileExists(fetch.path);
}

// What a picture fetch refused (an error page, a cut or oversized picture) would be found
// again by the next fetch of the same name, and only takes room: it goes. No other fetch
// writes the file meanwhile: they wait for this one to end.
void DropRefused(const SharedFetch& fetch) {
  if (!fetch.image) return;
  const QFileInfo info(QString::fromStdString(fetch.path));
  if (!info.isFile() || info.isSymLink()) return;
  QFile::remove(info.filePath());
  api_log::Write(api_log::kWar, kSource, __LINE__, L"refused picture removed: {0}",
                 {UTF8ToUTF16(fetch.url)});
}

// The end of a body found too large: no file, a failure for every caller.
void OnTooLarge(const std::shared_ptr<SharedFetch>& fetch) {
  QFile::remove(QString::fromStdString(fetch->path));
  api_log::Write(api_log::kWar, kSource, __LINE__, L"fetch stopped, body over {0} bytes: {1}",
                 {std::to_wstring(fetch->maxBytes), UTF8ToUTF16(fetch->url)});
  Finish(fetch, std::string());
}

// Called on the tools' thread: the cap, then each waiting caller's progress function.
void OnProgress(const std::shared_ptr<SharedFetch>& fetch, double a, double b, double c,
                double d) {
  if (fetch->maxBytes > 0) {
    const double limit = static_cast<double>(fetch->maxBytes);
    if ((c > limit || d > limit) && !fetch->over.exchange(true)) {
      // Removed from another thread: the tools do not let a request's own callback free it.
      PostToUiHelperThread([fetch] {
        // Removed: its end never comes, so it is reported here. Not found: it has ended
        // (or is ending), and its end sees the flag.
        if (NimHttp::RemoveRequest(fetch->request) == 0 && !fetch->reported.exchange(true))
          OnTooLarge(fetch);
      });
    }
  }
  if (!(a > 0 || b > 0 || c > 0 || d > 0)) return;
  std::vector<FetchProgress> progress;
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const Waiter& w : fetch->waiters)
      if (w.progress) progress.push_back(w.progress);
  }
  for (const FetchProgress& p : progress) PostToUiHelperThread([p, a, b, c, d] { p(a, b, c, d); });
}

// Called on the tools' thread (or the poster's, for a request that could not start). A
// reported success whose file is not there (or not a whole image) gets one more look 2 s
// later.
void OnDownloaded(const std::shared_ptr<SharedFetch>& fetch, bool success, int code) {
  if (fetch->reported.exchange(true)) return;
  if (fetch->over) {
    OnTooLarge(fetch);
    return;
  }
  if (success) {
    if (Usable(*fetch)) {
      Finish(fetch, fetch->path);
      return;
    }
    PostToUiHelperThreadDelayed(
        [fetch] {
          if (!UnderWay(fetch)) return;
          if (Usable(*fetch)) {
            Finish(fetch, fetch->path);
            return;
          }
          DropRefused(*fetch);
          Finish(fetch, std::string());
        },
        2000000);
    return;
  }
  bool anyCompletion = false;
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const Waiter& w : fetch->waiters) anyCompletion = anyCompletion || bool(w.completion);
  }
  if (!anyCompletion)
    api_log::Write(api_log::kWar, kSource, __LINE__, L"File fetch call back failed");
  api_log::Write(api_log::kWar, kSource, __LINE__, L"async fetch file failed {0} reason code {1}",
                 {UTF8ToUTF16(fetch->url), std::to_wstring(code)});
  Finish(fetch, std::string());
}

// Makes and posts the download of a fetch; the tools' result (the request id, or a
// negative value when it could not start and has already failed).
int PostDownload(const std::shared_ptr<SharedFetch>& fetch) {
  NimHttpRequest request;
  NimHttp::CreateDownloadFileRequest(
      request, fetch->url, fetch->path,
      [fetch](bool success, int code) { OnDownloaded(fetch, success, code); },
      [fetch](double a, double b, double c, double d) { OnProgress(fetch, a, b, c, d); });
  bool abandoned = false;
  {
    // The request's id is its handle; known before it starts, so that a first report
    // already too large, or the last caller going, can remove it.
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    fetch->request = request.handle;
    abandoned = !table.Holds(fetch);
  }
  if (abandoned) {
    // Every caller went while the file there was looked at.
    if (request.handle > 0) NimHttp::RemoveRequest(request.handle);
    return 0;
  }
  NimHttp::AddRequestHeader(request, "Accept", "*/*");
  if (fetch->image) {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"Image Path:{0}",
                   {UTF8ToUTF16(fetch->path)});
    api_log::Write(api_log::kWar, kSource, __LINE__, L"Image Fetch PostRequest");
  } else {
    api_log::Write(api_log::kWar, kSource, __LINE__, L"File Fetch PostRequest");
  }
  return NimHttp::PostRequest(request);
}

// On task thread 3, never the caller's: a picture's check reads its header, and a
// peer's file may make that slow. A usable file ends the fetch; else it is downloaded.
void LookAtExisting(const std::shared_ptr<SharedFetch>& fetch) {
  if (!UnderWay(fetch)) return;
  if (Usable(*fetch)) {
    Finish(fetch, fetch->path);
    return;
  }
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.Holds(fetch)) return;
    fetch->downloading = true;
  }
  PostDownload(fetch);
}

// The caller's part in the fetch of url into path: joins the one under way for that
// file, or queues behind it, or starts one. Returns what FetchFile and FetchImage return.
int Enter(const std::string& url, const std::string& path, bool image, bool useExisting,
          Waiter waiter) {
  const int id = waiter.id;
  // A file asked for anew is the caller's own download: one under way may be held by a
  // slow host, and the caller asks because he wants what the host has now. It is written
  // beside the file, so that no two downloads write one file.
  const bool own = !image && !useExisting;
  const std::string written = own ? path + ".part-" + std::to_string(id) : path;
  const FetchKey key{url, written};
  std::shared_ptr<SharedFetch> fetch;
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.left_in_transit.erase(id)) return id;
    auto it = table.under_way.find(key);
    if (it != table.under_way.end()) {
      SharedFetch& current = *it->second;
      table.by_id[id] = key;
      // A fresh download serves a caller who may use the file there too, not the other
      // way round.
      if (current.image == image && (useExisting || current.downloading))
        current.waiters.push_back(std::move(waiter));
      else
        current.queued.push_back({std::move(waiter), image, useExisting});
      return id;
    }
    if (!image && useExisting && FileExists(path)) {
      // A file's presence is known at once; the path is handed over as any other end.
      table.by_id.erase(id);
      PostCompletion(waiter.completion, path);
      return 1;
    }
    fetch = std::make_shared<SharedFetch>();
    fetch->url = url;
    fetch->path = written;
    if (own) fetch->target = path;
    fetch->image = image;
    fetch->maxBytes = image ? FileFetcher::kMaxImageBytes : 0;
    fetch->downloading = !(image && useExisting);
    fetch->waiters.push_back(std::move(waiter));
    table.under_way[key] = fetch;
    table.by_id[id] = key;
  }
  if (fetch->downloading) {
    const int posted = PostDownload(fetch);
    return posted < 0 ? posted : id;
  }
  if (!PostToUiHelperThread([fetch] { LookAtExisting(fetch); })) {
    // Task thread 3 is gone (the program is ending): nothing could be reported.
    std::lock_guard<std::mutex> lock(Table().mutex);
    Table().under_way.erase(key);
    Table().by_id.erase(id);
  }
  return id;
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

int Fetch(const std::string& url, const std::string& path, const FetchCompletion& completion,
          bool useExisting, const FetchProgress& progress, bool image, int* id) {
  if (id) *id = 0;
  if (url.empty()) {
    PostCompletion(completion, std::string());
    return -1;
  }
  Waiter waiter{Table().NewId(), completion, progress};
  if (id) *id = waiter.id;
  return Enter(url, path, image, useExisting, std::move(waiter));
}

}  // namespace

bool FileFetcher::CancelFetch(int id) {
  std::shared_ptr<SharedFetch> fetch;
  std::vector<Queued> queued;
  int remove = 0;
  {
    FetchTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto known = table.by_id.find(id);
    if (known == table.by_id.end()) return false;
    auto it = table.under_way.find(known->second);
    table.by_id.erase(known);
    if (it == table.under_way.end()) {
      // Queued behind a fetch that has just ended, on its way to its own.
      table.left_in_transit.insert(id);
      return true;
    }
    fetch = it->second;
    auto& waiters = fetch->waiters;
    auto& behind = fetch->queued;
    const auto waiter = std::find_if(waiters.begin(), waiters.end(),
                                     [id](const Waiter& w) { return w.id == id; });
    const auto queued_there = std::find_if(behind.begin(), behind.end(),
                                           [id](const Queued& q) { return q.waiter.id == id; });
    if (waiter != waiters.end()) {
      waiters.erase(waiter);
    } else if (queued_there != behind.end()) {
      behind.erase(queued_there);
    } else {
      // Queued behind a fetch that has just ended, on its way to its own.
      table.left_in_transit.insert(id);
      return true;
    }
    if (!waiters.empty()) return true;
    // The last caller waiting for it went: the fetch ends for nobody, and the ones behind
    // it go their way.
    table.under_way.erase(it);
    queued.swap(behind);
    if (fetch->downloading && !fetch->reported.exchange(true)) remove = fetch->request;
  }
  if (remove > 0) NimHttp::RemoveRequest(remove);
  if (!fetch->target.empty()) QFile::remove(QString::fromStdString(fetch->path));
  StartQueued(fetch->url, fetch->path, std::move(queued));
  return true;
}

int64_t FileFetcher::ImageChecksOnThisThread() { return ImageChecks(); }

int FileFetcher::FetchFile(const std::string& url, std::string folder,
                           const FetchCompletion& completion, bool useExisting,
                           const FetchProgress& progress, std::string fileName,
                           std::string extension) {
  return Fetch(url, folder + LocalFileName(url, fileName, extension), completion, useExisting,
               progress, false, nullptr);
}

int FileFetcher::FetchImage(const std::string& url, std::string folder,
                            const FetchCompletion& completion, bool useExisting,
                            const FetchProgress& progress, std::string fileName, int* request) {
  return Fetch(url, folder + LocalFileName(url, fileName, ""), completion, useExisting, progress,
               true, request);
}
