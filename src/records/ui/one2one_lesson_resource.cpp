/*
 * Forwards a lesson file to the manual library as a new resource and passes the outcome back,
 * leaving out the last two values of the library's reply.
 */
#include "records/ui/one2one_lesson_resource.h"

#include "manual/chess_manual_controller.h"

namespace One2OneCourseApi {

void AddLessonResource(const std::string& title, int64_t parentId, const std::string& resource,
                       std::function<void(int code, const std::wstring& msg)> callback,
                       const std::string& ext) {
  ChessManualController::GetInstance()->AddNewResource(
      1, title, parentId,
      [callback](int code, const std::wstring& message, __int64, const std::string&) {
        // Calling an empty std::function throws, hence the test. The callback is captured by copy,
        // so it outlives this call.
        if (callback) callback(code, message);
      },
      ext, resource);
}

}  // namespace One2OneCourseApi
