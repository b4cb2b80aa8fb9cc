// Tutoring demands: open demands newest first in pages, new ones appearing every
// kDemandIntervalSeconds of the lesson clock (and on /__test/demands?action=add), and a
// pick that succeeds once: every later pick of that demand answers "taken".

#include "service_double.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace service_double {

namespace {

// The wording of one sample demand. A Demand holds only an index into the table of these, so many
// demands share one entry; age and prices are text and go out exactly as written here.
struct DemoDemand {
  const char* parent;
  const char* province;
  const char* age;
  const char* subject;
  const char* priceMin;
  const char* priceMax;
  const char* comment;
};

// AddDemandLocked takes its index modulo the table's own size, so entries can be added or removed
// without changing that code.
const DemoDemand kDemoDemands[] = {
    {"张女士", "浙江", "6岁", "围棋", "1.5", "2.5", "孩子刚学会吃子，想找耐心的老师打基础"},
    {"李先生", "北京", "8岁", "国际象棋", "2", "3",
     "已学一年，开局比较弱，希望老师能系统讲解开局原理，每周两到三次课，最好晚上七点以后上课"},
    {"王女士", "上海", "7岁", "围棋", "1.8", "2.8", ""},
    {"赵先生", "广东", "10岁", "中国象棋", "1.2", "2", "想参加比赛，需要实战指导"},
    {"刘女士", "江苏", "5岁", "围棋", "1", "1.8", "零基础启蒙\n希望老师活泼一些"},
    {"陈先生", "四川", "9岁", "国际象棋", "2.5", "3.5", "残局练习"},
    {"杨女士", "湖北", "6岁", "围棋", "1.5", "2.2", "每周末上课"},
    {"黄先生", "山东", "11岁", "围棋", "2", "3", "冲段备考，目标业余三段，需要复盘和死活题训练"},
};

// Lifetimes spread from 40 minutes to a day, so the rings show every form.
long long LifetimeOf(int index) {
  // Seconds, picked by index and repeating after nine: index 5 gets 600, index 9 gets 2400 again.
  // The index must not be negative.
  static const long long kLifetimes[] = {2400, 5400, 86400, 30000, 3700, 600, 14400, 50000, 7260};
  return kLifetimes[index % (sizeof(kLifetimes) / sizeof(kLifetimes[0]))];
}

// Refuses empty text, signs, spaces and leading zeros, so a malformed id gets its own answer
// instead of reaching atoi as 0.
bool IsDemandId(const std::string& text) {
  static const std::regex kShape("^[1-9]\\d{0,9}$");
  return std::regex_match(text, kShape);
}

// Four digits at most keep atoi in range and page * size small: 9999 * 100 is 999900.
bool IsSmallNumber(const std::string& text) {
  static const std::regex kShape("^\\d{1,4}$");
  return std::regex_match(text, kShape);
}

}  // namespace

// The caller holds mutex_. Everything but the creation time follows from the id's distance to
// kFirstDemandId, so a reset gives the same sequence again. Index 14, for example, gets lifetime
// 600, no picks left (14 % 11 is 3), pickCount 2 and demo entry 6.
void ServiceDouble::AddDemandLocked(long long createdAt) {
  // Ids only grow between resets and the map is ordered by id, so begin() is the demand added
  // first; dropping it keeps the list within kMaxDemands.
  if (demands_.size() >= kMaxDemands) demands_.erase(demands_.begin());
  const int index = nextDemandId_ - kFirstDemandId;
  Demand demand;
  demand.createdAt = createdAt;
  demand.lifetime = LifetimeOf(index);
  // Some demands are full already, so that every state of the grab button shows.
  demand.remainPicks = index % 11 == 3 ? 0 : 1;
  demand.pickCount = index % 4;
  demand.demo = index % static_cast<int>(sizeof(kDemoDemands) / sizeof(kDemoDemands[0]));
  demands_[nextDemandId_++] = demand;
}

// The caller holds mutex_. Ids start over, so an id handed out before the reset may name a
// different demand afterwards.
void ServiceDouble::ResetDemandsLocked() {
  demands_.clear();
  nextDemandId_ = kFirstDemandId;
  const long long now = LessonNowSeconds();
  // Posted over the last minutes, every one still open.
  for (int i = 0; i < kDemoDemandCount; ++i) AddDemandLocked(now - (kDemoDemandCount - i) * 10);
  // Arrivals are counted from now; an older value would make the next AgeDemandsLocked add a burst
  // on top of the demo demands.
  lastDemandAt_ = now;
  demandIntervalSeconds_ = kDemandIntervalSeconds;
}

