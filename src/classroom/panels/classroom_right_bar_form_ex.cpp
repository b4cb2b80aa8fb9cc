/*
 * Builds the right column and runs its three flows: the clock, the class button and the chat.
 * Background ticks come in through a signal, so counting and drawing stay on the UI thread. Button
 * clicks leave as signals, and the owner answers by calling SetCourseStarted, which turns the same
 * button from start to end. Typed and received chat lines both pass through AppendLine, which
 * bounds the list, while the scroll bar's range change keeps the newest line in view.
 */
#include "classroom/panels/classroom_right_bar_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/model/chat_room_manager.h"
#include "classroom/panels/class_chat_item_form_ex.h"
#include "classroom/panels/classroom_panel_util.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "login/login_user_info.h"
#include "ui/composer_text_edit.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"

namespace {

// One row of the stack: the widget centred between two spacers.
QHBoxLayout* CentredRow(QWidget* widget, int top_margin) {
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  row->setContentsMargins(0, top_margin, 0, 0);
  row->addStretch();
  row->addWidget(widget);
  row->addStretch();
  return row;
}

}  // namespace

ClassroomRightBarFormEx::ClassroomRightBarFormEx(QWidget* parent) : QWidget(parent) {
  classroom_panels::InitResources();
  QFrame* frame = nullptr;
  QVBoxLayout* stack = classroom_panels::FillWithFrame(this, "frame", 0, 12, 0, 0, &frame);

  clock_ = new QLabel(QStringLiteral("00:00:00"), frame);
  clock_->setObjectName("lb_text_314");
  stack->addLayout(CentredRow(clock_, 0));

  title_ = new QLabel(frame);
  title_->setObjectName("lb_text_5");
  title_->setFixedSize(154, 34);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title_->setWordWrap(true);
  stack->addLayout(CentredRow(title_, 5));

  auto* video_frame = new QFrame(frame);
  video_frame->setObjectName("fr_vedio");
  auto* video_layout = new QVBoxLayout(video_frame);
  video_layout->setObjectName("verticalLayout_vedio");
  video_layout->setSpacing(0);
  video_layout->setContentsMargins(0, 0, 0, 0);
  camera_ = new CustomCameraFormEx(kCameraWidth, kCameraHeight, 0, 0, video_frame);
  // The form has no layout of its own to ask for room: without its size the row would
  // give it none and the preview would never be seen.
  camera_->setFixedSize(kCameraWidth, kCameraHeight);
  video_layout->addWidget(camera_);
  stack->addLayout(CentredRow(video_frame, 10));

  start_button_ = new QPushButton(frame);
  start_button_->setObjectName("btn_startclassroom");
  start_button_->setFixedSize(83, 27);
  start_button_->setCursor(Qt::PointingHandCursor);
  // Stays disabled until SetStartButtonEnabled, ApplyStartButtonState or SetCourseStarted enables
  // it.
  start_button_->setEnabled(false);
  stack->addLayout(CentredRow(start_button_, 10));

  auto* chat_frame = new QFrame(frame);
  chat_frame->setObjectName("fr_16");
  chat_frame->setFixedSize(166, 180);
  auto* chat_frame_layout = new QVBoxLayout(chat_frame);
  chat_frame_layout->setSpacing(2);
  chat_frame_layout->setContentsMargins(0, 0, 0, 0);
  scroll_area_ = new QScrollArea(chat_frame);
  scroll_area_->setObjectName("scrollArea");
  scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list takes the width of the viewport, so with the horizontal bar off its lines can only
  // grow downwards.
  scroll_area_->setWidgetResizable(true);
  scroll_area_->setFrameShape(QFrame::NoFrame);
  scroll_area_->setStyleSheet("QScrollArea {background-color:transparent;}");
  scroll_area_->viewport()->setStyleSheet("background-color:transparent;");
  chat_list_ = new QWidget();
  chat_list_->setObjectName("wid_412");
  chat_layout_ = new FlowLayout(chat_list_, 0, -1, 0);
  chat_layout_->setContentsMargins(0, 0, 0, 0);
  scroll_area_->setWidget(chat_list_);
  chat_frame_layout->addWidget(scroll_area_);
  stack->addLayout(CentredRow(chat_frame, 16));

  auto* input_frame = new QFrame(frame);
  input_frame->setObjectName("fr_15");
  auto* input_layout = new QVBoxLayout(input_frame);
  input_layout->setContentsMargins(6, 3, 10, 10);
  // A paste of any length is kept whole without laying it all out (the chat window's own
  // input).
  input_ = new ComposerTextEdit(input_frame);
  input_->setObjectName("ted_301");
  input_->setFixedSize(150, 72);
  input_->setPlaceholderText(QStringLiteral("请输入消息"));
  input_->setContextMenuPolicy(Qt::NoContextMenu);
  input_layout->addWidget(input_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  send_button_ = new QPushButton(input_frame);
  send_button_->setObjectName("btn_sendmsg300");
  send_button_->setFixedSize(51, 25);
  send_button_->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(send_button_);
  emoji_button_ = new QPushButton(QStringLiteral("表情"), input_frame);
  emoji_button_->setObjectName("btn_emoji");
  buttons->addWidget(emoji_button_);
  input_layout->addLayout(buttons);
  stack->addLayout(CentredRow(input_frame, 2));
  stack->addStretch();

  // Lets eventFilter see Enter before the editor turns it into a line break.
  input_->installEventFilter(this);
  emoji_button_->hide();

  connect(send_button_, &QPushButton::clicked, this, &ClassroomRightBarFormEx::SlotSendMsg);
  // The range changes only after a new line has been laid out. Scrolling straight after the insert
  // would use the old maximum and stop short of the new line.
  connect(scroll_area_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &ClassroomRightBarFormEx::SlotRangeChanged);
  // The signal is emitted on the task thread while this object lives on the UI thread, so Qt's
  // automatic connection queues the slot there. Calling the slot directly from the task would
  // touch the label from the wrong thread.
  connect(this, &ClassroomRightBarFormEx::SignalUpdateShowTime, this,
          &ClassroomRightBarFormEx::SlotUpdateShowTime);
  connect(start_button_, &QPushButton::clicked, this, &ClassroomRightBarFormEx::SlotStartCourse);
  RightBarListener listener;
  // The chat module can keep the listener longer than this panel lives; the weak callback keeps a
  // late line from reaching a deleted panel.
  listener.onChatLine = ToWeakCallback([this](ChatLineInfo line) { OnChatLine(line); });
  ChatRoomModule::GetInstance()->AddRightBarListener(listener);
}

void ClassroomRightBarFormEx::SetTitle(const std::wstring& title) {
  SetPlainText(title_, QString::fromStdWString(title));
}

// The id is kept here as well because SendChatText addresses its message with it; until this call
// it is 0.
void ClassroomRightBarFormEx::SetRoomId(int64_t roomId) {
  room_id_ = roomId;
  ChatRoomModule::GetInstance()->SetRoomId(roomId);
}

void ClassroomRightBarFormEx::SetStartButtonEnabled(bool enabled) {
  start_button_->setEnabled(enabled);
}

void ClassroomRightBarFormEx::ApplyStartButtonState() { start_button_->setEnabled(true); }

void ClassroomRightBarFormEx::SetCourseStarted() {
  // SlotStartCourse disabled the button on the click that asked for the start, so it has to be
  // enabled again before it can serve as the end button.
  start_button_->setEnabled(true);
  course_started_ = true;
  classroom_panels::Rename(start_button_, "btn_endclassroom");
}

void ClassroomRightBarFormEx::StartLessonClock(int seconds) {
  if (seconds < 0) return;
  // Cancels the ticks of an earlier start. Without this, two repeated tasks would run together and
  // the clock would gain two seconds each second.
  clock_flag_.Cancel();
  // The label is not redrawn here: after a start at 59 it keeps its old text until the first tick
  // shows 00:01:00.
  lesson_seconds_ = seconds;
  std::function<void()> tick = ToWeakCallback([this] { emit SignalUpdateShowTime(); });
  PostRepeatedTask(kThreadApi, clock_flag_.ToWeakCallback(tick), nbase::TimeDelta::FromSeconds(1));
}

void ClassroomRightBarFormEx::SlotUpdateShowTime() {
  // Counts ticks rather than reading the time. For example, 3724 becomes 3725, which splits into 1
  // hour, 125 / 60 = 2 minutes and 5 seconds, shown as 01:02:05.
  ++lesson_seconds_;
  const int64_t hours = lesson_seconds_ / 3600;
  const int64_t minutes = (lesson_seconds_ - hours * 3600) / 60;
  const int64_t seconds = lesson_seconds_ - hours * 3600 - minutes * 60;
  clock_->setText(QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(hours),
                                    static_cast<long long>(minutes),
                                    static_cast<long long>(seconds)));
}

