#pragma once

// The teacher's window of one classroom (group) lesson: 1024x670, frameless, registered as
// "ClassRoomWindow"; at most one exists. This header holds the frame, the entry into the
// room, the lesson channels with their reconnection and the lesson control; the board
// play, the boards and the whiteboard are written in their own source files of this
// class (see the marked block below).
//
// Lives on the UI thread and changes its state there only: replies and task-thread ticks
// reach it as its own queued signals or as weak callbacks run on the UI thread.

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lesson/forms/class_online_mask_form_ex.h"
#include "base/weak_callback.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/model/classroom_api.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/classroom_rules.h"
#include "classroom/model/classroom_sync.h"
#include "classroom/model/member_states.h"
#include "channel/draw_op_info.h"
#include "command/chess_cmd_info_vector.h"
#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "common/lesson_records.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_window.h"
#include "lesson/lesson_top_bar_tools.h"
#include "ui/base_window.h"

class BaseMarkForm;
class ChessBoard;
class ChessButton;
class ChessMarkForm;
class ChessSettingDialog;
class ClassOnlineAgoraOutToast;
class ClassOnlineGoBoardFormEx;
class ClassOnlineMsgBox;
class ClassOnlineToolBarFormEx;
class ClassOnlineTopbarFormEx;
class ClassroomBottomBarFormEx;
class ClassroomChessLeftBasketFormEx;
class ClassroomLeftBasketFormEx;
class ClassroomRightBarFormEx;
class ClassroomSeatPanel;
class ClassroomStuSelectFormEx;
class DrawBoard;
class GoButton;
class GoMarkForm;
class O2OCoursewareFormEx;
struct MarkChange;
class QCheckBox;
class QLabel;
class QPropertyAnimation;

// The open classroom window, or null: the busy check of calls, lessons and classrooms.
QWidget* FindClassRoomWindow();
// The developers' "own side lost" action: the lesson's data channel, when there is one,
// reports the loss at its next heartbeat tick, so the loss path runs as after a real cut.
void StopLessonDataChannel();
// Opens the window for an entered room and starts the entry; an open window only gets a
// 3 s toast. Returns the window open afterwards.
QWidget* OpenClassRoomWindow(ClassroomInfo info);
// The debug entry: a laid-out window without chat room, data channel or lesson log.
QWidget* OpenTestClassRoomWindow(std::string channel, ClassroomInfo info);

