/*
 * Holds the message frames of one chat in a scrolling column, with the history button at index 0,
 * time lines between distant messages and a bound on the number of frames. AddRecords shows
 * records at once when the list is open and otherwise parks them in waiting_ until SetOpen.
 * AddBubble builds a frame, InsertBubbleFrame places it by time and TrimWindow drops frames from
 * the far end; tail_dropped_ remembers that the newest went. The maps of frames, contents and
 * records are keyed by message id, and RemoveFrameAt erases a frame from all three. Subclasses
 * supply the frames and connect the history loading.
 */
#include "im/ui/base_bubble_list_form.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "base/utf_util.h"
#include "im/im_global_config.h"
#include "im/ui/base_bubble_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/bubble_factory.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/image_bubble_form.h"
#include "nim/manager/session_util.h"
#include "ui/flow_layout.h"
#include "ui/style_paint.h"

BaseBubbleListForm::BaseBubbleListForm(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QHBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* fr_main = new QFrame(this);
  outer->addWidget(fr_main);
  auto* column = new QVBoxLayout(fr_main);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_area_ = new QScrollArea(fr_main);
  scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area_->setWidgetResizable(true);
  scroll_area_->setFrameShape(QFrame::NoFrame);
  scroll_area_->viewport()->setBackgroundRole(QPalette::Light);
  column->addWidget(scroll_area_);
  contents_ = new QWidget;
  contents_->setObjectName("scrollAreaWidgetContents");
  bubble_column_ = new FlowLayout(contents_, 0, -1, 15);
  bubble_column_->setContentsMargins(0, 8, 0, 8);
  scroll_area_->setWidget(contents_);

  setFixedWidth(kWidth);
  history_button_ = new QPushButton(tr("CHAT_FORM_BTN_HISTORY_1_"), contents_);
  SetStyledName(history_button_, "btn_text_761");
  history_button_->setFixedSize(kWidth, 30);
  history_button_->setCursor(Qt::PointingHandCursor);
  bubble_column_->InsertWidget(0, history_button_);

  connect(this, &BaseBubbleListForm::SignalDownLoadImageSuccess, this,
          &BaseBubbleListForm::SlotDownLoadImageSuccess);
  QScrollBar* bar = scroll_area_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, &BaseBubbleListForm::SlotRangeChanged);
  connect(bar, &QScrollBar::valueChanged, this, &BaseBubbleListForm::SlotValueChanged);
  SetStyledName(fr_main, "fr_3");
  SetStyledName(contents_, "wid_4");
}

BaseBubbleListForm::~BaseBubbleListForm() = default;

BaseBubbleForm* BaseBubbleListForm::content_bubble(const std::string& msg_id) const {
  auto it = content_bubbles_.find(msg_id);
  return it == content_bubbles_.end() ? nullptr : it->second;
}

BaseChatBubble* BaseBubbleListForm::chat_bubble(const std::string& msg_id) const {
  auto it = chat_bubbles_.find(msg_id);
  return it == chat_bubbles_.end() ? nullptr : it->second;
}

void BaseBubbleListForm::AddBubbles(const std::vector<const BaseBubbleInfo*>& infos) {
  // One arrangement of the column for the whole page: each bubble shown in a column that
  // arranges itself would arrange every bubble of a long history again.
  // A batch longer than the window would build frames only to drop them again.
  bool top_dropped = false;
  bool tail_dropped = false;
  const std::vector<const BaseBubbleInfo*> kept = PlanWindow(infos, &top_dropped, &tail_dropped);
  bubble_column_->setEnabled(false);
  for (const BaseBubbleInfo* info : kept) AddBubble(*info);
  bubble_column_->setEnabled(true);
  // What the plan left unbuilt went as TrimWindow lets frames go.
  if (top_dropped) AfterTopDropped();
  if (tail_dropped) tail_dropped_ = true;
  // activate() does its work only on a layout marked dirty, so invalidate() has to come first.
  bubble_column_->invalidate();
  bubble_column_->activate();
}

