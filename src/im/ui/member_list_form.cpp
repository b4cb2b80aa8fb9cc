/*
 * Shows a team's members in a frameless tool window with a separate shadow window behind it. The
 * constructor builds the layout, subscribes to the event hub and then asks for the members; each
 * report for this team replaces all rows. Showing takes the focus, and losing it closes the popup,
 * which in turn hides the shadow. The shadow is a window of its own, so the show, hide and move
 * events keep it in step.
 */
#include "im/ui/member_list_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "im/im_event_hub.h"
#include "im/message_moduler.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/member_item_form.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/shadow_box.h"
#include "ui/style_paint.h"

namespace {
// How far the shadow window starts to the left of and above the popup: a popup at (400, 300) puts
// its shadow at (385, 285).
constexpr int kShadow = 15;
}

MemberListForm::MemberListForm(std::string team_id, QWidget* parent)
    : QWidget(parent), team_id_(std::move(team_id)) {
  InitImUiResources();
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->setSpacing(0);
  fr_title_ = new QFrame(this);
  auto* title = new QHBoxLayout(fr_title_);
  title->setSpacing(11);
  title->setContentsMargins(25, 0, 0, 0);
  title->addWidget(new QLabel(QStringLiteral("添加成员"), fr_title_));
  auto* fr_main = new QFrame(this);
  auto* column = new QVBoxLayout(fr_main);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(fr_main);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contents_ = new QWidget;
  contents_->setFocusPolicy(Qt::NoFocus);
  flow_ = new FlowLayout(contents_, 0, 0, 0);
  flow_->setContentsMargins(0, 6, 0, 6);
  // The layout must be set on the contents before this call, or rows added later would not show.
  // The scroll area takes ownership of the contents.
  scroll->setWidget(contents_);
  column->addWidget(scroll);
  fr_quit_ = new QFrame(this);
  auto* quit = new QHBoxLayout(fr_quit_);
  quit->addStretch(1);
  quit->addWidget(new QLabel(QStringLiteral("退出群聊"), fr_quit_));
  quit->addStretch(1);
  main_layout->addWidget(fr_title_);
  main_layout->addWidget(fr_main);
  main_layout->addWidget(fr_quit_);

  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::ClickFocus);
  // The list takes the popup's full size, which fits because the title and quit rows are set to 0
  // x 0 below.
  fr_main->setFixedSize(kWidth, kHeight);
  SetStyledName(fr_main, "fr_1");
  for (QFrame* row : {fr_title_, fr_quit_}) {
    row->setFixedSize(0, 0);
    row->hide();
    row->setCursor(Qt::PointingHandCursor);
    SetStyledName(row, "fr_3");
    // A QFrame has no clicked signal, so mouse releases on these rows are caught in eventFilter.
    row->installEventFilter(this);
  }
  SetStyledName(contents_, "wid_5");
  shadow_ = new ShadowBox(kWidth, kHeight);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

  TeamMemberObserver observer;
  observer.onTeamMembers =
      ToWeakCallback([this](std::string team, std::vector<std::string> members) {
        OnTeamMembers(team, members);
      });
  // Subscribed before the request below, so an answer that comes at once is not missed. The
  // callback is weak, as the hub may report after the popup is gone.
  ImEventHub::GetInstance()->AddTeamMemberObserver(observer);
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.getTeamMembers) hooks.getTeamMembers(team_id_);
}

// The shadow has no parent to delete it. If it was destroyed earlier, the QPointer is null and the
// delete does nothing.
MemberListForm::~MemberListForm() { delete shadow_; }

// Reads the rows from the layout, in its order, so there is no second list to keep in step; items
// without a MemberItemForm are skipped.
std::vector<MemberItemForm*> MemberListForm::rows() const {
  std::vector<MemberItemForm*> out;
  for (int i = 0; i < flow_->count(); ++i) {
    if (auto* row = qobject_cast<MemberItemForm*>(flow_->itemAt(i)->widget())) out.push_back(row);
  }
  return out;
}

void MemberListForm::OnTeamMembers(const std::string& team_id,
                                   const std::vector<std::string>& members) {
  // The hub reports other teams' members too; those must not replace this list.
  if (team_id != team_id_) return;
  members_ = members;
  // Taking an item from a layout frees neither the item nor its widget, so both are deleted here.
  // Row pointers got from rows() earlier are invalid after this.
  while (QLayoutItem* item = flow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const std::string& acc : members_) {
    auto* row = new MemberItemForm(acc, this);
    row->setFixedSize(kWidth, 40);
    flow_->InsertWidget(-1, row);
    // A child added to a parent that is already visible stays hidden until it is shown.
    row->show();
  }
}

void MemberListForm::OnClickAddMember() {
  hide();
  // Passes the members last reported, which is an empty list if no report has come yet.
  if (add_member_) add_member_(team_id_, members_);
}

void MemberListForm::OnClickQuit() {
  const BaseSessionInfo session = MessageModuler::GetInstance()->GetSessionInfo(team_id_);
  // The session's record decides both the question asked and the hook called. It is read once,
  // before the box opens, so the answer acts on what the user was asked.
  const bool dismiss = session.quitByDismiss;
  const std::string team = team_id_;
  // The closure holds copies of the flag and the team id and looks the hooks up only when
  // answered. Any answer but OK changes nothing, and the weak wrapper drops the answer if the
  // popup has been destroyed.
  ShowMsgBoxWithCallback(dismiss ? L"确定要解散群聊吗？" : L"确定要离开群聊吗？",
                         ToWeakCallback([dismiss, team](MsgBoxRet ret) {
                           if (ret != kMsgBoxOk) return;
                           ImUiHooks& hooks = GetImUiHooks();
                           if (dismiss && hooks.dismissTeam) hooks.dismissTeam(team);
                           if (!dismiss && hooks.leaveTeam) hooks.leaveTeam(team);
                         }),
                         L"提示", L"确定", L"取消", 0, false);
}

bool MemberListForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == fr_title_) {
      OnClickAddMember();
      // Returning true ends the release here, so the row does not handle it as well.
      return true;
    }
    if (watched == fr_quit_) {
      OnClickQuit();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MemberListForm::showEvent(QShowEvent* event) {
  if (!isActiveWindow()) activateWindow();
  // The popup must hold the focus itself: focusOutEvent is what closes it, and that comes only to
  // a widget that had the focus.
  setFocus(Qt::MouseFocusReason);
  if (shadow_) {
    shadow_->show();
    shadow_->move(pos() - QPoint(kShadow, kShadow));
    shadow_->stackUnder(this);
  }
  QWidget::showEvent(event);
}

void MemberListForm::focusOutEvent(QFocusEvent* event) {
  // Closing sends a hide event, and hideEvent then takes the shadow away, so it needs no call
  // here.
  close();
  QWidget::focusOutEvent(event);
}

void MemberListForm::hideEvent(QHideEvent* event) {
  if (shadow_) shadow_->hide();
  QWidget::hideEvent(event);
}

void MemberListForm::moveEvent(QMoveEvent* event) {
  // The same offset as in showEvent; the two must match or the shadow would jump when the popup
  // moves.
  if (shadow_) shadow_->move(pos() - QPoint(kShadow, kShadow));
  QWidget::moveEvent(event);
}

// Qt does not draw a style sheet's background for a plain QWidget subclass by itself, so it is
// painted here.
void MemberListForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
