#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/weak_callback.h"
#include "class_course/create/class_course_records.h"

// The lists' states: 0 in progress ("ing"), 1 not started ("waiting"), 2 ended ("end").
using ClassCourseState = int;
constexpr ClassCourseState kClassCourseInProgress = 0;
constexpr ClassCourseState kClassCourseUnStarted = 1;
constexpr ClassCourseState kClassCourseEnded = 2;

// The teacher's class courses by list state, fetched in pages of ten and kept per state
// and page number until the list refreshes. Pulls run on the UI thread; replies are
// stored on the completion thread and announced by SingalPagePulled (queued to the
// lists). A state outside 0 to 2 is ignored. Only non-empty pages are stored, so an
// empty reply makes the next pull ask the same page again.
class ClassCoursePageManager : public QObject,
                               public wcb::SingletonSupportWeakCallback<ClassCoursePageManager> {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 10;
  // At most this many pages a state: a hostile service cannot grow the cache forever.
  static constexpr unsigned kMaxPages = 1000;

  static ClassCoursePageManager* GetInstance();
  static std::shared_ptr<ClassCoursePageManager> Create();  // for tests

  void PullNextPage(ClassCourseState state);
  int GetLastPulledPage(ClassCourseState state) const;
  std::vector<ClassCourseBriefInfo> GetPageItems(ClassCourseState state, unsigned page) const;
  void SavePage(ClassCourseState state, unsigned page, const std::vector<ClassCourseBriefInfo>* items);
  void ClearPages(ClassCourseState state);

 signals:
  void SingalPagePulled(bool ok, int state, unsigned int page);

 private:
  friend class wcb::SingletonSupportWeakCallback<ClassCoursePageManager>;
  ClassCoursePageManager() = default;

  mutable std::recursive_mutex mutex_;
  std::map<ClassCourseState, std::map<unsigned, std::vector<ClassCourseBriefInfo>>> pages_;
};
