#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"
#include "ui/composer_text_edit.h"

class CustomCameraFormEx;
class FlowLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// The column at the right of the classroom: the lesson clock, the title, the teacher's
// camera preview, the class button (start, then end), the chat list and the chat input.
// The clock ticks on task thread 0 and is counted on the UI thread only.
class ClassroomRightBarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Longest chat text sent, in UTF-16 code units.
  static constexpr int kMaxChatUnits = 499;
  // Lines the chat list keeps: the newest ones, about twenty screens of the list; an
  // older line is removed as a new one comes.
  static constexpr int kMaxChatLines = 200;
  // The teacher's own camera preview.
  static constexpr int kCameraWidth = 160;
  static constexpr int kCameraHeight = 126;

  explicit ClassroomRightBarFormEx(QWidget* parent = nullptr);

  void SetTitle(const std::wstring& title);
  void SetRoomId(int64_t roomId);
  void SetStartButtonEnabled(bool enabled);
  void ApplyStartButtonState();
  void SetCourseStarted();
  // (Re)starts the clock at `seconds`; a negative value is ignored.
  void StartLessonClock(int seconds);
  void SendChatText(const std::wstring& text);
  void ShowCameraPreview();
  WId GetCameraWinId();
  // A line from the member model (UI thread).
  void OnChatLine(const ChatLineInfo& line);

  int64_t lesson_seconds() const { return lesson_seconds_; }
  bool course_started() const { return course_started_; }
  int ChatLineCount() const;
  QWidget* ChatLineAt(int index) const;
  QLabel* clock_label() const { return clock_; }
  QLabel* title_label() const { return title_; }
  QPushButton* start_button() const { return start_button_; }
  QPushButton* send_button() const { return send_button_; }
  ComposerTextEdit* input() const { return input_; }
  QScrollArea* scroll_area() const { return scroll_area_; }
  CustomCameraFormEx* camera_form() const { return camera_; }

 signals:
  void SignalUpdateShowTime();
  void SignalStartCourse();
  void SignalEndCourse();
  void SignalStuLeave(std::string account);

 public slots:
  void SlotSendMsg();
  void SlotRangeChanged(int min, int max);
  void SlotUpdateShowTime();
  void SlotStartCourse();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AppendLine(const ChatLineInfo& line);

  CustomCameraFormEx* camera_ = nullptr;
  nbase::WeakCallbackFlag clock_flag_;
  int64_t room_id_ = 0;
  FlowLayout* chat_layout_ = nullptr;
  int64_t lesson_seconds_ = 0;
  bool course_started_ = false;

  QLabel* clock_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QScrollArea* scroll_area_ = nullptr;
  QWidget* chat_list_ = nullptr;
  ComposerTextEdit* input_ = nullptr;
  QPushButton* send_button_ = nullptr;
  QPushButton* emoji_button_ = nullptr;
};

// Closes the local camera of the lesson's audio/video chat channel, when there is one.
void StopChatChannelCamera();
