#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "common/case_records.h"
#include "common/evaluation_records.h"
#include "common/peer_info.h"

// Readers of the homepage replies' "data" member into the shared records. Each takes
// whatever the service sent: a value of the wrong shape reads as the default record or
// an empty list, never as an error. Lists are cut at kMaxHomepageListItems entries.
constexpr Json::ArrayIndex kMaxHomepageListItems = 1000;

// The teacher's detail. The user id is the requested one, whatever the reply says;
// "longCoursePrice" arrives in fen and is kept in yuan.
PeerExtInfo ReadTeacherDetail(const Json::Value& data, int64_t teacherId);
// At most maxItems (a page's size) evaluations, never more than kMaxHomepageListItems.
std::vector<EvaluateDetail> ReadEvaluateList(const Json::Value& data,
                                             Json::ArrayIndex maxItems = kMaxHomepageListItems);
// The statistics of the first entry whose "teacherId" text equals teacherId.
BaseEvaluationInfo ReadAppraiseStats(const Json::Value& data, const std::string& teacherId);
SuccessCaseInfomationVec ReadSuccessCases(const Json::Value& data);

// The long-course price of a teacher's detail, in yuan.
inline double LongCoursePrice(const PeerExtInfo& info) { return info.peerAmount; }