void ClassroomRightBarFormEx::SlotStartCourse() {
  if (!course_started_) {
    // Blocks a second click while the start is pending. If the start fails, the owner must enable
    // the button again; the end branch leaves it enabled.
    start_button_->setEnabled(false);
    emit SignalStartCourse();
  } else {
    emit SignalEndCourse();
  }
}

void ClassroomRightBarFormEx::SlotSendMsg() {
  // What a fold holds counts, and is sent, as the rest of the text.
  const QString text = input_->WholeText().trimmed();
  if (text.isEmpty()) {
    ShowToast(L"发送消息不能为空！", 3);
    return;
  }
  // Counts UTF-16 units after trimming, so 499 pass and 500 are refused, and an emoji outside the
  // basic plane counts as two.
  if (text.size() > kMaxChatUnits) {
    // The text stays in the input, so the teacher can shorten it.
    ShowMsgBox(tr("RIGHT_CLASSROOM_CLOSE_MSG").toStdWString(), tr("COMMON_HINT").toStdWString(),
               3);
    return;
  }
  input_->clear();
  SendChatText(text.toStdWString());
}

// Shows the line in the list at once, without waiting for the send to succeed. The empty and
// length checks are in SlotSendMsg, so a direct caller must make them itself.
void ClassroomRightBarFormEx::SendChatText(const std::wstring& text) {
  ChatLineInfo line;
  line.nickName = QString::fromStdString(LoginUserInfo::GetInstance()->GetNickName()).toStdWString();
  line.text = text;
  line.isOwnLine = true;
  line.isMine = true;
  AppendLine(line);
  ChatRoomManager::GetInstance()->SendText(room_id_, QString::fromStdWString(text).toStdString());
}

