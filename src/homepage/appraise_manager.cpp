/*
 * Runs the exchanges with the service that follow a lesson and opens the window each one leads to.
 * The static requests send a GET and read the reply into records; the manager's members chain them
 * through weak callbacks, and signals connected to its own slots open the windows. A closed lesson
 * passes through two requests to one of two windows, while a check for uncommented lessons fills
 * pendingLessons, which is worked off from the front. Standard texts come from the queue in hand,
 * the dictionary cache or a fetch, in that order.
 */
#include "homepage/appraise_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/money_text.h"
#include "homepage/bill_form_ex.h"
#include "homepage/dictionary_manager.h"
#include "homepage/evaluate_form_ex.h"

// The sign goes before the formatting, so -12.5 and 12.5 give the same text.
std::string AbsAmountText(double amount) { return YuanText(std::fabs(amount)).toStdString(); }

namespace {

std::wstring Message(const ApiResult& result) { return UTF8ToUTF16(result.GetMsg()); }

// The lesson-bill reply's keys.
AppraiseBillInfo ReadBill(const Json::Value& data) {
  using namespace json_util;
  // The course id is not read here: the slots that open the windows put in the id that was asked
  // for.
  AppraiseBillInfo bill;
  bill.teacherName = UTF8ToUTF16(GetString(data, "scholarName"));
  bill.startTime = GetInt64(data, "gmtCreate");
  bill.endTime = GetInt64(data, "gmtEnd");
  bill.teacherPortrait = GetString(data, "scholarPortrait");
  bill.price = GetDouble(data, "price");
  bill.studentPay = GetDouble(data, "parentPay");
  bill.teacherGet = GetDouble(data, "scholarGet");
  bill.dealCharge = GetDouble(data, "dealCharge");
  bill.studentDealCharge = GetDouble(data, "parentDealCharge");
  bill.studentName = UTF8ToUTF16(GetString(data, "parentName"));
  bill.studentPortrait = GetString(data, "parentPortrait");
  return bill;
}

// An element of the uncommented-lessons reply.
AppraiseBillInfo ReadLesson(const Json::Value& element) {
  using namespace json_util;
  // One reply carries many lessons, so here the course id has to come from the element itself.
  AppraiseBillInfo bill;
  bill.startTime = GetInt64(element, "startTime");
  bill.endTime = GetInt64(element, "endTime");
  bill.price = GetDouble(element, "price");
  bill.studentPay = GetDouble(element, "studentPay");
  bill.teacherGet = GetDouble(element, "teacherGet");
  bill.dealCharge = GetDouble(element, "dealCharge");
  bill.studentDealCharge = GetDouble(element, "studentDealCharge");
  // The service sends the id as a number that may be a double: it is cut toward zero.
  const Json::Value& id = Member(element, "courseId");
  // An id sent as 1234.9 becomes 1234.
  bill.courseId = id.isDouble() ? static_cast<int64_t>(std::trunc(ToDouble(id))) : ToInt64(id);
  bill.studentName = UTF8ToUTF16(GetString(element, "studentName"));
  bill.studentPortrait = GetString(element, "studentPortrait");
  return bill;
}

// Lists longer than this are not a real backlog of one teacher.
constexpr Json::ArrayIndex kMaxUncommentedLessons = 500;
constexpr Json::ArrayIndex kMaxStandardAppraises = 500;

}  // namespace

// A failed reply gives a default bill, so a caller has to tell failure by the code and not by the
// record.
AppraiseBillInfo AppraiseManager::ReadOnlineCourse(const ApiResult& result) {
  if (!result.IsSuccess()) return AppraiseBillInfo();
  return ReadBill(result.GetData());
}

// A failed reply reads as false, just like a lesson that needs no evaluation;
// OnOneToOneLessonClosed therefore tests the code before the flag.
bool AppraiseManager::ReadNeedAppraise(const ApiResult& result) {
  if (result.GetCode() != 0) return false;
  return json_util::ToBool(result.GetData());
}

std::vector<AppraiseBillInfo> AppraiseManager::ReadUncommentedLessons(const ApiResult& result) {
  std::vector<AppraiseBillInfo> lessons;
  const Json::Value& data = result.GetData();
  if (result.GetCode() != 0 || !data.isArray()) return lessons;
  // Of 620 elements the first 500 are read and the rest dropped. Reply order is kept, and it
  // becomes the order in which the windows appear.
  for (Json::ArrayIndex i = 0; i < data.size() && i < kMaxUncommentedLessons; ++i)
    lessons.push_back(ReadLesson(data[i]));
  return lessons;
}

