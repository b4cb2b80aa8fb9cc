/*
 * Holds saved page snapshots in a mutex-guarded queue behind a singleton built on first use.
 * PushUploadTask appends and PendingNotes copies; the upload signal is wired to a slot with an
 * empty body.
 */
#include "courseware/upload_courseware_note_manager.h"

UploadCoursewareNoteManager* UploadCoursewareNoteManager::GetInstance() {
  static UploadCoursewareNoteManager instance;
  return &instance;
}

UploadCoursewareNoteManager::UploadCoursewareNoteManager() {
  connect(this, &UploadCoursewareNoteManager::SignalUploadImage, this,
          &UploadCoursewareNoteManager::SlotUploadImage);
}

UploadCoursewareNoteManager::~UploadCoursewareNoteManager() = default;

void UploadCoursewareNoteManager::PushUploadTask(One2OneCoursewareNote note) {
  std::lock_guard<std::mutex> guard(lock_);
  notes_.push_back(std::move(note));
}

std::vector<One2OneCoursewareNote> UploadCoursewareNoteManager::PendingNotes() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Copied under the lock, so the caller can walk the result while other threads push.
  return std::vector<One2OneCoursewareNote>(notes_.begin(), notes_.end());
}

void UploadCoursewareNoteManager::SlotUploadImage() {}
