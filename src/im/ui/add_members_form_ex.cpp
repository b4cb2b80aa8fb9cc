/*
 * Builds the invitation panel and keeps its two lists in step. A candidate row reports a change of
 * its check through SignalSetSelected; SlotSetSelected then adds a copy of the row to the picked
 * list or takes the copy out, matching by account id. SlotAdd reads the accounts back from the
 * picked rows, so that list is the sole record of the choice, and hands them to the inviteMembers
 * hook with the team id, which must be set by then.
 */
#include "im/ui/add_members_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <list>

#include "im/ui/im_ui_hooks.h"
#include "im/ui/member_item_form.h"
#include "ui/style_paint.h"

AddMembersFormEx::AddMembersFormEx(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QWidget(this);
  auto* top_layout = new QHBoxLayout(top);
  top_layout->setContentsMargins(20, 0, 15, 0);
  auto* title = new QLabel(tr("ADD_MEMBERS_LB_TITLE"), top);
  btn_close_ = new QPushButton(top);
  top_layout->addWidget(title);
  top_layout->addStretch(1);
  top_layout->addWidget(btn_close_);
  main_layout->addWidget(top);

  auto* columns = new QHBoxLayout;
  columns->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  auto* left_caption = new QLabel(tr("ADD_MEMBERS_LB_SELECT_MEM"), this);
  left_caption->setContentsMargins(20, 15, 0, 15);
  candidates_ = new QListWidget(this);
  left->addWidget(left_caption);
  left->addWidget(candidates_);
  auto* split = new QLabel(this);
  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  auto* right_caption = new QLabel(tr("ADD_MEMBERS_LB_ALREADY_SELECT_MEM"), this);
  right_caption->setContentsMargins(20, 15, 0, 15);
  picked_ = new QListWidget(this);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(15);
  buttons->setContentsMargins(0, 10, 24, 20);
  btn_cancel_ = new QPushButton(tr("COMMON_CANCEL"), this);
  btn_add_ = new QPushButton(tr("ADD_MEMBERS_BTN_ADD"), this);
  buttons->addStretch(1);
  buttons->addWidget(btn_cancel_);
  buttons->addWidget(btn_add_);
  right->addWidget(right_caption);
  right->addWidget(picked_);
  right->addLayout(buttons);
  columns->addLayout(left, 1);
  columns->addWidget(split);
  columns->addLayout(right, 1);
  main_layout->addLayout(columns);

  setFixedSize(kWidth, kHeight);
  QPalette p = palette();
  p.setBrush(QPalette::All, backgroundRole(), Qt::white);
  setPalette(p);
  setAutoFillBackground(true);
  top->setFixedHeight(40);
  SetStyledName(top, "wid_title");
  SetStyledName(title, "lb_text_6");
  btn_close_->setFixedSize(18, 18);
  btn_close_->setCursor(Qt::PointingHandCursor);
  SetStyledName(btn_close_, "btn_close_type_1");
  // The divider fills what the 40 pixel title bar leaves: 600 - 40 = 560.
  split->setFixedSize(1, kHeight - 40);
  SetStyledName(split, "lb_seprator_4");
  SetStyledName(left_caption, "lb_white_text");
  SetStyledName(right_caption, "lb_white_text");
  candidates_->setFrameShape(QFrame::NoFrame);
  picked_->setFrameShape(QFrame::NoFrame);
  for (QPushButton* b : {btn_cancel_, btn_add_}) {
    b->setFixedSize(65, 33);
    b->setCursor(Qt::PointingHandCursor);
  }
  SetStyledName(btn_cancel_, "btn_light_style2");
  SetStyledName(btn_add_, "btn_101");
  connect(btn_close_, &QPushButton::clicked, this, &AddMembersFormEx::SlotClose);
  connect(btn_cancel_, &QPushButton::clicked, this, &AddMembersFormEx::SlotClose);
  connect(btn_add_, &QPushButton::clicked, this, &AddMembersFormEx::SlotAdd);
}

// Null both for an index outside the list and for an item without a row widget, so callers test
// the result in place of the index.
MemberItemForm* AddMembersFormEx::RowAt(QListWidget* list, int index) const {
  QListWidgetItem* item = list->item(index);
  return item ? qobject_cast<MemberItemForm*>(list->itemWidget(item)) : nullptr;
}

void AddMembersFormEx::ClearLists() {
  // The picked copies go last: their destruction unchecks candidates that are gone.
  candidates_->clear();
  picked_->clear();
}

void AddMembersFormEx::AddCandidates(const std::vector<std::string>& accounts) {
  for (const std::string& account : accounts) AddCandidate(account);
}

void AddMembersFormEx::AddCandidate(const std::string& account) {
  auto* item = new QListWidgetItem(candidates_);
  // An item does not take its height from the widget set on it, so the hint has to give it.
  item->setSizeHint(QSize(0, kRowHeight));
  auto* row = new MemberItemForm(account, this);
  connect(row, &MemberItemForm::SignalSetSelected, this, &AddMembersFormEx::SlotSetSelected);
  row->SetMode(1);
  candidates_->setItemWidget(item, row);
}

void AddMembersFormEx::SlotClose() { hide(); }

void AddMembersFormEx::SlotSetSelected(bool selected, MemberItemForm* row) {
  if (selected) {
    AddPicked(row);
  } else {
    SlotDeleteItem(row);
  }
}

// The picked list gets a copy because the candidate's row stays in its own list. The copy's delete
// signal goes to SlotDeleteItem, the same slot that an unchecked candidate reaches through
// SlotSetSelected.
void AddMembersFormEx::AddPicked(MemberItemForm* candidate) {
  MemberItemForm* copy = candidate->CreatePickedCopy();
  auto* item = new QListWidgetItem(picked_);
  item->setSizeHint(QSize(0, kRowHeight));
  connect(copy, &MemberItemForm::SignalDeleteItem, this, &AddMembersFormEx::SlotDeleteItem);
  copy->SetMode(2);
  picked_->setItemWidget(item, copy);
}

// `row` may be the picked copy or the candidate, so the match is by account id and not by pointer.
// The search ends at the first match; if no picked row has the account, nothing changes.
void AddMembersFormEx::SlotDeleteItem(MemberItemForm* row) {
  const std::string account = row->GetAccountId();
  for (int i = 0; i < picked_->count(); ++i) {
    MemberItemForm* picked = RowAt(picked_, i);
    if (!picked || picked->GetAccountId() != account) continue;
    // Taking the item leaves its widget to the view, which deletes it.
    delete picked_->takeItem(i);
    return;
  }
}

void AddMembersFormEx::SlotAdd() {
  hide();
  std::list<std::string> accounts;
  for (int i = 0; i < picked_->count(); ++i) {
    if (MemberItemForm* row = RowAt(picked_, i)) accounts.push_back(row->GetAccountId());
  }
  ImUiHooks& hooks = GetImUiHooks();
  // With nothing picked the panel just closes. The hook is optional, so it is tested before the
  // call.
  if (!accounts.empty() && hooks.inviteMembers) hooks.inviteMembers(team_id_, accounts);
}
