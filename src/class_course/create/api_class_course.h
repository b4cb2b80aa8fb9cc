#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "class_course/create/class_course_creation_records.h"
#include "class_course/create/class_course_records.h"

// The class-course requests. Each sends one signed request and returns at once; its
// callback runs once, on the HTTP completion thread, with the reply's "msg" as UTF-16
// (empty when not valid UTF-8). Reply callbacks get (success, message, record); the
// record is null on failure and lives only for the call. Code callbacks get the result
// code (0 = success); an empty optional one drops the reply. Callers bring results to
// their own thread and guard their own life (weak callbacks). No state, no retries.
namespace ClassCourseApi {

template <typename Record>
using ClassCourseReplyCallback =
    std::function<void(bool success, const std::wstring& message, const Record* record)>;
using ClassCourseCodeCallback = std::function<void(int code, const std::wstring& message)>;

// The status words of the course list, by ClassCourseState (0 in progress, 1 not
// started, 2 ended); "" for any other state.
std::string StatusWordOf(int classCourseState);

// One page of courses in a state: "offset" = pageIndex × pageSize, "limit" = pageSize.
// At most pageSize courses are read from the reply, however many it holds.
void GetClassCoursePage(const std::string& statusWord, int pageIndex, int pageSize,
                        ClassCourseReplyCallback<ClassCourseList> callback);
void GetClassCourseDetailInfo(uint32_t courseId,
                              ClassCourseReplyCallback<ClassCourseDetailInfo> callback);
void RequestClassCourseBill(uint32_t courseId,
                            ClassCourseReplyCallback<ClassCourseBillInfo> callback);
void RequestClassCourseIntentList(uint32_t courseId,
                                  ClassCourseReplyCallback<ClassCourseIntentInfo> callback);
void GetClassCourseAppraiseList(uint32_t lessonId,
                                ClassCourseReplyCallback<ClassCourseAppraiseInfo> callback);
void GetClassCourseShareInfo(const std::string& useType, const std::string& shareType,
                             uint32_t state,
                             ClassCourseReplyCallback<ClassCourseShareInfo> callback);
void RequestCancelClassCourse(int64_t courseId, ClassCourseCodeCallback callback);
void RequestDeleteClassCourse(int64_t courseId, ClassCourseCodeCallback callback);
// Confirms that the course's classroom lessons are over, so that the fee is paid.
void RequestEndClassRoom(int64_t courseId, ClassCourseCodeCallback callback);
void GetClassCourseCreationConfig(
    ClassCourseReplyCallback<ClassCourseCreationConfig> callback);
void GetClassCourseCreationCache(ClassCourseReplyCallback<ClassCourseCreationCache> callback);
// Saves one section of the draft (ClassCourseCreationCache::ToJson), sent unchanged.
void SaveClassCourseCreationCache(const std::string& json, ClassCourseCodeCallback callback);
// Creates the course from the draft the server holds; sends no course data.
void CreateClassCourse(ClassCourseCodeCallback callback);

}  // namespace ClassCourseApi
