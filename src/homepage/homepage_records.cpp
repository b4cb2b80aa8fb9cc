/*
 * Converts the JSON data of the homepage replies into the records that the pages show. The list
 * readers first check that the value is an array and return an empty or default record if it is
 * not, then read no more than kMaxHomepageListItems entries. Some texts are widened to UTF-16 here
 * while others stay in UTF-8, according to the type of the record's field.
 */
#include "homepage/homepage_records.h"

#include "base/utf_util.h"
#include "common/json_util.h"

namespace {

using json_util::GetDouble;
using json_util::GetInt;
using json_util::GetInt64;
using json_util::GetString;
using json_util::Member;

std::wstring WideOf(const Json::Value& v, const char* key) {
  return UTF8ToUTF16(GetString(v, key));
}

// A list of texts when the value is an array; anything else gives none.
std::vector<std::wstring> WideList(const Json::Value& value) {
  std::vector<std::wstring> out;
  if (!value.isArray()) return out;
  for (Json::ArrayIndex i = 0; i < value.size() && i < kMaxHomepageListItems; ++i)
    out.push_back(UTF8ToUTF16(json_util::ToString(value[i])));
  return out;
}

// Callers check isArray first, because size() of a JSON object counts its members, which cannot be
// read by position.
Json::ArrayIndex BoundedSize(const Json::Value& list) {
  return list.size() < kMaxHomepageListItems ? list.size() : kMaxHomepageListItems;
}

}  // namespace

// The price is divided by 100.0, not 100, so fractions survive: 12550 becomes 125.5.
PeerExtInfo ReadTeacherDetail(const Json::Value& data, int64_t teacherId) {
  PeerExtInfo info;
  info.id = teacherId;
  info.accId = GetString(data, "accid");
  info.name = GetString(data, "nickName");
  info.portraitUrl = GetString(data, "photoUrl");
  info.teachAge = GetInt(data, "teachAge");
  info.rank = GetString(data, "rank");
  info.introduce = WideOf(data, "introduce");
  info.teachMinites = GetInt(data, "teachMinites");
  info.region = GetString(data, "region");
  info.chessType = WideOf(data, "chessType");
  info.score = GetDouble(data, "score");
  info.stuNumber = GetInt(data, "stuNumber");
  // The shared peer record keeps the long-course price in its amount field.
  info.peerAmount = GetDouble(data, "longCoursePrice") / 100.0;
  info.tagList = WideList(Member(data, "tagList"));
  info.verifyInfo = WideList(Member(data, "verifyInfo"));
  return info;
}

// Stops at the smallest of the array size, kMaxHomepageListItems and maxItems: with a maxItems of
// 10, a reply of 12 entries gives the first 10, and 0 gives none.
std::vector<EvaluateDetail> ReadEvaluateList(const Json::Value& data, Json::ArrayIndex maxItems) {
  std::vector<EvaluateDetail> out;
  if (!data.isArray()) return out;
  for (Json::ArrayIndex i = 0; i < BoundedSize(data) && i < maxItems; ++i) {
    const Json::Value& e = data[i];
    EvaluateDetail d;
    d.rateTime = GetInt64(e, "rateTime");
    d.score = GetDouble(e, "score");
    d.studentName = WideOf(e, "studentName");
    d.studentPortrait = GetString(e, "studentPortrait");
    d.title = WideOf(e, "title");
    // The comment stays in UTF-8; the evaluation widgets convert it when they show it.
    d.comment = GetString(e, "comment");
    out.push_back(std::move(d));
  }
  return out;
}

// Returns a default record both for a value that is not an array and for an array without this
// teacher, so the caller cannot tell these cases apart by the record.
BaseEvaluationInfo ReadAppraiseStats(const Json::Value& data, const std::string& teacherId) {
  BaseEvaluationInfo info;
  if (!data.isArray()) return info;
  for (Json::ArrayIndex i = 0; i < BoundedSize(data); ++i) {
    const Json::Value& e = data[i];
    // The ids are compared as text, so "42" does not match "042".
    if (GetString(e, "teacherId") != teacherId) continue;
    info.midAppraiseCnt = GetInt(e, "midAppraiseCnt");
    info.goodAppraiseCnt = GetInt(e, "goodAppraiseCnt");
    info.appraiseCnt = GetInt(e, "appraiseCnt");
    info.badAppraiseCnt = GetInt(e, "badAppraiseCnt");
    info.appraiseUserCnt = GetInt(e, "appraiseUserCnt");
    info.avgCourseAppraiseScore = GetDouble(e, "avgCourseAppraiseScore");
    // The first matching entry wins, and later ones for the same teacher are ignored.
    break;
  }
  return info;
}

SuccessCaseInfomationVec ReadSuccessCases(const Json::Value& data) {
  SuccessCaseInfomationVec out;
  if (!data.isArray()) return out;
  for (Json::ArrayIndex i = 0; i < BoundedSize(data); ++i) {
    const Json::Value& e = data[i];
    // The values are matched by position, so their order must follow that of the record's fields.
    out.push_back({WideOf(e, "title"), WideOf(e, "date"), WideOf(e, "content")});
  }
  return out;
}