void BaseBubbleListForm::AddBubble(const BaseBubbleInfo& info) {
  if (bubble_infos_.count(info.msgId)) return;
  // A message arrives while the newest frames are gone for older ones: the window starts
  // again at the end, and the history button pages back from there.
  const bool restart = info.isLive && tail_dropped_;
  if (restart) {
    RemoveAllFrames();
    tail_dropped_ = false;
    SetHistoryLoadingStatus(kHistoryLoadMore);
  }
  BaseChatBubble* frame = nullptr;
  if (info.side == kBubbleSideCentre) {
    frame = CreateMiddleBubble();
  } else if (info.side == kBubbleSideOwn) {
    frame = CreateRightBubble(info.sessionId, info.senderId);
  } else {
    frame = CreateLeftBubble(info.sessionId, info.senderId);
  }
  frame->set_msg_time(info.msgTime);
  frame->setFixedWidth(width());
  if (BaseBubbleForm* content = CreateContent(info)) frame->SetBubbleForm(content);
  chat_bubbles_[info.msgId] = frame;
  const bool last = InsertBubbleFrame(frame, info.msgTime, info.isLive);
  bubble_infos_.emplace(info.msgId, std::make_unique<BaseBubbleInfo>(info));
  // Trimming comes after the maps are filled, since RemoveFrameAt finds a frame's id through
  // chat_bubbles_. A frame that landed last pushes out the oldest; one that went in above pushes
  // out the newest.
  if (frame_count() > kMaxBubbles) TrimWindow(last, kMaxBubbles);
  if (restart) SetHistoryAnchorToOldest();
}

// Builds the content and, for pictures, starts the way to the file: a URL is fetched through the
// hook, otherwise a local path is used at once. The entry in content_bubbles_ is made before
// either, because SlotDownLoadImageSuccess looks the bubble up by id.
BaseBubbleForm* BaseBubbleListForm::CreateContent(const BaseBubbleInfo& info) {
  BaseBubbleForm* content = CreateContentBubble(info);
  if (!content) return nullptr;
  const auto* image = info.msgType == 1 ? dynamic_cast<const ImageBubbleInfo*>(&info) : nullptr;
  if (!image) {
    content_bubbles_[info.msgId] = content;
    return content;
  }
  // Its picture waits until the list has placed it against the view.
  if (auto* bubble = qobject_cast<ImageBubbleForm*>(content))
    bubble->SetPlace(ImageBubbleForm::Place::kAway);
  PlacePicturesLater();
  ImUiHooks& hooks = GetImUiHooks();
  if (!image->url.empty()) {
    content_bubbles_[info.msgId] = content;
    if (hooks.fetchImage) {
      // Copied for the callback, which may run after `info` is gone. It carries the id and not the
      // bubble, since the frame may have been trimmed before the picture arrives.
      const std::string msg_id = info.msgId;
      hooks.fetchImage(image->url, UTF16ToUTF8(GetUserImageDir(session_id_)),
                       ToWeakCallback([this, msg_id](std::string path) {
                         emit SignalDownLoadImageSuccess(path, msg_id);
                       }));
    }
  } else if (!image->localPath.empty()) {
    content_bubbles_[info.msgId] = content;
    SlotDownLoadImageSuccess(UTF16ToUTF8(image->localPath), info.msgId);
  }
  return content;
}

void BaseBubbleListForm::SlotDownLoadImageSuccess(std::string path, std::string msg_id) {
  auto* image = dynamic_cast<ImageBubbleForm*>(content_bubble(msg_id));
  // The file stays the bubble's: its preview opens it.
  if (image && !path.empty()) image->SetImageFile(UTF8ToUTF16(path));
}

// Requests made before the queued call runs are folded into one, so a burst of scroll and range
// events costs a single placement.
void BaseBubbleListForm::PlacePicturesLater() {
  if (placing_pictures_) return;
  placing_pictures_ = true;
  // After the events already queued, among them the column's arrangement.
  QMetaObject::invokeMethod(this, [this] { PlacePictures(); }, Qt::QueuedConnection);
}

