/*
 * Shows the chat sessions as a scrolling column of row widgets and keeps two records of them in
 * step: rows_ finds a row by session id, column_ holds the display order. CreateRow makes and
 * registers a row, InsertRow places it, and MoveRow takes a placed row out and puts the same
 * widget back elsewhere. Hub events reach the rows through callbacks set up in the constructor;
 * each looks its row up first, so an event for an unlisted session changes nothing. Reaching the
 * bottom of the scroll bar runs the reloadChatList hook, if one is set.
 */
#include "im/ui/session_list_form.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "im/im_event_hub.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/session_item_form.h"
#include "ui/style_paint.h"

SessionListForm::SessionListForm(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* fr_main = new QFrame(this);
  outer->addWidget(fr_main);
  auto* main_layout = new QVBoxLayout(fr_main);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(0, 0, 0, 3);
  auto* fr_title = new QFrame(fr_main);
  auto* title = new QHBoxLayout(fr_title);
  title->setContentsMargins(20, 0, 0, 0);
  lb_num_ = new QLabel(QStringLiteral("共0条消息"), fr_title);
  title->addWidget(lb_num_);
  auto* split = new QLabel(fr_main);
  scroll_ = new QScrollArea(fr_main);
  auto* contents = new QWidget;
  contents->setObjectName("wid_session_rows");
  column_ = new QVBoxLayout(contents);
  column_->setSpacing(0);
  column_->setContentsMargins(0, 0, 0, 0);
  // The stretch takes up the spare height, which keeps a short list packed at the top. Count()
  // subtracts it, so it has to stay in the column as the last item.
  column_->addStretch(1);
  // The scroll area takes ownership of the parentless contents widget. The layout has to be on it
  // before this call, or the rows would not show.
  scroll_->setWidget(contents);
  scroll_->setWidgetResizable(true);
  main_layout->addWidget(fr_title);
  main_layout->addWidget(split);
  main_layout->addWidget(scroll_);

  setFixedWidth(kWidth);
  SetStyledName(this, "wid_109");
  SetStyledName(fr_main, "fr_8");
  fr_title->setFixedHeight(41);
  SetStyledName(lb_num_, "lb_text_63");
  lb_num_->setFixedHeight(40);
  SetStyledName(split, "lb_seprator_4");
  split->setFixedHeight(1);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->viewport()->setBackgroundRole(QPalette::Light);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wheel events over the rows come through this filter too, because a scroll area passes them on
  // to its vertical bar.
  scroll_->verticalScrollBar()->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &SessionListForm::SlotScollToEnd);

  // The callbacks are weak: the hub may keep them longer than the form lives, and the destructor
  // does not unregister them.
  SessionObserver observer;
  observer.onTeamInfoUpdate =
      ToWeakCallback([this](std::map<std::string, BaseSessionInfo> sessions) {
        for (const auto& entry : sessions) {
          if (SessionItemForm* row = FindRow(entry.first)) row->UpdateSession(entry.second);
        }
      });
  observer.onSessionUnread = ToWeakCallback([this](std::string id, int unread) {
    if (SessionItemForm* row = FindRow(id)) row->SetUnreadCount(unread);
  });
  observer.onReceiveMsg = ToWeakCallback([this](std::string id, std::wstring text, int64_t time) {
    if (SessionItemForm* row = FindRow(id)) row->UpdateLastMessage(text, time);
  });
  // An unchanged pin state leaves the row where it is. Otherwise the flag is set before the move,
  // and an unpinned row lands first below the rows still pinned.
  observer.onSessionChange = ToWeakCallback([this](std::string id, bool top) {
    SessionItemForm* row = FindRow(id);
    if (!row || row->IsTop() == top) return;
    row->SetTop(top);
    MoveRow(id, top);
  });
  ImEventHub::GetInstance()->AddSessionObserver(observer);
  ImEventHub::GetInstance()->AddUnreadObserver(
      ToWeakCallback([this](int total) { SetMessageCount(total); }));
}

SessionListForm::~SessionListForm() = default;

SessionItemForm* SessionListForm::FindRow(const std::string& session_id) const {
  auto it = rows_.find(session_id);
  return it == rows_.end() ? nullptr : it->second;
}

// Registers the row but does not place it: the caller must put it into the column afterwards.
// Callers check FindRow first, since a second row for the same id would replace the first in rows_
// and leave that widget stranded.
SessionItemForm* SessionListForm::CreateRow(const BaseSessionInfo& session) {
  auto* row = new SessionItemForm(session, this);
  rows_[session.GetAccId()] = row;
  row->UpdateLastMessage(session.lastMsgText, session.lastMsgTime);
  connect(row, &SessionItemForm::SignalCloseOtherBorder, this,
          &SessionListForm::SlotCloseOtherBorder);
  return row;
}

void SessionListForm::InsertRow(SessionItemForm* row, int index) {
  // Showing a row in a shown column lays out the whole column at once, moving every row
  // below it: a burst of new sessions would do that once per row. With the layout off
  // the show only marks it; the layout request the insertion posted lays the column out
  // once, when the burst is over.
  column_->setEnabled(false);
  // Clamping to Count() keeps the row above the stretch: with 3 rows, index 9 becomes 3. Insertion
  // also makes the row a child of the contents widget.
  column_->insertWidget(std::max(0, std::min(index, Count())), row);
  row->show();
  column_->setEnabled(true);
}

