/*
 * Shows one student as a card and turns its buttons and context menu into the shared student
 * actions. SetStudentInfo keeps the student in info_, and the slots later hand that copy, or its
 * id, to the actions. ShowRemarkInfo switches the same widgets between two looks, one with the
 * remark and the teach button, the other with the trial button. A surrounding window can register
 * a close callback, which runs after a chat is opened.
 */
#include "my_student/student_item.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include "my_student/api_my_student.h"
#include "my_student/student_actions.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "ui/plain_text.h"

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }

// The object name lets style sheet rules pick out the single label, and the fixed height keeps the
// rows even.
QLabel* Label(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFixedHeight(15);
  return label;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(120, 26);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The pixel width a remark is shortened to. It is 10 less than the label's fixed 190, so the
// shortened text fits.
constexpr int kRemarkWidth = 180;
}  // namespace

StudentItem::StudentItem(QWidget* parent) : QWidget(parent) {
  setObjectName("StudentItem");
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // A click gives the card the focus, and the two focus handlers colour the frame accordingly.
  // Without this policy a click on the card would not highlight it.
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(360, 176);
  setMaximumWidth(362);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  out_ = new QFrame(this);
  out_->setObjectName("fr_out");
  out_->setStyleSheet("QFrame#fr_out{background-color:#ffffff;}");
  outer->addWidget(out_);
  auto* outLayout = new QVBoxLayout(out_);
  outLayout->setContentsMargins(2, 2, 2, 2);
  auto* main = new QFrame(out_);
  main->setObjectName("fr_main");
  outLayout->addWidget(main);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);

  auto* top = new QHBoxLayout();
  top->setSpacing(12);
  head_ = new CustomHeadFormEx(66, 66, false, main);
  head_->SetMaskImage(L"res/images/image_head/head_mask.png");
  auto* imageHead = new QVBoxLayout();
  imageHead->setObjectName("image_head");
  imageHead->addWidget(head_);
  imageHead->addStretch();
  top->addLayout(imageHead);

  auto* rows = new QVBoxLayout();
  rows->setSpacing(5);
  auto* nameRow = new QHBoxLayout();
  name_ = new QPushButton(T("学生姓名"), main);
  name_->setObjectName("btn_name");
  name_->setFixedHeight(18);
  name_->setCursor(Qt::PointingHandCursor);
  status_ = new QLabel(main);
  status_->setObjectName("lb_status_online");
  status_->setFixedSize(32, 18);
  auto* remarkButton = new QPushButton(T("修改备注"), main);
  remarkButton->setObjectName("btn_remark");
  remarkButton->setFixedHeight(18);
  remarkButton->setCursor(Qt::PointingHandCursor);
  nameRow->addWidget(name_);
  nameRow->addWidget(status_);
  nameRow->addStretch();
  nameRow->addWidget(remarkButton);
  rows->addLayout(nameRow);
  firstLine_ = new QLabel(main);
  firstLine_->setObjectName("lb_first_vir_line");
  firstLine_->setFixedSize(241, 1);
  rows->addWidget(firstLine_);
  info_label_ = Label(T("年龄/地区"), "lb_info", main);
  rows->addWidget(info_label_);
  auto* priceRow = new QHBoxLayout();
  priceRow->setSpacing(0);
  priceRow->addWidget(Label(T("上课价格："), "lb_class", main));
  price_ = Label(QString(), "lb_price", main);
  priceRow->addWidget(price_);
  priceRow->addStretch();
  rows->addLayout(priceRow);
  auto* remarkRow = new QHBoxLayout();
  remarkRow->setSpacing(0);
  remark_ = Label(T("备注信息："), "lb_remark", main);
  remarkLine1_ = Label(QStringLiteral("--"), "lb_text_31", main);
  remarkLine1_->setFixedSize(190, 15);
  remarkRow->addWidget(remark_);
  remarkRow->addWidget(remarkLine1_);
  remarkRow->addStretch();
  rows->addLayout(remarkRow);
  auto* trialRow = new QHBoxLayout();
  trialRow->setSpacing(0);
  remainTime_ = Label(T("试听课剩余时间："), "lb_remain_time", main);
  remainTime1_ = Label(T("60分钟"), "lb_remain_time1", main);
  trialRow->addWidget(remainTime_);
  trialRow->addWidget(remainTime1_);
  trialRow->addStretch();
  rows->addLayout(trialRow);
  top->addLayout(rows, 1);
  column->addLayout(top);

  auto* separator = new QFrame(main);
  separator->setObjectName("fr_seprator");
  separator->setMinimumWidth(320);
  separator->setFixedHeight(1);
  column->addWidget(separator);

  auto* buttons = new QHBoxLayout();
  trialClass_ = Button(T("发起试听课"), "btn_trial_class", main);
  auto* sendMsg = Button(T("发送消息"), "btn_sendmsg", main);
  sendMsg->setToolTip(T("发消息"));
  teach_ = Button(T("在线辅导"), "btn_teach", main);
  teach_->setToolTip(T("呼叫老师"));
  // Starts without width; ShowRemarkInfo widens it when the trial button is visible. The layout
  // owns the spacer, and the member is kept only to resize it.
  spacer_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
  buttons->addStretch();
  buttons->addWidget(trialClass_);
  buttons->addSpacerItem(spacer_);
  buttons->addWidget(sendMsg);
  buttons->addSpacing(20);
  buttons->addWidget(teach_);
  buttons->addStretch();
  column->addLayout(buttons);

  // Built once and reused for each right click; as a child of the card it is deleted with it.
  menu_ = new QMenu(this);
  menu_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  menu_->setObjectName("my_stu_menu");
  menu_->setFixedSize(90, 100);
  QAction* remarkAction = menu_->addAction(T("修改备注"));
  QAction* detailAction = menu_->addAction(T("查看学员详情"));
  menu_->addSeparator();
  QAction* messageAction = menu_->addAction(T("发消息"));
  QAction* teachAction = menu_->addAction(T("在线辅导"));
  menu_->addSeparator();
  // With this policy Qt emits customContextMenuRequested on a right click, which is what
  // SlotOpenContextMenu is connected to.
  setContextMenuPolicy(Qt::CustomContextMenu);

  connect(this, &QWidget::customContextMenuRequested, this, &StudentItem::SlotOpenContextMenu);
  connect(this, &StudentItem::SignalShowErrorMsg, this, &StudentItem::SlotShowErrorMsg);
  connect(remarkButton, &QPushButton::clicked, this, &StudentItem::SlotOnChangeStudentRemark);
  connect(name_, &QPushButton::clicked, this, &StudentItem::SlotPopupWindow);
  connect(sendMsg, &QPushButton::clicked, this, &StudentItem::SlotOnSendMessage);
  connect(teach_, &QPushButton::clicked, this, &StudentItem::SlotOnTeachOnline);
  connect(trialClass_, &QPushButton::clicked, this, &StudentItem::SlotOnClickAudition);
  // The menu entries lead to the same slots as the buttons, so a change to a slot affects both.
  connect(remarkAction, &QAction::triggered, this, &StudentItem::SlotOnChangeStudentRemark);
  connect(detailAction, &QAction::triggered, this, &StudentItem::SlotPopupWindow);
  connect(messageAction, &QAction::triggered, this, &StudentItem::SlotOnSendMessage);
  connect(teachAction, &QAction::triggered, this, &StudentItem::SlotOnTeachOnline);
  // The card starts in the remark look, with the trial button hidden, until its user asks for the
  // other one.
  ShowRemarkInfo(true);
}

