#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/base_session_info.h"
#include "im/im_event_hub.h"
#include "im/ui/waiting_records.h"
#include "ui/base_widget.h"

class AddMembersFormEx;
class BaseBubbleListForm;
class CommonBlankPage;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SendingForm;
class SessionListForm;

// The chat page of the main window: the recent sessions on the left and, on the right,
// the open session's title bar, the class-course bar of a team, its bubble list and the
// composer; an empty page stands in for both while the teacher has no session.
//
// The page keeps one bubble list per session, made when the session first opens (until
// then the page keeps the session's newest records, as a hidden list does), and swaps
// the shown one when a session opens; a hidden list keeps its newest bubbles (BaseBubbleListForm::kMaxClosedFrames) and
// its history state, and builds no new bubble: it keeps the newest records it is handed
// until it is shown again. It joins the IM service at its first Refresh (until then the
// service keeps its records back) and from then on turns the event hub's notifications
// into calls on the session list, the bubble lists and its title. Every callback it hands
// out is a weak callback of the page. UI thread only.
class MessageMainForm : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 808;
  static constexpr int kHeight = 620;
  static constexpr int kBubbleListWidth = 483;

  explicit MessageMainForm(QWidget* parent = nullptr);
  ~MessageMainForm() override;

  // The first call joins the page to the IM service; later calls do nothing.
  void Refresh() override;

  // Where the member popup of a main window at `window` goes, for a popup `width` wide.
  static QPoint MemberPopupPosition(const QRect& window, int width);

  BaseBubbleListForm* current_list() const { return current_list_; }
  // Null until the session first opens.
  BaseBubbleListForm* bubble_list(const std::string& session_id) const;
  // Records kept for a session whose list is not made yet.
  size_t unbuilt_count(const std::string& session_id) const;
  // The message is shown in its session's list or waits there (or for the list).
  bool knows_record(const std::string& session_id, const std::string& msg_id) const;
  SessionListForm* session_list() const { return session_list_; }
  SendingForm* composer() const { return composer_; }
  CommonBlankPage* blank_page() const { return blank_page_; }
  QStackedWidget* stack() const { return stack_; }
  QLabel* peer_name() const { return lb_peer_name_; }
  QLabel* class_time() const { return lb_class_time_; }
  QFrame* class_bar() const { return fr_class_detail_; }
  QPushButton* team_member_button() const { return btn_team_member_; }
  QPushButton* start_teaching_button() const { return btn_start_teaching_; }
  QPushButton* class_detail_button() const { return btn_class_detail_; }
  QWidget* member_popup(const std::string& team_id) const;
  AddMembersFormEx* add_members() const { return add_members_; }

 signals:
  void SignalGetClassDetailFailed(int code, std::wstring message);

 public slots:
  void SlotStartCalling();
  void SlotShowTeamMembers();
  void SlotOnClickClassDetail();
  void SlotGetClassDetailFailed(int code, std::wstring message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPage();
  void ShowAddMembers(const std::string& team_id, const std::vector<std::string>& member_ids);

  // Session switching.
  void OpenSession(const std::string& session_id);
  // Notes the session, whose list is made when it first opens.
  void EnsureBubbleList(const std::string& session_id, int type);
  BaseBubbleListForm* BuildBubbleList(const std::string& session_id);
  void SetEmptyState(bool empty);
  BaseBubbleListForm* ListOf(const std::string& session_id) const;
  // Marks the session the page opened for the teacher read while the page shows.
  void ReadShownSession(const std::string& session_id);
  std::string CurrentSessionId() const;

  // The event hub's notifications.
  void OnSessionList(const std::set<BaseSessionInfo>& page, int next_page);
  void OnTeamInfoUpdate(const std::map<std::string, BaseSessionInfo>& sessions);
  void OnSessionRemoved(const std::string& session_id);
  void OnShowMessage(const std::string& session_id, int type);
  void OnSelectSession(const BaseSessionInfo& session);
  void OnCheckExist(const std::string& session_id);
  void OnAddMessages(const BubbleList& bubbles);
  void OnSendMsgSuccess(const std::string& session_id, const std::string& msg_id, int64_t time);
  void OnSendMsgFailed(const std::string& session_id, const std::string& msg_id, int code);
  void OnCleanChatList(const std::string& session_id);
  void OnHistoryLoadingStatus(const std::string& session_id, int status);
  void OnClassDetailInfo(const std::string& session_id, const std::wstring& period,
                         int64_t course_id);

  QStackedWidget* stack_ = nullptr;
  QWidget* page_ = nullptr;
  QWidget* page_2_ = nullptr;
  QFrame* fr_session_list_ = nullptr;
  QFrame* fr_chat_form_ = nullptr;
  QFrame* fr_class_detail_ = nullptr;
  QFrame* fr_bubble_list_ = nullptr;
  QVBoxLayout* bubble_list_box_ = nullptr;
  QLabel* lb_peer_name_ = nullptr;
  QLabel* lb_class_time_ = nullptr;
  QPushButton* btn_team_member_ = nullptr;
  QPushButton* btn_start_teaching_ = nullptr;
  QPushButton* btn_class_detail_ = nullptr;

  CommonBlankPage* blank_page_ = nullptr;
  // One list per session id; the current one sits in bubble_list_box_, the others are
  // hidden and in no layout. The page owns them all.
  std::map<std::string, BaseBubbleListForm*> bubble_lists_;
  // Sessions without a list yet: their type and their newest records.
  struct Unbuilt {
    int type;
    WaitingRecords records;
  };
  std::map<std::string, Unbuilt> unbuilt_;
  // Tool windows of the page; the orderly exit deletes windows one by one.
  std::map<std::string, QPointer<QWidget>> member_popups_;
  // The list shown; before the first session opens, an empty list of no session (owned
  // apart from the map); null after the last session was removed.
  BaseBubbleListForm* current_list_ = nullptr;
  BaseBubbleListForm* initial_list_ = nullptr;
  SendingForm* composer_ = nullptr;
  SessionListForm* session_list_ = nullptr;
  AddMembersFormEx* add_members_ = nullptr;
  bool first_load_pending_ = true;
};