// A failed reply, or data that is not an array, gives an empty queue. RequestStandardAppraise
// treats an empty queue as not loaded, so the next request looks for texts again.
StandardAppraiseQueue AppraiseManager::ReadStandardAppraises(const ApiResult& result) {
  StandardAppraiseQueue texts;
  const Json::Value& data = result.GetData();
  if (!result.IsSuccess() || !data.isArray()) return texts;
  for (Json::ArrayIndex i = 0; i < data.size() && i < kMaxStandardAppraises; ++i) {
    StandardAppraise text;
    text.content = UTF8ToUTF16(json_util::GetString(data[i], "content"));
    text.id = json_util::GetInt64(data[i], "id");
    texts.push(std::move(text));
  }
  return texts;
}

void AppraiseManager::RequestOnlineCourse(int64_t courseId, BillCallback callback) {
  ApiCaller caller;
  caller.AsyncGet(PATH_COURSE_ONLINE, {{"id", std::to_string(courseId)}},
                  [callback](ApiResult result) {
                    // The reader runs whatever the code is, so the callback also gets a bill, a
                    // default one, when the request failed.
                    const AppraiseBillInfo bill = ReadOnlineCourse(result);
                    if (callback) callback(result.GetCode(), Message(result), bill);
                  },
                  false);
}

void AppraiseManager::RequestNeedAppraise(int64_t courseId, NeedAppraiseCallback callback) {
  ApiCaller caller;
  caller.AsyncGet(PATH_NEED_APPRAISE, {{"courseId", std::to_string(courseId)}},
                  [callback](ApiResult result) {
                    const bool need = ReadNeedAppraise(result);
                    if (callback) callback(result.GetCode(), Message(result), need);
                  },
                  false);
}

void AppraiseManager::RequestUncommentedLessons(LessonsCallback callback) {
  ApiCaller caller;
  caller.AsyncGet(PATH_RECORD_UNCOMMENT, {},
                  [callback](ApiResult result) {
                    std::vector<AppraiseBillInfo> lessons = ReadUncommentedLessons(result);
                    if (callback) callback(result.GetCode(), Message(result), std::move(lessons));
                  },
                  false);
}

void AppraiseManager::FetchStandardAppraiseList(int contentType, StandardAppraiseCallback callback) {
  DictionaryManager::Instance().RequestTypeOnce(
      contentType,
      [callback](ApiResult result) {
        // The queue is local to this lambda and passed by reference: a callback that wants to keep
        // the texts has to copy or move them before it returns.
        StandardAppraiseQueue texts = ReadStandardAppraises(result);
        if (callback) callback(result.GetCode(), Message(result), texts);
      },
      true);
}

// The object is created by the first call and never deleted. A QObject belongs to the thread that
// creates it, so the first call has to come from the UI thread for the queued replies to be
// handled there.
AppraiseManager* AppraiseManager::GetInstance() {
  static AppraiseManager* instance = new AppraiseManager;
  return instance;
}

AppraiseManager::AppraiseManager() {
  // No receiver is registered at this point, so even texts found in the cache at once emit no
  // signal before the connections below exist.
  RequestStandardAppraise();
  connect(this, &AppraiseManager::SignalOpenEvaluateForm, this,
          &AppraiseManager::SlotOpenEvaluateForm);
  connect(this, &AppraiseManager::SignalOpenBillForm, this, &AppraiseManager::SlotOpenBillForm);
  connect(this, &AppraiseManager::SignalShowForceEvaluate, this,
          &AppraiseManager::SlotShowForceEvaluate);
  connect(this, &AppraiseManager::SignalSendStandardAppraise, this,
          &AppraiseManager::SlotSendStandardAppraise);
}

// Sends two requests in turn: the second goes out only after the first came back with code 0, and
// the bill waits in the inner lambda's capture until the answer picks the window. Each step gets
// its own weak callback, because the static requests know nothing of the manager's lifetime.
void AppraiseManager::OnOneToOneLessonClosed(int64_t courseId) {
  // The course id that travels on is the one given here, never a value of a reply.
  RequestOnlineCourse(courseId, ToWeakCallback([this, courseId](int code, std::wstring,
                                                                 AppraiseBillInfo bill) {
    if (code != 0) return;
    RequestNeedAppraise(courseId, ToWeakCallback([this, courseId, bill](int code, std::wstring,
                                                                        bool need) {
      if (code != 0) return;
      if (need)
        emit SignalOpenEvaluateForm(courseId, bill);
      else
        emit SignalOpenBillForm(courseId, bill);
    }));
  }));
}

void AppraiseManager::CheckUncommentedLessons() {
  RequestUncommentedLessons(ToWeakCallback(
      [this](int code, std::wstring, std::vector<AppraiseBillInfo> lessons) {
        if (code != 0) return;
        // An empty list is passed on too; it clears the backlog and closes an evaluation window
        // that is still open.
        emit SignalShowForceEvaluate(lessons);
      }));
}

