/*
 * Lays out three child forms in a fixed column and passes each call on to the one that handles it.
 * The constructor creates all three, so the forwarding methods use their pointers without a check.
 * Video and window-handle calls go to the video form, while price, balance, clock and time calls
 * go to the information panel. The bar itself keeps only its constructor arguments and the three
 * pointers.
 */
#include "lesson/forms/lesson_side_forms_resources.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "lesson/forms/class_online_headbar_form_ex.h"
#include "lesson/forms/class_online_vedio_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"

ClassOnlineRightVediobarFormEx::ClassOnlineRightVediobarFormEx(bool audition,
                                                               std::string head_image_url,
                                                               std::string student_name,
                                                               int trial_minutes, QWidget* parent)
    : QWidget(parent),
      audition_(audition),
      head_image_url_(std::move(head_image_url)),
      student_name_(std::move(student_name)),
      trial_minutes_(trial_minutes) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(467, 520);
  // The bar has no layout of its own, so this container keeps its 181 px width and its place
  // whatever size the bar is given.
  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("horizontalLayoutWidget"));
  container->setGeometry(0, 0, 181, 521);
  auto* main_layout = new QHBoxLayout(container);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(0, 0, 0, 0);
  auto* lb_space = new QLabel(container);
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  auto* middle_layout = new QVBoxLayout();
  middle_layout->setSpacing(9);
  middle_layout->setContentsMargins(0, 34, 0, 0);
  column->addLayout(middle_layout);
  column->addStretch();
  main_layout->addWidget(lb_space);
  main_layout->addLayout(column);
  main_layout->addStretch();

  // Reads the members, since the string parameters have been moved from. The bar is only the first
  // parent: addWidget hands each form over to the container that carries the layout.
  head_bar_ = new ClassOnlineHeadbarFormEx(head_image_url_, student_name_, this);
  head_bar_->setFixedSize(160, 41);
  middle_layout->addWidget(head_bar_);
  lb_space->setFixedWidth(7);
  video_form_ = new ClassOnlineVedioFormEx(this);
  video_form_->setFixedSize(160, 229);
  middle_layout->addWidget(video_form_);
  info_panel_ = new ClassOnlineExtraInfoFormEx(audition_, trial_minutes_, this);
  // With the taller panel the column ends at 34 + 41 + 9 + 229 + 9 + 169 = 491 px, within the
  // container's 521; with the audition panel it ends at 441.
  if (audition_)
    info_panel_->setFixedSize(160, 119);
  else
    info_panel_->setFixedSize(160, 169);
  middle_layout->addWidget(info_panel_);
}

void ClassOnlineRightVediobarFormEx::StopLocalVideo() { video_form_->StopLocalVideo(); }

void ClassOnlineRightVediobarFormEx::StartLocalVideo() { video_form_->StartLocalVideo(); }

// The camera is used unchecked, so the video form must have one by the time a handle is asked for.
WId ClassOnlineRightVediobarFormEx::GetVideoWinId() { return video_form_->camera()->GetVideoWinId(); }

WId ClassOnlineRightVediobarFormEx::GetOtherVideoWinId() {
  return video_form_->camera()->GetOtherVideoWinId();
}

void ClassOnlineRightVediobarFormEx::SetPrice(const QString& price) {
  info_panel_->SetPriceText(price);
}

void ClassOnlineRightVediobarFormEx::StartOtherVideoRender(std::string account) {
  video_form_->StartOtherVideoRender(std::move(account));
}

void ClassOnlineRightVediobarFormEx::StartVideoRender(bool on) { video_form_->StartVideoRender(on); }

void ClassOnlineRightVediobarFormEx::StartLessonClock() { info_panel_->StartLessonClock(); }

void ClassOnlineRightVediobarFormEx::OnReceiveBalanceInfo(OnlineBalanceInfo info) {
  info_panel_->SetBalanceInfo(info);
}

void ClassOnlineRightVediobarFormEx::OnReceiveOnlineTime(QString time) {
  info_panel_->SetOnlineTime(time);
}

// Passes on the student's balance alone, apart from the record that OnReceiveBalanceInfo delivers.
void ClassOnlineRightVediobarFormEx::SlotUpdateStuBalance(std::string balance) {
  info_panel_->SetStudentBalance(balance);
}

void ClassOnlineRightVediobarFormEx::SlotRemainTime(int seconds) {
  info_panel_->SetRemainTime(seconds);
}
