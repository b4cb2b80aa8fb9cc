/*
 * Builds the right column of the detail as five stacked blocks and switches between layouts by
 * giving each block a fixed height, where 0 collapses it. SetDetailKind picks a layout from the
 * page's kind; SetDetailInfo then fills in the income and lets the loaded status overrule that
 * layout, so a kind set afterwards replaces what the status chose. layoutKind_ remembers the
 * choice, and courseId_ decides whose popups, share code and requests are served. Share data comes
 * back through a signal of the shared detail manager. Cancelling and deleting run from a confirm
 * box to the API, then through the frame's own signal to a slot that calls a shell hook.
 */
#include "class_course/class_detail_right_frame.h"

#include <QBitmap>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_detail_style.h"
#include "class_course/classcourse_balance_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/create/api_class_course.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "ui/msg_box.h"
#include "ui/qr_encoder.h"

namespace {

// A null style leaves the label without a style name. Wrapping is off by default; the long rule
// paragraphs turn it on so they break inside the column instead of widening it.
QLabel* Text(const QString& text, const char* name, const char* style, QWidget* parent,
             bool wrap = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (style) SetDetailStyleName(label, style);
  label->setWordWrap(wrap);
  return label;
}

// Unlike Text and Block, this passes style on without a null check, so callers give a real name.
QPushButton* Action(const QString& text, const char* name, const char* style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(150, 36);
  button->setCursor(Qt::PointingHandCursor);
  SetDetailStyleName(button, style);
  return button;
}

// The rules, cancel and delete blocks pass a null style and get no style name of their own.
QFrame* Block(const char* name, const char* style, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  if (style) SetDetailStyleName(frame, style);
  return frame;
}

void Centred(QVBoxLayout* column, QWidget* widget) {
  column->addWidget(widget, 0, Qt::AlignHCenter);
}

}  // namespace

