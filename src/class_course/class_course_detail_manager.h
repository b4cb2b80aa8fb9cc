#pragma once

#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/weak_callback.h"
#include "class_course/create/class_course_records.h"

using ClassCourseIncomeDetailInfo = ClassCourseBillInfo;

// The data behind a class course's detail views, fetched per id and kept until exit: the
// detail, the signed-up students, the evaluations of a lesson (by lesson id), the income
// and the share information. Each reply is stored under the id it was asked for, then
// announced with that id (queued to the views); a failure leaves an earlier record in
// place. Requests are never merged: every ask sends, and the last reply to arrive wins.
class ClassCourseDetailManager
    : public QObject,
      public wcb::SingletonSupportWeakCallback<ClassCourseDetailManager> {
  Q_OBJECT

 public:
  static ClassCourseDetailManager* GetInstance();
  static std::shared_ptr<ClassCourseDetailManager> Create();  // for tests

  void RequestDetailInfo(uint32_t courseId);
  void RequestStuList(uint32_t courseId);
  void RequestAppraiseList(uint32_t lessonId);
  void RequestIncomeDetail(uint32_t courseId);
  void RequestShareInfo(uint32_t courseId);

  // Copies of the stored records; the record's defaults when nothing is stored.
  ClassCourseDetailInfo GetDetailInfo(uint32_t courseId) const;
  ClassCourseStuList GetStuList(uint32_t courseId) const;
  ClassCourseAppraiseList GetAppraiseList(uint32_t lessonId) const;
  ClassCourseIncomeDetailInfo GetIncomeDetail(uint32_t courseId) const;
  ClassCourseShareInfo GetShareInfo(uint32_t courseId) const;
  bool HasShareInfo(uint32_t courseId) const;

 signals:
  void SignalGotDetailInfo(unsigned int id);
  void SignalGotDetailInfoFailed(unsigned int id, std::wstring message);
  void SignalGotStuList(unsigned int id);
  void SignalGotStuListFailed(unsigned int id, std::wstring message);
  void SignalGotAppraiseList(unsigned int id);
  void SignalGotAppraiseListFailed(unsigned int id, std::wstring message);
  void SignalGotIncomeDetail(unsigned int id);
  void SignalGotIncomeDetailFailed(unsigned int id, std::wstring message);
  void SignalGotShareInfo(unsigned int id);
  void SignalGotShareInfoFailed(unsigned int id, std::wstring message);

 private:
  friend class wcb::SingletonSupportWeakCallback<ClassCourseDetailManager>;
  ClassCourseDetailManager() = default;

  template <typename Record>
  using Store = std::unordered_map<uint32_t, Record>;
  template <typename Record>
  Record Get(const Store<Record>& store, uint32_t id) const;
  // The reply callback of one kind: stores the record under id and emits ok, or emits
  // failed with the message when no record came.
  template <typename Record>
  std::function<void(bool, const std::wstring&, const Record*)> Reply(
      Store<Record> ClassCourseDetailManager::*store, uint32_t id,
      void (ClassCourseDetailManager::*ok)(unsigned int),
      void (ClassCourseDetailManager::*failed)(unsigned int, std::wstring));

  mutable std::recursive_mutex mutex_;
  Store<ClassCourseDetailInfo> details_;
  Store<ClassCourseStuList> students_;
  Store<ClassCourseAppraiseList> appraisals_;
  Store<ClassCourseIncomeDetailInfo> incomes_;
  Store<ClassCourseShareInfo> shares_;
};
