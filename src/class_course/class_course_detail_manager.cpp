/*
 * Requests class course records from the API and keeps the latest of each kind in a map by id. One
 * template builds every reply callback, told by member pointers which map to fill and which
 * signals to emit, and a second one serves the getters. A view sends a request, waits for the
 * signal with its id and then reads a copy. A single mutex guards all the maps and is released
 * before a signal goes out.
 */
#include "class_course/class_course_detail_manager.h"

#include "class_course/create/api_class_course.h"

ClassCourseDetailManager* ClassCourseDetailManager::GetInstance() {
  // The qualified name selects the base class's function; a plain GetInstance() would call this
  // one again without end.
  return SingletonSupportWeakCallback::GetInstance().get();
}

std::shared_ptr<ClassCourseDetailManager> ClassCourseDetailManager::Create() {
  // The constructor is private, which rules out std::make_shared here.
  return std::shared_ptr<ClassCourseDetailManager>(new ClassCourseDetailManager);
}

template <typename Record>
Record ClassCourseDetailManager::Get(const Store<Record>& store, uint32_t id) const {
  // The copy to return is made before the lock is released, so callers never hold a reference into
  // a map that a reply may be changing.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = store.find(id);
  // Looking up an unknown id adds no entry. The default record returned does not show whether
  // anything was stored.
  return it == store.end() ? Record() : it->second;
}

template <typename Record>
std::function<void(bool, const std::wstring&, const Record*)> ClassCourseDetailManager::Reply(
    Store<Record> ClassCourseDetailManager::*store, uint32_t id,
    void (ClassCourseDetailManager::*ok)(unsigned int),
    void (ClassCourseDetailManager::*failed)(unsigned int, std::wstring)) {
  // The lambda captures a bare this and so does not itself keep the manager alive. The id is
  // captured too, since the reply's arguments do not include it.
  return ToWeakCallback([this, store, id, ok, failed](bool, const std::wstring& message,
                                                     const Record* record) {
    // The record decides, not the flag: a reply without one is a failure.
    if (!record) {
      // The signal is called through its member pointer; emit itself expands to nothing.
      emit(this->*failed)(id, message);
      return;
    }
    {
      // This block ends the lock before the signal below, so directly connected slots do not run
      // with the mutex held.
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      (this->*store)[id] = *record;
    }
    // Emitted only after storing: for id 42, a slot that calls the matching getter with 42 finds
    // the new record.
    emit(this->*ok)(id);
  });
}

// The map and both signals must belong to the same kind. The compiler checks the map's record
// type, but all the success signals share one signature, as do the failure signals, so a mix-up
// there would compile.
void ClassCourseDetailManager::RequestDetailInfo(uint32_t courseId) {
  ClassCourseApi::GetClassCourseDetailInfo(
      courseId, Reply<ClassCourseDetailInfo>(&ClassCourseDetailManager::details_, courseId,
                                             &ClassCourseDetailManager::SignalGotDetailInfo,
                                             &ClassCourseDetailManager::SignalGotDetailInfoFailed));
}

void ClassCourseDetailManager::RequestStuList(uint32_t courseId) {
  ClassCourseApi::RequestClassCourseIntentList(
      courseId, Reply<ClassCourseStuList>(&ClassCourseDetailManager::students_, courseId,
                                          &ClassCourseDetailManager::SignalGotStuList,
                                          &ClassCourseDetailManager::SignalGotStuListFailed));
}

// Keyed by lesson id, unlike the other maps; GetAppraiseList has to be asked with the same lesson
// id.
void ClassCourseDetailManager::RequestAppraiseList(uint32_t lessonId) {
  ClassCourseApi::GetClassCourseAppraiseList(
      lessonId,
      Reply<ClassCourseAppraiseList>(&ClassCourseDetailManager::appraisals_, lessonId,
                                     &ClassCourseDetailManager::SignalGotAppraiseList,
                                     &ClassCourseDetailManager::SignalGotAppraiseListFailed));
}

void ClassCourseDetailManager::RequestIncomeDetail(uint32_t courseId) {
  ClassCourseApi::RequestClassCourseBill(
      courseId,
      Reply<ClassCourseIncomeDetailInfo>(&ClassCourseDetailManager::incomes_, courseId,
                                         &ClassCourseDetailManager::SignalGotIncomeDetail,
                                         &ClassCourseDetailManager::SignalGotIncomeDetailFailed));
}

// The two fixed strings are not part of the key: shares_ knows only the course id, so share
// information of another sort would overwrite this entry.
void ClassCourseDetailManager::RequestShareInfo(uint32_t courseId) {
  ClassCourseApi::GetClassCourseShareInfo(
      "series_course", "QR_Code", courseId,
      Reply<ClassCourseShareInfo>(&ClassCourseDetailManager::shares_, courseId,
                                  &ClassCourseDetailManager::SignalGotShareInfo,
                                  &ClassCourseDetailManager::SignalGotShareInfoFailed));
}

ClassCourseDetailInfo ClassCourseDetailManager::GetDetailInfo(uint32_t courseId) const {
  return Get(details_, courseId);
}
ClassCourseStuList ClassCourseDetailManager::GetStuList(uint32_t courseId) const {
  return Get(students_, courseId);
}
ClassCourseAppraiseList ClassCourseDetailManager::GetAppraiseList(uint32_t lessonId) const {
  return Get(appraisals_, lessonId);
}
ClassCourseIncomeDetailInfo ClassCourseDetailManager::GetIncomeDetail(uint32_t courseId) const {
  return Get(incomes_, courseId);
}
ClassCourseShareInfo ClassCourseDetailManager::GetShareInfo(uint32_t courseId) const {
  return Get(shares_, courseId);
}

// Tells a stored record from the default that GetShareInfo returns for an unknown id.
bool ClassCourseDetailManager::HasShareInfo(uint32_t courseId) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return shares_.count(courseId) != 0;
}