void AppraiseManager::SlotOpenEvaluateForm(qint64 courseId, AppraiseBillInfo bill) {
  // Has to precede MakeFormInfo, which copies the id out of the bill.
  bill.courseId = courseId;
  LargeEvaluateFormEx::ShowForLesson(MakeFormInfo(bill));
}

void AppraiseManager::SlotOpenBillForm(qint64 courseId, AppraiseBillInfo bill) {
  bill.courseId = courseId;
  const AppraiseFormInfo info = MakeFormInfo(bill);
  BillFormEx::ShowBill(info.income, info.serviceFee, info.grossIncome);
}

// Replaces what is left of an earlier backlog instead of adding to it, so a lesson named in both
// replies is not queued twice.
void AppraiseManager::SlotShowForceEvaluate(std::vector<AppraiseBillInfo> lessons) {
  pendingLessons = std::move(lessons);
  ShowNextForceEvaluate();
}

void AppraiseManager::ShowNextForceEvaluate() {
  // Closing comes before the test for an empty backlog, so the window of the last lesson goes away
  // as well.
  if (LargeEvaluateFormEx* open = LargeEvaluateFormEx::GetOpenWindow())
    LargeEvaluateFormEx::CloseWindow(open);
  if (pendingLessons.empty()) return;
  // A copy, since the erase below ends the life of the front element. With lessons A, B and C
  // waiting, A is shown and B and C remain.
  const AppraiseBillInfo next = pendingLessons.front();
  pendingLessons.erase(pendingLessons.begin());
  LargeEvaluateFormEx::ShowForLesson(MakeFormInfo(next));
}

AppraiseFormInfo AppraiseManager::MakeFormInfo(const AppraiseBillInfo& bill) {
  AppraiseFormInfo info;
  info.courseId = bill.courseId;
  info.studentName = UTF16ToUTF8(bill.studentName);
  info.studentPortrait = bill.studentPortrait;
  info.income = bill.teacherGet;
  info.serviceFee = bill.dealCharge;
  // The gross is worked out here and not read from the service: 80 for the teacher and a charge of
  // 20 give 100.
  info.grossIncome = bill.teacherGet + bill.dealCharge;
  return info;
}

// Tries the cheapest source first. With texts in hand the slot is called directly and serves the
// receiver within this call; the other two ways end in TakeStandardAppraises.
void AppraiseManager::RequestStandardAppraise() {
  if (!standardAppraises.empty()) {
    SlotSendStandardAppraise();
    return;
  }
  if (DictionaryManager::ItemSet* set =
          DictionaryManager::Instance().FindSet(kContentStandardAppraise)) {
    StandardAppraiseQueue texts;
    set->ForEach([&texts](const DictionaryManager::Item& item) {
      texts.push(StandardAppraise{item.content, item.id});
    });
    TakeStandardAppraises(std::move(texts));
    return;
  }
  // A caller who arrives during a load is not lost: TakeStandardAppraises looks at the receiver
  // registered when the texts come in, not at the one that began the load.
  if (fetchingStandardAppraises_) return;
  fetchingStandardAppraises_ = true;
  // The texts are swapped in on the UI thread: the weak callback of this UI-thread object
  // queues itself there.
  auto take = ToWeakCallback([this](int code, StandardAppraiseQueue texts) {
    // Cleared on failure as well, or no later request could start a new load.
    fetchingStandardAppraises_ = false;
    if (code == 0) TakeStandardAppraises(std::move(texts));
  });
  FetchStandardAppraiseList(kContentStandardAppraise,
                            [take](int code, std::wstring, StandardAppraiseQueue& texts) {
                              take(code, texts);
                            });
}

// After the swap the previous texts sit in the parameter and are freed on return. An empty queue
// may come in too; the slot then finds nothing to send.
void AppraiseManager::TakeStandardAppraises(StandardAppraiseQueue texts) {
  standardAppraises.swap(texts);
  if (standardAppraiseReceiver) emit SignalSendStandardAppraise();
}

// Moves the front text to the back before sending it, so the queue keeps its size. With texts A, B
// and C, successive calls deliver A, B, C and then A again.
void AppraiseManager::SlotSendStandardAppraise() {
  if (!standardAppraiseReceiver || standardAppraises.empty()) return;
  StandardAppraise front = standardAppraises.front();
  standardAppraises.pop();
  standardAppraises.push(front);
  // The queue is already rotated here, so a receiver that calls back for another text gets the
  // next one.
  standardAppraiseReceiver(front.content);
}

// The new receiver is stored before the request, which reads it. An empty one just ends delivery;
// the loaded texts stay for the next receiver.
void AppraiseManager::SetStandardAppraiseReceiver(std::function<void(std::wstring)> receiver) {
  standardAppraiseReceiver = std::move(receiver);
  if (standardAppraiseReceiver) RequestStandardAppraise();
}
