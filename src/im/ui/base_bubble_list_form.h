#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "im/bubble_info.h"
#include "im/ui/waiting_records.h"

class BaseBubbleForm;
class BaseChatBubble;
class FlowLayout;
class QLabel;
class QPushButton;
class QScrollArea;

enum HistoryLoadingStatus {
  kHistoryLoading = 0,
  kHistoryLoadMore = 1,
  kHistoryLoadedAll = 2,
};

// The message history of one session: a column of message frames in time order under
// a history button, with a time line wherever neighbours lie five minutes or more
// apart. Records added while the program runs go to the end; history records to their
// place in time. The view follows the end, or keeps the shown content in place while
// older messages are put in above it. Reaching the top (or the button) asks for the
// next older page. Each message id is shown once, even after a clear.
//
// The list is a bounded window: it holds at most kMaxBubbles frames. A message that lands
// at the end drops the oldest frames (the history button then offers them again, paged
// back from the anchor of the oldest frame kept); an older page that overfills the window
// drops the newest frames, which the list takes up again from the newest page when the
// view comes back to its end or a message arrives. A closed list (a session not shown)
// keeps at most its kMaxClosedFrames newest frames and builds nothing: it keeps at most
// kMaxBubbles of the newest records it was handed and builds them when it opens.
// A batch of records builds only the frames that stay in the window once it is in.
class BaseBubbleListForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int64_t kTimeLineGapMs = 300000;
  static constexpr int kHistoryPage = 20;
  static constexpr int kMaxBubbles = 200;
  static constexpr int kMaxClosedFrames = 20;

  explicit BaseBubbleListForm(QWidget* parent = nullptr);
  ~BaseBubbleListForm() override;

  std::string GetSessionId() const { return session_id_; }
  // In list order, as AddBubble on each; only the records that stay in the window are
  // built.
  void AddBubbles(const std::vector<const BaseBubbleInfo*>& infos);
  void AddBubble(const BaseBubbleInfo& info);
  void SetHistoryLoadingStatus(int status);
  // result 0 sent, 1 failed, 2 failed because the team is gone; time -1 keeps it.
  void UpdateSendStatus(const std::string& msg_id, int result, int64_t time);
  void ClearBubbles();

  // A record of this session: built now when the list is open, else kept for its opening.
  void AddRecord(const std::shared_ptr<BaseBubbleInfo>& record);
  void AddRecords(const std::vector<std::shared_ptr<BaseBubbleInfo>>& records);
  // A new closed list takes what its session was handed before the list was made.
  void AdoptWaiting(WaitingRecords records);
  // An open list builds what it was handed while closed; a closed one builds nothing.
  void SetOpen(bool open);
  bool is_open() const { return open_; }
  int frame_count() const { return static_cast<int>(chat_bubbles_.size()); }
  size_t waiting_count() const { return waiting_.size(); }

  int loading_status() const { return loading_status_; }
  QPushButton* history_button() const { return history_button_; }
  QScrollArea* scroll_area() const { return scroll_area_; }
  FlowLayout* bubble_column() const { return bubble_column_; }
  BaseBubbleForm* content_bubble(const std::string& msg_id) const;
  BaseChatBubble* chat_bubble(const std::string& msg_id) const;
  // Shown, or waiting for a closed list to open.
  bool knows(const std::string& msg_id) const {
    return bubble_infos_.count(msg_id) != 0 || waiting_.knows(msg_id);
  }

 signals:
  void SignalDownLoadImageSuccess(std::string path, std::string msg_id);

 public slots:
  void SlotDownLoadImageSuccess(std::string path, std::string msg_id);
  void SlotRangeChanged(int min, int max);
  void SlotValueChanged(int value);
  void SlotScrollListValueChanged(int value);
  void SlotClickedButtonHistory();

 protected:
  virtual BaseChatBubble* CreateLeftBubble(std::string session_id, std::string sender_id) = 0;
  virtual BaseChatBubble* CreateMiddleBubble() = 0;
  virtual BaseChatBubble* CreateRightBubble(std::string session_id, std::string sender_id) = 0;
  virtual int SessionType() const = 0;
  void DisconnectHistoryLoading();
  void ConnectHistoryLoading();
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  std::string session_id_;

 private:
  BaseBubbleForm* CreateContent(const BaseBubbleInfo& info);
  // True when the frame landed last.
  bool InsertBubbleFrame(BaseChatBubble* frame, int64_t time, bool is_new);
  void AddTimeLine(int64_t time, int index);
  void ShowResendIcon(const std::string& msg_id);
  BaseChatBubble* FrameAt(int index) const;
  // The item at index is a time line (neither a frame nor the history button).
  bool IsTimeLineAt(int index) const;
  // The window: drops frames beyond `keep` from the top (`from_top`) or the bottom.
  void TrimWindow(bool from_top, int keep);
  void RemoveFrameAt(int index);
  void RemoveItemAt(int index);
  void RemoveAllFrames();
  // The records of `infos` that stay in the window once all are in, by the rules of
  // AddBubble and TrimWindow; `top_dropped` / `tail_dropped` tell whether the window
  // lets frames go at its top or its end on the way.
  std::vector<const BaseBubbleInfo*> PlanWindow(const std::vector<const BaseBubbleInfo*>& infos,
                                                bool* top_dropped, bool* tail_dropped) const;
  // Frames went from the top: the history pages back from the oldest kept.
  void AfterTopDropped();
  // Drops every frame and asks for the newest page again.
  void ReloadNewest();
  void SetHistoryAnchorToOldest();
  // Tells each picture bubble where it stands against the view (in it, within a view's
  // height of it, or away: every one while the list is closed or hidden), once the column
  // has been arranged: a picture is decoded only when it is in view or about to be.
  void PlacePicturesLater();
  void PlacePictures();

  QScrollArea* scroll_area_ = nullptr;
  QWidget* contents_ = nullptr;
  QPushButton* history_button_ = nullptr;
  FlowLayout* bubble_column_ = nullptr;
  int scroll_mode_ = 1;
  int loading_status_ = kHistoryLoadMore;
  // Copies of what the list has shown; the widget maps are cleared with the widgets.
  std::map<std::string, std::unique_ptr<BaseBubbleInfo>> bubble_infos_;
  std::map<std::string, BaseBubbleForm*> content_bubbles_;
  std::map<std::string, BaseChatBubble*> chat_bubbles_;
  bool at_bottom_ = true;
  int last_scroll_max_ = 0;
  std::vector<QMetaObject::Connection> history_connections_;
  bool open_ = true;
  // The newest frames were dropped for older ones: the end is not the session's end.
  bool tail_dropped_ = false;
  bool following_ = false;  // the list itself moves the view
  bool placing_pictures_ = false;  // PlacePictures is queued
  // Records handed to a closed list, by message id; at most kMaxBubbles, the newest.
  WaitingRecords waiting_{kMaxBubbles};
};

class P2PBubbleListForm : public BaseBubbleListForm {
  Q_OBJECT
 public:
  P2PBubbleListForm(const std::string& session_id, int width);

 protected:
  BaseChatBubble* CreateLeftBubble(std::string session_id, std::string sender_id) override;
  BaseChatBubble* CreateMiddleBubble() override;
  BaseChatBubble* CreateRightBubble(std::string session_id, std::string sender_id) override;
  int SessionType() const override { return 0; }
};

class TeamBubbleListForm : public BaseBubbleListForm {
  Q_OBJECT
 public:
  TeamBubbleListForm(const std::string& session_id, int width);

 protected:
  BaseChatBubble* CreateLeftBubble(std::string session_id, std::string sender_id) override;
  BaseChatBubble* CreateMiddleBubble() override;
  BaseChatBubble* CreateRightBubble(std::string session_id, std::string sender_id) override;
  int SessionType() const override { return 1; }
};