class ClassRoomWindow : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT
  // The tests' one way to read the window's inner state (defined with the tests).
  friend class ClassRoomWindowTestAccess;

 public:
  static constexpr int kWidth = 1024;
  // The painted backgrounds of the window: behind the board, and behind a courseware page.
  static const QColor kBoardPageColour;
  static const QColor kCoursewarePageColour;
  static constexpr int kHeight = 670;
  // Seconds a notice box stays.
  static constexpr int kBoxSeconds = 3;
  // The lesson heartbeat's period.
  static constexpr int64_t kHeartbeatPeriodUs = 30000000;
  // How long a sync waits for its own mark before it fetches the record without it, and
  // how many times it asks for a record that does not come down.
  static constexpr int kSyncMarkWaitSeconds = 10;
  // How often a connection none of whose marks was heard back yet sends another.
  static constexpr int kMarkResendSeconds = 2;
  static constexpr int kMaxRecordFetches = 3;
  // A record that ends before the sync's mark, which the room relayed, lags behind the
  // service: asked for again this often, within the mark's wait.
  static constexpr int kLaggingRecordRetrySeconds = 1;
  // How long an own message may wait for its echo on a live connection.
  static constexpr int kEchoWaitSeconds = 10;
  // How long the entry's record waits for the chat room's member list.
  static constexpr int kMemberListWaitSeconds = 10;

  ClassRoomWindow(ClassroomInfo info, QWidget* parent = nullptr);
  ~ClassRoomWindow() override;

  // True from the start of a close of the room until the next window is made.
  static bool s_classRoomClosing;

  std::wstring GetWindowClassName() const override;
  std::wstring GetWindowId() const override;
  void OnInitWindow() override;

  // ---- entry (the room, the lesson log, the chat room) ----
  void StartClassRoom();
  void OnEnterRoomFailed(const std::wstring& msg, int code);
  // The text of a failed enter-token reply.
  static QString EnterTokenFailureText(int code);

  // ---- channels and reconnection ----
  void OpenMediaDevices();
  void FetchRecordDataFromServer();
  void ShowDisconnectedToast();
  void CloseRoom();
  void LeaveAndCloseRoom();
  // Hides the sync toast and the board mask, and replays what arrived meanwhile.
  void FinishLessonSync();
  void ApplyPlayStateFromLog(bool restoreSeats);
  void FollowTheLogsGame();
  // The one way the game shown changes (its mode, started, paused, the seats' kind, the
  // covers and the seat panel's buttons): from the room's game, the log's with his own
  // commands on their way (classroom_panels::RoomsGame), on the board and turn as they
  // stand. His clicks, their echoes, loads, a rebuild and its resend all come through it.
  void ShowTheRoomsGame(bool clearMarks);
  // An echo of his own new board or game command entered the log outside his queue (sent
  // again after a rebuild, or held by the sync) since the board was last set from the log.
  bool ownGameEchoed = false;

  // ---- lesson control ----
  void SendServerHeartBeat();
  void StartServerHeartBeat();
  // After a signalling re-login: the classroom's data runs on its own socket, which
  // rejoins by itself, so there is nothing to restart.
  void StartChannelCheckTask() {}
  void StopServerHeartBeat();
  void OnInitWBDataFileName();

  // For the panels and the play files.
  const ClassroomInfo& Info() const { return info; }
  bool IsCourseStarted() const { return courseStarted; }
  bool IsSyncing() const;
  // What the sync toast says while the lesson's data comes.
  static QString SyncingText();

 signals:
  void SignalRequestEnterCallback(int code, std::string token);
  void SignalApiHeartBeat(int code, std::wstring msg, int64_t curTime, int64_t itemId, int phase);
  void SignalApiStartCourse(int code, std::wstring msg, StartCourseInfo info);
  void SignalRecoveryGetWbDataFromPeer(std::string path);
  void SignalDelayClose(int code, std::wstring msg);
  void SignalApiStartRecord(int code, std::wstring msg, StartCourseInfo info);
  void SignalOnDelayClose();
  void SignalEndStartCourse(int code, std::wstring msg);
  // The lesson clock in seconds, for the right bar (negative values are ignored there).
  void SignalLessonClock(int seconds);
  // The start button may be pressed again / the lesson started (the right bar).
  void SignalStartButtonEnabled(bool enabled);
  void SignalCourseStarted();

 public slots:
  void OnReceiveMin();
  void OnReceiveClose();
  // The top bar's device check of the lesson's chat channel and its board settings (the
  // dialog is made once; the point is not used).
  void SlotShowDetectForm();
  void SlotShowSettingDialog();
  void SlotShowSettingForm(QPoint pos);
  void SlotRequestEnterCallback(int code, std::string token);
  void SlotJoinChannel(int code, std::wstring msg);
  void SlotDataChannelStateCb(int state);
  void SlotDataChannelRevMsgCb(std::string text);
  void SlotRecoveryGetWbDataFromPeer(std::string path);
  void SlotUpdateReconnectCountdown(int seconds);
  void SlotReconnectTimeout();
  void SlotAgoraMediaChannelLost();
  // The session hub's other channel events: a signalling logout is reported, data of a NIM
  // session goes to the command store, the rest only leave a line in the lesson log.
  void SlotAgoraMediaChannelError(bool ignore, int error);
  void SlotAgoraMediaChannelUserOffline(uint32_t uid);
  void SlotAgoraRejoinMediaChannelSuccess(std::string channelId, uint32_t uid, int elapsed);
  void SlotAgoraSignallingChannelJoinCb(std::string channelId);
  void SlotAgoraSignallingChannelJoinFailed(std::string channelId, int error);
  void SlotAgoraSignallingChannelLeavedCb(std::string channelId, int code);
  void SlotAgoraSignallingChannelUserLeaved(std::string account, uint32_t uid);
  void SlotAgoraSignallingMessageInstantReceive(std::string account, uint32_t uid,
                                                std::string message);
  void SlotAgoraSignallingLogout(int ecode);
  void SlotNimConnectNotifyCallback(std::string sessionId, int channelType, int code,
                                    std::string json);
  void SlotNimControlNotifyCallback(std::string sessionId, std::string info, std::string uid);
  void SlotNimMemberNotifyCallback(std::string sessionId, int channelType, std::string uid,
                                   int code);
  void SlotNimRecDataCallback(std::string sessionId, int channelType, std::string uid,
                              std::string data);
  void SlotStartCourse();
  void SlotEndCourse();
  void SlotApiStartCourse(int code, std::wstring msg, StartCourseInfo info);
  void SlotApiStartRecord(int code, std::wstring msg, StartCourseInfo info);
  void SlotApiHeartBeat(int code, std::wstring msg, int64_t curTime, int64_t itemId, int phase);
  void SlotDelayClose(int code, std::wstring msg);
  void SlotEndStartCourse(int code, std::wstring msg);
  void SlotOnDelayClose();
  void OnReceiveTeaStartCourse(uint64_t lessonId, time_t time);
  void OnReceiveEndCourse(uint64_t courseId);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void PrepareLessonServices();
  void ConnectLessonSignals();
  void OnLeaveRoomReplyThenClose(int code, const std::wstring& msg);
  // The question; on OK the leave request, whose reply closes the room or reports.
  void AskLeaveThenClose(const std::wstring& question);
  void TearDownRoom();
  // The gate of the room's traffic: the teacher's account sends anything, a student his
  // own traffic (his hand only on the account the room knows under his user id) and the
  // moves his seat, the turn or the teacher's word lets him make
  // (classroom_rules::JudgeStudentCommand); a refusal leaves a lesson-log line.
  bool MayMemberSend(const std::string& sender, const LessonCommand& command) const;
  // The seat of the student the room knows under `sender` (CommandManager::kUnseatedMover
  // where he sits nowhere), for a move of his the gate refused: judged again at a rebuild
  // at its place in the room's order by the seat he holds there; -1 for anyone else's.
  int RefusedMoveSeat(const std::string& sender, const LessonCommand& command) const;
  // Whose room a message takes in a hold (the sync's, a live manual load's), by what the
  // room knows of its sender; mark: one of the window's own marks.
  ClassroomSync::Claim HoldClaimFor(const HeardLessonMessage& heard, bool mark) const;
  // A sync begins on a connection that came up: the mark, then the record after its echo.
  void BeginSync();
  // Sends a mark every kMarkResendSeconds while the connection of `generation` lasts and
  // none of its marks came back.
  void KeepConnectionAnchored(uint64_t generation);
  // Watches the own messages' echoes while the window is live: one the room has not sent
  // back for kEchoWaitSeconds means the link loses what goes out or comes back while its
  // socket stays open, so the connection is given up and the lesson synced again.
  void WatchOwnEchoes(uint64_t generation);
  // Rebuilds from the channel record in recoveryContent (fetched: it came down).
  void ApplyChannelRecord(bool fetched);
  // The same, at the entry once the chat room's member list has come (within
  // kMemberListWaitSeconds): what the window heard is judged by who its senders are.
  void ApplyChannelRecordOnceMembersAreKnown(bool fetched);
  void PostDelayedClose();
  void Report(const std::string& type, const std::string& content, const std::string& source,
              const std::string& bizId = std::string());
  void ReportEvent(const std::string& name);
  std::wstring LessonLogName() const;
  int BoardKind() const;
  void AnnounceBoardKind();
  // The right bar's preview gets the camera back after the device check.
  void OnDeviceCheckClosed();
  // Puts boardOptions on the board of the subject.
  void ApplyBoardOptions();

  // ==== hook points of the play files (students, Go and chess play, boards, whiteboard).
  // They are defined in classroom_window_play.cpp, which the play Parts replace:
  // InitPlayArea builds the seat panel, boards and bars inside the areas below;
  // RebuildFromRecovery replays recoveryCommands onto the boards and then calls
  // FinishLessonSync; ResetPendingMemberStates forgets recorded seat states.
  void InitPlayArea();
  void RebuildFromRecovery();
  void ResetPendingMemberStates();
  void OnLessonStartedForPlay();
  // ==== end of the hook points.

  // --- students and board play ---
  // The seat panel of the subject, the board, the tool bar, the right and bottom bars, the
  // flying stones and pieces and the covers are built by InitPlayArea. Board pointers of
  // the other subject stay null; the mark and drawing layers are made by the board set-up.
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Records one member operation while the lesson state is replayed.
  void ApplyPendingMemberOperation(const std::string& account, int operation,
                                   const std::string& nickName, const std::string& portraitUrl);
  // Seat panel, tool bar, marks, board mode, seats kind, mask and auto-capture box; the
  // turn shown is the room's (Turn()).
  void ApplyPlayState(const CreateResult& result, bool autoTake, bool clearMarks);
  void RefreshTurnMask();
  void ResetGoBoardForMode(bool ruleMode);
  void CheckDefaultTool();
  void PickBowlStone(int colour);
  void SetTakeMode();
  void ResetGoPick();
  bool IsPointOnBoard(int x, int y) const;
  int SeatedGameRunning() const { return seatedGameRunning; }
  int SeatsKind() const { return seatsKind; }
  // The duel's side to move the turn mask shows: the room's, his own commands on their way
  // taken after it (classroom_rules::RoomsSideToMove).
  int Turn() const;
  const std::map<std::string, ChatRoomMemberInfo>& PendingSeatRecords() const {
    return pendingSeatRecords;
  }

 signals:
  void OnNotifyLeftQLReset();
  void animationIsEnd(int index);

 public slots:
  // Students and speaking.
  void SlotStuHandsUpSpeak(std::string account, int raised);
  void SlotTeaAllowForbidStuSpeak(std::string account, int allowed);
  void SlotShowStuList(int mode);
  void SlotShowOperator(ChatRoomMemberInfo member, bool top);
  void SlotStuLeave(std::string account);
  // Go play.
  void OnReceiveQiMoveToQiBoard(QPoint point, bool white);
  void OnReceiveGoBtnMoveInBoard(bool white, QPoint from, QPoint to);
  void OnReceiveGoBtnRemoveToQiLou(bool white, int x, int y);
  void OnReceiveBtnState(int type, int x, int y, int state, int colour);
  void OnReceiveStuQiMoveToQiBoard(bool white, int size, QPoint point);
  void OnReceiveStuMoveGoBtn(GoBtnMoveState state);
  void OnReceiveStuDeleteGoBtn(bool white, int size, int x, int y);
  void OnFinishMoveMovie();
  void OnFinishPlayMovie();
  void OnFinishStuPlayMovie();
  void OnReceivebtnHide();
  void SlotHideMoveChessBtn();
  void SlotTeaMoveChessInClassroom();
  void OnReceiveStuMoveChess(ChessCmdInfo move);
  void SlotQiMoveInQiLou(int colour);
  void SlotBtnPlayDisable(int colour);
  void SlotGoAutoTakeState(int state);
  void SlotTakeChanged(int checkState);
  void SlotChessMoveBackForward(int direction, int count);
  void SlotClassPlayPauseOrContinue(int state);
  void SlotClassPlayOver();
  // Chess play.
  void OnBasketChessMoved(int kind, int team, int x, int y);
  void OnBasketChessMoveEnd(int x, int y);
  void OnChessMoved(int kind, int team, int x, int y);
  void OnChessMoveEnd();
  void OnChessPlacedAnimation(int index, int team, int kind, int fromX, int fromY, int toX,
                              int toY);
  void OnPlayChessBackToBasketAnimation(int index, int team, int kind, int x, int y);
  void OnAnimationEnd();
  void OnChessStuMoveChess(int role, int fromCol, int fromRow, int toCol, int toRow);
  void OnStuChessAnimationEnd();
  void SlotResetShouhuaOrErase();

 private:
  void BuildSeatPanel();
  void BuildBoards();
  void BuildBars();
  void BuildGoSprites();
  void BuildChessPieces();
  void ConnectPlayCommands();
  ClassroomSeatPanel* SeatPanel() const;
  BaseMarkForm* CurrentMarkForm() const;
  void DropMovingStone(int x, int y);
  // After a move (his own, or a student's the board took): the turn mask shows the room's
  // side to move.
  void ShowTheTurnAfterMove();
  void ShowCover(QFrame* cover, bool shown);
  void FlyGoStone(QPropertyAnimation* animation, GoButton* stone, QPoint from, QPoint to);
  void FlyChessPiece(QPropertyAnimation* animation, ChessButton* piece, QPoint start,
                     QPoint end);
  QPoint BasketPoint(int kind, int team) const;
  bool TakesBoardFlight(int index);
  void LoadDragPiece(int index, int team, int kind);
  // code: 51 a student's move (the window logs it once the board took it), 46 the echo of
  // a teacher's move (the board log took it already).
  bool ApplyStudentChessMove(int code, int role, int fromCol, int fromRow, int toCol, int toRow,
                             bool animate);
  // A student's move the board took enters the board log (51).
  void LogStudentMove(int piece, int fromCol, int fromRow, int toCol, int toRow);
  bool RouteBoardMouseEvent(QEvent* event);
  // Connects the boards, records and whiteboard (their own file); called last by InitPlayArea.
  void InitBoardsArea();

 protected:
  ClassOnlineToolBarFormEx* toolBar = nullptr;
  ClassroomLeftBasketFormEx* goSeatPanel = nullptr;
  ClassroomChessLeftBasketFormEx* chessSeatPanel = nullptr;
  ClassroomRightBarFormEx* rightBar = nullptr;
  ClassroomBottomBarFormEx* bottomBar = nullptr;
  QPointer<ClassroomStuSelectFormEx> studentSelectPopup;
  ClassOnlineGoBoardFormEx* goBoard = nullptr;    // 516x518 at (211,68), Go only
  ChessBoard* chessBoard = nullptr;               // 516x518 at (211,68), chess only
  // Made by the board set-up of the boards and whiteboard (null until then).
  GoMarkForm* goMarkForm = nullptr;
  ChessMarkForm* chessMarkForm = nullptr;
  DrawBoard* goDrawBoard = nullptr;
  DrawBoard* chessDrawBoard = nullptr;
  QFrame* dialogOverlay = nullptr;  // 1024x670, hidden; shown while a board dialog is open
  int teacherPageType = 0;          // 0 the board is shown, 1-3 courseware
  bool handDrawingOn = false;
  bool eraserOn = false;
  // Covers.
  QFrame* boardOperationMask = nullptr;  // 520x515 at (207,68)
  QFrame* gameStartedMarker = nullptr;   // 102x514 at (731,68), over the tool bar
  QFrame* pauseOverlay = nullptr;        // 625x515 at (207,68)
  QCheckBox* autoTakeCheck = nullptr;
  bool suppressTakeChanged = false;
  // The seated game.
  int seatedGameRunning = 0;  // 1 duel mode, 0 teaching mode
  int seatsKind = 2;
  int firstSide = 0;
  bool seatedGameStarted = false;
  int boardSerial = 0;
  bool titleBarPressed = false;
  // Flying stones and pieces.
  GoButton* goMovingStone = nullptr;
  GoButton* goPickedStone = nullptr;
  GoButton* goBowlStone = nullptr;
  GoButton* goStudentStone = nullptr;
  QPropertyAnimation* goMoveAnimation = nullptr;
  QPropertyAnimation* goPlayAnimation = nullptr;
  QPropertyAnimation* goStudentAnimation = nullptr;
  ChessButton* chessDragPiece = nullptr;
  ChessButton* chessSecondPiece = nullptr;
  ChessButton* chessStudentPiece = nullptr;
  QPropertyAnimation* chessMoveAnimation = nullptr;
  QPropertyAnimation* chessStudentMoveAnimation = nullptr;
  bool chessStudentAnimating = false;
  // While a student's move is applied the board's own flight request only names the piece
  // that lands when the student's piece has flown.
  bool applyingStudentChessMove = false;
  int studentChessLandingPiece = -1;
  std::list<std::pair<int, QueuedChessMove>> queuedChessMoves;  // (command code, move)
  // --- end of students and board play ---

  // --- boards, records and whiteboard ---
 public:
  // The mark and drawing layers over the board, the import toast and the dialog cover,
  // and the courseware pages (hidden): built once, by InitBoardsArea.
  void CreateBoardForms();
  void CreateCoursewareForm();
  // The store's, the tool bar's and the seat panels' signals of boards, manuals,
  // history, strokes, marks and pages.
  void ConnectBoardSignals();
  // The board kind shown now: 0-2 Go by lines, 3 chess.
  int CurrentBoardKind() const { return BoardKind(); }
  DrawBoard* CurrentDrawBoard() const;
  // Command 72 for one mark change (or -1 at (-1,-1) for all); a stroke point of the
  // drawing layer as its command.
  void SendMark(int code, int column, int row);
  void SendBoardStroke(int operation, double x, double y);
  // The command code of a drawing-layer operation.
  static int StrokeCommandCode(int operation);
  // The member operation a replayed seat command means (seat numbered as the panel of
  // the board kind numbers it); -1 for none.
  static int SeatCommandOperation(bool chess, bool add, int seat);
  // "第%d局": the name proposed for the next board of the lesson.
  static std::wstring ProposedBoardName();
  void OpenCreateBoardDialog(int type);
  void OnCreateBoardResult(CreateResult result, int type);
  void CreateBoardFromResult(CreateResult result);
  void CopyHistoryBoard(const CreateResult& result);
  void OnHistoryBoardChosen(int index);
  int LoadHistoryBoard(int index);
  void ApplyImportedManual();
  void RestorePendingSeats();
  // The commands of the teacher's that change the member states: the lesson's start (7),
  // the word (63), a seat (64) and the swap of the players (66).
  static bool IsMemberCommand(int code) { return member_states::IsMemberCommand(code); }
  // His commands that draw on the board's layers: strokes (pen 1-3, eraser 43-45), the pen's
  // colour (4), his undo and clean (16, 18) and marks (72).
  static bool IsOwnDrawingCommand(int code) {
    return (code >= 1 && code <= 4) || code == 16 || code == 18 || (code >= 43 && code <= 45) || code == 72;
  }
  // Member records by account: the replayed ones, or the room's.
  using MemberRecords = std::map<std::string, ChatRoomMemberInfo>;
  // One member command applied to member records, as the replay of the lesson applies it
  // (the start only frees the member states here; its board is the replay's).
  void ApplyMemberCommand(MemberRecords* records, const LessonCommand& command) const;
  static void ApplyMemberOperationTo(MemberRecords* records, const std::string& account,
                                     int operation, const std::string& nickName,
                                     const std::string& portraitUrl);
  // The swap of the two players (66): the first two players of the records trade seats.
  static void SwapThePlayers(MemberRecords* records);
  // The lesson's start frees every hand, speaker and seat before it.
  static void FreeMemberStates(MemberRecords* records);
  void AskClientUpdate();
  void OnResetBoardAnswer(int answer);
  // "数据同步成功，可以继续上课啦" after a rebuild of a lesson already under way; closed when
  // the lesson goes out of sync again (a loss, another sync) and before the next one shows.
  void ShowSyncDoneNotice();
  void CloseSyncDoneNotice();
  QPointer<ClassOnlineMsgBox> syncDoneNotice;
  void SelectMarkTool(int kind);
  void ResetMarkTool();
  void ClearAllMarks();

 public slots:
  void OnReceiveNewBoard();
  void SlotStartFightCreateNewBoard(int type);
  void SlotTeaLoadHistory();
  void SlotTeaRecoveryHistoryChessBoard(int index);
  void OnReceiveCreateNewBoard(int kind);
  void OnReceiveChangeBoardType(int kind, int page);
  void OnReceiveStuChangeBoardType();
  void SlotChangeBoardTypeAndClearDraws(int kind);
  void SlotRecoveryChessBoard(int kind, ChessInfoVector pieces);
  void SlotHookToResetChessBoardViaCommands(int kind, ChessCmdInfoVector* commands, bool* handled);
  void SlotClassLoadChessManual(std::wstring name, std::string data, int mode, int first,
                                int second);
  void SlotInitTeaChessManual(int kind);
  void SlotBoardChessUploadToManual(int code, std::wstring text);
  void SlotBatchDownloadChessManualSuccess();
  void SlotTeaAddCancelStuChess(std::string account, int add, int seat, std::string name,
                                std::string portrait);
  void SlotTeaExchangeStuChess();
  void SlotToolBtnsClickChoose(int id);
  void SlotToolBtnsClickReset(int id);
  void SlotToolBtnsDefaultChoose();
  void OnReceiveBtnShouHua(bool on);
  void OnReceiveBtnXiangpi(bool on);
  void SlotClearBoardChess();
  void SlotTeaUpdateMarkIcon(int code, int column, int row);
  void OnTeaDrawCommand(std::list<DrawOpInfo> ops);
  void OnStuDrawCommand(std::list<DrawOpInfo> ops);
  void SlotResetTeaDrawPenColor(std::list<DrawOpInfo> ops);
  void OnTeaChangePage(int type, int page);
  void OnStuChangePage(int type, int page);
  void OnStuUploadImage(std::string url);
  // The top bar's tabs: from the page shown so far to the chosen one (0 the board, 1-3
  // the courseware lists).
  void SelectWindowById(int previous, int page);

 protected:
  // Fills the window's background role with `colour` in every colour group.
  void SetPageBackground(const QColor& colour);
  // Puts the board, its seat panel, tools and layers away for a courseware page.
  void LeaveBoardPage();
  void ApplyDrawingTool(bool pen, bool on);
  // Rebuilds the board from a command list and shows the room's game on it. The kind, or -1.
  int RebuildBoardFrom(const ChessCmdInfoVector& commands, const CreateResult& state);
  void SetMarkGeometry();
  // The wait of a manual's load: the countdown toast and the mask over the board, from
  // his click (or the load's going out again after a rebuild) until the load ends.
  void ShowImportWait();
  void HideImportWait();
  // A load of his (71) is among his own commands on their way to the room.
  static bool HisManualLoadOnItsWay();
  void ActOnPendingBoardClick();
  // The flying stones take the board's lines.
  void ResizeGoSprites();

  O2OCoursewareFormEx* coursewareForm = nullptr;
  ClassOnlineAgoraOutToast* importToast = nullptr;
  int32_t teacherPage = 0;
  int32_t studentPageType = 0;
  int32_t studentPage = 0;
  // --- end of boards, records and whiteboard ---

 protected:
  // Places of the layout the play files fill. Places only: an empty widget kept there
  // would take the clicks meant for the bar over it wherever the window system stacks it
  // above (a native window under the bar's camera view).
  static constexpr QRect kSeatArea{0, 65, 205, 594};
  static constexpr QRect kRightBarArea{844, 64, 170, 594};
  static constexpr QRect kBottomBarArea{211, 587, 620, 75};

  bool lessonReady = false;
  bool firstSyncDone = false;
  bool channelsReady = false;
  // The entry's join failed and its countdown runs until a join succeeds.
  bool entryJoinFailed = false;
  bool courseStarted = false;
  int64_t courseStartTime = 0;
  ClassroomInfo info;
  int32_t subjectId = 0;
  int32_t boardSize = 0;
  int64_t enterTimeMs = 0;
  std::wstring recordFileName;
  std::wstring lessonLogPath;
  std::string chatRoomEnterToken;
  classroom_rules::HeartbeatCounter heartbeat;
  nbase::WeakCallbackFlag heartbeatFlag{this};
  ClassOnlineAgoraOutToast* syncToast = nullptr;
  QFrame* manualImportMask = nullptr;
  ClassOnlineMaskFormEx* startMask = nullptr;
  ClassOnlineTopbarFormEx* topBar = nullptr;  // 1024x60 at (0,0)
  std::map<std::string, ChatRoomMemberInfo> pendingSeatRecords;
  LessonCommandList recoveryCommands;
  std::string recoveryContent;
  // The lesson-data synchronisation: its state, what was heard and held, and where it lies
  // in the channel record. The rebuild under way takes the record as rebuildView says.
  ClassroomSync sync;
  classroom_record::RebuildView rebuildView;
  // Downloads of the record asked for by the sync under way; records that came for a sync
  // a loss had ended, and were dropped.
  int recordFetches = 0;
  // Records of this sync that came down lagging behind its mark.
  int laggingRecords = 0;
  // The oldest own message waiting for its echo at the echo watch's last look, and for how
  // many looks it has been the oldest.
  std::string echoWatchOldest;
  int echoWatchLooks = 0;
  // Connections given up because an own message's echo never came.
  int echoLossReconnects = 0;
  // Each download of the record lands in a file of its own: an earlier sync's late answer
  // removes only its own file, never the one the current sync reads.
  uint64_t recordDownloads = 0;
  // A record came and its rebuild has not ended: the boards are cleared for its replay
  // when it may end.
  bool rebuildClearsBoards = false;
  // The rebuild under way replayed a record: its seat records are the room's seats whole.
  bool seatsReplayed = false;
  // The entry's record waits for the member list (of the sync of membersWaitGeneration).
  bool waitingForMembers = false;
  bool membersWaitFetched = false;
  uint64_t membersWaitGeneration = 0;
  QMetaObject::Connection membersWaitConnection;
  // ---- moves and hands of a student the member list does not know yet ----
  // The chat room may give a student's entry (his user id) after his first lesson messages,
  // at the entry or during the lesson, later than the entry's wait too. A move or a hand
  // heard under an id no member carries is refused, and its heard place kept here by that
  // id; once a member of the list carries the id, the places are judged as his (what the
  // gate takes of them) and a sync rebuilds the boards and the room's states, so that his
  // moves stand and his hand shows where the room took them. Bounded by what honest
  // students send before their entries come (a few minutes of moves each, and his last hand
  // for each of a few accounts), whatever ids a flood makes up: past a bound a move or a
  // hand stays refused.
  struct LateSenderMove {
    int64_t position = -1;
    std::string payload;
    // The account a hand (62) names ("" a move): only his last hand of it waits.
    std::string hand;
    // roomStarts when it was heard: where no lesson start came since, nothing the room
    // took after his hand changed it.
    uint64_t roomStarts = 0;
  };
  static constexpr size_t kMaxLateSenders = 4096;
  static constexpr size_t kMaxLateMovesPerSender = 512;
  static constexpr size_t kMaxLateHandsPerSender = 4;
  static constexpr size_t kMaxLateMoveBytes = 1u << 20;
  std::map<std::string, std::vector<LateSenderMove>> lateSenderMoves;
  size_t lateSenderMoveBytes = 0;
  QMetaObject::Connection lateSenderWatch;
  // A hand the record holds where the window did not hear it (in a cut's gap) names its
  // student, and a rebuild takes it only for an account the room knows: the accounts a
  // rebuild's gap hands named that the member list did not know yet, each waiting for his
  // entry, which syncs again to show it. Made again by each rebuild from a record; bounded
  // as the ids above, and in length.
  std::set<std::string> lateHandAccounts;
  static constexpr size_t kMaxLateAccountBytes = 128;
  bool KnowsStudent(const std::string& account) const;
  // Syncs started again once the last ended: a late member's moves or hands judged as his,
  // or what the hold left out past a share that the record did not hold yet.
  int syncsAgain = 0;
  // What a sync's hold left out, heard as its record came down or after (while its manuals
  // came), is not in that record: the sync that ends so begins one more, whose record has
  // it (that one begins none, so that a flood that goes on does not keep him syncing).
  bool syncingForLeftOut = false;
  // The sync under way began right after the last ended (SyncAgain), not on a connection
  // come back: the manuals that sync's batch could not fetch are not waited for again.
  bool syncingAgain = false;
  // What the gate takes of a member's message from `sender` (Base64 frames, "" nothing): a
  // seated student's move is left to the replay's judge at its place in the room's order,
  // by the seats there and, where the replay never named him, by his seat now (none where
  // atItsPlaceOnly: a message a hold left out, judged long after the room took it).
  std::string TakenOfMember(const std::string& sender, const std::string& payload,
                            bool atItsPlaceOnly = false) const;
  // A seated move a rebuild's replay judges at its place: by its sender's seat and right in
  // the replay's seat records there where the room knows him, else by the seat it carries.
  bool TakesReplayedMoveOf(const CommandArgList& args, int seat, const std::string& sender);
  void NoteLateSenderMove(const HeardLessonMessage& heard);
  // A hand of his the window heard shows as his entry comes, where no lesson start since
  // freed it: the sync his entry begins may not end before the room closes (his link down or
  // gone silent), and its rebuild takes the hand at its place all the same.
  void TakeLateHandNow(const LateSenderMove& hand, const std::string& taken);
  // The lesson starts in the room's order as roomSeats has it: those of a rebuild's replay,
  // then each of his own taken at its echo (replayedStarts counts the replay's).
  uint64_t roomStarts = 0;
  uint64_t replayedStarts = 0;
  void WatchForLateMembers();
  void JudgeLateSendersMoves();
  void SyncForLateSenders();
  // A sync begins again from the room as it stands: the toast and the mask as at the entry.
  void SyncAgain(const wchar_t* why);
  // ---- end of the moves and hands of a student the member list does not know yet ----
  // ---- a duel's gap move taken from no one ----
  // A rebuild takes a duel's move the record holds in a cut's gap, sent by no one the window
  // heard, where a seated student could have sent it there: without a sender it cannot be
  // told from his. It stays provisional while it stands as its board's last move: an honest
  // client moves only on its own turn, so a seated player's own move of that side, heard
  // with his id while it stands, proves it was not his. It is judged out then, by its record
  // place (its bytes there), at every later rebuild too, and a sync rebuilds the board,
  // which takes his move at its place instead.
  struct GapMove {
    int64_t place = -1;
    uint64_t digest = 0;
    int side = 0;
    int serial = -1;     // the board's command list it was taken into
    size_t entry = 0;    // its entry there
    int x = -1, y = -1;
  };
  // The gap's moves of the record replay under way left to its judge, in order (place,
  // bytes, point), and how many it judged so far.
  std::vector<GapMove> replayGapMoves;
  size_t replayGapMovesJudged = 0;
  // The last gap move of each side the last rebuild took from no one (place -1 none).
  GapMove provisionalGapMoves[2];
  std::map<int64_t, uint64_t> gapMovesJudgedOut;
  static constexpr size_t kMaxGapMovesJudgedOut = 4096;
  // The gate of the lesson's commands: a member's command as MayMemberSend judges it; a
  // seated player's move refused only for its turn judges out the gap move that took it.
  bool GateMemberCommand(const std::string& sender, const LessonCommand& command);
  // A seated player's move of his side (`student` as the room has him there) was refused
  // on the board as it stands (live, or in the replay): where the side's provisional gap
  // move stands as the board's last entry, it is judged out and a sync follows.
  void JudgeOutTheGapMoveThatTookHisTurn(const classroom_rules::StudentSender& student,
                                         const CommandArgList& args);
  // The replay's judge took (or left out) the next of replayGapMoves.
  void NoteGapMoveJudged(const CommandArgList& args, bool taken);
  // ---- end of a duel's gap move taken from no one ----
  // ---- the members' states as the room's order has them: what the gate judges by ----
  // The seats, words and hands of the students, by account, as the room's order stands at the
  // place of the last message the window took. The member list and the seat panel show his
  // clicks at once; the room takes them only where his command lands in its order, so a
  // member's message the room took before that place (heard before the echo, held by a live
  // manual load or a sync, or sent into a cut) is judged by the seats before his click.
  // Invariant: roomSeats changes only through ApplyMemberCommand / ApplyMemberOperationTo at
  // a message's place in the room's order: a member's hand as it is taken (live, or let go
  // from a hold, or heard before his entry and taken as it comes: TakeLateHandNow), his own
  // member commands (7, 63, 64, 66) at their echo (or where a held one of his takes its place,
  // or, its echo lost, at the echo of one he sent after it), and a rebuild's replay of the
  // record (its seat records, before his own commands the record lacks go out again; those
  // land at their echoes). An account it holds no record of is one the room's order never
  // named: the member list's states stand for it until his first click names it, which gives
  // it the room's (a fresh record) before the click goes out.
  MemberRecords roomSeats;
  // While a sync or a live manual load holds what it hears: roomSeats with his own member
  // commands the hold took so far (their echoes, in the order heard) applied, the room's
  // seats at the hold's end. A member's message heard then is weighed for the hold by them:
  // the room took it after those commands of his, though his window takes them only when
  // the hold lets them go. Set from roomSeats at the first message a hold hears (a sync
  // begun during a load goes on from the load's); unset once neither holds.
  MemberRecords heldRoomSeats;
  bool heldRoomSeatsSet = false;
  void BeginHeldRoomSeats();
  // The seats a message heard now lands on in the room's order: heldRoomSeats during a
  // hold, roomSeats otherwise.
  const MemberRecords& SeatsWhereHeard() const { return heldRoomSeatsSet ? heldRoomSeats : roomSeats; }
  // A heard message the window takes now (live, or let go by a sync), to the command store.
  void TakeHeardMessage(HeardLessonMessage heard);
  // The students his own seat commands not heard back yet give a seat (their echo lost, or
  // on its way): the room may have taken one before a message heard now, though no seats
  // his window has show it. Read again from those messages whenever they change.
  const std::set<std::string>& SeatedByUnheardClicks() const;
  mutable std::set<std::string> seatedByUnheardClicks;
  mutable uint64_t seatedByUnheardClicksAt = ~uint64_t{0};
  // His own message a hold took (the sync's, or a live load's): its member commands count
  // in heldRoomSeats.
  void HoldOwnMemberCommands(const std::string& payload);
  // The accounts the seat and word commands (64, 63) of the replay under way named so far.
  std::set<std::string> replayedSeatAccounts;
  // His own commands as they go out (taken false) and as the room takes them (taken true).
  void WatchOwnCommands(const LessonCommandList& commands, bool taken);
  // The room's records, an account the room's order has not named yet (one the chat room
  // listed) given a record of its own there, its states free.
  MemberRecords* RoomRecordsNaming(const std::string& account);
  // A student's hand taken into the room's states, which the member list then shows.
  void TakeHandIntoTheRoom(const std::string& account, int operation);
  // At a rebuild's end: the room's seats are the record's as replayed; an account the room
  // named before and the record does not is free in it.
  void TakeReplayedRoomSeats();
  // ---- the seat panel shows the room's seats ----
  // What the seat panel and the member list read whenever they show or are asked about the
  // members' states: the room's records with his own member commands on their way taken
  // after them, so that his click shows at once and its echo changes nothing shown.
  MemberRecords RoomsMembersShown() const;
  // The seat panel and the member list show the states as they now stand: after a hand, an
  // echo of his member commands, a rebuild's end, his start.
  void ShowTheRoomsSeats();
  // ---- end of the members' states as the room's order has them ----
  size_t staleRecords = 0;
  // The board display switches: read from the settings at the layout, changed by the
  // settings dialog (made on first use, then kept).
  ChessDisplaySettings boardOptions;
  ChessSettingDialog* settingDialog = nullptr;
};