void BaseBubbleListForm::PlacePictures() {
  // Cleared first, so that a request made during this pass queues another one.
  placing_pictures_ = false;
  QWidget* viewport = scroll_area_->viewport();
  const bool shown = open_ && isVisible();
  // The visible part in the coordinates of contents_. With a viewport 600 high scrolled down by
  // 1000 it spans 1000 to 1600, and the near zone, one height more on each side, spans 400 to
  // 2200; a picture at 1700 is near, one at 2300 away.
  const QRect view(contents_->mapFrom(viewport, QPoint(0, 0)), viewport->size());
  const QRect near = view.adjusted(0, -view.height(), 0, view.height());
  for (const auto& entry : content_bubbles_) {
    auto* image = qobject_cast<ImageBubbleForm*>(entry.second);
    if (!image) continue;
    // A bubble not yet in the column has no place against the view.
    if (!contents_->isAncestorOf(image)) {
      image->SetPlace(ImageBubbleForm::Place::kAway);
      continue;
    }
    ImageBubbleForm::Place place = ImageBubbleForm::Place::kAway;
    if (shown) {
      const QRect at(image->mapTo(contents_, QPoint(0, 0)), image->size());
      if (at.intersects(view)) place = ImageBubbleForm::Place::kShown;
      else if (at.intersects(near)) place = ImageBubbleForm::Place::kNear;
    }
    image->SetPlace(place);
  }
}

void BaseBubbleListForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlacePicturesLater();
}

void BaseBubbleListForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  PlacePicturesLater();
}

// Null for an index out of range and also for the history button and time lines, which lets
// callers probe p - 1 or p without checking first.
BaseChatBubble* BaseBubbleListForm::FrameAt(int index) const {
  if (index < 0 || index >= bubble_column_->count()) return nullptr;
  QLayoutItem* item = bubble_column_->itemAt(index);
  return item ? qobject_cast<BaseChatBubble*>(item->widget()) : nullptr;
}

// Places a frame and repairs the time lines around it; returns whether it landed last. A new
// message goes to the end whatever its time, others above the first frame with a later time, so
// equal times keep arrival order. If the gap were 10 units, with frames at 0 and 12 and a line
// between, a frame at 5 removes the line and leaves none, as 5 and 7 are both under 10.
bool BaseBubbleListForm::InsertBubbleFrame(BaseChatBubble* frame, int64_t time, bool is_new) {
  const int n = bubble_column_->count();
  int p = n;
  if (is_new) {
    p = n;
  } else {
    for (int i = 1; i < n; ++i) {
      BaseChatBubble* other = FrameAt(i);
      if (other && other->msg_time() > time) {
        p = i;
        break;
      }
    }
  }
  // A time line right above the frame at p announces that frame: the new frame goes above
  // it, and the line is made again below the new frame only if the gap is still there.
  if (p < n && IsTimeLineAt(p - 1)) {
    --p;
    RemoveItemAt(p);
  }
  BaseChatBubble* before = FrameAt(p - 1);
  if (before && time - before->msg_time() >= kTimeLineGapMs) {
    AddTimeLine(time, p);
    ++p;
  }
  BaseChatBubble* after = FrameAt(p);
  // The line goes in at p first; the frame inserted at the same p then pushes it down, giving
  // frame, line, next frame.
  if (after && after->msg_time() - time >= kTimeLineGapMs) AddTimeLine(after->msg_time(), p);
  bubble_column_->InsertWidget(p, frame);
  frame->show();
  // A frame that lands last makes the view follow the end.
  if (p >= n) {
    scroll_mode_ = 0;
    QApplication::alert(this);
  }
  return p >= n;
}

// Recognised by exclusion: a widget that is neither the history button nor a frame. Another kind
// of widget in the column would be taken for a time line.
bool BaseBubbleListForm::IsTimeLineAt(int index) const {
  if (index < 0 || index >= bubble_column_->count()) return false;
  QLayoutItem* item = bubble_column_->itemAt(index);
  QWidget* widget = item ? item->widget() : nullptr;
  return widget && widget != history_button_ && !FrameAt(index);
}

void BaseBubbleListForm::AddTimeLine(int64_t time, int index) {
  auto* line = new QLabel(contents_);
  SetStyledName(line, "lb_text_401");
  line->setAlignment(Qt::AlignCenter);
  line->setFixedSize(kWidth, 30);
  line->setText(QString::fromStdWString(nim_comp::GetMessageTimeText(time, false)));
  line->raise();
  bubble_column_->InsertWidget(index, line);
  line->show();
}

