/*
 * Turns typed calls about class courses into HTTP requests and their replies back into records or
 * plain codes. Each function picks a path constant, adds an id or parameters and hands ApiCaller
 * an adapter around the caller's callback. ReplyHandler is the adapter for requests that return a
 * record, CodeHandler for those that only report a result, and GetClassCoursePage has its own
 * because it must bound the list it reads. All three count a reply as good only when its code is 0
 * and IsSuccess holds.
 */
#include "class_course/create/api_class_course.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "class_course/create/class_course_json.h"
#include "common/log.h"

namespace ClassCourseApi {

namespace {

// Adds a slash only when the constant lacks one: "/a" and "/a/" with id 7 both give "/a/7". The
// empty test comes first because back() on an empty string is undefined.
std::string WithId(const std::string& constant, uint32_t id) {
  std::string path = constant;
  if (path.empty() || path.back() != '/') path += '/';
  return path + UintToString(id);
}

// Answers a reply callback: the record read from "data" on success, a log line and
// null on failure. Reply data that is not an object reads as an empty object.
template <typename Record>
ApiResultCallback ReplyHandler(const wchar_t* name, ClassCourseReplyCallback<Record> callback) {
  // Built here and captured by value, since the lambda runs after this function has returned and
  // must not lean on the `name` pointer.
  const std::wstring failure = std::wstring(name) + L" Failed: {0}, msg: {1}";
  return [failure, callback](const ApiResult& result) {
    const int code = result.GetCode();
    const std::wstring message = UTF8ToUTF16(result.GetMsg());
    // Code 0 alone is not success: without IsSuccess it still fails, and the log then shows -1 so
    // that a failure is never logged as 0.
    if (code != 0 || !result.IsSuccess()) {
      LOG_ERR(failure) << IntToWString(code != 0 ? code : -1) << message;
      if (callback) callback(false, message, nullptr);
      return;
    }
    // The envelope alone decides success. Whatever FromJson finds in the data, the callback gets
    // true and a record.
    Record record;
    record.FromJson(result.GetData());
    if (callback) callback(true, message, &record);
  };
}

// Unlike ReplyHandler, logs nothing: the caller learns of a failure only through the code. Code 5
// is passed on as 5, while code 0 without IsSuccess becomes -1.
ApiResultCallback CodeHandler(ClassCourseCodeCallback callback) {
  return [callback](const ApiResult& result) {
    if (!callback) return;
    int code = result.GetCode();
    // A result without a parsed envelope has no code of its own: never report it as 0.
    if (code == 0 && !result.IsSuccess()) code = -1;
    callback(code, UTF8ToUTF16(result.GetMsg()));
  };
}

}  // namespace

// GetClassCoursePage sends whatever word it is given, so a new state needs its word here first.
std::string StatusWordOf(int state) {
  switch (state) {
    case 0: return "ing";
    case 1: return "waiting";
    case 2: return "end";
    default: return "";
  }
}

void GetClassCoursePage(const std::string& statusWord, int pageIndex, int pageSize,
                        ClassCourseReplyCallback<ClassCourseList> callback) {
  // Pages count from 0: page 2 of size 20 asks for offset 40. The product is taken in int before
  // the cast, so both values must be non-negative and the product must fit an int.
  ApiParams params{{"limit", UintToString(static_cast<unsigned>(pageSize))},
                   {"offset", UintToString(static_cast<unsigned>(pageIndex * pageSize))},
                   {"status", statusWord}};
  ApiCaller().AsyncGet(
      PATH_COURSE_PLAN_LIST, params,
      [callback, pageSize](const ApiResult& result) {
        const int code = result.GetCode();
        const std::wstring message = UTF8ToUTF16(result.GetMsg());
        if (code != 0 || !result.IsSuccess()) {
          LOG_ERR(L"GetClassCoursePage Failed: {0}, msg: {1}")
              << IntToWString(code != 0 ? code : -1) << message;
          if (callback) callback(false, message, nullptr);
          return;
        }
        // A pageSize of zero or less is read as a limit of 0; casting -1 straight to unsigned
        // would allow 4294967295 entries instead.
        ClassCourseList list;
        // A page holds at most the page asked for, whatever the reply says.
        class_course_json::ReadList<ClassCourseInfo>(result.GetData(), "data", &list,
                                                     static_cast<unsigned>(pageSize > 0 ? pageSize : 0));
        if (callback) callback(true, message, &list);
      },
      false);
}

void GetClassCourseDetailInfo(uint32_t courseId,
                              ClassCourseReplyCallback<ClassCourseDetailInfo> callback) {
  ApiCaller().AsyncGet(WithId(PATH_COURSE_PLAN, courseId), ApiParams(),
                       ReplyHandler(L"GetClassCourseDetailInfo", callback), false);
}

void RequestClassCourseBill(uint32_t courseId,
                            ClassCourseReplyCallback<ClassCourseBillInfo> callback) {
  ApiCaller().AsyncGet(WithId(PATH_COURSE_PLAN_BILL, courseId), ApiParams(),
                       ReplyHandler(L"RequestClassCourseBill", callback), false);
}

void RequestClassCourseIntentList(uint32_t courseId,
                                  ClassCourseReplyCallback<ClassCourseIntentInfo> callback) {
  ApiCaller().AsyncGet(WithId(PATH_COURSE_PLAN_INTENT_LIST, courseId), ApiParams(),
                       ReplyHandler(L"RequestClassCourseIntentList", callback), false);
}

// Keyed by lesson, not by course like its neighbours; both ids are uint32_t, so the compiler will
// not catch a mix-up.
void GetClassCourseAppraiseList(uint32_t lessonId,
                                ClassCourseReplyCallback<ClassCourseAppraiseInfo> callback) {
  ApiCaller().AsyncGet(WithId(PATH_APPRAISE_ITEM, lessonId), ApiParams(),
                       ReplyHandler(L"GetClassCourseAppraiseList", callback), false);
}

void GetClassCourseShareInfo(const std::string& useType, const std::string& shareType,
                             uint32_t state,
                             ClassCourseReplyCallback<ClassCourseShareInfo> callback) {
  ApiParams params{{"useType", useType}, {"shareType", shareType},
                   {"state", UintToString(state)}};
  ApiCaller().AsyncPost(PATH_ACTIVITY_SHARE, params,
                        ReplyHandler(L"GetClassCourseShareInfo", callback), false);
}

// The change is carried by the path alone and the parameters stay empty. The number after
// "/status/" is not one of the states StatusWordOf takes. WithId is not used because it takes a
// uint32_t and would truncate a larger id.
void RequestCancelClassCourse(int64_t courseId, ClassCourseCodeCallback callback) {
  ApiParams params;
  ApiCaller().AsyncPut(PATH_COURSE_PLAN + "/" + Int64ToString(courseId) + "/status/7", params,
                       CodeHandler(callback), false);
}

// The same request as RequestCancelClassCourse but for the final number, which is all that
// separates deleting from cancelling.
void RequestDeleteClassCourse(int64_t courseId, ClassCourseCodeCallback callback) {
  ApiParams params;
  ApiCaller().AsyncPut(PATH_COURSE_PLAN + "/" + Int64ToString(courseId) + "/status/4", params,
                       CodeHandler(callback), false);
}

void RequestEndClassRoom(int64_t courseId, ClassCourseCodeCallback callback) {
  ApiCaller().AsyncPost(
      PATH_CLASSROOM_END + StringPrintf("%lld", static_cast<long long>(courseId)),
      ApiParams(), CodeHandler(callback), false);
}

void GetClassCourseCreationConfig(
    ClassCourseReplyCallback<ClassCourseCreationConfig> callback) {
  ApiCaller().AsyncGet(PATH_COURSE_PLAN_CONFIG, ApiParams(),
                       ReplyHandler(L"GetClassCourseCreationConfig", callback), false);
}

void GetClassCourseCreationCache(ClassCourseReplyCallback<ClassCourseCreationCache> callback) {
  ApiCaller().AsyncGet(PATH_COURSE_PLAN_CACHE, ApiParams(),
                       ReplyHandler(L"GetClassCourseCreationCache", callback), false);
}

void SaveClassCourseCreationCache(const std::string& json, ClassCourseCodeCallback callback) {
  ApiCaller().AsyncPostJson(PATH_COURSE_PLAN_CACHE, json, CodeHandler(callback), false);
}

// Requests are asynchronous, so wait for the callback of the last SaveClassCourseCreationCache
// before calling this, or the course may be created from an older draft.
void CreateClassCourse(ClassCourseCodeCallback callback) {
  ApiCaller().AsyncPost(PATH_COURSE_PLAN, ApiParams(), CodeHandler(callback), false);
}

}  // namespace ClassCourseApi
