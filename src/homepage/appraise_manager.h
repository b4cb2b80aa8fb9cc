#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "homepage/appraise_records.h"

// The teacher's side of the after-lesson appraisal.
// - A one-to-one lesson window that closed after a lesson hands its course id to
//   OnOneToOneLessonClosed: the lesson's bill is fetched, then whether it still waits for
//   the teacher's evaluation; the evaluation window opens when it does, else the bill.
// - CheckUncommentedLessons (once, when the main window is set up) puts every lesson that
//   still has no evaluation before the teacher, one after another, in the evaluation
//   window; each reply to a submitted evaluation moves on (ShowNextForceEvaluate).
// - It keeps the standard evaluation texts (content type 54) and hands them, in rotation,
//   to the one registered receiver.
// Failures end their flow silently. Every reply is bound to the manager and handled on
// the UI thread, so its members are touched by that thread only.
class AppraiseManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using BillCallback = std::function<void(int code, std::wstring message, AppraiseBillInfo bill)>;
  using NeedAppraiseCallback = std::function<void(int code, std::wstring message, bool need)>;
  using LessonsCallback =
      std::function<void(int code, std::wstring message, std::vector<AppraiseBillInfo> lessons)>;
  using StandardAppraiseCallback =
      std::function<void(int code, std::wstring message, StandardAppraiseQueue& texts)>;

  static AppraiseManager* GetInstance();

  // The requests: stateless, callbacks (may be empty) on the HTTP completion thread with
  // the default value when the reply failed.
  static void RequestOnlineCourse(int64_t courseId, BillCallback callback);
  static void RequestNeedAppraise(int64_t courseId, NeedAppraiseCallback callback);
  static void RequestUncommentedLessons(LessonsCallback callback);
  // Through the content-item cache, which also stores the texts.
  static void FetchStandardAppraiseList(int contentType, StandardAppraiseCallback callback);

  // Their reply readers.
  static AppraiseBillInfo ReadOnlineCourse(const ApiResult& result);
  static bool ReadNeedAppraise(const ApiResult& result);
  static std::vector<AppraiseBillInfo> ReadUncommentedLessons(const ApiResult& result);
  static StandardAppraiseQueue ReadStandardAppraises(const ApiResult& result);

  void OnOneToOneLessonClosed(int64_t courseId);
  void CheckUncommentedLessons();
  // Closes the open evaluation window and opens the next waiting lesson, if any.
  void ShowNextForceEvaluate();
  // Hands the registered receiver the next standard text: at once when the texts are
  // loaded, else once they are.
  void RequestStandardAppraise();
  // Replaces the receiver; a non-empty one is served at once.
  void SetStandardAppraiseReceiver(std::function<void(std::wstring)> receiver);
  static AppraiseFormInfo MakeFormInfo(const AppraiseBillInfo& bill);

  size_t PendingLessonCount() const { return pendingLessons.size(); }
  size_t StandardAppraiseCount() const { return standardAppraises.size(); }
  bool LoadingStandardAppraises() const { return fetchingStandardAppraises_; }
  // Forgets the loaded texts, as before the first load.
  void ForgetStandardAppraisesForTesting() { standardAppraises = StandardAppraiseQueue(); }

 signals:
  void SignalOpenEvaluateForm(qint64 courseId, AppraiseBillInfo bill);
  void SignalOpenBillForm(qint64 courseId, AppraiseBillInfo bill);
  void SignalShowForceEvaluate(std::vector<AppraiseBillInfo> lessons);
  void SignalSendStandardAppraise();

 public slots:
  void SlotOpenEvaluateForm(qint64 courseId, AppraiseBillInfo bill);
  void SlotOpenBillForm(qint64 courseId, AppraiseBillInfo bill);
  void SlotShowForceEvaluate(std::vector<AppraiseBillInfo> lessons);
  void SlotSendStandardAppraise();

 private:
  AppraiseManager();
  void TakeStandardAppraises(StandardAppraiseQueue texts);

  std::vector<AppraiseBillInfo> pendingLessons;
  StandardAppraiseQueue standardAppraises;
  std::function<void(std::wstring)> standardAppraiseReceiver;
  // A standard-text load is under way: requests meanwhile wait for it rather than send
  // another.
  bool fetchingStandardAppraises_ = false;
};
