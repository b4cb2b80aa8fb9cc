#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The one-to-one lesson's requests besides the call and lesson start: the service clock,
// the end of the lesson's IM, the student's balance, the price, the active-channel report.
// Each sends one signed request and answers its callback exactly once, on the HTTP
// completion thread, also when the request fails (with the failure's code). The message
// is the reply's "msg" as UTF-16, empty when it is not valid UTF-8. No state is kept;
// any thread may call them, and several requests may be outstanding at once.
namespace One2OneCourseApi {

using ServerTimeCallback =
    std::function<void(int code, const std::wstring& msg, uint64_t serverTime)>;
using EndImCallback = std::function<void(int code, int data, const std::wstring& msg)>;
using AccountRelCallback =
    std::function<void(int code, const std::wstring& msg, double balance)>;
using ResultCallback = std::function<void(int code, const std::wstring& msg)>;

// The server time ("data") on success, 0 otherwise. An empty callback drops the result.
void GetServerTime(ServerTimeCallback callback);
// Ends the IM record imId with the peer; data is the reply's "data" as an int whatever the
// code (0 for null or anything but a number).
void EndIm(uint64_t imId, int64_t peerId, EndImCallback callback);
// The student's balance (data "balance") on success, 0 otherwise.
void GetAccountRel(int64_t peerId, AccountRelCallback callback);
// Sets the student's price; the text goes out exactly as given. A failure is logged to
// the lesson log before the callback runs.
void ChangePrice(uint64_t parentId, const std::string& price, ResultCallback callback);
// Reports the lesson channel as active (the one form field "channelName").
void ReportActiveIm(const std::string& channelName, ResultCallback callback);

}  // namespace One2OneCourseApi