ClassDetailRightFrameFormEx::ClassDetailRightFrameFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClassDetailRightFrame"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* main = new QVBoxLayout(this);
  // Zero spacing and zero vertical margins matter: SetLayout fixes the frame's height to the plain
  // sum of the block heights, so any gap added here would squeeze the blocks.
  main->setSpacing(0);
  main->setContentsMargins(12, 0, 12, 0);

  fr_top = Block("fr_top", "fr_bottom", this);
  auto* income = new QVBoxLayout(fr_top);
  income->setContentsMargins(0, 14, 0, 14);
  income->setSpacing(0);
  auto* amount = new QHBoxLayout();
  amount->addStretch(1);
  amount->addWidget(Text(QString::fromUtf8("￥"), "lb_shouru", "lb_text_426", fr_top), 0, Qt::AlignBottom);
  lb_incoming = Text(QString(), "lb_incoming", "lb_text_427", fr_top);
  amount->addWidget(lb_incoming);
  amount->addStretch(1);
  income->addLayout(amount);
  Centred(income, Text(QString::fromUtf8("班课预计收入"), "lb_yuji_shouru", "lb_text_435", fr_top));
  income->addSpacing(14);
  // Kept as a member because SetLayout shows or hides this button separately from the block around
  // it.
  btn_incoming_detail = Action(QString::fromUtf8("收入明细"), "btn_incoming_detail", "btn_orange_type_401", fr_top);
  Centred(income, btn_incoming_detail);
  income->addSpacing(16);
  btn_stu_list = Action(QString::fromUtf8("学员列表"), "btn_stu_list", "btn_orange_type_402", fr_top);
  Centred(income, btn_stu_list);
  income->addStretch(1);
  main->addWidget(fr_top);

  fr_qr_code = Block("fr_qr_code", "fr_bottom", this);
  auto* share = new QVBoxLayout(fr_qr_code);
  share->setContentsMargins(0, 14, 0, 10);
  share->setSpacing(4);
  lb_qr_code = Text(QString(), "lb_qr_code", "lb_qr", fr_qr_code);
  // SlotGotShareInfo derives the size of the QR picture from this label, so changing it here also
  // changes the code that is drawn.
  lb_qr_code->setFixedSize(100, 100);
  lb_qr_code->setAlignment(Qt::AlignCenter);
  Centred(share, lb_qr_code);
  Centred(share, Text(QString::fromUtf8("手机微信/QQ扫描二维码"), "lb_txt_1", "lb_text_436", fr_qr_code));
  Centred(share, Text(QString::fromUtf8("分享班课邀请学生购买"), "lb_txt_2", "lb_text_436", fr_qr_code));
  share->addStretch(1);
  main->addWidget(fr_qr_code);

  fr_clarify = Block("fr_clarify", nullptr, this);
  auto* rules = new QVBoxLayout(fr_clarify);
  rules->setContentsMargins(0, 14, 0, 10);
  rules->setSpacing(8);
  rules->addWidget(Text(QString::fromUtf8("课酬规则:"), "lb_clarify_title", "lb_text_435", fr_clarify));
  rules->addWidget(Text(QString::fromUtf8("1.课程结束以后,您可以点击\"领取课酬\"按钮领取课酬。"),
                        "lb_clarify_txt_1", "lb_text_437", fr_clarify, true));
  rules->addWidget(Text(QString::fromUtf8("2.课酬将在您领取的24小时内打进您的青枰阁账户。"),
                        "lb_clarify_txt_2", "lb_text_437", fr_clarify, true));
  rules->addWidget(Text(QString::fromUtf8("3.如果您没有完成预定的课时时长领取课酬，经学员举证和平台审核后，"
                                          "青枰阁将对您采取相应的惩罚措施。"),
                        "lb_clarify_txt_3", "lb_text_437", fr_clarify, true));
  rules->addStretch(1);
  main->addWidget(fr_clarify);

  fr_cancel = Block("fr_cancel", nullptr, this);
  auto* cancel = new QVBoxLayout(fr_cancel);
  cancel->setContentsMargins(0, 14, 0, 20);
  cancel->setSpacing(8);
  cancel->addWidget(Text(QString::fromUtf8("温馨提示:"), "lb_txt_title_2", "lb_text_411", fr_cancel));
  cancel->addWidget(Text(QString::fromUtf8("1.开课前一周，如果班课学生未达到开班课最低人数，老师可以选择“取消班课”，"
                                           "学生所交金额将自动退回学生账户。"),
                         "lb_txt_4", "lb_text_437", fr_cancel, true));
  cancel->addWidget(Text(QString::fromUtf8("2.如果班课开课前10分钟报名人数低于2人则班课自动取消。"),
                         "lb_txt_5", "lb_text_437", fr_cancel, true));
  cancel->addStretch(1);
  // A local pointer is enough for this button and the delete button: their blocks own them, and
  // they appear and vanish with the block rather than on their own.
  auto* btn_cancel = Action(QString::fromUtf8("取消班课"), "btn_cancel", "btn_orange_type_401", fr_cancel);
  Centred(cancel, btn_cancel);
  main->addWidget(fr_cancel);

  fr_delete = Block("fr_delete", nullptr, this);
  auto* remove = new QVBoxLayout(fr_delete);
  remove->setContentsMargins(0, 14, 0, 20);
  remove->setSpacing(8);
  remove->addWidget(Text(QString::fromUtf8("班课已取消"), "lb_class_cancel", "lb_text_411", fr_delete));
  remove->addWidget(Text(QString::fromUtf8("如之前班课已有学生购买，在班课费用取消之后将自动退回学生账户"),
                         "lb_cancel_clarify", "lb_text_437", fr_delete, true));
  remove->addStretch(1);
  auto* btn_delete = Action(QString::fromUtf8("删除班课"), "btn_delete", "btn_orange_type_402", fr_delete);
  Centred(remove, btn_delete);
  main->addWidget(fr_delete);

  // The same numbers as kind 0, which matches layoutKind_'s initial 0, so the frame has a
  // consistent layout before a kind or a course is set.
  SetLayout(180, 164, 217, 0, 0, 1);
  emit SignalHeightChanged(height());

  connect(btn_stu_list, &QPushButton::clicked, this, &ClassDetailRightFrameFormEx::SlotStuListClicked);
  connect(btn_incoming_detail, &QPushButton::clicked, this, &ClassDetailRightFrameFormEx::SlotInComingDetailClicked);
  connect(btn_cancel, &QPushButton::clicked, this, &ClassDetailRightFrameFormEx::SlotClickCourseCancel);
  connect(btn_delete, &QPushButton::clicked, this, &ClassDetailRightFrameFormEx::SlotClickCourseDelete);
  // Both signals loop back to this object: the API reply emits them, and the slots show the error
  // or move the shell on.
  connect(this, &ClassDetailRightFrameFormEx::SignalCancelCourse, this, &ClassDetailRightFrameFormEx::SlotCancelCourse);
  connect(this, &ClassDetailRightFrameFormEx::SignalDeleteCourse, this, &ClassDetailRightFrameFormEx::SlotDeleteCourse);
  // The manager is shared, so this slot also hears about other courses and has to filter by id.
  connect(ClassCourseDetailManager::GetInstance(), &ClassCourseDetailManager::SignalGotShareInfo, this,
          &ClassDetailRightFrameFormEx::SlotGotShareInfo);
}

