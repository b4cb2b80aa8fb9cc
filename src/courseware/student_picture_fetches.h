#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// The student's pictures a lesson is fetching, by URL, with the file each one fills. A
// fetch counts as unfinished until the lesson has taken in its result; when the lesson
// ends (End), the unfinished ones are stopped and their files deleted, and a fetch that
// still ends later deletes its own file: nothing the student named outlives the lesson
// half-done. Shared (a shared_ptr) with the fetches' completions, which run on another
// thread.
class StudentPictureFetches {
 public:
  // Notes a fetch of url into path. False when the lesson has ended.
  bool Begin(const std::string& url, const std::string& path);
  // Notes the fetch id of a begun fetch.
  void SetRequest(const std::string& url, int requestId);
  // A fetch's completion, with the file it was to fill: true when the lesson still takes
  // the result; false when it has ended (the file is then deleted here).
  bool Completed(const std::string& path);
  // The lesson took in the result of url's fetch.
  void Delivered(const std::string& url);
  // Stops every unfinished fetch and deletes its file. Later completions delete theirs.
  void End();

  size_t Unfinished() const;

 private:
  struct Fetch {
    std::string path;
    int requestId = 0;
  };
  mutable std::mutex lock_;
  bool ended_ = false;
  std::multimap<std::string, Fetch> live_;
};
