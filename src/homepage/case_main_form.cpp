/*
 * Builds the demand page and turns the lists that CaseManager signals into tiles. A first page
 * goes out through LoadFirstPage and comes back to SlotOnGetLatestDemandListEnd, while a scroll to
 * the bottom fetches a further page for SlotOnGetNextPageEnd; both hand their demands to
 * AppendDemands. There pageCount_ decides between replacing the list (0) and adding to it, and
 * loading_ holds off other loads while a first page is out. A pick runs from the tile through
 * SlotPickDemand to SlotPickDemandEnd, with its state kept in takes_ so that it outlives the tile.
 */
#include "homepage/case_main_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "homepage/case_item.h"
#include "homepage/case_manager.h"
#include "homepage/case_style.h"
#include "login/login_user_info.h"
#include "ui/common_blank_page.h"
#include "ui/flow_layout.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// Two tiles fit in a row of the 809 px list: 32 (left margin) + 360 + 24 (gap) + 360 = 776, and a
// third would need 1160.
constexpr int kTileWidth = 360;
constexpr int kTileHeight = 172;

// The name becomes the object name, by which a style sheet can select the label.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

// Builds the widgets and connects the signals but requests nothing; the list stays empty until
// Refresh or Reload is called.
CaseMainForm::CaseMainForm(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("CaseMainForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Without this attribute a plain QWidget subclass does not paint the background its style sheet
  // gives it.
  setAttribute(Qt::WA_StyledBackground);
  ApplyCaseStyleSheet(this);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);

  warning_ = new QFrame(this);
  warning_->setObjectName(QStringLiteral("fr_452"));
  auto* warningRow = new QHBoxLayout(warning_);
  warningRow->setContentsMargins(32, 0, 0, 0);
  warningRow->setSpacing(10);
  QLabel* icon = NewLabel(warning_, "lb_warning_icon");
  icon->setFixedSize(22, 22);
  warningRow->addWidget(icon);
  warningRow->addWidget(
      NewLabel(warning_, "lb_text_464", QStringLiteral("很抱歉，您的个人信息认证审核不通过")));
  warningRow->addStretch();
  column->addWidget(warning_);
  // Decided once: a later change of the teacher's verification does not change the strip.
  if (LoginUserInfo::GetInstance()->CanTakeDemands())
    warning_->hide();
  else
    warning_->setFixedSize(808, 50);

  QLabel* title = NewLabel(this, "lb_title_bar", QStringLiteral("最新发单学员"));
  title->setMinimumHeight(30);
  title->setFixedHeight(46);
  column->addWidget(title);
  QLabel* line1 = NewLabel(this, "lb_seprator_9");
  line1->setFixedHeight(1);
  column->addWidget(line1);
  QLabel* line2 = NewLabel(this, "lb_seprator_6");
  line2->setFixedHeight(1);
  column->addWidget(line2);

  auto* body = new QVBoxLayout;
  body->setSpacing(0);
  body->setContentsMargins(0, 0, 0, 0);
  noticeRow_ = new QHBoxLayout;
  noticeRow_->setContentsMargins(0, 0, 0, 0);
  noticeRow_->addStretch();
  notice_ = new QFrame(this);
  notice_->setObjectName(QStringLiteral("fr_refresh"));
  notice_->setFixedSize(222, 28);
  auto* noticeLine = new QHBoxLayout(notice_);
  noticeLine->setContentsMargins(14, 0, 14, 0);
  noticeLine->setSpacing(2);
  noticeLine->addWidget(NewLabel(notice_, "lb_text_63", QStringLiteral("收到")));
  noticeCount_ = NewLabel(notice_, "lb_text_107");
  noticeLine->addWidget(noticeCount_);
  noticeLine->addWidget(NewLabel(notice_, "lb_text_63", QStringLiteral("新的辅导需求")));
  noticeLine->addStretch();
  refreshButton_ = new QPushButton(QStringLiteral("点击刷新"), notice_);
  refreshButton_->setObjectName(QStringLiteral("btn_underline_1"));
  refreshButton_->setCursor(Qt::PointingHandCursor);
  refreshButton_->setFlat(true);
  noticeLine->addWidget(refreshButton_);
  noticeRow_->addWidget(notice_);
  noticeRow_->addStretch();
  body->addLayout(noticeRow_);

  auto* blankLayout = new QVBoxLayout;
  blankLayout->setContentsMargins(0, 0, 0, 0);
  // Made without a parent: the page becomes its parent, and so its owner, when the body layout
  // joins the column below.
  blankPage_ = new CommonBlankPage(L"当前没有同学发单哦，再等一会儿马上就有啦!", L"", nullptr);
  blankPage_->hide();
  blankLayout->addWidget(blankPage_);
  body->addLayout(blankLayout);

  list_ = new QScrollArea(this);
  list_->setMinimumWidth(809);
  list_->setMaximumWidth(809);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content follows the width of the view, so the flow layout wraps the tiles to it and only
  // the height scrolls.
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("wid_11"));
  flowLayout_ = new FlowLayout(content_, -1, 24, 24);
  flowLayout_->setContentsMargins(32, 20, 0, 24);
  list_->setWidget(content_);
  list_->verticalScrollBar()->setObjectName(QStringLiteral("main_bar"));
  list_->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
  body->addWidget(list_, 1);
  column->addLayout(body, 1);

  // Needs notice_ and noticeRow_, so it comes after both are built.
  ShowNotice(false);

  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &CaseMainForm::SlotOnScrollbarValueChanged);
  connect(refreshButton_, &QPushButton::clicked, this, &CaseMainForm::SlotRefreshWindow);
  CaseManager* manager = CaseManager::GetInstance();
  connect(manager, &CaseManager::SignalGetLatestDemandListEnd, this,
          &CaseMainForm::SlotOnGetLatestDemandListEnd);
  connect(manager, &CaseManager::SingalGetNewDemandListEnd, this,
          &CaseMainForm::SlotOnGetNewDemandListEnd);
  connect(manager, &CaseManager::SignalGetNextPageEnd, this, &CaseMainForm::SlotOnGetNextPageEnd);
  // The signal is emitted on the HTTP completion thread; the queued connection makes the slot,
  // which touches widgets and takes_, run on the page's own thread.
  connect(this, &CaseMainForm::SignalPickDemandEnd, this, &CaseMainForm::SlotPickDemandEnd,
          Qt::QueuedConnection);
}

