#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/weak_callback.h"

// One saved snapshot of a courseware page the teacher left.
struct One2OneCoursewareNote {
  std::wstring file_path;     // full path of the JPEG; ends in file_name
  std::string resource_type;  // "course-note", "course-pic", "course-ppt" or ""
  int32_t page_index = 0;
  std::string file_name;
  int64_t course_id = 0;
  std::string upload_base_url;  // not filled: no request takes the notes yet
  std::string upload_token;     // not filled either
};

// The process-wide queue of course-note snapshots, in the order they were taken. Nothing
// takes a note off it yet (no service request carries them), so it only grows; the
// pictures stay where the courseware centre saved them. PushUploadTask may be called
// from any thread.
class UploadCoursewareNoteManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static UploadCoursewareNoteManager* GetInstance();

  void PushUploadTask(One2OneCoursewareNote note);
  // A copy of the queue, oldest first.
  std::vector<One2OneCoursewareNote> PendingNotes() const;

 signals:
  void SignalUploadImage();

 public slots:
  // Nothing to do until the notes have a request to travel with.
  void SlotUploadImage();

 private:
  UploadCoursewareNoteManager();
  ~UploadCoursewareNoteManager() override;

  mutable std::mutex lock_;
  std::deque<One2OneCoursewareNote> notes_;
};