// New demands that came in since the last look, one per interval of the lesson clock.
void ServiceDouble::AgeDemandsLocked() {
  const long long now = LessonNowSeconds();
  // An interval of 0 turns arrivals off; without this test the loop would add its full 20 on every
  // call.
  if (demandIntervalSeconds_ > 0) {
    int added = 0;
    // Each demand is stamped with the time it was due, and the remainder carries over: interval
    // 30, last 1000, now 1095 adds demands at 1030, 1060 and 1090 and leaves 5 seconds towards the
    // next.
    while (now - lastDemandAt_ >= demandIntervalSeconds_ && added < 20) {
      lastDemandAt_ += demandIntervalSeconds_;
      AddDemandLocked(lastDemandAt_);
      ++added;
    }
    // After a jump too long for 20 demands the rest are dropped, not saved for the next call. With
    // interval 30 and a jump of 750 seconds, 20 are added, 150 seconds remain, and counting
    // restarts at now.
    if (now - lastDemandAt_ >= demandIntervalSeconds_) lastDemandAt_ = now;
  }
}

// The page route and the test control both build on this object, so a changed key or value shows
// in both. The caller passes now, so one answer measures all its demands against the same moment.
Json::Value ServiceDouble::DemandJsonLocked(int id, const Demand& demand, long long now) const {
  const DemoDemand& demo = kDemoDemands[demand.demo];
  Json::Value out(Json::objectValue);
  out["id"] = id;
  out["age"] = demo.age;
  out["parentName"] = demo.parent;
  out["parentProvince"] = demo.province;
  out["portraiUrl"] = BaseUrl() + "/files/portrait.png";
  out["subject"] = demo.subject;
  out["comment"] = demo.comment;
  out["priceMin"] = demo.priceMin;
  out["priceMax"] = demo.priceMax;
  out["source"] = "app";
  // Clamped at 0 because the control route also lists expired demands: created 1000, lifetime 600,
  // now 1700 gives 0, not -100.
  out["remainSeconds"] =
      static_cast<Json::Int64>(std::max(0LL, demand.createdAt + demand.lifetime - now));
  out["pickCount"] = demand.pickCount;
  out["isPicked"] = demand.picked;
  out["remainPicks"] = demand.remainPicks;
  return out;
}

void ServiceDouble::AddDemandRoutes() {
  // One page of open demands, newest first; "start" counts pages.
  Add({"GET", "/demand/external/demand/teacher/status/page", false, Access::kSession,
       {"status", "start", "limit"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string start = req.get_param_value("start");
         const std::string limit = req.get_param_value("limit");
         // The shape checks come before atoi, and "start" may be 0, the first page, while "limit"
         // must be 1 to 100.
         if (req.get_param_value("status") != "0" || !IsSmallNumber(start) ||
             !IsSmallNumber(limit) || std::atoi(limit.c_str()) < 1 ||
             std::atoi(limit.c_str()) > 100) {
           ReplyEnvelope(res, 50001, "分页参数有误", Json::Value());
           return;
         }
         const int page = std::atoi(start.c_str());
         const int size = std::atoi(limit.c_str());
         std::lock_guard<std::mutex> lock(mutex_);
         // Arrivals are caught up on here, when a page is asked for, so no timer is needed; it
         // must precede the walk for due demands to be listed.
         AgeDemandsLocked();
         const long long now = LessonNowSeconds();
         Json::Value open(Json::arrayValue);
         // Walking backwards gives the highest id first. Picked and full demands stay listed until
         // their lifetime ends.
         for (auto it = demands_.rbegin(); it != demands_.rend(); ++it)
           if (it->second.createdAt + it->second.lifetime > now)
             open.append(DemandJsonLocked(it->first, it->second, now));
         // The page is cut after expired demands are filtered out, so they leave no gaps. Page 2
         // of size 10 covers positions 20 to 29; a page past the end is an empty array, not an
         // error.
         Json::Value data(Json::arrayValue);
         for (Json::ArrayIndex i = static_cast<Json::ArrayIndex>(page * size);
              i < open.size() && i < static_cast<Json::ArrayIndex>((page + 1) * size); ++i)
           data.append(open[i]);
         ReplyEnvelope(res, 0, "", data);
       }});

  Add({"POST", "/demand/external/demand/pick", false, Access::kSession, {"demandId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("demandId");
         if (!IsDemandId(id)) {
           ReplyEnvelope(res, 50001, "需求参数有误", Json::Value());
           return;
         }
         // Held from the lookup to the update, so of two simultaneous picks only one can find the
         // demand free.
         std::lock_guard<std::mutex> lock(mutex_);
         const auto found = demands_.find(std::atoi(id.c_str()));
         if (found == demands_.end()) {
           ReplyEnvelope(res, 50002, "该需求不存在", Json::Value());
           return;
         }
         Demand& demand = found->second;
         // Tested before "taken", so an expired demand answers 50004 even if it was picked. The
         // last second counts as closed, matching the page route's filter.
         if (demand.createdAt + demand.lifetime <= LessonNowSeconds()) {
           ReplyEnvelope(res, 50004, "抢单已结束", Json::Value());
           return;
         }
         // remainPicks alone can refuse: a demand created full has picked still false.
         if (demand.picked || demand.remainPicks <= 0) {
           ReplyEnvelope(res, 50003, "手慢了，该单已被抢走", Json::Value());
           return;
         }
         demand.picked = true;
         demand.remainPicks -= 1;
         demand.pickCount += 1;
         ReplyEnvelope(res, 0, "抢单成功", Json::Value(true));
       }});
}

