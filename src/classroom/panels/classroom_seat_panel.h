#pragma once

#include <QWidget>

#include <string>

#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/seat_update_info.h"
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
// Seats are addressed as top or bottom here; the lesson commands, the restore records and
// the seats kind number them by the panel's side index (SideOf): the Go panel counts 0 top,
// 1 bottom, the chess panel 0 bottom, 1 top.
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

  ~ClassroomSeatPanel() override;

  // The lesson has started (whatever the flag): the add, cancel, start and swap buttons
  // work from now on.
  virtual void SetCourseStarted(bool started);
  // Frees both seats when the lesson starts.
  virtual void ClearSeats() = 0;
  // Seats the member chosen in the student selection popup.
  void SetOperator(const ChatRoomMemberInfo& member, bool top);
  void UpdateSeatFromMember(const SeatUpdateInfo& info);
  // Both seats as the room's state has them (a seat whose `taken` is 0 is free; `seat` is
  // not read): what the panel showed before is gone, and the seat count is the seats taken.
  void ShowSeats(const SeatUpdateInfo& top, const SeatUpdateInfo& bottom);
  // Shows the game's buttons for the game as given:
  // the panel keeps nothing of the game, it shows the room's (classroom_panels::RoomsGame).
  void UpdatePlayButtons(bool running, bool paused);
  // The duel of a new board starts: the room is told.
  void StartGame();
  int GetSeatsKind() const;
  int FindTeacherSeat() const;
  bool IsSameStudentOnBothSeats() const;
  // Empties one seat that holds the account, tells the model and the students. The
  // account is a copy: the seat's own string is cleared on the way.
  void VacateSeat(std::string account);

  int seat_count() const { return seat_count_; }
  bool game_stopped() const;
  bool pause_allowed() const;
  bool lesson_started() const { return lesson_started_; }
  const PeerBaseInfo& top_seat() const { return top_; }
  const PeerBaseInfo& bottom_seat() const { return bottom_; }
  bool speak_state(bool top) const { return top ? top_speak_state_ : bottom_speak_state_; }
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
  // The speak state a seat filled by SetOperator starts in.
  virtual bool SeatedSpeakState(const ChatRoomMemberInfo& member) const = 0;
  // His seat click (endsGame) ends a game that runs: the room is told, as by the end
  // button; seats shown from the records leave the game as the room has it.
  virtual void ChangeSeatCount(int delta, bool endsGame) = 0;
  virtual void PositionTurnMarkers() = 0;
  // The game state went from stopped to running (true) or back, with two seats counted.
  virtual void OnGameRunningChanged(bool) {}

  // Shared pieces of the seat count change.
  void StepSeatCount(int delta);
  void EnableReplayButtons(bool enabled);
  void RefreshSeatButtons();
  void ShowTurnMarkers(bool top, bool bottom);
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
  int seat_count_ = 0;
  bool lesson_started_ = false;

 private:
  struct SeatWidgets;
  SeatWidgets Seat(bool top) const;
  void FillSeat(bool top, const std::string& account, const std::wstring& nick,
                const std::string& portrait, bool speak_state);
  void FreeSeatWidgets(bool top);
  // The name a seat shows for the account: the teacher's own, or the member's nick name.
  static std::wstring SeatNick(const std::string& account, const std::string& name);
  void LoadHead(bool top, const std::string& portrait);
  void SetSpeakState(bool top, bool state);
  void OnSeatLeft(const std::string& account, int seat);
  void OnMembers(const MemberMap& members);
  void ClickSpeak(bool top);
  void ClickCancel(bool top);
  void SendSeatCommand(const std::string& account, int taken, bool top, const std::string& name,
                       const std::string& portrait);
  void ClickReplay(int button);

  const Geometry geometry_;
  PeerBaseInfo top_;
  PeerBaseInfo bottom_;
  bool top_speak_state_ = true;
  bool bottom_speak_state_ = true;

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
