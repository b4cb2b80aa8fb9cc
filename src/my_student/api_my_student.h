#pragma once

// The service requests behind the my-students page and the readers of their replies.
// Requests return at once; their callbacks run on the HTTP completion thread. No request
// escapes its parameter values.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "api/result_closure.h"
#include "common/peer_info.h"

inline const std::string PATH_MY_STUDENT_ITEM_IDS = "/class/external/course_plan/item_ids/";
// The service's own spelling.
inline const std::string PATH_MY_STUDENT_DELETE = "/im/external/tea-stu/my-sudent";

// The class simple detail of one class-course group.
struct TeamExtInfo {
  std::wstring title;
  std::wstring timeRange;  // "yyyy.mm.dd - yyyy.mm.dd", local dates
  std::string itemId;      // equals the group's team id
};

// Most students and details a reply may bring; the rest is dropped.
constexpr size_t kMaxMyStudents = 20000;

// (code, message) of a remark or delete reply; 0 = success.
using MyStudentReplyCallback = std::function<void(int code, std::wstring message)>;

// The whole student list of a list reply: the "chargedParent" students (charged, shown
// with a star) then the "unchargedParent" ones, each in reply order; empty on failure.
std::vector<PeerInfo> ReadMyStudentList(const ApiResult& result);
// One student of the list.
PeerInfo ReadMyStudent(const Json::Value& item, bool charged);
// The details of a class-simple-detail reply; empty when "data" is not an array.
std::vector<TeamExtInfo> ReadClassSimpleDetails(const ApiResult& result);
// "yyyy.mm.dd - yyyy.mm.dd" of two Unix times in seconds, in local dates.
std::wstring FormatTeamTimeRange(int64_t startSeconds, int64_t endSeconds);
// "[id,id]" as the detail request sends the ids: unquoted, in order.
std::string JoinItemIds(const std::vector<std::string>& itemIds);

void RequestMyStudentListPage(const ApiResultCallback& callback);
void RequestClassSimpleDetails(const std::vector<std::string>& itemIds,
                               const ApiResultCallback& callback);
void RequestModifyRemarkName(int64_t studentId, int peerType, const std::string& remarkName,
                             const MyStudentReplyCallback& callback);
void RequestDeleteMyStudent(const std::map<std::string, std::string>& params,
                            const MyStudentReplyCallback& callback);
