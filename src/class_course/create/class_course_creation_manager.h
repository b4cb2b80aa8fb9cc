#pragma once

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "class_course/create/class_course_creation_records.h"

// The service behind the creation wizard: the creation config the server sets and two
// copies of the teacher's draft, the saved cache (as the server last confirmed it) and
// the working draft (what the step pages last changed, what the next save sends).
//
// Callers on the UI thread; the request answers run on the HTTP completion thread and
// report through the signals, which reach UI receivers queued, after the state changed.
// One recursive mutex guards every member; getters hand out copies. Saves go to the server
// one at a time, in the order they were asked for, each body as it was when asked: so the
// server stores the sections in the order of the teacher's edits and their answers are
// reported in that order, however the network would have ordered them. A create asked for
// while saves are pending goes out when the last of them has been answered; a create is
// never sent after a failed save: the failure is reported and the draft stays, so the
// course is never made from a stale draft.
class ClassCourseCreationManager
    : public QObject,
      public wcb::SingletonSupportWeakCallback<ClassCourseCreationManager> {
  Q_OBJECT

 public:
  // The process's instance, made on first use (on the UI thread).
  static ClassCourseCreationManager* GetInstance();

  // Instances of their own are for tests; the wizard uses GetInstance.
  static std::shared_ptr<ClassCourseCreationManager> Create();
  ~ClassCourseCreationManager() override;

  // The draft when a config is held, else the config (which then brings the draft).
  void Refresh();
  bool HasCreationConfig() const;
  ClassCourseCreationConfig GetCreationConfig() const;
  ClassCourseCreationCache GetCreationCache() const;
  // The server's present time: the config's time plus the time since it arrived; 0
  // without a config.
  int64_t GetServerTime() const;
  // Records the step; takes the draft as the working draft when it differs from the
  // saved cache and answers true (the caller must then save).
  bool UpdateCreationDraft(const ClassCourseCreationCache& draft, int32_t step);
  // Sends the working draft's section of the recorded step, as it is now; after the
  // saves asked for before have been answered.
  void SaveCreationCache();
  bool IsSavingCache() const;
  // Creates the course now, or once the pending saves have been answered (and only
  // when none of them failed).
  void SubmitClassCourse();
  // The saved cache becomes an empty draft (after a course was created).
  void ResetCreationCache();

  void OnSingletonCreated() override { OnInstanceCreated(); }
  void OnInstanceCreated();

  // The clock GetServerTime reads; tests replace it.
  using Clock = std::function<QDateTime()>;
  void SetClockForTest(Clock clock);

 signals:
  void SignalClassCourseCreationConfigUpdated();
  void SignalClassCourseCreationCacheUpdated();
  void SignalCacheResponsed(bool success, std::wstring message);
  void SignalClassCourseCachedOK();
  void SignalClassCourseCachedFailed(int code, std::wstring message);
  void SignalClassCourseCreatedOK();
  void SignalClassCourseCreatedFailed(int code, std::wstring message);

 private:
  friend class wcb::SingletonSupportWeakCallback<ClassCourseCreationManager>;
  ClassCourseCreationManager();

  void RequestCreationConfig();
  void RequestCreationCache();
  void OnCreationConfigReceived(const ClassCourseCreationConfig& config);
  void OnCreationCacheReceived(const ClassCourseCreationCache& cache);
  void OnSaveAnswered(int code, const std::wstring& message);
  void SendSave(const std::string& body);
  void SendCreateRequest();
  QDateTime Now() const;

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<ClassCourseCreationConfig> config_;
  QDateTime configReceivedAt_;
  std::unique_ptr<ClassCourseCreationCache> savedCache_;
  std::unique_ptr<ClassCourseCreationCache> workingDraft_;
  // Saves asked for and not yet answered: the first of them is at the server, the bodies
  // of the others wait here in order.
  int32_t pendingSaves_ = 0;
  std::deque<std::string> waitingSaves_;
  int32_t draftStep_ = 0;
  bool createDeferred_ = false;
  // The code of a save that failed while a create waited for it (0: none); that create
  // is dropped.
  int failedSaveCode_ = 0;
  Clock clock_;
};
