#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"
#include "common/peer_info.h"

class CustomHeadFormEx;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the Go and chess seat panels share: two seats chosen among the chat-room members,
// each with head, name, offline marker and speak button; the game buttons, the swap
// button and the replay buttons; the lesson commands 63-66 that tell the students.
//
// Seats are addressed as top or bottom here; the lesson commands and the seats kind number
// them by the panel's side index (SideOf): the Go panel counts 0 top, 1 bottom, the chess
// panel 0 bottom, 1 top.
//
// The panel keeps no seats of its own: who sits where and who has the word are the members'
// states its source gives (the room's, with his own member commands on their way taken after
// them), read whenever the panel shows them or is asked. His click sends its command and
// shows at once through that source; its echo changes nothing shown.
class ClassroomSeatPanel : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Positions that differ between the two panels.
  struct Geometry {
    int nameLeftMargin;      // of the seat name rows
    QPoint topOffline, bottomOffline;
    QPoint topSpeak, bottomSpeak;
    QPoint swap;
  };

  // The members' states the panel shows, by account: the room's with his own member
  // commands on their way (member_states::WithOwnCommandsInFlight). Without a source no
  // seat is taken.
  using MembersSource = std::function<MemberMap()>;

  ~ClassroomSeatPanel() override;

  void SetMembersSource(MembersSource source);
  // Shows the seats as the source has them now: the one way what the seats show changes
  // (his clicks, their echoes, a rebuild, the lesson's start). A seat that shows the same
  // member as before is left as it is; a change of the seats taken refreshes the buttons.
  void ShowRoomsSeats();

  // The lesson has started (whatever the flag): the add, cancel, start and swap buttons
  // work from now on.
  virtual void SetCourseStarted(bool started);
  // Frees the seats taken, before the lesson's start goes out (which frees them in the
  // room's order, not on the students' windows).
  void ClearSeats();
  // Seats the member chosen in the student selection popup.
  void SetOperator(const ChatRoomMemberInfo& member, bool top);
  // Shows the game's buttons for the game as given:
  // the panel keeps nothing of the game, it shows the room's (classroom_panels::RoomsGame).
  void UpdatePlayButtons(bool running, bool paused);
  // The duel of a new board starts: the room is told.
  void StartGame();
  int GetSeatsKind() const;
  int FindTeacherSeat() const;
  bool IsSameStudentOnBothSeats() const;
  // Empties one seat that holds the account: the students are told. The account is a copy:
  // the seat's own string is cleared on the way.
  void VacateSeat(std::string account);

  // The seats as the source has them: the seats taken (a member on both counts two), each
  // seat's player (account, the name shown, portrait; an empty account: free) and whether
  // he has the word.
  int seat_count() const;
  bool game_stopped() const;
  bool pause_allowed() const;
  bool lesson_started() const { return lesson_started_; }
  PeerBaseInfo top_seat() const;
  PeerBaseInfo bottom_seat() const;
  bool speak_state(bool top) const;
  QPushButton* add_button(bool top) const { return top ? add_top_ : add_bottom_; }
  QPushButton* cancel_button(bool top) const { return top ? cancel_top_ : cancel_bottom_; }
  QPushButton* speak_button(bool top) const { return top ? speak_top_ : speak_bottom_; }
  QLabel* name_label(bool top) const { return top ? name_top_ : name_bottom_; }
  QLabel* offline_marker(bool top) const { return top ? offline_top_ : offline_bottom_; }
  CustomHeadFormEx* head(bool top) const { return top ? head_top_ : head_bottom_; }
  QFrame* turn_marker(bool top) const { return top ? marker_top_ : marker_bottom_; }
  QPushButton* start_button() const { return start_; }
  QPushButton* pause_button() const { return pause_; }
  QPushButton* swap_button() const { return swap_; }
  QPushButton* replay_button(int index) const { return replay_[index]; }

 signals:
  void SignalShowStuList(int seat);
  void SignalChessMoveBackForward(int direction, int steps);
  void SignalStartFightCreateNewBoard(int kind);
  void SignalClassPlayPauseOrContinue(int state);
  void SignalClassPlayOver();

 public slots:
  void SlotOnClickTop();
  void SlotOnClickBottom();
  void SlotOnClickCancelTop();
  void SlotOnClickCancelBottom();
  void SlotOnClickStartChess();
  void SlotOnClickReStartChess();
  void SlotClickSwap();
  void SlotClickTopSpeak();
  void SlotClickBottomSpeak();
  void SlotBtnClickBackOne();
  void SlotBtnClickBackFive();
  void SlotBtnClickBackFirst();
  void SlotBtnClickForwardOne();
  void SlotBtnClickForwardFive();
  void SlotBtnClickForwardLast();

 protected:
  ClassroomSeatPanel(const Geometry& geometry, QWidget* parent);

  // Builds the form around the panel's own middle part (bowls or basket); called once by
  // the derived constructor, which creates the turn markers afterwards.
  void BuildForm(QLayout* middle, int middleTopMargin);
  void SetTurnMarkerWidgets(QFrame* top, QFrame* bottom);

  // The panel's number for a seat.
  virtual int SideOf(bool top) const = 0;
  // The kind of the new game board the start button asks for.
  virtual int NewBoardKind() const = 0;
  // The seats taken changed on the panel: what the panel of the kind shows then.
  virtual void OnSeatCountChanged() = 0;
  virtual void PositionTurnMarkers() = 0;
  // The game state went from stopped to running (true) or back, with two seats counted.
  virtual void OnGameRunningChanged(bool) {}

  // Shared pieces of the seat count change.
  void EnableReplayButtons(bool enabled);
  void RefreshSeatButtons();
  void ShowTurnMarkers(bool top, bool bottom);
  // The seat shows a player (the panel's own layout follows what it shows).
  bool SeatShown(bool top) const { return !shown_[top ? 0 : 1].account.empty(); }
  // The room's game: running, and paused.
  static bool GameRunning();
  static bool GamePaused();
  // The game's buttons as the room's game stands.
  void ShowRoomsGame();
  // Ends a game that runs (see ChangeSeatCount).
  void EndRunningGame();

  QFrame* marker_top_ = nullptr;
  QFrame* marker_bottom_ = nullptr;
  QFrame* form_frame_ = nullptr;
  bool lesson_started_ = false;

 private:
  struct SeatWidgets;
  // One seat as the source has it (an empty account: free).
  struct RoomSeat {
    std::string account;
    std::wstring nick;  // as the seat shows it: "老师" for a teacher's account
    std::string portrait;
    bool speaking = false;
    bool operator==(const RoomSeat& other) const {
      return account == other.account && nick == other.nick && portrait == other.portrait &&
             speaking == other.speaking;
    }
  };
  struct RoomSeats {
    RoomSeat top, bottom;
    int taken = 0;
    const RoomSeat& of(bool is_top) const { return is_top ? top : bottom; }
  };
  RoomSeats ReadSeats() const;
  static PeerBaseInfo PeerOf(const RoomSeat& seat);
  SeatWidgets Seat(bool top) const;
  void ShowSeat(bool top, const RoomSeat& seat);
  // The name a seat shows for the account: the teacher's own, or the member's nick name.
  static std::wstring SeatNick(const std::string& account, const std::wstring& name);
  void LoadHead(bool top, const std::string& portrait);
  void ShowOfflineMarker(bool top, const ChatRoomMemberInfo& member);
  void OnSeatLeft(const std::string& account, int seat);
  void OnMembers(const MemberMap& members);
  void ClickSpeak(bool top);
  void ClickCancel(bool top);
  void SendSeatCommand(const std::string& account, int taken, bool top, const std::wstring& nick,
                       const std::string& portrait);
  // After a member command of his went out: the seats and the member list show it.
  void ShowHisMemberCommand();
  // After his seat command went out: as ShowHisMemberCommand, and a game that runs ends.
  void ShowHisSeatChange();
  void ClickReplay(int button);

  const Geometry geometry_;
  MembersSource members_source_;
  // What each seat shows (top, bottom), written by ShowSeat alone: a seat shown again
  // unchanged is left as it is (its head is not loaded again) and the offline markers
  // follow the members shown. No question about the seats reads it.
  RoomSeat shown_[2];

  QFrame* frame_tadd_ = nullptr;
  QFrame* frame_tname_ = nullptr;
  QFrame* frame_badd_ = nullptr;
  QFrame* frame_bname_ = nullptr;
  QPushButton* add_top_ = nullptr;
  QPushButton* add_bottom_ = nullptr;
  QPushButton* cancel_top_ = nullptr;
  QPushButton* cancel_bottom_ = nullptr;
  QLabel* name_top_ = nullptr;
  QLabel* name_bottom_ = nullptr;
  CustomHeadFormEx* head_top_ = nullptr;
  CustomHeadFormEx* head_bottom_ = nullptr;
  QLabel* offline_top_ = nullptr;
  QLabel* offline_bottom_ = nullptr;
  QPushButton* speak_top_ = nullptr;
  QPushButton* speak_bottom_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* swap_ = nullptr;
  QPushButton* replay_[6] = {};
};