void ClassroomRightBarFormEx::OnChatLine(const ChatLineInfo& line) {
  // The leave signal goes out before the line is added, so directly connected slots run while the
  // list does not show it yet.
  if (line.isLeave) emit SignalStuLeave(line.account);
  AppendLine(line);
}

void ClassroomRightBarFormEx::AppendLine(const ChatLineInfo& line) {
  // The oldest line goes first, so that a long lesson or a flood keeps the list, and the
  // work of laying it out, the same size.
  while (chat_layout_->count() >= kMaxChatLines) {
    QLayoutItem* oldest = chat_layout_->takeAt(0);
    // The item does not own its widget, so both are deleted, the widget first because it is
    // reached through the item. With 200 lines present one goes, and the insert below brings the
    // count back to 200.
    delete oldest->widget();
    delete oldest;
  }
  auto* item = new ClassChatItemFormEx(this);
  item->SetContent(line);
  chat_layout_->InsertWidget(-1, item);
  // A child created under a parent that is already visible stays hidden until it is shown
  // explicitly.
  item->show();
}

int ClassroomRightBarFormEx::ChatLineCount() const { return chat_layout_->count(); }

QWidget* ClassroomRightBarFormEx::ChatLineAt(int index) const {
  // An index outside the list gives no item, and the caller gets null.
  QLayoutItem* item = chat_layout_->itemAt(index);
  return item ? item->widget() : nullptr;
}

void ClassroomRightBarFormEx::SlotRangeChanged(int, int max) {
  scroll_area_->verticalScrollBar()->setValue(max);
}

bool ClassroomRightBarFormEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Tests the key without its modifiers, so Shift+Enter sends too. Returning true keeps the key
    // from the editor, even when SlotSendMsg refuses the text.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SlotSendMsg();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ClassroomRightBarFormEx::ShowCameraPreview() {
  // The shared pointer keeps the channel alive during the call. Without a channel nothing happens
  // and nothing is retried, so the preview needs another call once one exists.
  if (std::shared_ptr<BaseChatChannel> channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->ShowLocalVideo(camera_->GetVideoWinId());
}

WId ClassroomRightBarFormEx::GetCameraWinId() { return camera_->GetVideoWinId(); }

// Uses just the channel holder and no panel state, so it can be called when no right bar exists.
void StopChatChannelCamera() {
  if (std::shared_ptr<BaseChatChannel> channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->CloseCamera();
}
