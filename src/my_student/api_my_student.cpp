/*
 * Builds the HTTP requests of the my-students page and turns their JSON replies into PeerInfo and
 * TeamExtInfo values. The list and detail requests pass the raw ApiResult to the caller's
 * callback, which can run it through ReadMyStudentList or ReadClassSimpleDetails. The remark and
 * delete requests reduce it to a code and a message through ReplyTo. Nothing here is remembered
 * between calls; the readers depend on the reply alone.
 */
#include "my_student/api_my_student.h"

#include <QDateTime>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/utf_util.h"
#include "common/json_util.h"

namespace {

// An empty callback is allowed and simply drops the reply. The message is converted because the
// result holds UTF-8 and the callback takes a wide string.
void ReplyTo(const MyStudentReplyCallback& callback, const ApiResult& result) {
  if (callback) callback(result.GetCode(), UTF8ToUTF16(result.GetMsg()));
}

// Appends to what out already holds, so the cap counts both groups together: after 15000 charged
// students at most 5000 uncharged ones still fit. A value that is not an array adds nothing.
void AppendStudents(const Json::Value& list, bool charged, std::vector<PeerInfo>* out) {
  if (!list.isArray()) return;
  for (const Json::Value& item : list) {
    if (out->size() >= kMaxMyStudents) return;
    out->push_back(ReadMyStudent(item, charged));
  }
}

// The day depends on the machine's time zone: 0 gives 1970.01.01 at UTC+8 but 1969.12.31 at UTC-5.
std::wstring LocalDate(int64_t seconds) {
  const QDate date = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().date();
  return QString::asprintf("%04d.%02d.%02d", date.year(), date.month(), date.day())
      .toStdWString();
}

}  // namespace

PeerInfo ReadMyStudent(const Json::Value& item, bool charged) {
  PeerInfo peer;
  // An entry that is not an object still yields a student, blank except for the star, so it takes
  // up a place in the list.
  if (!item.isObject()) {
    peer.isStar = charged;
    return peer;
  }
  peer.id = json_util::GetInt64(item, "id");
  peer.accId = json_util::GetString(item, "accId");
  peer.name = json_util::GetString(item, "name");
  peer.remarkName = json_util::GetString(item, "remarkName");
  peer.remark = json_util::GetString(item, "remark");
  peer.portraitUrl = json_util::GetString(item, "portraitUrl");
  peer.gender = json_util::GetInt(item, "gender");
  peer.age = json_util::GetInt(item, "age");
  peer.grade = json_util::GetString(item, "grade");
  peer.province = json_util::GetString(item, "province");
  peer.personalSign = json_util::GetString(item, "personalSign");
  peer.currentStatus = json_util::GetInt(item, "currentStatus");
  peer.onlineStatus = json_util::GetBool(item, "onlineStatus");
  peer.priceOnline = json_util::GetDouble(item, "priceOnline");
  peer.accountBalance = json_util::GetDouble(item, "accountBalance");
  peer.trialBalance = json_util::GetInt(item, "trialBalance");
  // The star comes from the group the student was listed in, not from a field of the item.
  peer.isStar = charged;
  return peer;
}

std::vector<PeerInfo> ReadMyStudentList(const ApiResult& result) {
  std::vector<PeerInfo> students;
  if (!result.IsSuccess()) return students;
  const Json::Value& data = result.GetData();
  // Charged students go first, so when the cap is reached the uncharged ones are dropped before
  // them.
  AppendStudents(json_util::Member(data, "chargedParent"), true, &students);
  AppendStudents(json_util::Member(data, "unchargedParent"), false, &students);
  return students;
}

std::vector<TeamExtInfo> ReadClassSimpleDetails(const ApiResult& result) {
  std::vector<TeamExtInfo> details;
  // The shape of the data decides here, not the result's success flag.
  const Json::Value& data = result.GetData();
  if (!data.isArray()) return details;
  for (const Json::Value& item : data) {
    if (details.size() >= kMaxMyStudents) break;
    TeamExtInfo info;
    info.title = UTF8ToUTF16(json_util::GetString(item, "scholarName"));
    info.timeRange = FormatTeamTimeRange(json_util::GetInt64(item, "startTime"),
                                         json_util::GetInt64(item, "endTime"));
    info.itemId = json_util::GetString(item, "itemId");
    details.push_back(std::move(info));
  }
  return details;
}

std::wstring FormatTeamTimeRange(int64_t startSeconds, int64_t endSeconds) {
  return LocalDate(startSeconds) + L" - " + LocalDate(endSeconds);
}

// The ids 7 and 9 give [7,9], and an empty vector gives []. The comma is written before each id
// but the first, so none trails.
std::string JoinItemIds(const std::vector<std::string>& itemIds) {
  std::string text = "[";
  for (size_t i = 0; i < itemIds.size(); ++i) {
    if (i) text += ",";
    text += itemIds[i];
  }
  return text + "]";
}

void RequestMyStudentListPage(const ApiResultCallback& callback) {
  ApiCaller().AsyncGet(PATH_MY_STUDENT_LIST_V2, ApiParams(), callback, false);
}

void RequestClassSimpleDetails(const std::vector<std::string>& itemIds,
                               const ApiResultCallback& callback) {
  const ApiParams params{{"itemIds", JoinItemIds(itemIds)}};
  ApiCaller().AsyncGet(PATH_MY_STUDENT_ITEM_IDS, params, callback, false);
}

void RequestModifyRemarkName(int64_t studentId, int peerType, const std::string& remarkName,
                             const MyStudentReplyCallback& callback) {
  const ApiParams params{{"peerId", std::to_string(studentId)},
                         {"peerType", std::to_string(peerType)},
                         {"remarkName", remarkName}};
  // The lambda holds its own copy of the callback, since the caller's reference may be gone when
  // the reply arrives.
  ApiCaller().AsyncPost(PATH_REMARK_NAME, params,
                        [callback](ApiResult result) { ReplyTo(callback, result); }, false);
}

// The caller chooses the parameter names; StudentItem sends the student's id as parentId.
void RequestDeleteMyStudent(const std::map<std::string, std::string>& params,
                            const MyStudentReplyCallback& callback) {
  ApiParams copy(params.begin(), params.end());
  ApiCaller().AsyncDelete(PATH_MY_STUDENT_DELETE, copy,
                          [callback](ApiResult result) { ReplyTo(callback, result); }, false);
}