// GET /__test/demands: {"demands":[{id, picked, pickCount, remainPicks, remainSeconds}],
// "intervalSeconds"}. POST with action=
//   add&count=N            N new demands now
//   interval&seconds=N     a new demand every N s of the lesson clock (0: none)
//   clear                  no demands at all
//   demo                   the demo demands again
void ServiceDouble::HandleDemandControl(const httplib::Request& req, httplib::Response& res) {
  Json::Value out(Json::objectValue);
  std::lock_guard<std::mutex> lock(mutex_);
  // Each refused action returns before changing state. A GET or an accepted POST goes on to the
  // listing below, so a POST answers with the resulting state.
  if (req.method == "POST") {
    const std::string action = req.get_param_value("action");
    if (action == "add") {
      const std::string count = req.get_param_value("count");
      if (!IsSmallNumber(count) || std::atoi(count.c_str()) < 1 ||
          std::atoi(count.c_str()) > static_cast<int>(kMaxDemands)) {
        out["error"] = "count: 1 to 500";
        ReplyJson(res, out, 400);
        return;
      }
      // Adding kMaxDemands at once pushes out every earlier demand.
      for (int i = std::atoi(count.c_str()); i > 0; --i) AddDemandLocked(LessonNowSeconds());
    } else if (action == "interval") {
      const std::string seconds = req.get_param_value("seconds");
      if (!IsSmallNumber(seconds)) {
        out["error"] = "seconds: 0 to 9999";
        ReplyJson(res, out, 400);
        return;
      }
      demandIntervalSeconds_ = std::atoi(seconds.c_str());
      // Restarting the count makes the first arrival come a full new interval later: set to 60 at
      // 1000, it is due at 1060.
      lastDemandAt_ = LessonNowSeconds();
    } else if (action == "clear") {
      // Ids, interval and last arrival time stay, so new demands keep coming and old ids are not
      // reused.
      demands_.clear();
    } else if (action == "demo") {
      ResetDemandsLocked();
    } else {
      out["error"] = "action must be add, interval, clear or demo";
      ReplyJson(res, out, 400);
      return;
    }
  }
  const long long now = LessonNowSeconds();
  Json::Value list(Json::arrayValue);
  // Lists in id order, oldest first, expired demands included. AgeDemandsLocked is not called
  // here, so arrivals that are due appear only once a page has been requested.
  for (const auto& entry : demands_) {
    Json::Value d = DemandJsonLocked(entry.first, entry.second, now);
    Json::Value brief(Json::objectValue);
    for (const char* key : {"id", "isPicked", "pickCount", "remainPicks", "remainSeconds"})
      brief[key] = d[key];
    list.append(brief);
  }
  out["demands"] = list;
  out["intervalSeconds"] = static_cast<Json::Int64>(demandIntervalSeconds_);
  ReplyJson(res, out);
}

}  // namespace service_double