void BaseBubbleListForm::SlotValueChanged(int value) {
  PlacePicturesLater();
  at_bottom_ = value == scroll_area_->verticalScrollBar()->maximum();
  // The teacher scrolled back to the end of a window whose newest frames were dropped:
  // the newest page again.
  if (!following_ && at_bottom_ && tail_dropped_ && value > 0) ReloadNewest();
}

// Corrects the scroll position after the range changes. When older messages were asked for and the
// view was off the end, the messages in view stay put: at 0 with the maximum going from 400 to
// 1000, the bar moves to 0 + 1000 - 400 = 600. In other cases it follows the end.
void BaseBubbleListForm::SlotRangeChanged(int, int max) {
  PlacePicturesLater();
  QScrollBar* bar = scroll_area_->verticalScrollBar();
  // The list moves its own view here, not the teacher.
  following_ = true;
  if (!at_bottom_ && scroll_mode_ == 1) {
    // Older messages went in above: move down by what they added.
    bar->setValue(bar->value() + max - last_scroll_max_);
  } else {
    bar->setValue(bar->maximum());
  }
  // setValue emits valueChanged before it returns, so the flag covers just the moves made here;
  // left set, it would keep SlotValueChanged from reloading the newest page.
  following_ = false;
  last_scroll_max_ = max;
}

void BaseBubbleListForm::SlotScrollListValueChanged(int value) {
  QScrollBar* bar = scroll_area_->verticalScrollBar();
  // Only a scrollable list has a top to reach.
  if (value == bar->minimum() && bar->maximum() > bar->minimum()) SlotClickedButtonHistory();
}

// Both a click on the button and reaching the top end here. Once a page is asked for, further
// calls are ignored until the status changes.
void BaseBubbleListForm::SlotClickedButtonHistory() {
  if (loading_status_ == kHistoryLoading || loading_status_ == kHistoryLoadedAll) return;
  // Set before the hook runs, so that a status reported from within the call is not overwritten.
  loading_status_ = kHistoryLoading;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.queryChatHistory) hooks.queryChatHistory(session_id_, SessionType(), kHistoryPage);
  scroll_mode_ = 1;
}

void BaseBubbleListForm::SetHistoryLoadingStatus(int status) {
  loading_status_ = status;
  switch (status) {
    case kHistoryLoading:
      history_button_->setText(QStringLiteral("正在加载历史消息"));
      history_button_->setEnabled(true);
      break;
    case kHistoryLoadMore:
      history_button_->setText(QStringLiteral("点击加载历史消息"));
      history_button_->setEnabled(true);
      break;
    case kHistoryLoadedAll:
      history_button_->setText(QStringLiteral("已加载全部历史消息"));
      history_button_->setEnabled(false);
      break;
    default:
      break;
  }
}

// Translates the send result into the code that OnSendResult takes: 0 becomes 1, 1 becomes 2 and 2
// becomes 3; the last two also get the resend mark. Other results notify nobody. A time of -1
// means keep the old one; otherwise just the frame's stored time changes, not its position.
void BaseBubbleListForm::UpdateSendStatus(const std::string& msg_id, int result, int64_t time) {
  BaseBubbleForm* content = content_bubble(msg_id);
  if (content) {
    if (result == 0) {
      content->OnSendResult(1);
    } else if (result == 1 || result == 2) {
      content->OnSendResult(result == 1 ? 2 : 3);
      ShowResendIcon(msg_id);
    }
  }
  BaseChatBubble* frame = chat_bubble(msg_id);
  if (frame && time != -1) frame->set_msg_time(time);
}

void BaseBubbleListForm::ShowResendIcon(const std::string& msg_id) {
  BaseBubbleForm* content = content_bubble(msg_id);
  BaseChatBubble* frame = chat_bubble(msg_id);
  if (!content || !frame) return;
  auto* mark = new QLabel(frame);
  SetStyledName(mark, "lb_resend");
  mark->setFixedSize(20, 20);
  // Half the mark's 20 pixels is taken off to centre it on the content's height: for a bubble 88
  // by 50 in a list 600 wide, x is 600 - 88 - 70 = 442 and y is 50 / 2 - 10 = 15.
  mark->move(width() - content->width() - 70, content->height() / 2 - 10);
  mark->show();
}

