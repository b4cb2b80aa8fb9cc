/*
 * Carries the wizard's draft between the step pages and the server. Refresh fetches the config and
 * then the stored draft, UpdateCreationDraft and SaveCreationCache turn edits into save requests,
 * and SubmitClassCourse asks for the course. Answers come back through lambdas that update the
 * state and emit signals. OnSaveAnswered is where the sequence is held together: it settles one
 * save, sends the next and decides what becomes of a waiting create.
 */
#include "class_course/create/class_course_creation_manager.h"

#include "class_course/create/api_class_course.h"

namespace {
// Used when the server refuses a save without giving a message of its own.
const wchar_t kSaveFailedText[] = L"数据设置有误";
const wchar_t kCreateAfterFailedSaveText[] = L"班课信息未能保存，请检查后重试";
}  // namespace

ClassCourseCreationManager* ClassCourseCreationManager::GetInstance() {
  return SingletonSupportWeakCallback::GetInstance().get();
}

// The constructor is private, so std::make_shared could not call it. OnInstanceCreated is run here
// because the drafts must exist before a getter or setter touches them.
std::shared_ptr<ClassCourseCreationManager> ClassCourseCreationManager::Create() {
  std::shared_ptr<ClassCourseCreationManager> manager(new ClassCourseCreationManager);
  manager->OnInstanceCreated();
  return manager;
}

ClassCourseCreationManager::ClassCourseCreationManager() : QObject(nullptr) {}

ClassCourseCreationManager::~ClassCourseCreationManager() = default;

void ClassCourseCreationManager::OnInstanceCreated() {
  // Both drafts are allocated once and afterwards only assigned through their pointers, so the
  // other methods dereference them without a null test. config_ is different: it stays null until
  // the first config arrives.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  savedCache_ = std::make_unique<ClassCourseCreationCache>();
  workingDraft_ = std::make_unique<ClassCourseCreationCache>();
}

void ClassCourseCreationManager::SetClockForTest(Clock clock) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  clock_ = std::move(clock);
}

QDateTime ClassCourseCreationManager::Now() const {
  return clock_ ? clock_() : QDateTime::currentDateTime();
}

void ClassCourseCreationManager::Refresh() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (config_)
    RequestCreationCache();
  else
    RequestCreationConfig();
}

void ClassCourseCreationManager::RequestCreationConfig() {
  ClassCourseApi::GetClassCourseCreationConfig(ToWeakCallback(
      [this](bool, const std::wstring&, const ClassCourseCreationConfig* config) {
        // An answer without a config changes nothing and emits nothing here; config_ stays as it
        // was, so while it is null the next Refresh asks for the config again.
        if (config) OnCreationConfigReceived(*config);
      }));
}

void ClassCourseCreationManager::OnCreationConfigReceived(
    const ClassCourseCreationConfig& received) {
  bool first = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!config_) {
      first = true;
      config_ = std::make_unique<ClassCourseCreationConfig>();
    }
    *config_ = received;
    // Belongs to the curTime just stored: GetServerTime adds the time passed since this moment, so
    // both must be replaced together.
    configReceivedAt_ = Now();
  }
  // A later config replaces the values silently; only the first one is announced and goes on to
  // fetch the draft.
  if (!first) return;
  emit SignalClassCourseCreationConfigUpdated();
  RequestCreationCache();
}

void ClassCourseCreationManager::RequestCreationCache() {
  ClassCourseApi::GetClassCourseCreationCache(ToWeakCallback(
      [this](bool success, const std::wstring& message, const ClassCourseCreationCache* cache) {
        if (cache) OnCreationCacheReceived(*cache);
        // Sent with or without a cache, and after the update signal when there is one, so a
        // listener waiting for the answer is released either way.
        emit SignalCacheResponsed(success, message);
      }));
}

void ClassCourseCreationManager::OnCreationCacheReceived(const ClassCourseCreationCache& cache) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (*savedCache_ != cache) *savedCache_ = cache;
  emit SignalClassCourseCreationCacheUpdated();
}