// Ends the repeated task, which would otherwise outlive the page on its task thread, and takes
// down a loading display still running.
CaseMainForm::~CaseMainForm() {
  tickFlag_.Cancel();
  loadingPage_.StopLoading();
}

// A hidden frame takes no room in the layout but the row's margins would, so they go with it: the
// row is 18 + 28 + 18 = 64 px high when shown and 0 when hidden.
void CaseMainForm::ShowNotice(bool show) {
  notice_->setVisible(show);
  if (show)
    noticeRow_->setContentsMargins(0, 18, 0, 18);
  else
    noticeRow_->setContentsMargins(0, 0, 0, 0);
}

// Clearing the cache is what sets this apart from the reload at the list's bottom, which keeps the
// known demands and so marks just the unknown ones as new.
void CaseMainForm::Refresh() {
  if (loading_) return;
  CaseManager::GetInstance()->ClearCache();
  LoadFirstPage();
}

void CaseMainForm::LoadFirstPage() {
  // Marked for every reload: a second one while the first is out would list its
  // answer on top of the first's.
  loading_ = true;
  Reload();
}

void CaseMainForm::SlotRefreshWindow() { Refresh(); }

void CaseMainForm::Reload() {
  pageCount_ = 0;
  // The old tiles stop counting down here; the ticker starts again when the first page arrives
  // without an error.
  tickFlag_.Cancel();
  loadingPage_.StartLoading();
  CaseManager::GetInstance()->GetLatestDemandList();
}

void CaseMainForm::SlotOnGetLatestDemandListEnd(int code, std::wstring message,
                                                const StudentCaseInfoMap& demands) {
  loadingPage_.StopLoading();
  ShowNotice(false);
  newDemandCount_ = 0;
  list_->verticalScrollBar()->setValue(0);
  // Restarted after a failure too, because GetLatestDemandList stopped the poll before it sent the
  // request.
  CaseManager::GetInstance()->StartNewDemandTimer();
  if (code != 0)
    ShowMsgBox(message, tr("COMMON_VLMT").toStdWString(), 3);
  else
    StartTimeTicker();
  // The first page replaces whatever the list shows, pages of an earlier load included.
  pageCount_ = 0;
  AppendDemands(demands);
  // Cleared only after the rebuild: emptying and filling the list can move the scroll bar, and
  // SlotOnScrollbarValueChanged must not take that for a request to load more.
  loading_ = false;
}

void CaseMainForm::StartTimeTicker() {
  // Ends the previous ticker first; two running at once would count the tiles down twice a second.
  tickFlag_.Cancel();
  // Runs on task thread 0; the page's own weak callback brings the signal to the UI
  // thread, where the tiles live.
  std::function<void()> tick = ToWeakCallback([this] { emit SignalUpdateTime(); });
  PostRepeatedTask(kThreadApi, tickFlag_.ToWeakCallback(tick), nbase::TimeDelta::FromSeconds(1));
}

// With pageCount_ at 0 the demands replace the list, and an empty set puts the blank page in its
// place. Otherwise they go below the tiles already there, and an empty set changes nothing.
void CaseMainForm::AppendDemands(const StudentCaseInfoMap& demands) {
  if (pageCount_ == 0) {
    ClearDemandItems();
    if (demands.empty()) {
      blankPage_->show();
      list_->hide();
      return;
    }
  }
  blankPage_->hide();
  list_->show();
  // An empty page is not counted, so the next scroll to the bottom asks for the same page number
  // again.
  if (!demands.empty()) ++pageCount_;
  // Newest first, and within the page the new demands before the others.
  std::vector<const StudentCaseInfo*> others;
  // The map is sorted by id, so walking it backwards puts the highest id first. With ids 5, 7 and
  // 9 of which 5 is new, the tiles come out as 5, 9, 7.
  for (auto it = demands.rbegin(); it != demands.rend(); ++it) {
    if (it->second.isNew)
      AddDemandItem(it->second);
    else
      others.push_back(&it->second);
  }
  for (const StudentCaseInfo* info : others) AddDemandItem(*info);
}

