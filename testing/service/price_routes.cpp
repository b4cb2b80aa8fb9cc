// The one-to-one lesson price a teacher sets for a student before a lesson.

#include "service_double.h"

#include <json/json.h>

#include <cstdlib>
#include <regex>

namespace service_double {

namespace {

// A price the service takes: 0 to 30 yuan a minute, at most one decimal ("2", "2.5",
// "30.0"). The client formats with one decimal, so "30.0" must pass.
bool ValidPrice(const std::string& text) {
  static const std::regex kShape("^\\d{1,2}(\\.\\d)?$");
  if (!std::regex_match(text, kShape)) return false;
  return std::strtod(text.c_str(), nullptr) <= 30.0;
}

bool ValidId(const std::string& text) {
  static const std::regex kShape("^[1-9]\\d{0,18}$");
  return std::regex_match(text, kShape);
}

}  // namespace

void ServiceDouble::AddPriceRoutes() {
  Add({"PUT", "/im/external/tea-stu/price", false, Access::kSession, {"parentId", "price"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("parentId");
         const std::string price = req.get_param_value("price");
         if (!ValidId(id)) {
           ReplyEnvelope(res, 30001, "学生信息有误", Json::Value());
           return;
         }
         if (!ValidPrice(price)) {
           ReplyEnvelope(res, 30002, "价格需在0到30元之间，最多一位小数", Json::Value());
           return;
         }
         {
           std::lock_guard<std::mutex> lock(mutex_);
           if (prices_.size() >= kMaxPrices && !prices_.count(id)) {
             ReplyEnvelope(res, 30003, "修改过于频繁，请稍后再试", Json::Value());
             return;
           }
           prices_[id] = price;
         }
         Json::Value data;
         data["parentId"] = id;
         data["price"] = price;
         ReplyEnvelope(res, 0, "修改成功", data);
       }});
}

Json::Value ServiceDouble::PricesJson() const {
  Json::Value out(Json::objectValue);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : prices_) out[entry.first] = entry.second;
  return out;
}

}  // namespace service_double