// The student is stored first, since the texts below are made from info_ and the slots read it
// when a button is pressed. Until this has run, they work on a default PeerInfo.
void StudentItem::SetStudentInfo(PeerInfo info) {
  info_ = std::move(info);
  name_->setText(BoundShownText(StudentDisplayName(info_)));  // a button shows plain text
  SetPlainText(info_label_, StudentAgeRegionText(info_));
  // One decimal is always shown, so a price of 2 reads 2.0元/分钟.
  price_->setText(QString::asprintf("%.1f", info_.priceOnline) + T("元/分钟"));
  if (info_.remark.empty()) {
    remarkLine1_->setText(T("无"));
  } else {
    // The text is measured with the label's own font and cut at 180 pixels with an ellipsis on the
    // right; a shorter remark is shown whole.
    SetPlainText(remarkLine1_,
                 QFontMetrics(remarkLine1_->font())
                     .elidedText(BoundShownText(QString::fromStdString(info_.remark)),
                                 Qt::ElideRight, kRemarkWidth));
  }
  if (info_.trialBalance != 0) {
    remainTime1_->setText(QString::number(info_.trialBalance) + T("分钟"));
  } else {
    remainTime_->hide();
    remainTime1_->hide();
  }
  SetOnlineStatus(info_.onlineStatus);
  head_->LoadHeadImage(info_.portraitUrl, nullptr);
}

