/*
 * Lays out a student tile, fills it from a PeerInfo and passes its button clicks on to the shared
 * student actions. The constructor builds the widgets once with placeholder texts, and
 * SetStudentInfo then refreshes them for the student the tile currently stands for. The stored
 * info_ links the two halves: the setter writes it and the click slots read it at the moment of
 * the click. Parts that depend on the student before, such as the head picture, the star and the
 * status look, are compared or reset on each change, so a tile can be reused.
 */
#include "my_student/student_item_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "my_student/student_actions.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"

namespace {
// Texts are looked up in the "MyStudent" translation context; without a matching translation Qt
// hands back the source text itself.
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }

// The object name is what an #name selector in a Qt style sheet matches, so changing one also
// changes which rules apply to the label.
QLabel* TextLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Qt does not re-evaluate style sheet rules by itself when the object name of a polished widget
// changes; taking the style off and putting it on again forces that.
void Repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}
}  // namespace

StudentItemFormEx::StudentItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName("StudentItemForm");
  setFixedSize(kWidth, kHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* main = new QFrame(this);
  main->setObjectName("fr_416");
  outer->addWidget(main);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 15, 0, 0);
  column->setSpacing(10);

  auto* upper = new QHBoxLayout();
  upper->setContentsMargins(15, 0, 15, 0);
  upper->setSpacing(8);
  auto* headColumn = new QVBoxLayout();
  headColumn->setSpacing(6);
  head_ = new CustomHeadFormEx(64, 64, false, main);
  head_->SetMaskImage(L"res/images/image_head/head_mask.png");
  head_->SetBorder(1, QColor(0, 0, 0, 20));
  // Kept as a member because LoadHead later swaps the head widget inside this layout.
  headLayout_ = new QHBoxLayout();
  headLayout_->setObjectName("head_layout");
  headLayout_->addWidget(head_);
  headColumn->addLayout(headLayout_);
  status_ = new QLabel(main);
  headColumn->addWidget(status_, 0, Qt::AlignHCenter);
  headColumn->addStretch();
  upper->addLayout(headColumn);

  auto* lines = new QVBoxLayout();
  lines->setSpacing(6);
  auto* nameLine = new QHBoxLayout();
  name_ = TextLabel(QString(), "lb_text_462", main);
  auto* remark = new QPushButton(T("修改备注"), main);
  remark->setObjectName("btn_modify_remark");
  remark->setFixedSize(75, 16);
  remark->setCursor(Qt::PointingHandCursor);
  // The stretch of 1 gives the name all the spare width and keeps the remark button at the right
  // edge.
  nameLine->addWidget(name_, 1);
  nameLine->addWidget(remark);
  lines->addLayout(nameLine);
  auto* nickLine = new QHBoxLayout();
  auto* nick = TextLabel(T("昵称:"), "lb_text_423", main);
  nick->setMinimumHeight(16);
  nickName_ = TextLabel(QString(), "lb_text_423", main);
  nickName_->setMinimumHeight(16);
  nickLine->addWidget(nick);
  nickLine->addWidget(nickName_, 1);
  lines->addLayout(nickLine);
  info_label_ = TextLabel(QString(), "lb_text_423", main);
  lines->addWidget(info_label_);
  auto* trialLine = new QHBoxLayout();
  remainTime_ = TextLabel(T("试听课剩余时间:"), "lb_text_423", main);
  remainTime1_ = TextLabel(T("0分钟"), "lb_text_423", main);
  trialLine->addWidget(remainTime_);
  trialLine->addWidget(remainTime1_, 1);
  lines->addLayout(trialLine);
  lines->addStretch();
  upper->addLayout(lines, 1);
  column->addLayout(upper, 1);

  auto* split = new QLabel(main);
  split->setObjectName("lb_seprator_15");
  // 320 is the tile width of 350 less the 15 pixel margin that the rows above and below keep on
  // both sides.
  split->setFixedSize(320, 1);
  column->addWidget(split, 0, Qt::AlignHCenter);

  auto* bottom = new QFrame(main);
  bottom->setObjectName("fr_433");
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(15, 4, 15, 10);
  bottomRow->setSpacing(0);
  bottomRow->addWidget(TextLabel(T("上课价格:"), "lb_text_423", bottom));
  price_ = TextLabel(T("0.0元"), "lb_big_price", bottom);
  bottomRow->addWidget(price_);
  bottomRow->addWidget(TextLabel(T("/分钟"), "lb_text_463", bottom));
  bottomRow->addStretch();
  auto* sendMsg = new QPushButton(bottom);
  sendMsg->setObjectName("btn_start_chat_type_401");
  sendMsg->setToolTip(T("发消息"));
  auto* call = new QPushButton(bottom);
  call->setObjectName("btn_start_call_type_401");
  call->setToolTip(T("开始呼叫"));
  for (QPushButton* button : {sendMsg, call}) {
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
  }
  bottomRow->addWidget(sendMsg);
  bottomRow->addSpacing(20);
  bottomRow->addWidget(call);
  column->addWidget(bottom);

  connect(sendMsg, &QPushButton::clicked, this, &StudentItemFormEx::SlotClickedSendMsg);
  connect(call, &QPushButton::clicked, this, &StudentItemFormEx::SlotClickedStartCall);
  connect(remark, &QPushButton::clicked, this, &StudentItemFormEx::SlotClickedRemarkName);
}