void BaseBubbleListForm::ClearBubbles() {
  // The button is taken out of the column so that the loop below, which deletes the widgets it
  // finds there, spares it.
  bubble_column_->removeWidget(history_button_);
  history_button_->hide();
  // Without this the jump to 0 below could count as reaching the top and ask for history.
  DisconnectHistoryLoading();
  for (int i = bubble_column_->count() - 1; i >= 0; --i) {
    QLayoutItem* item = bubble_column_->takeAt(i);
    if (!item) continue;
    delete item->widget();
    delete item;
  }
  // The widgets are gone: late send results and pictures must not find them.
  content_bubbles_.clear();
  chat_bubbles_.clear();
  waiting_.Clear();
  tail_dropped_ = false;
  scroll_area_->verticalScrollBar()->setValue(0);
  bubble_column_->InsertWidget(0, history_button_);
  history_button_->show();
  ConnectHistoryLoading();
}

// ---- the bounded window -------------------------------------------------------------

void BaseBubbleListForm::AddRecord(const std::shared_ptr<BaseBubbleInfo>& record) {
  AddRecords({record});
}

void BaseBubbleListForm::AddRecords(const std::vector<std::shared_ptr<BaseBubbleInfo>>& records) {
  if (open_ && records.size() == 1) {
    // One message: the column arranges itself with the next paint, as for any widget.
    if (records.front()) AddBubble(*records.front());
    return;
  }
  if (open_) {
    std::vector<const BaseBubbleInfo*> infos;
    infos.reserve(records.size());
    for (const auto& record : records)
      if (record) infos.push_back(record.get());
    AddBubbles(infos);
    return;
  }
  for (const auto& record : records) {
    if (record && !bubble_infos_.count(record->msgId)) waiting_.Add(record);
  }
}

void BaseBubbleListForm::AdoptWaiting(WaitingRecords records) { waiting_ = std::move(records); }

void BaseBubbleListForm::SetOpen(bool open) {
  open_ = open;
  PlacePicturesLater();
  // A closed session keeps only its newest frames; the history brings the others back.
  if (!open_ && frame_count() > kMaxClosedFrames) TrimWindow(true, kMaxClosedFrames);
  if (!open_ || waiting_.empty()) return;
  // The oldest of them waited no longer: the history pages back to it.
  const bool dropped = waiting_.dropped();
  const std::vector<std::shared_ptr<BaseBubbleInfo>> records = waiting_.Take();
  std::vector<const BaseBubbleInfo*> infos;
  infos.reserve(records.size());
  for (const auto& record : records) infos.push_back(record.get());
  AddBubbles(infos);
  if (dropped) AfterTopDropped();
}