// The remark row and the teach button are shown for true, the line under the name and the trial
// button for false. The trial and teach buttons therefore never appear together.
void StudentItem::ShowRemarkInfo(bool show) {
  remark_->setVisible(show);
  remarkLine1_->setVisible(show && !remarkLine1_->text().isEmpty());
  firstLine_->setVisible(!show);
  trialClass_->setVisible(!show);
  teach_->setVisible(show);
  // The gap of 30 is needed only beside a visible trial button; with the button hidden it would
  // push the others off centre.
  spacer_->changeSize(show ? 0 : 30, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
  if (layout()) layout()->invalidate();
}

void StudentItem::SetCloseCallback(std::function<void()> callback) {
  closeCallback_ = std::move(callback);
}

// Rules chosen by object name are matched when a widget is polished, so a new name alone would
// leave the old look. Unpolishing and polishing applies the rules for the new name. The in-lesson
// badge is 42 wide, the free one 32.
void StudentItem::SetOnlineStatus(bool inLesson) {
  status_->setObjectName(inLesson ? "lb_status_inclass" : "lb_status_free");
  status_->setFixedSize(inLesson ? 42 : 32, 18);
  status_->style()->unpolish(status_);
  status_->style()->polish(status_);
}

// The chat is opened before the callback runs, because in the popup that callback closes the
// window holding this card.
void StudentItem::SlotOnSendMessage() {
  OpenStudentChat(info_);
  if (closeCallback_) closeCallback_();
}

// Only the id is passed on. The dialog knows nothing of this card, and a new name shows up through
// the page refresh it asks for.
void StudentItem::SlotOnChangeStudentRemark() { OpenRemarkDialog(info_.id); }

// The teach button takes the same path as the trial button: the remaining balance decides whether
// the question is asked, not the button pressed.
void StudentItem::SlotOnTeachOnline() { SlotOnClickAudition(); }

// With a trialBalance of 0 the lambda runs at once with false and a normal call starts. With 25
// the tip opens showing 25分钟, and the lambda runs when the teacher picks a lesson.
void StudentItem::SlotOnClickAudition() {
  // The card may be gone when the teacher chooses: the call takes the student, not the card.
  ChooseLessonKind(info_, [info = info_](bool audition) { StartStudentCall(info, audition); });
}

// Starts the call without asking, for a caller that already knows the kind of lesson.
void StudentItem::SlotOnPrepare(bool audition) { StartStudentCall(info_, audition); }

// The student's id is sent under the name parentId. The card itself does not change; the outcome
// leaves as SignalDealDeleteCallBack, with the code and the message.
void StudentItem::SlotOnDeleteStudent() {
  const std::map<std::string, std::string> params{{"parentId", std::to_string(info_.id)}};
  // The request can outlast the card, so the callback carries this flag and looks at it before
  // using this. A reply that finds the flag expired is dropped.
  auto flag = GetWeakFlag();
  RequestDeleteMyStudent(params, [flag, this](int code, std::wstring message) {
    if (flag.expired()) return;
    emit SignalDealDeleteCallBack(code, message);
  });
}

void StudentItem::SlotShowErrorMsg(std::wstring message) {
  ShowMsgBox(message, T("提示").toStdWString(), 3);
}

// The position comes relative to the card, while exec expects screen coordinates. exec returns
// once the menu closes, and the chosen action runs through its triggered connection.
void StudentItem::SlotOpenContextMenu(QPoint pos) { menu_->exec(mapToGlobal(pos)); }

void StudentItem::SlotOnModifyRemarkNameEnd(qint64 studentId, int code, std::wstring message,
                                            std::string remarkName) {
  // A reply about another student is ignored, so one signal can be connected to several cards.
  if (studentId != info_.id) return;
  // On a refusal the card keeps the name it shows and only reports the message.
  if (code != 0) {
    ShowMsgBox(message, T("提示").toStdWString(), 3);
    return;
  }
  info_.imRemarkName = remarkName;
  name_->setText(BoundShownText(QString::fromStdString(remarkName)));
}

// Turns the outer frame grey; the layout leaves 2 pixels of it around the inner frame, which gives
// the focused card a border.
void StudentItem::focusInEvent(QFocusEvent* event) {
  out_->setStyleSheet("QFrame#fr_out{background-color:#dddddd;}");
  QWidget::focusInEvent(event);
}

void StudentItem::focusOutEvent(QFocusEvent* event) {
  // Must match the white set in the constructor, or a card that once had the focus would look
  // different from one that never had it.
  out_->setStyleSheet("QFrame#fr_out{background-color:#ffffff;}");
  QWidget::focusOutEvent(event);
}
