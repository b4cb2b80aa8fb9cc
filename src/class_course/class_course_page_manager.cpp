/*
 * Fetches course lists page by page and caches them under a lock. PullNextPage derives the page to
 * ask for from what is stored, and the reply is saved before the signal goes out, so a receiver
 * can read it with GetPageItems.
 */
#include "class_course/class_course_page_manager.h"

#include "class_course/create/api_class_course.h"

ClassCoursePageManager* ClassCoursePageManager::GetInstance() {
  return SingletonSupportWeakCallback::GetInstance().get();
}

std::shared_ptr<ClassCoursePageManager> ClassCoursePageManager::Create() {
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<ClassCoursePageManager>(new ClassCoursePageManager);
}

void ClassCoursePageManager::PullNextPage(ClassCourseState state) {
  const std::string word = ClassCourseApi::StatusWordOf(state);
  if (word.empty()) return;
  // Nothing stored gives -1 + 1 = 0, the first page. Pages count from 0, so after page 999 the
  // next would be 1000 and the pull stops.
  const int next = GetLastPulledPage(state) + 1;
  if (static_cast<unsigned>(next) >= kMaxPages) return;
  const unsigned page = static_cast<unsigned>(next);
  ClassCourseApi::GetClassCoursePage(
      word, next, kPageSize,
      ToWeakCallback([this, state, page](bool, const std::wstring&, const ClassCourseList* items) {
        // Success is judged by the item pointer alone. An empty list still signals true, though
        // SavePage stores nothing for it.
        if (items) {
          SavePage(state, page, items);
          emit SingalPagePulled(true, state, page);
        } else {
          emit SingalPagePulled(false, state, page);
        }
      }));
}

int ClassCoursePageManager::GetLastPulledPage(ClassCourseState state) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = pages_.find(state);
  if (it == pages_.end() || it->second.empty()) return -1;
  // The map is ordered by page number, so its last key is the highest page.
  return static_cast<int>(it->second.rbegin()->first);
}

std::vector<ClassCourseBriefInfo> ClassCoursePageManager::GetPageItems(ClassCourseState state,
                                                                       unsigned page) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = pages_.find(state);
  if (it == pages_.end()) return {};
  auto p = it->second.find(page);
  return p == it->second.end() ? std::vector<ClassCourseBriefInfo>() : p->second;
}

void ClassCoursePageManager::SavePage(ClassCourseState state, unsigned page,
                                      const std::vector<ClassCourseBriefInfo>* items) {
  if (!items || items->empty()) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Replaces a page already stored, so a repeated reply adds no duplicates.
  pages_[state][page] = *items;
}

void ClassCoursePageManager::ClearPages(ClassCourseState state) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  pages_.erase(state);
}