// Applies the heights and nothing else: callers record layoutKind_ and emit SignalHeightChanged
// themselves. For kind 3 the sum is 132 + 164 + 0 + 236 + 0 = 532.
void ClassDetailRightFrameFormEx::SetLayout(int top, int qr, int clarify, int cancel, int remove,
                                            int incomeButton) {
  const std::pair<QFrame*, int> blocks[] = {
      {fr_top, top}, {fr_qr_code, qr}, {fr_clarify, clarify}, {fr_cancel, cancel}, {fr_delete, remove}};
  for (const auto& b : blocks) {
    b.first->setFixedHeight(b.second);
    // A collapsed block's children must not show through or take clicks.
    b.first->setVisible(b.second > 0);
  }
  if (incomeButton >= 0) btn_incoming_detail->setVisible(incomeButton == 1);
  setFixedHeight(top + qr + clarify + cancel + remove);
}

// Maps a kind to its block heights and reports the resulting height. Kind 2, for example, becomes
// 0 and gives 180 + 164 + 217 = 561. A kind outside 0 to 6 leaves both the blocks and layoutKind_
// alone, but the current height is still emitted.
void ClassDetailRightFrameFormEx::SetDetailKind(int kind) {
  // Kinds 1 and 2 are in progress too: keeping the layout would keep the previous course's.
  if (kind == 1 || kind == 2) kind = 0;
  if (kind >= 0 && kind <= 6 && kind != 1 && kind != 2) layoutKind_ = kind;
  switch (kind) {
    case 0: SetLayout(180, 164, 217, 0, 0, 1); break;
    // The income block is 48 lower than in kind 0 because its detail button is hidden here.
    case 3: SetLayout(132, 164, 0, 236, 0, 0); break;
    // The income block is collapsed, so its button's own visibility does not matter and -1 leaves
    // it as it was. Kind 6 does the same.
    case 4: SetLayout(0, 187, 0, 236, 0, -1); break;
    case 5: SetLayout(180, 164, 0, 0, 0, 1); break;
    case 6: SetLayout(0, 0, 0, 0, 199, -1); break;
    default: break;
  }
  emit SignalHeightChanged(height());
}

// Loads a course into the column. courseId_ is set first because the share code steps below depend
// on it. A status with no branch here keeps the layout already shown.
void ClassDetailRightFrameFormEx::SetDetailInfo(const ClassCourseDetailInfo& detail) {
  courseId_ = detail.courseId;
  // Price times buyers: 9900 with 12 buyers gives 118800, which goes to FormatFenAmount.
  // Multiplying as unsigned makes an oversized product wrap, where signed overflow would be
  // undefined behaviour.
  const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(detail.totalAmount) *
                                                static_cast<uint32_t>(detail.intentNum));
  lb_incoming->setText(FormatFenAmount(expected) + QString::fromUtf8("元"));
  // These two branches set the same heights as SetDetailKind(5) and SetDetailKind(6); keep the
  // numbers in step when either place changes.
  if (detail.status == 6) {
    layoutKind_ = 5;
    SetLayout(180, 164, 0, 0, 0, 1);
    emit SignalHeightChanged(height());
  } else if (detail.status == 7) {
    layoutKind_ = 6;
    SetLayout(0, 0, 0, 0, 199, -1);
    emit SignalHeightChanged(height());
  } else if (detail.status == 5) {
    // Goes through SetDetailKind so that a cancelled or ended layout left by the previous course
    // is replaced.
    SetDetailKind(0);
  } else if (detail.status == 2 && layoutKind_ != 3 && layoutKind_ != 4) {
    // Not started, opened without its kind (from a chat): the cancel block belongs here.
    SetDetailKind(3);
  }
  // Statuses 5 and 2 offer the share code. Share data the manager already holds is drawn at once
  // by calling the slot directly; otherwise it is requested and drawn when the manager's signal
  // arrives. For other statuses the code is removed, so the previous course's picture does not
  // stay behind.
  if (detail.status == 5 || detail.status == 2) {
    ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
    if (manager->HasShareInfo(courseId_))
      SlotGotShareInfo(courseId_);
    else
      manager->RequestShareInfo(courseId_);
  } else {
    ClearShareCode();
  }
}