bool ClassCourseCreationManager::HasCreationConfig() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return config_ != nullptr;
}

ClassCourseCreationConfig ClassCourseCreationManager::GetCreationConfig() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return config_ ? *config_ : ClassCourseCreationConfig();
}

ClassCourseCreationCache ClassCourseCreationManager::GetCreationCache() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return *savedCache_;
}

int64_t ClassCourseCreationManager::GetServerTime() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!config_) return 0;
  // Only the difference of two local readings counts, so a wrong local clock cancels out: curTime
  // 1000, received at local 500, read at 530 gives 1030. Both are widened first because toTime_t
  // is unsigned and a clock set back would wrap around.
  const int64_t elapsed =
      static_cast<int64_t>(Now().toTime_t()) - static_cast<int64_t>(configReceivedAt_.toTime_t());
  return config_->curTime + elapsed;
}

bool ClassCourseCreationManager::UpdateCreationDraft(const ClassCourseCreationCache& draft,
                                                     int32_t step) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Recorded before the comparison, so the step changes even when the answer is false.
  draftStep_ = step;
  if (*savedCache_ == draft) return false;
  *workingDraft_ = draft;
  return true;
}

void ClassCourseCreationManager::SaveCreationCache() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string body = workingDraft_->ToJson(draftStep_);
  // The count includes the save at the server: the first call makes it 1 and sends, a second makes
  // it 2 and queues its body.
  if (++pendingSaves_ == 1)
    SendSave(body);
  else
    waitingSaves_.push_back(std::move(body));
}

void ClassCourseCreationManager::SendSave(const std::string& body) {
  ClassCourseApi::SaveClassCourseCreationCache(
      body, ToWeakCallback(
                [this](int code, const std::wstring& message) { OnSaveAnswered(code, message); }));
}

void ClassCourseCreationManager::OnSaveAnswered(int code, const std::wstring& message) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  --pendingSaves_;
  if (code == 0) {
    *savedCache_ = *workingDraft_;
    emit SignalClassCourseCachedOK();
  } else {
    if (createDeferred_) failedSaveCode_ = code;
    emit SignalClassCourseCachedFailed(code, message.empty() ? kSaveFailedText : message);
  }
  // The next save goes out whether this one succeeded or failed. The body is moved out first
  // because pop_front destroys the element.
  if (!waitingSaves_.empty()) {
    const std::string next = std::move(waitingSaves_.front());
    waitingSaves_.pop_front();
    SendSave(next);
  }
  // With two saves pending at the submit, the answers take the count from 2 to 1 to 0, and the
  // create is decided only at the second. If the first failed with code 5 and the second
  // succeeded, failedSaveCode_ is still 5 and the create is dropped.
  if (pendingSaves_ == 0 && createDeferred_) {
    createDeferred_ = false;
    if (failedSaveCode_ != 0) {
      // The server would build the course from the last draft it stored, which lacks
      // the failed section: report, keep the draft, let the teacher submit again.
      const int failed = failedSaveCode_;
      // Cleared before reporting, so this failure does not also drop the next submit.
      failedSaveCode_ = 0;
      emit SignalClassCourseCreatedFailed(failed, kCreateAfterFailedSaveText);
    } else {
      SendCreateRequest();
    }
  }
}

bool ClassCourseCreationManager::IsSavingCache() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return pendingSaves_ > 0;
}

void ClassCourseCreationManager::SubmitClassCourse() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A flag, not a count: several submits during the same pending saves lead to one create.
  if (pendingSaves_ != 0)
    createDeferred_ = true;
  else
    SendCreateRequest();
}

// The request carries no draft data, so what the server has stored by now decides the course.
void ClassCourseCreationManager::SendCreateRequest() {
  ClassCourseApi::CreateClassCourse(ToWeakCallback([this](int code, const std::wstring& message) {
    if (code != 0)
      emit SignalClassCourseCreatedFailed(code, message);
    else
      emit SignalClassCourseCreatedOK();
  }));
}

void ClassCourseCreationManager::ResetCreationCache() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *savedCache_ = ClassCourseCreationCache();
}
