/*
 * Asks the service for the teacher's balance, bills and profile, turns the JSON replies into plain
 * values and makes the texts a bill row shows. A request function hands ApiCaller a lambda; a
 * successful reply goes through a Read or Apply function, and the caller's callback gets code and
 * message either way. Balance and profile end in the shared LoginUserInfo, so those two pass
 * through OnAppThread, while bills go straight to the callback as a list of their own.
 */
#include "account/account_api.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/money_text.h"
#include "login/login_user_info.h"

namespace {

std::wstring Text16(const Json::Value& object, const char* key) {
  return UTF8ToUTF16(json_util::GetString(object, key));
}

// Texts of an array, each to UTF-16; a bounded number of them.
std::vector<std::wstring> TextList(const Json::Value& array) {
  constexpr Json::ArrayIndex kMaxTexts = 200;
  std::vector<std::wstring> texts;
  for (Json::ArrayIndex i = 0; i < array.size() && i < kMaxTexts; ++i)
    texts.push_back(UTF8ToUTF16(json_util::ToString(array[i])));
  return texts;
}

// The writes into the teacher's record happen on the application's thread, which is
// the only one that reads it; the callback follows them there.
void OnAppThread(std::function<void()> task) {
  // Without an application object the task is dropped, and the callback it carries with it.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Queued even when the caller is already on the application's thread, so the task runs from the
  // event loop and not inside this call.
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace

std::wstring AccountReplyMessage(const ApiResult& result) {
  return result.IsSuccess() ? std::wstring() : UTF8ToUTF16(result.GetMsg());
}

BillItemInfo ReadBillItem(const Json::Value& item) {
  BillItemInfo bill;
  bill.gmtModify = json_util::GetInt64(item, "gmtModify");
  bill.title = Text16(item, "title");
  bill.description = Text16(item, "description");
  bill.amount = json_util::GetInt64(item, "amount");
  bill.status = json_util::GetString(item, "status");
  bill.execReasonId = json_util::GetInt(item, "execReasonId");
  bill.signedAmount = json_util::GetInt64(item, "signedAmount");
  return bill;
}

std::vector<BillItemInfo> ReadBillList(const Json::Value& data, size_t maxBills) {
  std::vector<BillItemInfo> bills;
  if (!data.isArray()) return bills;
  // The smaller limit wins: maxBills 20 reads 20 of 35 elements, and maxBills 5000 is cut to 1000.
  maxBills = std::min(maxBills, kMaxBillsPerReply);
  for (Json::ArrayIndex i = 0; i < data.size() && i < maxBills; ++i)
    bills.push_back(ReadBillItem(data[i]));
  return bills;
}

TeacherDetailView ReadTeacherDetailView(const Json::Value& data) {
  TeacherDetailView view;
  view.coursePrice = json_util::GetDouble(data, "coursePrice");
  view.chessType = Text16(data, "chessType");
  view.verifyStatus = json_util::GetInt(data, "verifyStatus");
  view.teachAge = json_util::GetInt(data, "teachAge");
  view.rank = Text16(data, "rank");
  view.portraitUrl = json_util::GetString(data, "photoUrl");
  view.score = json_util::GetDouble(data, "score");
  view.nickName = json_util::GetString(data, "nickName");
  view.country = Text16(data, "country");
  view.region = json_util::GetString(data, "region");
  view.introduce = Text16(data, "introduce");
  view.studentCount = json_util::GetInt(data, "stuNumber");
  view.teachMinutes = json_util::GetInt(data, "teachMinites");
  const Json::Value& tags = json_util::Member(data, "tagList");
  // The flag is set and tested in one step. An empty array sets it and later clears the teacher's
  // tags; a missing member leaves it false and the old tags stay.
  if ((view.hasTagList = tags.isArray())) view.tagList = TextList(tags);
  const Json::Value& verify = json_util::Member(data, "verfiyInfo");
  if ((view.hasVerifyInfo = verify.isArray())) view.verifyInfo = TextList(verify);
  return view;
}

void ApplyTeacherDetailView(const TeacherDetailView& view, LoginUserInfo* user) {
  user->coursePrice = view.coursePrice;
  user->chessType = view.chessType;
  user->verifyStatus = view.verifyStatus;
  user->teachAge = view.teachAge;
  user->rank = view.rank;
  user->SetPortraitUrl(view.portraitUrl);
  user->score = view.score;
  user->SetNickName(view.nickName);
  user->SetCountry(view.country);
  user->SetProvince(view.region);
  user->introduce = view.introduce;
  user->stuNumber = view.studentCount;
  user->teachMinutes = view.teachMinutes;
  if (view.hasTagList) user->tagList.assign(view.tagList.begin(), view.tagList.end());
  if (view.hasVerifyInfo) user->verifyInfo.assign(view.verifyInfo.begin(), view.verifyInfo.end());
}

void ApplyTeacherBalance(const Json::Value& data, LoginUserInfo* user) {
  // Both amounts are yuan in a double, unlike a bill's signedAmount, which is a whole number of
  // fen.
  user->balance = json_util::GetDouble(data, "balance");
  user->totalGain = json_util::GetDouble(data, "totalGain");
}

void RequestTeacherBalance(AccountCodeCallback callback) {
  ApiCaller().AsyncGet(PATH_TEACHER_BALANCE, ApiParams(), [callback](ApiResult result) {
    // The result is captured by value because the queued task runs after this lambda has returned.
    // A failed reply skips the write, so the old amounts stay, but the callback still gets its
    // code.
    OnAppThread([callback, result] {
      if (result.IsSuccess()) ApplyTeacherBalance(result.GetData(), LoginUserInfo::GetInstance());
      if (callback) callback(result.GetCode(), AccountReplyMessage(result));
    });
  }, false);
}

void RequestBillQuery(int page, int pageSize, BillQueryCallback callback) {
  ApiParams params;
  // The service is given a row offset, not a page number: page 2 of 20 bills asks from 40.
  params["offset"] = IntToString(page * pageSize);
  params["limit"] = IntToString(pageSize);
  // A negative pageSize cast to size_t would become a huge limit, so zero and below give 0 and no
  // bill is read.
  const size_t maxBills = pageSize > 0 ? static_cast<size_t>(pageSize) : 0;
  ApiCaller().AsyncGet(PATH_BILL_QUERY, params, [callback, maxBills](ApiResult result) {
    std::vector<BillItemInfo> bills;
    // A page holds at most the page asked for, whatever the reply says.
    if (result.IsSuccess()) bills = ReadBillList(result.GetData(), maxBills);
    if (callback) callback(result.GetCode(), AccountReplyMessage(result), std::move(bills));
  }, false);
}

void RequestAccountTeacherDetailView(int64_t teacherId, AccountCodeCallback callback) {
  ApiParams params;
  params["teacherId"] = Int64ToString(teacherId);
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL_VIEW, params, [callback](ApiResult result) {
    // Read where the reply arrived; only the write waits for the application's thread.
    auto view = std::make_shared<TeacherDetailView>();
    if (result.IsSuccess()) *view = ReadTeacherDetailView(result.GetData());
    // The view is shared, so copying the task copies a pointer and not the strings and lists.
    // After a failed reply it holds only defaults, which the check below keeps off the teacher's
    // record.
    OnAppThread([callback, result, view] {
      if (result.IsSuccess()) ApplyTeacherDetailView(*view, LoginUserInfo::GetInstance());
      if (callback) callback(result.GetCode(), AccountReplyMessage(result));
    });
  }, false);
}

QString FormatBillTime(int64_t gmtModify) {
  const nbase::Time::TimeStruct t =
      nbase::Time::FromTimeT(static_cast<std::time_t>(gmtModify)).ToTimeStruct(true);
  char text[64];
  // Zero padding keeps the columns straight: month 3, day 5 at 9:07 ends in "03-05 09:07".
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", t.year_, t.month_,
                t.day_of_month_, t.hour_, t.minute_);
  return QString::fromLatin1(text);
}

QString FormatSignedFen(int64_t fen) { return FenText(fen, true); }

QString BillStatusText(const std::string& status) {
  if (status == "payed") return QStringLiteral("交易成功");
  if (status == "failed") return QStringLiteral("交易失败");
  if (status == "waiting") return QStringLiteral("交易处理中");
  // An unknown status is no error: the empty text makes SetBillInfo leave the cell as it is.
  return QString();
}

QString BillNameText(const BillItemInfo& bill) {
  // The dash is added even when a part is empty, so a title without a description ends in "-".
  return QString::fromStdWString(bill.title) + QLatin1Char('-') +
         QString::fromStdWString(bill.description);
}
