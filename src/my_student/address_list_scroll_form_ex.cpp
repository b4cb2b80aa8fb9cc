#include "my_student/address_list_scroll_form_ex.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "my_student/address_list_team_item_form_ex.h"
#include "my_student/my_student_shell_hooks.h"
#include "my_student/student_item_form_ex.h"
#include "ui/flow_layout.h"

namespace {
void ShowLoading(bool show) {
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  if (hooks.show_loading) hooks.show_loading(show);
}
}  // namespace

AddressListScrollFormEx::AddressListScrollFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName("AddressListScrollForm");
  setFixedSize(808, 550);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("scrollArea");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  contents_ = new QWidget(scroll_);
  contents_->setObjectName("scrollAreaWidgetContents");
  flow_ = new FlowLayout(-1, 38, 22);
  flow_->setContentsMargins(32, 0, 24, 0);
  contents_->setLayout(flow_);
  scroll_->setWidget(contents_);
  layout->addWidget(scroll_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AddressListScrollFormEx::SlotScrollValueChanged);
}

AddressListScrollFormEx::~AddressListScrollFormEx() {
  // The tiles go before the scroll area: its bar would report the shrinking range to a
  // list that is half gone.
  scroll_->verticalScrollBar()->disconnect(this);
}

void AddressListScrollFormEx::SlotScrollValueChanged(int value) {
  if (type_ == kSearchResults || loading_ || value != scroll_->verticalScrollBar()->maximum())
    return;
  loading_ = true;
  ShowLoading(true);
  if (type_ == kGroups)
    AddressListModel::GetInstance()->NotifyTeams(pages_);
  else
    AddressListController::GetInstance()->RequestMyStudentList(pages_, 20);
}

void AddressListScrollFormEx::AddStudentItems(const std::vector<PeerInfo>& students) {
  ++pages_;
  for (const PeerInfo& student : students) {
    auto* item = new StudentItemFormEx(contents_);
    item->SetStudentInfo(student);
    flow_->addWidget(item);
  }
  PageArrived();
}

void AddressListScrollFormEx::AddTeamItems(const std::list<TeamItemInfo>& teams) {
  ++pages_;
  for (const TeamItemInfo& team : teams) {
    auto* item = new AddressListTeamItemFormEx();
    item->SetTeamInfo(team);
    flow_->addWidget(item);
  }
  PageArrived();
}

void AddressListScrollFormEx::PageArrived() {
  loading_ = false;
  ShowLoading(false);
}

void AddressListScrollFormEx::UpdateTeamClassInfo(const std::vector<TeamExtInfo>& details) {
  for (int i = 0; i < flow_->count(); ++i) {
    auto* row = qobject_cast<AddressListTeamItemFormEx*>(flow_->itemAt(i)->widget());
    if (!row) continue;
    const std::string teamId = row->GetTeamId();
    for (const TeamExtInfo& detail : details)
      if (detail.itemId == teamId) row->SetClassTime(detail.title, detail.timeRange);
  }
}

void AddressListScrollFormEx::Clear() {
  // Back to the top first: a list that shrinks under a bar left at the bottom would clamp
  // the bar to its new bottom and ask for a page nobody scrolled to.
  scroll_->verticalScrollBar()->setValue(0);
  pages_ = 0;
  ClearLayoutWidgets(flow_);
}

bool AddressListScrollFormEx::IsEmpty() const { return flow_->count() == 0; }