// Plays the batch through without touching a widget: it applies the rules of AddBubble,
// InsertBubbleFrame and TrimWindow to plain slots, so a change to those has to be made here too.
// With room for 3, an empty column and live messages at 40, 50, 60 and 70, the fourth pushes out
// 40; the result is 50, 60, 70 and top_dropped is set.
std::vector<const BaseBubbleInfo*> BaseBubbleListForm::PlanWindow(
    const std::vector<const BaseBubbleInfo*>& infos, bool* top_dropped, bool* tail_dropped) const {
  // The column's frames as (time, record): null records for the frames shown now.
  struct Slot {
    int64_t time;
    const BaseBubbleInfo* info;
    std::string shown_id;
  };
  std::map<const BaseChatBubble*, std::string> shown_ids;
  for (const auto& entry : chat_bubbles_) shown_ids[entry.second] = entry.first;
  std::vector<Slot> column;
  for (int i = 0; i < bubble_column_->count(); ++i) {
    if (BaseChatBubble* frame = FrameAt(i)) column.push_back({frame->msg_time(), nullptr, shown_ids[frame]});
  }
  std::set<std::string> gone;   // shown now, dropped by the plan
  std::set<std::string> added;  // put in by the plan and still there
  // An id counts as present if the plan put it in, or if the list shows it and the plan has not
  // dropped it; one that was dropped may come in again.
  auto known = [&](const std::string& id) {
    return added.count(id) != 0 || (bubble_infos_.count(id) != 0 && gone.count(id) == 0);
  };
  auto forget = [&](const Slot& slot) {
    if (slot.info) {
      added.erase(slot.info->msgId);
    } else {
      gone.insert(slot.shown_id);
    }
  };
  bool tail = tail_dropped_;
  *top_dropped = false;
  *tail_dropped = false;
  const size_t keep = kMaxBubbles;
  for (const BaseBubbleInfo* info : infos) {
    if (!info || known(info->msgId)) continue;
    if (info->isLive && tail) {
      for (const Slot& slot : column) forget(slot);
      column.clear();
      tail = false;
      *tail_dropped = false;
    }
    size_t p = column.size();
    if (!info->isLive) {
      for (size_t i = 0; i < column.size(); ++i) {
        if (column[i].time > info->msgTime) {
          p = i;
          break;
        }
      }
    }
    const bool last = p == column.size();
    column.insert(column.begin() + static_cast<std::ptrdiff_t>(p), Slot{info->msgTime, info, std::string()});
    added.insert(info->msgId);
    if (column.size() <= keep) continue;
    const size_t excess = column.size() - keep;
    if (last) {
      for (size_t i = 0; i < excess; ++i) forget(column[i]);
      column.erase(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(excess));
      *top_dropped = true;
    } else {
      for (size_t i = keep; i < column.size(); ++i) forget(column[i]);
      column.resize(keep);
      tail = true;
      *tail_dropped = true;
    }
  }
  std::set<const BaseBubbleInfo*> stays;
  for (const Slot& slot : column)
    if (slot.info) stays.insert(slot.info);
  std::vector<const BaseBubbleInfo*> kept;
  kept.reserve(stays.size());
  // Returned in arrival order, not by time, because AddBubble takes the records in turn and puts
  // live ones at the end.
  for (const BaseBubbleInfo* info : infos)
    if (stays.count(info)) kept.push_back(info);
  return kept;
}

// Older messages exist again beyond the top, so a button that said everything was loaded is opened
// for loading, and the next page must start from the frame that is now oldest.
void BaseBubbleListForm::AfterTopDropped() {
  if (loading_status_ == kHistoryLoadedAll) SetHistoryLoadingStatus(kHistoryLoadMore);
  SetHistoryAnchorToOldest();
}

// Drops one frame per pass from the chosen end, together with the time line that lost its purpose.
// From the top, a column of button, A, line, B loses A at index 1; the line slides to 1 and goes
// too, leaving button, B.
void BaseBubbleListForm::TrimWindow(bool from_top, int keep) {
  while (frame_count() > keep) {
    int index = -1;
    if (from_top) {
      for (int i = 0; i < bubble_column_->count() && index < 0; ++i)
        if (FrameAt(i)) index = i;
    } else {
      for (int i = bubble_column_->count() - 1; i >= 0 && index < 0; --i)
        if (FrameAt(i)) index = i;
    }
    if (index < 0) break;
    RemoveFrameAt(index);
    if (from_top) {
      // The new first frame has no time line above it.
      if (IsTimeLineAt(index)) RemoveItemAt(index);
    } else if (IsTimeLineAt(index - 1)) {
      // The time line above the dropped frame belonged to it.
      RemoveItemAt(index - 1);
    }
  }
  if (from_top) {
    AfterTopDropped();
  } else {
    tail_dropped_ = true;
  }
}

void BaseBubbleListForm::RemoveFrameAt(int index) {
  BaseChatBubble* frame = FrameAt(index);
  if (!frame) return;
  for (auto it = chat_bubbles_.begin(); it != chat_bubbles_.end(); ++it) {
    if (it->second != frame) continue;
    // Dropped from the window, so the history may show it again.
    content_bubbles_.erase(it->first);
    bubble_infos_.erase(it->first);
    chat_bubbles_.erase(it);
    break;
  }
  RemoveItemAt(index);
}

// takeAt hands over the layout item, which does not own its widget, so both are deleted.
void BaseBubbleListForm::RemoveItemAt(int index) {
  QLayoutItem* item = bubble_column_->takeAt(index);
  if (!item) return;
  delete item->widget();
  delete item;
}