int SessionListForm::Count() const { return column_->count() - 1; }  // the stretch is last

SessionItemForm* SessionListForm::RowAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return qobject_cast<SessionItemForm*>(column_->itemAt(index)->widget());
}

int SessionListForm::RowIndex(SessionItemForm* row) const { return column_->indexOf(row); }

// A session that already has a row is skipped and its row is not refreshed, unlike in AddSession.
void SessionListForm::AddSessions(const std::set<BaseSessionInfo>& sessions) {
  for (const BaseSessionInfo& session : sessions) {
    if (FindRow(session.GetAccId())) continue;
    InsertRow(CreateRow(session), Count());
  }
}

void SessionListForm::AddSession(const BaseSessionInfo& session) {
  if (SessionItemForm* row = FindRow(session.GetAccId())) {
    // Announced again: the row shows the new record where it stands.
    row->UpdateSession(session);
    return;
  }
  // The new row is not in the column yet, so its index is -1, which never equals the target, and
  // MoveRow is certain to insert it.
  CreateRow(session);
  MoveRow(session.GetAccId(), session.onTop);
}

// The row leaves both records at once, but the widget is deleted only from the event loop, so a
// handler of the row that is still running can finish. It is hidden because it remains a child of
// the contents until then.
void SessionListForm::RemoveSession(const std::string& session_id) {
  auto it = rows_.find(session_id);
  if (it == rows_.end()) return;
  SessionItemForm* row = it->second;
  rows_.erase(it);
  column_->removeWidget(row);
  row->hide();
  row->deleteLater();
}

std::string SessionListForm::SelectFirstRow() {
  SessionItemForm* row = RowAt(0);
  if (!row) return std::string();
  row->Select();
  return row->GetSessionId();
}

// An unknown id leaves both the selection and the scroll position as they were.
void SessionListForm::SelectRow(const std::string& session_id) {
  for (int i = 0; i < Count(); ++i) {
    SessionItemForm* row = RowAt(i);
    if (!row) return;
    if (row->GetSessionId() == session_id) {
      row->Select();
      // Rows added since the last layout have no place yet.
      column_->activate();
      scroll_->ensureWidgetVisible(row, 0, 0);
      return;
    }
  }
}

void SessionListForm::MoveBelowTop(const std::string& session_id) { MoveRow(session_id, false); }

void SessionListForm::MoveToTop(const std::string& session_id) { MoveRow(session_id, true); }

// Changes the order only; the row's pin flag is left to the caller. With P1, P2, A, B and P1, P2
// pinned, moving B below the top counts two pinned rows, so the target is 2 and the result is P1,
// P2, B, A.
void SessionListForm::MoveRow(const std::string& session_id, bool to_top) {
  SessionItemForm* row = FindRow(session_id);
  if (!row) return;
  // Pinned rows stand first: the place below them is found from the top, not by a walk
  // over every row (a burst of new students moves each of a thousand rows there).
  int target = 0;
  if (!to_top) {
    for (int i = 0; i < Count(); ++i) {
      SessionItemForm* other = RowAt(i);
      // The moving row is not counted, so the target is already its index after removal.
      if (other == row) continue;
      if (!other || !other->IsTop()) break;
      ++target;
    }
  }
  if (RowIndex(row) == target) return;
  column_->removeWidget(row);
  InsertRow(row, target);
}

void SessionListForm::MarkSelectedRead() {
  for (const auto& entry : rows_)
    if (entry.second->IsSelected()) entry.second->MarkRead();
}

void SessionListForm::SetMessageCount(int n) {
  lb_num_->setText(tr("STU_LIST_LB_NUM_LEFT") + QString::number(n) + tr("STU_LIST_LB_NUM_RIGHT"));
}

std::vector<std::string> SessionListForm::Order() const {
  std::vector<std::string> ids;
  for (int i = 0; i < Count(); ++i) {
    SessionItemForm* row = RowAt(i);
    ids.push_back(row ? row->GetSessionId() : std::string());
  }
  return ids;
}

// Keeps the selection single: a row's signal brings it here and the others are deselected. A null
// argument deselects every row.
void SessionListForm::SlotCloseOtherBorder(SessionItemForm* selected) {
  for (const auto& entry : rows_)
    if (entry.second != selected) entry.second->SetSelected(false);
}

void SessionListForm::SlotScollToEnd(int value) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  // A maximum of 0 means that all rows fit and there is nothing to scroll, so value 0 does not
  // count as reaching the end.
  if (value != bar->maximum() || bar->maximum() == 0) return;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.reloadChatList) hooks.reloadChatList();
}

bool SessionListForm::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (watched == bar && event->type() == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta > 0) {
      // Clamped at the end of the range: from value 20 with minimum 0, a step of 35 stops at 0.
      bar->setValue(std::max(bar->minimum(), bar->value() - kWheelStep));
    } else {
      bar->setValue(std::min(bar->maximum(), bar->value() + kWheelStep));
    }
    // Consuming the event keeps the bar from adding its own wheel step to this one.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A QWidget subclass does not draw its style-sheet background by itself.
void SessionListForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
