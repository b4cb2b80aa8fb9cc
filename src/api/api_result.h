#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include <QMetaType>

// One reply of the service's REST API: "code" (0 = success), "msg", "otherMsg",
// "data", "extraData" and whether a body was read as JSON. The client sets code -1
// itself: "连接服务器失败" when no reply came, "服务器未响应" when it was not JSON.
struct ApiResultData {
  int code = 0;
  std::string msg;
  std::string otherMsg;
  Json::Value data;
  Json::Value extraData;
  bool parsed = false;
};

// The null value the accessors hand out when a result holds no record.
extern const Json::Value kApiNullValue;

// Handle of one reply record. Copies share the record, which is never changed once
// shared (a setter on a shared record changes a private copy), so every receiver of a
// queued signal sees the same data; a move leaves the source without a record, and a
// handle without a record answers every accessor with its default.
class ApiResult {
 public:
  ApiResult();
  explicit ApiResult(const Json::Value& root);
  // takeOver kept for callers that ask for it: true shares the record, false makes a
  // deep copy of it.
  ApiResult(const ApiResult& other, bool takeOver = true);
  ApiResult(ApiResult&& other) noexcept;
  ApiResult& operator=(const ApiResult& other);
  ApiResult& operator=(ApiResult&& other) noexcept;
  ~ApiResult();

  bool HasRecord() const { return record_ != nullptr; }

  int GetCode() const;
  std::string GetMsg() const;
  std::string GetOtherMsg() const;
  const Json::Value& GetData() const;
  const Json::Value& GetExtraData() const;
  const Json::Value& GetDataValue(const char* key) const;
  bool GetDataBool(const char* key) const;
  int GetDataInt(const char* key) const;
  int64_t GetDataInt64(const char* key) const;
  double GetDataDouble(const char* key) const;
  std::string GetDataString(const char* key) const;
  bool HasDataKey(const char* key) const;
  bool IsDataNull(const char* key) const;
  bool IsParsed() const;
  bool IsSuccess() const;
  bool IsFailed() const;

  void SetCode(int code);
  void SetMsg(const std::wstring& msg);
  // Keeps at most the first maxItems elements of a "data" array (a page reply never
  // holds more than the page asked for); any other "data" stays as it is.
  void CutDataArray(unsigned maxItems);

 private:
  friend void ParseApiResult(std::string body, ApiResult& result);
  ApiResultData* MutableRecord();

  std::shared_ptr<const ApiResultData> record_;
};

// Reads a reply body (up to its first NUL) into result. Not JSON: code -1 and
// "服务器未响应", with one error line in the log.
void ParseApiResult(std::string body, ApiResult& result);

// The client's own failure texts.
extern const char kApiMsgConnectFailed[];  // "连接服务器失败": no reply
extern const char kApiMsgNoResponse[];     // "服务器未响应": reply not JSON

Q_DECLARE_METATYPE(ApiResult)
