/*
 * Builds the title bar as one horizontal row and wires it to the shell. Back, forward and refresh
 * go straight to FormHistory and FormManager, while close and minimise are only passed on as
 * signals for the owner to act on. FormHistory answers through a state callback that enables or
 * disables the two history buttons. Developer shortcuts arrive as ShortCutManager signals and
 * drive the open lesson, the open classroom, the shell services or a global setting.
 */
#include "app/main_top_bar_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/form_history.h"
#include "app/form_manager.h"
#include "app/popup_main_form.h"
#include "app/shell_services.h"
#include "app/short_cut_manager.h"
#include "base/string_util.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "command/command_manager.h"
#include "common/global_setting.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"

namespace {

// A gap made of an empty label. The row adds its own 2 px on each side, so the 36 px spacer puts
// 40 px between logo and rule.
QLabel* Spacer(QWidget* parent, int width) {
  auto* label = new QLabel(parent);
  label->setFixedWidth(width);
  return label;
}

// An invalid size, such as a default QSize(), leaves the button free to size itself. The name
// button uses this to follow its text, up to the maximum width set on it.
QPushButton* Button(QWidget* parent, const char* name, QSize size) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  if (size.isValid()) button->setFixedSize(size);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

MainTopBarFormEx::MainTopBarFormEx(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setObjectName("MainTopBarForm");
  // A plain QWidget subclass does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground, true);

  auto* row = new QHBoxLayout(this);
  row->setSpacing(2);
  row->setContentsMargins(2, 0, 0, 0);
  row->addWidget(Spacer(this, 30));
  auto* logo = new QLabel(this);
  logo->setObjectName("lb_title");
  logo->setFixedSize(114, 32);
  row->addWidget(logo);
  row->addWidget(Spacer(this, 36));
  auto* rule = new QLabel(this);
  rule->setObjectName("lb_fenge");
  rule->setFixedSize(2, 24);
  row->addWidget(rule);
  row->addWidget(Spacer(this, 25));
  back_ = Button(this, "btn_backward", QSize(26, 21));
  forward_ = Button(this, "btn_forward", QSize(26, 21));
  row->addWidget(back_);
  row->addSpacing(3);
  row->addWidget(forward_);
  row->addWidget(Spacer(this, 25));
  refresh_ = Button(this, "btn_415", QSize(80, 18));
  refresh_->setText(QStringLiteral("刷新"));
  row->addWidget(refresh_);
  row->addStretch(1);

  head_ = new CustomHeadFormEx(30, 30, true, this);
  head_->setObjectName("top_head");
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  head_->SetBorder(1, Qt::white);
  row->addWidget(head_);
  row->addSpacing(4);
  name_ = Button(this, "btn_text_3", QSize());
  name_->setMaximumWidth(120);
  row->addWidget(name_);
  auto* arrow = Button(this, "btn_white_downarrow", QSize(11, 7));
  row->addWidget(arrow);
  row->addWidget(Spacer(this, 31));
  auto* rule2 = new QLabel(this);
  rule2->setObjectName("lb_fenge_2");
  rule2->setFixedSize(2, 24);
  row->addWidget(rule2);
  row->addWidget(Spacer(this, 25));
  auto* min = Button(this, "btn_min", QSize(19, 15));
  row->addWidget(min);
  row->addWidget(Spacer(this, 5));
  auto* close = Button(this, "btn_close", QSize(19, 15));
  row->addWidget(close);
  row->addWidget(Spacer(this, 20));

  // With no parent to delete it, the popup belongs to the bar, whose destructor deletes it.
  popup_ = new PopupMainForm(nullptr);
  popup_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

  // Both buttons start disabled, and only then is the callback set, so a state reported by the
  // history is not overwritten here.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  // Button 0 is back, any other number is forward. The history is shared and can outlive the bar,
  // hence the weak callback.
  FormHistory::GetInstance().SetStateCallback(
      ToWeakCallback([this](int button, bool enabled) {
        (button == 0 ? back_ : forward_)->setEnabled(enabled);
      }));

  connect(close, &QPushButton::clicked, this, &MainTopBarFormEx::SignalCloseClicked);
  connect(min, &QPushButton::clicked, this, &MainTopBarFormEx::SignalMinClicked);
  connect(name_, &QPushButton::clicked, this, &MainTopBarFormEx::SlotShowPopUserWindow);
  connect(arrow, &QPushButton::clicked, this, &MainTopBarFormEx::SlotShowPopUserWindow);
  connect(head_, &CustomHeadFormEx::SignalHeadIsClicked, this,
          &MainTopBarFormEx::SlotShowPopUserWindow);
  connect(back_, &QPushButton::clicked, this, &MainTopBarFormEx::SlotBackWardClicked);
  connect(forward_, &QPushButton::clicked, this, &MainTopBarFormEx::SlotForwardClicked);
  connect(refresh_, &QPushButton::clicked, this, &MainTopBarFormEx::SlotRefresh);

  // These connections end by themselves when the bar is destroyed, unlike the history callback,
  // which the destructor clears.
  ShortCutManager* shortcuts = ShortCutManager::GetInstance();
  connect(shortcuts, &ShortCutManager::SignalMockHeartStart, this,
          &MainTopBarFormEx::SlotMockHeartStart);
  connect(shortcuts, &ShortCutManager::SignalMockHeartStop, this,
          &MainTopBarFormEx::SlotMockHeartStop);
  connect(shortcuts, &ShortCutManager::SignalMockAgoraLogout, this,
          &MainTopBarFormEx::SlotMockAgoraLogout);
  connect(shortcuts, &ShortCutManager::SignalMockServerHeartStop, this,
          &MainTopBarFormEx::SlotMockServerHeartStop);
  connect(shortcuts, &ShortCutManager::SignalMockServerHeartStart, this,
          &MainTopBarFormEx::SlotMockServerHeartStart);
  connect(shortcuts, &ShortCutManager::SignalMockOpenClassroom, this,
          &MainTopBarFormEx::SlotMockOpenClassroom);
  connect(shortcuts, &ShortCutManager::SingalChangeVersion, this,
          &MainTopBarFormEx::SlotChangeVersion);
  connect(shortcuts, &ShortCutManager::SignalMockOwnStop, this,
          &MainTopBarFormEx::SlotMockOwnStop);
}

// The history lets go of its callback before the bar's parts are torn down. If the popup was
// already deleted with the other top-level windows, popup_ reads as null and the delete does
// nothing.
MainTopBarFormEx::~MainTopBarFormEx() {
  FormHistory::GetInstance().SetStateCallback(nullptr);
  delete popup_;
}

void MainTopBarFormEx::UpdateUserInfo(const QString& nickName, const std::string& portraitUrl) {
  name_->setText(BoundShownText(nickName));  // a button never reads markup
  // An empty address keeps the picture already shown in the bar, though the popup still receives
  // the empty value.
  if (!portraitUrl.empty()) head_->LoadHeadImage(portraitUrl, nullptr);
  popup_->UpdateUserInfo(nickName, portraitUrl);
}

// Centres the popup under the head, 4 px below it, in screen coordinates because the popup is a
// window of its own. The size is settled first, since the left edge depends on it: with the head's
// middle at x = 900 and a popup 200 px wide, the left edge is at 800.
void MainTopBarFormEx::SlotShowPopUserWindow() {
  const QPoint below = head_->mapToGlobal(QPoint(head_->width() / 2, head_->height()));
  popup_->adjustSize();
  popup_->move(below.x() - popup_->width() / 2, below.y() + 4);
  popup_->show();
}

void MainTopBarFormEx::SlotBackWardClicked() { FormHistory::GetInstance().GoBack(); }

void MainTopBarFormEx::SlotForwardClicked() { FormHistory::GetInstance().GoForward(); }

void MainTopBarFormEx::SlotRefresh() { FormManager::GetInstance()->RefreshCurrentForm(); }

// Goes through the shell services, so the bar needs no knowledge of the login layer.
void MainTopBarFormEx::SlotMockAgoraLogout() { GetShellServices().AgoraLogout(); }

void MainTopBarFormEx::SlotChangeVersion(int version) {
  // The setting holds text, so version 2 is stored as "2".
  SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", std::to_string(version));
}

namespace {

// Null when no classroom window is open or when the window found is of another class; qobject_cast
// accepts a null pointer.
ClassRoomWindow* OpenClassroom() { return qobject_cast<ClassRoomWindow*>(FindClassRoomWindow()); }

}  // namespace

// The two tests are independent: with both a lesson and a classroom open, both heartbeats are
// started. Each window is only checked for existence, because the command manager runs these
// heartbeats.
void MainTopBarFormEx::SlotMockHeartStart() {
  CommandManager* commands = CommandManager::GetInstance();
  if (ClassOnlineManager::GetClassOnlineWindow()) commands->MockHeartStart();
  if (OpenClassroom()) commands->StartHeartbeat();
}

void MainTopBarFormEx::SlotMockHeartStop() {
  CommandManager* commands = CommandManager::GetInstance();
  if (ClassOnlineManager::GetClassOnlineWindow()) commands->MockHeartStop();
  if (OpenClassroom()) commands->StopHeartbeat();
}

// Unlike the command heartbeat above, this one belongs to the windows, so the call goes to each
// open window itself.
void MainTopBarFormEx::SlotMockServerHeartStop() {
  if (ClassOnlineWindow* lesson = ClassOnlineManager::GetClassOnlineWindow())
    lesson->StopServerHeartbeat();
  if (ClassRoomWindow* classroom = OpenClassroom()) classroom->StopServerHeartBeat();
}

void MainTopBarFormEx::SlotMockServerHeartStart() {
  if (ClassOnlineWindow* lesson = ClassOnlineManager::GetClassOnlineWindow())
    lesson->StartServerHeartbeat();
  if (ClassRoomWindow* classroom = OpenClassroom()) classroom->StartServerHeartBeat();
}

void MainTopBarFormEx::SlotMockOwnStop() {
  // The open classroom serves only as a condition; the data channel is stopped by a free function
  // that takes no window.
  if (OpenClassroom()) StopLessonDataChannel();
}

// The text is read as a number; only the two subjects open a made-up classroom.
void MainTopBarFormEx::SlotMockOpenClassroom(std::string text) {
  // Starts at a value that matches neither subject, so text that leaves it untouched opens
  // nothing.
  int subject = 0;
  StringToInt(text, &subject);
  if (subject == 1047 || subject == 1048) ClassroomManager::GetInstance()->MockOpenClassroom(subject);
}
