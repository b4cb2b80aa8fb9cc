#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "common/lesson_records.h"

class ClassOnlineExtraInfoFormEx;
class ClassOnlineHeadbarFormEx;
class ClassOnlineVedioFormEx;

// The right column of the one-to-one lesson window: the student's head bar, the video
// form and the lesson information panel, stacked. The lesson window reaches the column
// only through this bar. UI thread only.
class ClassOnlineRightVediobarFormEx : public QWidget {
  Q_OBJECT
 public:
  ClassOnlineRightVediobarFormEx(bool audition, std::string head_image_url,
                                 std::string student_name, int trial_minutes,
                                 QWidget* parent = nullptr);

  void StopLocalVideo();
  void StartLocalVideo();
  WId GetVideoWinId();
  WId GetOtherVideoWinId();
  void SetPrice(const QString& price);
  void StartOtherVideoRender(std::string account);
  void StartVideoRender(bool on);
  void StartLessonClock();

  ClassOnlineHeadbarFormEx* head_bar() const { return head_bar_; }
  ClassOnlineVedioFormEx* video_form() const { return video_form_; }
  ClassOnlineExtraInfoFormEx* info_panel() const { return info_panel_; }

 public slots:
  void OnReceiveBalanceInfo(OnlineBalanceInfo info);
  void OnReceiveOnlineTime(QString time);
  void SlotUpdateStuBalance(std::string balance);
  void SlotRemainTime(int seconds);

 private:
  const bool audition_;
  const std::string head_image_url_;
  const std::string student_name_;
  const int trial_minutes_;
  ClassOnlineHeadbarFormEx* head_bar_ = nullptr;
  ClassOnlineVedioFormEx* video_form_ = nullptr;
  ClassOnlineExtraInfoFormEx* info_panel_ = nullptr;
};
