#pragma once

#include <json/value.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/bill_records.h"

class ApiResult;
class LoginUserInfo;

// The account's three reads of the service: the balance, the bills one page at a time
// and the teacher's public profile. Each call returns at once; its callback runs once
// with the reply's code and, on failure, the service's message. The balance and the
// profile are written into LoginUserInfo on the application's thread, and their
// callbacks run there after the write, so a caller reads the new values as soon as it
// is called. The bill callback runs on the HTTP completion thread.
using AccountCodeCallback = std::function<void(int code, std::wstring message)>;
using BillQueryCallback =
    std::function<void(int code, std::wstring message, std::vector<BillItemInfo> bills)>;

void RequestTeacherBalance(AccountCodeCallback callback);
// `page` counts from 0; the request asks from page * pageSize, at most pageSize bills.
void RequestBillQuery(int page, int pageSize, BillQueryCallback callback);
void RequestAccountTeacherDetailView(int64_t teacherId, AccountCodeCallback callback);

// Bills are read from an array only; anything else is an empty list. At most maxBills
// (a page's size; never more than kMaxBillsPerReply) elements are read, however long
// the reply.
constexpr size_t kMaxBillsPerReply = 1000;
BillItemInfo ReadBillItem(const Json::Value& item);
std::vector<BillItemInfo> ReadBillList(const Json::Value& data,
                                       size_t maxBills = kMaxBillsPerReply);

// The profile as one reply gives it. A list is replaced only when the reply holds an
// array for it; the scalars are always overwritten.
struct TeacherDetailView {
  double coursePrice = 0;
  std::wstring chessType;
  int verifyStatus = 0;
  int teachAge = 0;
  std::wstring rank;
  std::string portraitUrl;
  double score = 0;
  std::string nickName;
  std::wstring country;
  std::string region;
  std::wstring introduce;
  int studentCount = 0;
  int teachMinutes = 0;
  bool hasTagList = false;
  std::vector<std::wstring> tagList;
  bool hasVerifyInfo = false;
  std::vector<std::wstring> verifyInfo;
};
TeacherDetailView ReadTeacherDetailView(const Json::Value& data);
void ApplyTeacherDetailView(const TeacherDetailView& view, LoginUserInfo* user);
void ApplyTeacherBalance(const Json::Value& data, LoginUserInfo* user);

// The failure message of a reply: empty on success, else its "msg" in UTF-16.
std::wstring AccountReplyMessage(const ApiResult& result);

// How both bill lists show a bill.
// "%04d-%02d-%02d %02d:%02d" of the bill's time in local time.
QString FormatBillTime(int64_t gmtModify);
// Fen as yuan with two decimals, every digit kept, and the sign in front: "+" for 0 and
// above.
QString FormatSignedFen(int64_t fen);
// "交易成功", "交易失败", "交易处理中" for "payed", "failed", "waiting"; else empty.
QString BillStatusText(const std::string& status);
// Title, "-", description.
QString BillNameText(const BillItemInfo& bill);
