/*
 * Keeps a locked table of running picture downloads so that ending the lesson can stop them and
 * remove their files. A fetch goes through Begin, SetRequest, Completed and Delivered; End may cut
 * in between, and ended_ then makes Completed delete the file. Entries leave the table through
 * Delivered or End, not Completed.
 */
#include "courseware/student_picture_fetches.h"

#include <QFile>
#include <QString>

#include "api/file_fetcher.h"

namespace {

void RemoveFile(const std::string& path) {
  if (!path.empty()) QFile::remove(QString::fromStdString(path));
}

}  // namespace

bool StudentPictureFetches::Begin(const std::string& url, const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (ended_) return false;
  live_.emplace(url, Fetch{path, 0});
  return true;
}

void StudentPictureFetches::SetRequest(const std::string& url, int requestId) {
  std::lock_guard<std::mutex> guard(lock_);
  auto range = live_.equal_range(url);
  for (auto it = range.first; it != range.second; ++it) {
    // One URL can have several live fetches, so the id goes to an entry still at 0, which means
    // none noted.
    if (it->second.requestId == 0) {
      it->second.requestId = requestId;
      return;
    }
  }
}

bool StudentPictureFetches::Completed(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ended_) return true;
  RemoveFile(path);
  return false;
}

void StudentPictureFetches::Delivered(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = live_.find(url);
  if (it != live_.end()) live_.erase(it);
}

void StudentPictureFetches::End() {
  std::multimap<std::string, Fetch> live;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    live.swap(live_);
  }
  // Outside the lock: a removal waits for the tools' thread, whose completions take it.
  for (const auto& fetch : live) {
    // Without an id there is nothing to cancel by; a later completion finds ended_ set and deletes
    // the file.
    if (fetch.second.requestId > 0) FileFetcher::CancelFetch(fetch.second.requestId);
    RemoveFile(fetch.second.path);
  }
}

size_t StudentPictureFetches::Unfinished() const {
  std::lock_guard<std::mutex> guard(lock_);
  return live_.size();
}