void StudentItemFormEx::SetStudentInfo(PeerInfo info) {
  // From here on only info_ may be read, since the parameter has been moved from.
  info_ = std::move(info);
  SetPlainText(name_, StudentDisplayName(info_));
  SetPlainText(nickName_, QString::fromStdString(info_.name));
  SetPlainText(info_label_, StudentAgeRegionText(info_));
  price_->setText(QString::asprintf("%.1f", info_.priceOnline) + T("元"));
  // A balance of 15 shows "15分钟"; a balance of 0 hides caption and value together, so the old
  // number left in the hidden label is not seen.
  const bool trial = info_.trialBalance != 0;
  if (trial) remainTime1_->setText(QString::number(info_.trialBalance) + T("分钟"));
  remainTime_->setVisible(trial);
  remainTime1_->setVisible(trial);
  SetOnlineStatus(info_.onlineStatus);
  LoadHead(info_.portraitUrl);
  // A reused tile may still carry the star of an earlier student, so it has to be hidden here;
  // star_ stays null until the first student who needs it.
  if (info_.isStar) ShowChargedBadge();
  else if (star_) star_->hide();
}

// headUrl_ holds the picture last asked for, not the last one that arrived. The same url again
// returns at once, while going from one non-empty url to another builds a new head widget. The
// first picture goes into the head made by the constructor.
void StudentItemFormEx::LoadHead(const std::string& url) {
  if (url == headUrl_) return;
  if (!headUrl_.empty()) {
    auto* fresh = new CustomHeadFormEx(64, 64, false, head_->parentWidget());
    fresh->SetMaskImage(L"res/images/image_head/head_mask.png");
    fresh->SetBorder(1, QColor(0, 0, 0, 20));
    // replaceWidget returns the layout item of the old head, which the caller then owns; deleting
    // it frees the item, not the widget.
    delete headLayout_->replaceWidget(head_, fresh);
    // The old head is out of the layout but still a child of the frame, and it lives until the
    // event loop runs the deferred delete, so it must be hidden now.
    head_->hide();
    head_->deleteLater();
    head_ = fresh;
  }
  headUrl_ = url;
  head_->LoadHeadImage(url, nullptr);
}

void StudentItemFormEx::SetOnlineStatus(bool inLesson) {
  status_->setText(inLesson ? T("上课中") : T("空闲"));
  status_->setFixedSize(40, 19);
  status_->setAlignment(Qt::AlignCenter);
  // Polishing is the dear part of a tile handed a new student: only when the look changes.
  const QString look = inLesson ? "lb_status_inclass_401" : "lb_status_free_401";
  // The label starts without an object name, so the first call gets past this check and is
  // polished.
  if (status_->objectName() == look) return;
  status_->setObjectName(look);
  Repolish(status_);
}

// The star belongs to the tile and not to the head, so it survives when LoadHead replaces the
// head. It sits in no layout, hence the fixed size and position.
void StudentItemFormEx::ShowChargedBadge() {
  if (!star_) {
    star_ = new QLabel(this);
    star_->setObjectName("lb_star_icon");
    star_->setFixedSize(37, 37);
    star_->move(1, 1);
  }
  // A child created after its parent became visible stays hidden until shown; raising it puts it
  // above the frame that fills the tile.
  star_->show();
  star_->raise();
}

void StudentItemFormEx::OnPrepare(bool audition) { StartStudentCall(info_, audition); }

void StudentItemFormEx::SlotClickedSendMsg() { OpenStudentChat(info_); }

// The lambda holds a copy of the student and no pointer to the tile, so it can run after the tile
// is gone.
void StudentItemFormEx::SlotClickedStartCall() {
  // The list may reload, or hand this tile another student, while the teacher reads the
  // question: the call goes to the student clicked, whatever became of the row.
  ChooseLessonKind(info_, [clicked = info_](bool audition) { StartStudentCall(clicked, audition); });
}

void StudentItemFormEx::SlotClickedRemarkName() { OpenRemarkDialog(info_.id); }