void CaseMainForm::AddDemandItem(const StudentCaseInfo& info) {
  auto* item = new CaseItem(this);
  item->setFixedSize(kTileWidth, kTileHeight);
  item->SetCaseInfo(info);
  // takes_ must learn of the listed demand before it is asked for the view. This way a tile built
  // by a reload also shows a take that began on an earlier tile.
  takes_.Listed(info);
  item->ShowTake(takes_.ViewOf(info.id));
  flowLayout_->addWidget(item);
  connect(this, &CaseMainForm::SignalUpdateTime, item, &CaseItem::SlotUpdateTime);
  connect(item, &CaseItem::SignalPickRequested, this, &CaseMainForm::SlotPickDemand);
}

void CaseMainForm::ClearDemandItems() {
  // findChildren returns a list of its own, so taking tiles out of content_ inside the loop does
  // not disturb it.
  for (CaseItem* item : content_->findChildren<CaseItem*>()) {
    flowLayout_->removeWidget(item);
    // Out of the list at once; deleted when the event loop comes back.
    item->hide();
    // The tile lives on until the event loop deletes it, and a tick in between must not reach it.
    disconnect(this, &CaseMainForm::SignalUpdateTime, item, &CaseItem::SlotUpdateTime);
    item->setParent(nullptr);
    item->deleteLater();
  }
}

void CaseMainForm::SlotPickDemand(qint64 demandId) {
  // Recorded and shown before the request goes out, so the answer always finds the take already
  // marked as sent.
  takes_.Sent(demandId);
  ShowTake(demandId);
  // The reply comes on the HTTP completion thread; the queued signal brings it here.
  CaseManager::RequestPickDemand(demandId, ToWeakCallback([this, demandId](int code, std::wstring message) {
    emit SignalPickDemandEnd(demandId, code, message);
  }));
}

void CaseMainForm::SlotPickDemandEnd(qint64 demandId, int code, std::wstring message) {
  // takes_ decides what the answer means, and just a fresh success or a refusal brings up a toast.
  // The tiles are updated in every case, so the button does not stay in the state set when the
  // request was sent.
  switch (takes_.Answered(demandId, code)) {
    case DemandTakes::Answer::kTaken:
      ShowToast(L"抢单成功", 3);
      break;
    case DemandTakes::Answer::kRefused:
      ShowToast(message, 3);
      break;
    case DemandTakes::Answer::kConfirmed:
    case DemandTakes::Answer::kStillTaking:
      break;
  }
  ShowTake(demandId);
}

void CaseMainForm::ShowTake(qint64 demandId) {
  const DemandTakes::View view = takes_.ViewOf(demandId);
  for (CaseItem* tile : tiles())
    if (tile->demandId() == demandId) tile->ShowTake(view);
}

// Reads the layout rather than the child widgets, so the order is that of the page and tiles
// removed by ClearDemandItems are left out.
QList<CaseItem*> CaseMainForm::tiles() const {
  QList<CaseItem*> items;
  for (int i = 0; i < flowLayout_->count(); ++i)
    if (auto* item = qobject_cast<CaseItem*>(flowLayout_->itemAt(i)->widget())) items.append(item);
  return items;
}

void CaseMainForm::SlotOnGetNextPageEnd(int code, std::wstring message,
                                        const StudentCaseInfoMap& demands) {
  loadingPage_.StopLoading();
  if (code != 0) ShowMsgBox(message, tr("COMMON_VLMT").toStdWString(), 3);
  // A failed request brings an empty map, so the pages already listed stay as they are.
  AppendDemands(demands);
}

void CaseMainForm::SlotOnGetNewDemandListEnd(int code, std::wstring, int count) {
  if (code != 0 || count == 0) {
    ShowNotice(false);
    return;
  }
  // The count covers everything found since the last first page, not just this poll.
  // SlotOnScrollbarValueChanged reads it to choose between a reload and the next page.
  newDemandCount_ = count;
  noticeCount_->setText(QString::number(count) + tr("CASE_WINDOW_LB_COUNT_UNIT"));
  ShowNotice(true);
}

void CaseMainForm::SlotOnScrollbarValueChanged(int value) {
  if (value != list_->verticalScrollBar()->maximum()) return;
  // A range of 0 (everything fits) is no scroll to the bottom.
  if (list_->verticalScrollBar()->maximum() == 0) return;
  // The first page is on its way: its answer rebuilds the list anyway.
  if (loading_) return;
  // New demands can shift the service's page borders, so the list is rebuilt from the first page
  // instead of continued.
  if (newDemandCount_ != 0) {
    LoadFirstPage();
    return;
  }
  loadingPage_.StartLoading();
  // Pages are numbered from 0, so the number of pages listed is also the number of the next one:
  // after one page this asks for page 1.
  CaseManager::GetInstance()->GetNextPage(pageCount_);
}