void ClassDetailRightFrameFormEx::ClearShareCode() {
  if (HasShareCode()) lb_qr_code->setPixmap(QPixmap());
}

bool ClassDetailRightFrameFormEx::HasShareCode() const {
  // A label with no picture returns a null pixmap, so this is false both before the first code is
  // drawn and after ClearShareCode.
  return !lb_qr_code->pixmap(Qt::ReturnByValue).isNull();
}

QString ClassDetailRightFrameFormEx::IncomeText() const { return lb_incoming->text(); }

// Draws the code for the current course. A reply for a course the user has since left fails the id
// check and is dropped.
void ClassDetailRightFrameFormEx::SlotGotShareInfo(unsigned int id) {
  if (id != courseId_) return;
  const std::string link =
      BuildClassCourseShareLink(ClassCourseDetailManager::GetInstance()->GetShareInfo(id));
  QBitmap bitmap;
  // With the 100 by 100 label this asks for 99 by 99. If encoding fails, the label keeps whatever
  // it was showing.
  if (MakeQrCodePixmap(link, bitmap, lb_qr_code->width() - 1, lb_qr_code->height() - 1))
    lb_qr_code->setPixmap(bitmap);
}

void ClassDetailRightFrameFormEx::SlotInComingDetailClicked() {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  // Checked before the popup is created: it has no parent, so without a hook to take it nothing
  // would own or show it. The student list does the same.
  if (!ClassCourseMainWindow() || !hooks.show_shadow_form) return;
  hooks.show_shadow_form(new ClasscourseBalanceFormEx(courseId_, nullptr));
}

void ClassDetailRightFrameFormEx::SlotStuListClicked() {
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (!ClassCourseMainWindow() || !hooks.show_shadow_form) return;
  hooks.show_shadow_form(new ClasscourseStuListFormEx(courseId_, nullptr));
}

// Asks first, and sends the request only on OK. Both lambdas hold a bare this, so each is wrapped
// in ToWeakCallback to tie it to the frame's lifetime: the frame may be gone before the user
// answers or the service replies.
void ClassDetailRightFrameFormEx::SlotClickCourseCancel() {
  ShowMsgBoxWithCallback(
      L"确定要取消当前班课吗？", ToWeakCallback([this](MsgBoxRet answer) {
        if (answer != kMsgBoxOk) return;
        ClassCourseApi::RequestCancelClassCourse(
            static_cast<int64_t>(courseId_),
            ToWeakCallback([this](int code, const std::wstring& message) {
              emit SignalCancelCourse(code, message);
            }));
      }),
      L"提示", L"确定", L"取消", 0, false);
}

// The same two-step flow as cancelling, ending in SignalDeleteCourse.
void ClassDetailRightFrameFormEx::SlotClickCourseDelete() {
  ShowMsgBoxWithCallback(
      L"确定要删除当前班课吗？", ToWeakCallback([this](MsgBoxRet answer) {
        if (answer != kMsgBoxOk) return;
        ClassCourseApi::RequestDeleteClassCourse(
            static_cast<int64_t>(courseId_),
            ToWeakCallback([this](int code, const std::wstring& message) {
              emit SignalDeleteCourse(code, message);
            }));
      }),
      L"提示", L"确定", L"取消", 0, false);
}

// On failure the service's message is shown and the page stays as it is. On success the page is
// refreshed, not closed, since a cancelled course still has a detail to show.
void ClassDetailRightFrameFormEx::SlotCancelCourse(int code, std::wstring message) {
  if (code != 0) {
    ShowMsgBox(message, L"提示", 3);
    return;
  }
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  if (hooks.refresh_current_form) hooks.refresh_current_form();
}

void ClassDetailRightFrameFormEx::SlotDeleteCourse(int code, std::wstring message) {
  if (code != 0) {
    ShowMsgBox(message, L"提示", 3);
    return;
  }
  const ClassCourseShellHooks& hooks = GetClassCourseShellHooks();
  // A deleted course has no detail left to refresh, so the shell goes back to the course list.
  if (ClassCourseMainWindow() && hooks.switch_form)
    hooks.switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
}