void BaseBubbleListForm::RemoveAllFrames() {
  // From the end, so that removals do not shift the items still to visit.
  for (int i = bubble_column_->count() - 1; i >= 0; --i) {
    QLayoutItem* item = bubble_column_->itemAt(i);
    if (item && item->widget() == history_button_) continue;
    if (FrameAt(i)) {
      RemoveFrameAt(i);
    } else {
      RemoveItemAt(i);
    }
  }
}

// Starts the window again from the newest page. The order matters: the status is forced to
// kHistoryLoadMore because SlotClickedButtonHistory returns early while loading or fully loaded,
// the anchor is reset before the query, and scroll_mode_ is set back last since that call sets it
// to 1, which would hold the view instead of following the end.
void BaseBubbleListForm::ReloadNewest() {
  RemoveAllFrames();
  tail_dropped_ = false;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.setHistoryAnchor) hooks.setHistoryAnchor(session_id_, 0);
  loading_status_ = kHistoryLoadMore;
  SlotClickedButtonHistory();
  scroll_mode_ = 0;
}

// The first frame in the column is taken as the oldest. 0 stands for none found, and then the
// anchor is left as it was.
void BaseBubbleListForm::SetHistoryAnchorToOldest() {
  int64_t oldest = 0;
  for (int i = 0; i < bubble_column_->count() && oldest == 0; ++i)
    if (BaseChatBubble* frame = FrameAt(i)) oldest = frame->msg_time();
  ImUiHooks& hooks = GetImUiHooks();
  if (oldest > 0 && hooks.setHistoryAnchor) hooks.setHistoryAnchor(session_id_, oldest);
}

void BaseBubbleListForm::DisconnectHistoryLoading() {
  for (const QMetaObject::Connection& c : history_connections_) disconnect(c);
  history_connections_.clear();
}

// Cuts earlier connections first, so that a repeated call does not make a single click ask twice.
void BaseBubbleListForm::ConnectHistoryLoading() {
  DisconnectHistoryLoading();
  history_connections_.push_back(connect(scroll_area_->verticalScrollBar(),
                                         &QScrollBar::valueChanged, this,
                                         &BaseBubbleListForm::SlotScrollListValueChanged));
  history_connections_.push_back(connect(history_button_, &QPushButton::clicked, this,
                                         &BaseBubbleListForm::SlotClickedButtonHistory));
}

void BaseBubbleListForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_area_->setFixedWidth(width());
  contents_->setFixedWidth(width());
  PlacePicturesLater();
}

// The session id is set before ConnectHistoryLoading, because a history request made through those
// connections passes it on.
P2PBubbleListForm::P2PBubbleListForm(const std::string& session_id, int width) {
  session_id_ = session_id;
  setFixedWidth(width);
  ConnectHistoryLoading();
}

// Both arguments are ignored: the frame is made from the list's own session id.
BaseChatBubble* P2PBubbleListForm::CreateLeftBubble(std::string, std::string) {
  return new P2PLeftBubble(session_id_, this);
}

BaseChatBubble* P2PBubbleListForm::CreateMiddleBubble() {
  return new MiddleBubbleForm(std::string(), this);
}

BaseChatBubble* P2PBubbleListForm::CreateRightBubble(std::string, std::string sender_id) {
  return new P2PRightBubble(sender_id, this);
}

TeamBubbleListForm::TeamBubbleListForm(const std::string& session_id, int width) {
  session_id_ = session_id;
  setFixedWidth(width);
  ConnectHistoryLoading();
}

// A team has many senders, so the frame gets the sender's id as well as the session's.
BaseChatBubble* TeamBubbleListForm::CreateLeftBubble(std::string session_id,
                                                     std::string sender_id) {
  return new TeamLeftBubbleForm(session_id, sender_id, this);
}

BaseChatBubble* TeamBubbleListForm::CreateMiddleBubble() {
  return new MiddleBubbleForm(std::string(), this);
}

BaseChatBubble* TeamBubbleListForm::CreateRightBubble(std::string, std::string sender_id) {
  return new TeamRightBubbleForm(sender_id, this);
}
