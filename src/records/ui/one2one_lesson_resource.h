#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The one-to-one course request that goes through the manual library: registers an uploaded
// lesson data file (its address as the resource) as a manual in the folder. The callback
// gets (code, message) once, on the HTTP completion thread; an empty one drops the result,
// the manual is created all the same.
namespace One2OneCourseApi {

void AddLessonResource(const std::string& title, int64_t parentId, const std::string& resource,
                       std::function<void(int code, const std::wstring& msg)> callback,
                       const std::string& ext);

}  // namespace One2OneCourseApi
