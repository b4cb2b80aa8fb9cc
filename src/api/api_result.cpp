/*
 * Holds a parsed service reply in a record that copies of an ApiResult share. Setters go through
 * MutableRecord, which clones a shared record first, so a change never shows in another copy.
 * ParseApiResult fills a new record and swaps it in at the end. A moved-from result has no record:
 * its getters return defaults and its setters do nothing.
 */
#include "api/api_result.h"

#include <cstring>

#include "api/api_log.h"
#include "common/json_util.h"
#include "base/utf_util.h"

// The getters return references, so they need a null value that outlives the call.
const Json::Value kApiNullValue;
const char kApiMsgConnectFailed[] = "连接服务器失败";
const char kApiMsgNoResponse[] = "服务器未响应";

namespace {

// In "data" this is one member with a dot in its name, not an object "captcha" holding "enabled".
const char kCaptchaMember[] = "captcha.enabled";

// Fills the record from a reply root that is thrown away next: the payloads are moved
// out of it, so a large "data" is not copied once more.
void TakeFromRoot(ApiResultData& record, Json::Value& root) {
  record.code = json_util::GetInt(root, "code");
  record.msg = json_util::GetString(root, "msg");
  record.otherMsg = json_util::GetString(root, "otherMsg");
  // The record may be a copy of an earlier one, and removeMember leaves its target alone when the
  // member is missing, so old payloads have to be cleared first.
  record.data = Json::Value();
  record.extraData = Json::Value();
  // JsonCpp allows removeMember only on an object or null, and a reply can also be an array or a
  // plain value.
  if (root.isObject()) {
    root.removeMember("data", &record.data);
    root.removeMember("extraData", &record.extraData);
  }
  record.parsed = true;
}

}  // namespace

ApiResult::ApiResult() : record_(std::make_shared<ApiResultData>()) {}

ApiResult::ApiResult(const Json::Value& root) {
  auto record = std::make_shared<ApiResultData>();
  // TakeFromRoot empties the root it is given, so the caller's value is copied first.
  Json::Value copy = root;
  TakeFromRoot(*record, copy);
  record_ = std::move(record);
}

// With takeOver the two results share one record, or both have none. Without it this one gets its
// own copy, or a new record when other has none.
ApiResult::ApiResult(const ApiResult& other, bool takeOver) {
  if (takeOver) {
    record_ = other.record_;
  } else {
    record_ = other.record_ ? std::make_shared<ApiResultData>(*other.record_)
                            : std::make_shared<ApiResultData>();
  }
}

ApiResult::ApiResult(ApiResult&& other) noexcept : record_(std::move(other.record_)) {
  other.record_.reset();
}

ApiResult& ApiResult::operator=(const ApiResult& other) {
  record_ = other.record_;
  return *this;
}

ApiResult& ApiResult::operator=(ApiResult&& other) noexcept {
  if (this != &other) {
    record_ = std::move(other.record_);
    other.record_.reset();
  }
  return *this;
}

ApiResult::~ApiResult() = default;

// Copy on write: if b is a copy of a, b.SetCode(5) first gives b its own record and a keeps its
// code. The cast is valid because the records are created as non-const objects.
ApiResultData* ApiResult::MutableRecord() {
  if (!record_) return nullptr;
  if (record_.use_count() > 1) record_ = std::make_shared<ApiResultData>(*record_);
  return const_cast<ApiResultData*>(record_.get());
}

int ApiResult::GetCode() const { return record_ ? record_->code : 0; }
std::string ApiResult::GetMsg() const { return record_ ? record_->msg : std::string(); }
std::string ApiResult::GetOtherMsg() const {
  return record_ ? record_->otherMsg : std::string();
}
const Json::Value& ApiResult::GetData() const { return record_ ? record_->data : kApiNullValue; }
const Json::Value& ApiResult::GetExtraData() const {
  return record_ ? record_->extraData : kApiNullValue;
}
// A missing member and a null one give the same null value. The reference otherwise points into
// the record, so it is good only as long as a result holds that record.
const Json::Value& ApiResult::GetDataValue(const char* key) const {
  if (!record_) return kApiNullValue;
  const Json::Value& v = json_util::Member(record_->data, key);
  return v.isNull() ? kApiNullValue : v;
}
bool ApiResult::GetDataBool(const char* key) const {
  return json_util::ToBool(GetDataValue(key));
}
int ApiResult::GetDataInt(const char* key) const { return json_util::ToInt(GetDataValue(key)); }
int64_t ApiResult::GetDataInt64(const char* key) const {
  return json_util::ToInt64(GetDataValue(key));
}
double ApiResult::GetDataDouble(const char* key) const {
  return json_util::ToDouble(GetDataValue(key));
}
std::string ApiResult::GetDataString(const char* key) const {
  return json_util::ToString(GetDataValue(key));
}
bool ApiResult::HasDataKey(const char* key) const {
  return record_ && json_util::HasMember(record_->data, key);
}
// Also true for a missing key, but false when there is no record at all.
bool ApiResult::IsDataNull(const char* key) const {
  return record_ && GetDataValue(key).isNull();
}
bool ApiResult::IsParsed() const { return record_ && record_->parsed; }
// Code 0 alone is not enough, since GetCode also gives 0 without a record.
bool ApiResult::IsSuccess() const { return record_ && record_->parsed && record_->code == 0; }
// Not the opposite of IsSuccess: a parsed reply with code 5 is neither.
bool ApiResult::IsFailed() const { return record_ && record_->code < 0; }

void ApiResult::SetCode(int code) {
  if (ApiResultData* r = MutableRecord()) r->code = code;
}

void ApiResult::SetMsg(const std::wstring& msg) {
  if (ApiResultData* r = MutableRecord()) r->msg = UTF16ToUTF8(msg);
}

// The checks come first, so a shared record is not cloned when there is nothing to cut. Ten items
// with maxItems 3 leave the first three.
void ApiResult::CutDataArray(unsigned maxItems) {
  if (!record_ || !record_->data.isArray() || record_->data.size() <= maxItems) return;
  if (ApiResultData* r = MutableRecord()) r->data.resize(maxItems);
}

// Works on a copy, so other results that share the old record keep it. When parsing fails, only
// code, msg and parsed change, and payloads from before stay.
void ParseApiResult(std::string body, ApiResult& result) {
  auto record = result.record_ ? std::make_shared<ApiResultData>(*result.record_)
                               : std::make_shared<ApiResultData>();
  Json::Value root;
  if (json_util::ParseJson(body, root)) {
    TakeFromRoot(*record, root);
    if (json_util::HasMember(root, kCaptchaMember)) {
      const Json::Value& captcha = json_util::Member(root, kCaptchaMember);
      // A reply without data still has to carry the flag: a root with only "code" and the captcha
      // member ends with a data object that holds just that member.
      if (record->data.isNull()) record->data = Json::Value(Json::objectValue);
      // Only an object can take a member; other data stays as it came.
      if (record->data.isObject()) record->data[kCaptchaMember] = captcha;
    }
  } else {
    api_log::Write(api_log::kErr, "api_result", __LINE__, L"parse failed: {0}",
                   {api_log::Excerpt(body)});
    record->code = -1;
    record->msg = kApiMsgNoResponse;
    record->parsed = false;
  }
  result.record_ = std::move(record);
}
